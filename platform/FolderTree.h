#pragma once

#include <QString>

namespace platform {

// Removes folders that belong to the programs without ever following a symbolic link: a link
// where one of our folders should be is refused (the folder it points to belongs to someone else),
// and links inside a removed folder are removed as links. Thread-safe.
class FolderTree
{
public:
    // Whether `path` may be removed recursively at all: absolute, without "." or ".." components,
    // and at least two folders below the root (a path built from an empty base folder, such as
    // "/Freshframes.app", is refused). On refusal `reason` says why.
    static bool isRemovablePath(const QString &path, QString *reason = nullptr);

    // Removes `path` and everything in it. The last `ownComponents` components of the path are
    // ours and must not be symbolic links; the folders above them are trusted as they are. A
    // missing path counts as removed. On failure or refusal returns false with the reason in
    // `error`.
    static bool removeTree(const QString &path, QString *error = nullptr, int ownComponents = 1);

    // The first of the last `ownComponents` components of `path` that is a symbolic link, or an
    // empty text when there is none.
    static QString linkAmong(const QString &path, int ownComponents);
};

} // namespace platform
