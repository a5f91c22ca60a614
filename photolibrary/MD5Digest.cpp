/*
 * Encodes the text to file-name bytes with the platform codec, hashes them with MD5 and returns
 * the hex digits.
 */
#include "photolibrary/MD5Digest.h"

#include "platform/FileNameCodec.h"

#include <QCryptographicHash>

namespace photolibrary {

QString md5Digest(QStringView text)
{
    const QByteArray digest =
        QCryptographicHash::hash(platform::encodeFileName(text), QCryptographicHash::Md5);
    return QString::fromLatin1(digest.toHex());
}

} // namespace photolibrary
