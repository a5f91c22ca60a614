/*
 * Corrupts one leaf page of a table b-tree in an SQLite database file for tests. It reads the
 * whole file, follows the middle child of the given interior root page and overwrites that leaf
 * with 0xff bytes. It returns the number of rows the leaf held, or -1 when any check or file step
 * fails. On request it restores the access and modification times taken before the change.
 */
#include "common/DamagedDatabase.h"

#include <QByteArray>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

int DamagedDatabase::damageMiddleLeafOf(const QString &databasePath, int rootPage,
                                        bool keepModificationTime)
{
    const QByteArray encoded = QFile::encodeName(databasePath);
    struct stat before
    {
    };
    if (stat(encoded.constData(), &before) != 0)
        return -1;
    QFile file(databasePath);
    if (!file.open(QIODevice::ReadWrite))
        return -1;
    QByteArray bytes = file.readAll();
    const auto be16 = [&](qsizetype at) { return (uchar(bytes[at]) << 8) | uchar(bytes[at + 1]); };
    const auto be32 = [&](qsizetype at) {
        return (quint32(uchar(bytes[at])) << 24) | (quint32(uchar(bytes[at + 1])) << 16) |
               (quint32(uchar(bytes[at + 2])) << 8) | quint32(uchar(bytes[at + 3]));
    };
    // Page size is a big-endian field at offset 16, where 1 stands for 65536; page 1 holds its
    // b-tree header after the 100-byte file header.
    const qsizetype pageSize = be16(16) == 1 ? 65536 : be16(16);
    const qsizetype root = (rootPage - 1) * pageSize + (rootPage == 1 ? 100 : 0);
    if (uchar(bytes[root]) != 0x05) // an interior table page
        return -1;
    const int cells = be16(root + 3);
    if (cells < 2)
        return -1;
    // Cell pointers are offsets from the page start. Example: 5 cells give index 2, whose pointer
    // sits at root + 16; the cell's first four bytes name the child page, and child 7 with
    // 4096-byte pages starts at 24576.
    const qsizetype cell = be16(root + 12 + 2 * (cells / 2));
    const qsizetype leaf = (be32((rootPage - 1) * pageSize + cell) - 1) * pageSize;
    if (uchar(bytes[leaf]) != 0x0d) // a leaf table page
        return -1;
    const int rows = be16(leaf + 3);
    bytes.replace(leaf, pageSize, QByteArray(pageSize, '\xff'));
    if (!file.seek(0) || file.write(bytes) != bytes.size())
        return -1;
    file.close();
    // stat ran before the file was opened, so the saved times come from before the read and the
    // write.
    if (keepModificationTime) {
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        if (utimensat(AT_FDCWD, encoded.constData(), times, 0) != 0)
            return -1;
    }
    return rows;
}
