#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace persistence {

// How values of one class are stored in a column and read back. The classes carry the names the
// database has always used ("NSString", "NSNumber", "NSDate", "NSData"), since those names are
// written into side tables and read by both programs:
//   NSString  QString    TEXT  the text itself
//   NSNumber  numbers    REAL  decimal text; read back as an integer when the text is one
//   NSDate    QDateTime  REAL  local time as "yyyy-MM-dd HH:mm:ss.SSSS"
//   NSData    QByteArray TEXT  the bytes, as a blob
// Every other type Qt can stream is stored as an archive blob under its Qt type name.
// Instances are immutable and live for the whole process; all functions are thread-safe.
class ValueClass
{
public:
    virtual ~ValueClass() = default;

    virtual QString className() const = 0;
    virtual QString columnTypeForObjectStorage() const = 0;
    virtual bool shouldBeStoredInBlob() const = 0;
    // True for text, number, date and bytes, the classes with a column text of their own.
    virtual bool hasColumnRepresentation() const { return true; }

    virtual QString sqlColumnRepresentationOfSelf(const QVariant &value) const;
    virtual QByteArray sqlBlobRepresentationOfSelf(const QVariant &value) const;
    virtual QVariant objectWithSqlColumnRepresentation(const QString &text) const;
    virtual QVariant objectWithSQLBlobRepresentation(const QByteArray &bytes) const;

    // The adapter of a declared class name, or null when that class cannot be stored.
    static const ValueClass *named(const QString &className);
    // The adapter of a value's own class, or null for records, collections and unstorable values.
    static const ValueClass *forValue(const QVariant &value);
};

// The date text of the store, in local time: "yyyy-MM-dd HH:mm:ss.SSSS".
QString dateToStorageText(const QDateTime &date);
// Parses the date text of the store as local time; an invalid QDateTime when it does not parse.
QDateTime dateFromStorageText(QStringView text);

// True when the value is a number (booleans included), the values stored as "NSNumber".
bool isNumber(const QVariant &value);

// NSNumber's reading of a text: the integer when the text's double and 64-bit integer readings are
// equal, the double otherwise.
QVariant numberFromText(QStringView text);

} // namespace persistence
