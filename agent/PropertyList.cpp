/*
 * Reads and writes the XML property-list format through a recursive pair of helpers: writeValue
 * maps a QVariant's type to an element, and readValue maps an element back, going down into arrays
 * and dictionaries. toXml wraps the top dictionary in the plist element and its DTD, and write
 * saves that text through QSaveFile. read loads a file and hands its bytes to fromXml, which needs
 * plist and then dict as the first two start elements. Integers always come back as qlonglong,
 * whatever type they were written from.
 */
#include "agent/PropertyList.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace agent {

namespace {

// Types with no case of their own fall to the string case: a double 2.5 is written as
// <string>2.5</string> and read back as the QString "2.5".
void writeValue(QXmlStreamWriter &xml, const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        xml.writeEmptyElement(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        xml.writeTextElement(QStringLiteral("integer"), value.toString());
        break;
    // A QStringList goes through toList, so it is read back as a QVariantList of strings.
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
        xml.writeStartElement(QStringLiteral("array"));
        for (const QVariant &item : value.toList())
            writeValue(xml, item);
        xml.writeEndElement();
        break;
    case QMetaType::QVariantMap: {
        xml.writeStartElement(QStringLiteral("dict"));
        const QVariantMap map = value.toMap();
        // A QVariantMap iterates in key order, so the same dictionary gives the same bytes on
        // every call.
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            xml.writeTextElement(QStringLiteral("key"), it.key());
            writeValue(xml, it.value());
        }
        xml.writeEndElement();
        break;
    }
    default:
        xml.writeTextElement(QStringLiteral("string"), value.toString());
        break;
    }
}

// Called with the reader on a start element, and returns with the reader on that element's end, so
// the callers' readNextStartElement loops carry on with the next sibling. An unknown element name,
// or a dict entry not led by a key, gives nothing, and that fails the whole document.
std::optional<QVariant> readValue(QXmlStreamReader &xml)
{
    const QStringView name = xml.name();
    if (name == QLatin1String("string"))
        return xml.readElementText();
    // Text that is not a number becomes 0 rather than an error.
    if (name == QLatin1String("integer"))
        return xml.readElementText().toLongLong();
    if (name == QLatin1String("true") || name == QLatin1String("false")) {
        const bool value = name == QLatin1String("true");
        // The element is empty, but the reader must still be moved to its end for the caller's
        // loop.
        xml.skipCurrentElement();
        return value;
    }
    if (name == QLatin1String("array")) {
        QVariantList items;
        while (xml.readNextStartElement()) {
            const auto item = readValue(xml);
            if (!item)
                return std::nullopt;
            items.append(*item);
        }
        return items;
    }
    if (name == QLatin1String("dict")) {
        QVariantMap map;
        while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("key"))
                return std::nullopt;
            const QString key = xml.readElementText();
            // A key with no value element before the dict closes is malformed.
            if (!xml.readNextStartElement())
                return std::nullopt;
            const auto item = readValue(xml);
            if (!item)
                return std::nullopt;
            map.insert(key, *item);
        }
        return map;
    }
    return std::nullopt;
}

} // namespace

QByteArray PropertyList::toXml(const QVariantMap &dictionary)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    // A negative indent makes the formatter indent with tabs, one per level here.
    xml.setAutoFormattingIndent(-1);
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
    xml.writeStartElement(QStringLiteral("plist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    writeValue(xml, dictionary);
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

bool PropertyList::write(const QString &path, const QVariantMap &dictionary)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(toXml(dictionary));
    // commit renames the temporary file over `path` only if every write succeeded; otherwise the
    // old file is left as it was.
    return file.commit();
}

std::optional<QVariantMap> PropertyList::read(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return fromXml(file.readAll(), error);
}

std::optional<QVariantMap> PropertyList::fromXml(const QByteArray &xml, QString *error)
{
    QXmlStreamReader reader(xml);
    // A top-level array or any other value under plist is refused, because callers get a
    // dictionary back.
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("plist") ||
        !reader.readNextStartElement() || reader.name() != QLatin1String("dict")) {
        if (error)
            *error = reader.hasError() ? reader.errorString()
                                       : QStringLiteral("not a property list with a dictionary");
        return std::nullopt;
    }
    const auto dictionary = readValue(reader);
    // hasError is checked as well, because a reader error also ends readValue's loops, and
    // readValue then returns the part it had read so far.
    if (!dictionary || reader.hasError()) {
        if (error)
            *error = reader.hasError() ? reader.errorString()
                                       : QStringLiteral("malformed property list");
        return std::nullopt;
    }
    return dictionary->toMap();
}

} // namespace agent
