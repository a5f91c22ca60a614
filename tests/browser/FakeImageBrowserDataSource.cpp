/*
 * Builds the records the grid fakes serve: photos keyed by the MD5 digest of their path, and a
 * show-more meta entry that carries its own image.
 */
#include "FakeImageBrowserDataSource.h"

#include "photolibrary/MD5Digest.h"

using photolibrary::PSPhotostreamEntity;

PSPhotostreamEntity::Pointer FakeImageBrowserDataSource::photo(const QString &path)
{
    PSPhotostreamEntity::Pointer entity = PSPhotostreamEntity::withPath(path);
    entity->setPathhash(photolibrary::md5Digest(path));
    return entity;
}

PSPhotostreamEntity::Pointer FakeImageBrowserDataSource::metaEntry(const QImage &image)
{
    // The meta entry gets the ":/ShowMore.tiff" resource path as its path, with the image set
    // directly on it.
    PSPhotostreamEntity::Pointer entity =
        PSPhotostreamEntity::withPath(QStringLiteral(":/ShowMore.tiff"));
    entity->setIsMetaEntity(true);
    entity->setImage(image);
    return entity;
}
