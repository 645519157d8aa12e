#pragma once
// Checks of the tables a merge run writes, made before anything is written.
#include "sqlhelpers/SqlStatement.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace harvoln {

// Column names of the tables copied by position (Userdb, Mac,
// UserFvPozycje, UserUwagi, Umowy; see WrittenTables.h), as the source names
// them, in order; keyed by those table names.
using CopiedColumns = QMap<QString, QStringList>;

// The target tables the run writes whose engine keeps no transactions, in
// the order the run writes them, each as "Table (ENGINE)". A rollback would
// leave half a merge in them.
QStringList TablesWithoutTransactions();

// The target's written tables that are views or anything else but base
// tables, in the order the run writes them, each as "Table (VIEW)": what a
// write through them reaches is not ours to know.
QStringList WrittenTablesThatAreNotBaseTables();

// Triggers on the target's written tables whose body names a table without
// transactions (in the target, or qualified by any database), each as
// "Trigger (Table: Written1, Written2)": a rollback would leave their
// writes behind.
QStringList TriggersWritingWithoutTransactions();

// The tables copied whole by position must have the same columns in the same
// order in the source (the connection's default database) and the target.
// Throws Exception naming the table and the first differing column, or a
// column whose name the connection's code page cannot carry; returns the
// source's columns. A table missing on both sides has no entry.
CopiedColumns CheckCopiedColumns();

// The source's customer keys and the owner keys of the rows copied with
// them must be positive: shifted by the target's highest customer key, a key
// of 0 or below would land on a customer the target already has. Throws
// Exception naming the table, the column and the lowest key.
void CheckSourceCustomerKeys();
// Its read: the lowest owner key of 0 or below of each source table copied
// whole that customers own, NULL where there is none.
SqlStatement SourceCustomerKeysQuery();

}  // namespace harvoln
