// Scans a photo folder into a database and ends, as the agent's run does, so that a test can
// change the index from another process while a browser's library is open in its own.
// Usage: photo_folder_scanner_process FOLDER DATABASE
#include "common/LibraryWaiter.h"
#include "photolibrary/PSPhotostreamAccess.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3)
        return 2;
    photolibrary::PSPhotostreamAccess library(
        photolibrary::PSPhotostreamAccess::Locations{arguments.at(1), arguments.at(2)});
    return LibraryWaiter::scanToTheEnd(library) ? 0 : 1;
}
