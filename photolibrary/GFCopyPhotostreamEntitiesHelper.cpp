#include "photolibrary/GFCopyPhotostreamEntitiesHelper.h"

#include "photolibrary/PSPhotostreamAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtConcurrent>

namespace photolibrary {

namespace {

// Feed work runs at background priority, one photo at a time: at most one decoded photo and one
// thumbnail are in memory.
QThreadPool &feedPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool; // lives until the process ends
        p->setMaxThreadCount(1);
        p->setThreadPriority(QThread::LowPriority);
        return p;
    }();
    return *pool;
}

void writeFeed(const QString &folder, const QList<PSPhotostreamEntity::Pointer> &newest)
{
    if (folder.isEmpty())
        return;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    for (qsizetype position = 0; position < newest.size(); ++position) {
        const PSPhotostreamEntity::Pointer &photo = newest.at(position);
        const QImage thumbnail = photo->makeThumbnail();
        if (thumbnail.isNull())
            continue; // an unreadable photo leaves its position empty
        const QString path = QStringLiteral("%1/%2@%3")
                                 .arg(folder)
                                 .arg(position)
                                 .arg(QFileInfo(photo->path()).fileName());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            continue;
        QImageWriter writer(&file, "jpeg");
        writer.setQuality(100);
        writer.write(thumbnail);
    }
}

} // namespace

GFCopyPhotostreamEntitiesHelper &GFCopyPhotostreamEntitiesHelper::sharedInstance()
{
    static auto *instance = new GFCopyPhotostreamEntitiesHelper(
        PSPhotostreamAccess::sharedInstance(), standardFeedFolder());
    return *instance;
}

GFCopyPhotostreamEntitiesHelper::GFCopyPhotostreamEntitiesHelper(PSPhotostreamAccess &photostream,
                                                                 QString feedFolder)
    : m_photostream(photostream)
    , m_feedFolder(std::move(feedFolder))
{}

QString GFCopyPhotostreamEntitiesHelper::standardFeedFolder()
{
    const QString applicationSupport =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (applicationSupport.isEmpty())
        return {};
    return QStringLiteral("%1/%2/Entities")
        .arg(applicationSupport, QStringLiteral("me.tessaly.glimmerfold.shared"));
}

QFuture<void> GFCopyPhotostreamEntitiesHelper::copyLastEntityFilesToSandbox(int count)
{
    // The snapshot is taken now, on the caller's thread, while the library's list is settled.
    const QList<PSPhotostreamEntity::Pointer> entities = m_photostream.entities();
    const qsizetype wanted =
        std::clamp<qint64>(std::min<qint64>(qint64(m_photostream.numberOfLoadedEntities()), count),
                           0, entities.size());
    return QtConcurrent::run(&feedPool(), writeFeed, m_feedFolder, entities.mid(0, wanted));
}

} // namespace photolibrary
