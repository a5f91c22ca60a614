/*
 * Swaps in a delegate for one scan and blocks on a local event loop until the scan ends or no
 * photo folder exists.
 */
#include "common/LibraryWaiter.h"

#include "photolibrary/PSPhotostreamAccess.h"

bool LibraryWaiter::scanToTheEnd(photolibrary::PSPhotostreamAccess &library)
{
    LibraryWaiter waiter;
    photolibrary::PSPhotostreamDelegate *previous = library.delegate();
    library.setDelegate(&waiter);
    library.scan();
    const int result = waiter.m_loop.exec();
    library.setDelegate(previous);
    return result == 0;
}
