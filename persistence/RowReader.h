#pragma once

#include "persistence/RecordClass.h"

#include <QList>

namespace persistence {

class SQLitePersistentObject;
class SQLiteStatement;

// Reads the rows of a "SELECT pk,* ..." statement into records of one class. The mapping from
// columns to properties is worked out once, from the first row's column names: the "pk" columns
// are skipped, and reading stops at the first column whose property the class no longer has.
class RowReader
{
public:
    RowReader(const RecordClass &recordClass, const SQLiteStatement &statement);

    // Sets the record's properties from the statement's current row, through the by-name setter.
    void readRow(SQLitePersistentObject &record);

private:
    void plan();

    const RecordClass &m_class;
    const SQLiteStatement &m_statement;
    bool m_planned = false;
    // (column, property) in column order, up to the first unknown column.
    QList<std::pair<int, const RecordClass::Property *>> m_columns;
};

// The number tests the store applies to text read from c and C columns, in the current locale.
bool textHoldsIntegerValue(const QString &text);
bool textHoldsFloatValue(const QString &text);

} // namespace persistence
