#pragma once
// Checks of the tables a merge run writes, made before anything is written.
#include <QStringList>

namespace harvoln {

// The target tables the run writes whose engine keeps no transactions, in
// the order the run writes them, each as "Table (ENGINE)". A rollback would
// leave half a merge in them.
QStringList TabeleBezTransakcji();

// The tables copied whole by position must have the same columns in the same
// order in the source (the connection's default database) and the target.
// Throws Exception naming the table and the first differing column.
void SprawdzZgodnoscKolumn();

}  // namespace harvoln
