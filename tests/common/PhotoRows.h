#pragma once

#include <QString>

// The number of photo rows in the database file at `databasePath`, read through a connection of
// its own; -1 when the file or its table cannot be read.
int photoRowCount(const QString &databasePath);
