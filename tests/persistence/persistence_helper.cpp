// A second process for the persistence tests.
//   hold PATH MILLISECONDS     keep PATH open, print "held", then "closed <monotonic ms>" after
//   closing name                       print the database path the shared manager derives as "Photo
//   Agent" save DBPATH COUNT TAG      save COUNT records named TAG-i, each in its own
//   open/save/close pass
#include "TestRecords.h"

#include "persistence/LockFile.h"
#include "persistence/SQLiteInstanceManager.h"
#include "platform/ProcOpenFileLister.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <time.h>
#include <unistd.h>

using namespace persistence;

namespace {

qint64 monotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int hold(const QByteArray &path, int milliseconds)
{
    const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 2;
    std::printf("held\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    close(fd);
    std::printf("closed %lld\n", static_cast<long long>(monotonicMilliseconds()));
    std::fflush(stdout);
    return 0;
}

int save(const QString &databasePath, int count, const QString &tag)
{
    // Poll quickly: the test runs many short passes from two processes.
    static const LockFile fastLockFile(
        std::make_shared<platform::ProcOpenFileLister>(),
        LockFile::Timing{std::chrono::milliseconds(2), std::chrono::milliseconds(10000)});
    SQLiteInstanceManager &manager = SQLiteInstanceManager::sharedManager();
    manager.setLockFile(&fastLockFile);
    manager.setDatabaseFilepath(databasePath);
    for (int i = 0; i < count; ++i) {
        auto item = std::make_shared<TestItem>();
        item->setName(QStringLiteral("%1-%2").arg(tag).arg(i));
        item->save();
        manager.closeDatabase();
        SQLitePersistentObject::clearCache();
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (mode == QLatin1String("hold") && args.size() == 4)
        return hold(QFile::encodeName(args.at(2)), args.at(3).toInt());
    if (mode == QLatin1String("name")) {
        QCoreApplication::setApplicationName(QStringLiteral("Photo Agent"));
        std::printf("%s\n", qPrintable(SQLiteInstanceManager::sharedManager().databaseFilepath()));
        return 0;
    }
    if (mode == QLatin1String("save") && args.size() == 5)
        return save(args.at(2), args.at(3).toInt(), args.at(4));
    std::fprintf(stderr, "usage: persistence_helper hold PATH MS | name | save DBPATH COUNT TAG\n");
    return 64;
}
