#pragma once

#include "browser/grid/PSImageBrowserDataSource.h"

#include <QList>

// A data source over a list of photo records; counts how often the grid asks.
class FakeImageBrowserDataSource : public browser::PSImageBrowserDataSource
{
public:
    QList<photolibrary::PSPhotostreamEntity::Pointer> items;
    int countQueries = 0;

    quint64 numberOfItemsInImageBrowser(browser::PSImageBrowserView *) override
    {
        ++countQueries;
        return quint64(items.size());
    }
    photolibrary::PSPhotostreamEntity::Pointer itemAtIndex(browser::PSImageBrowserView *,
                                                           quint64 index) override
    {
        return index < quint64(items.size()) ? items.at(qsizetype(index)) : nullptr;
    }

    // A record for `path`, with a path hash, as the library hands them out.
    static photolibrary::PSPhotostreamEntity::Pointer photo(const QString &path);
    // The show-more tile: a meta entry with its own image.
    static photolibrary::PSPhotostreamEntity::Pointer metaEntry(const QImage &image);
};
