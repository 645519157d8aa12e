#pragma once
// Checks of the tables a merge run writes, made before anything is written.
#include <QMap>
#include <QString>
#include <QStringList>

namespace harvoln {

// Column names of the tables copied whole (Userdb, Mac, UserFvPozycje,
// UserUwagi, Umowy), as the source names them, in order; keyed by those
// table names.
using CopiedColumns = QMap<QString, QStringList>;

// The target tables the run writes whose engine keeps no transactions, in
// the order the run writes them, each as "Table (ENGINE)". A rollback would
// leave half a merge in them.
QStringList TablesWithoutTransactions();

// The tables copied whole by position must have the same columns in the same
// order in the source (the connection's default database) and the target.
// Throws Exception naming the table and the first differing column, or a
// column whose name the connection's code page cannot carry; returns the
// source's columns. A table missing on both sides has no entry.
CopiedColumns CheckCopiedColumns();

}  // namespace harvoln
