// Scans a photo folder into a database and ends, as the agent's run does, so that a test can
// change the index from another process while a browser's library is open in its own.
// Usage: photo_folder_scanner_process FOLDER DATABASE
#include "photolibrary/PSPhotostreamAccess.h"
#include "photolibrary/PSPhotostreamDelegate.h"

#include <QCoreApplication>

namespace {

// Ends the process's event loop when the scan has finished.
class QuitWhenScanned final : public photolibrary::PSPhotostreamDelegate
{
public:
    void scanDidFinish(qint64) override { QCoreApplication::quit(); }
    void entitySetDidChange() override {}
    void initialScanDidFinish(qint64) override {}
    void scanProgressChanged(qint64, qint64) override {}
    void initialLoadDidFinish(quint64) override {}
    void loadDidFinish(quint64) override {}
    void databaseDoesExist() override {}
    void databaseDoesNotExist() override {}
    void photostreamIsNotAvailable() override { QCoreApplication::exit(1); }
    void gainReadAccessRequired() override {}
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3)
        return 2;
    photolibrary::PSPhotostreamAccess library(
        photolibrary::PSPhotostreamAccess::Locations{arguments.at(1), arguments.at(2)});
    QuitWhenScanned delegate;
    library.setDelegate(&delegate);
    // The scan runs on the library's queue and reports on this thread, as in the programs.
    library.scan();
    const int result = app.exec();
    library.setDelegate(nullptr);
    return result;
}
