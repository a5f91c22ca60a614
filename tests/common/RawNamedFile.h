#pragma once

#include <QByteArray>

// A file made by the bytes of its name, for names that are not UTF-8 (a camera card's Latin-1
// names). Qt reads such a name back lossily and cannot remove it, so a temporary folder holding
// one would stay behind; the file is unlinked by its bytes when this goes.
class RawNamedFile
{
public:
    // Writes `contents` to `nativePath`, replacing any file there; ok() tells whether it worked.
    RawNamedFile(QByteArray nativePath, const QByteArray &contents = {});
    ~RawNamedFile();
    RawNamedFile(const RawNamedFile &) = delete;
    RawNamedFile &operator=(const RawNamedFile &) = delete;

    bool ok() const { return m_ok; }
    const QByteArray &nativePath() const { return m_nativePath; }

private:
    QByteArray m_nativePath;
    bool m_created = false;
    bool m_ok = false;
};
