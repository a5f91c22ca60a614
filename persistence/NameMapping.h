#pragma once

#include <QString>

namespace persistence {

// Maps between record class names, table names, property names and column names. Class and table
// names are cached for the life of the process; all functions are thread-safe.

// PSPhotostreamEntity -> p_s_photostream_entity
QString tableNameForClassName(const QString &className);
// p_s_photostream_entity -> PSPhotostreamEntity
QString classNameForTableName(const QString &tableName);
// importTimestamp -> import_timestamp; an all-lower-case name stays as it is.
QString stringAsSQLColumnName(const QString &propertyName);
// import_timestamp -> importTimestamp; a name without "_" stays as it is.
QString stringAsPropertyString(const QString &columnName);
QString stringByUppercasingFirstLetter(const QString &text);
QString stringByLowercasingFirstLetter(const QString &text);

} // namespace persistence
