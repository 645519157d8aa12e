#pragma once
// The first stage: the customer tables copied whole.
#include "merge/MergeFrame.h"
#include "sqlhelpers/SqlStatement.h"

#include <QStringList>

namespace harvoln {

// Customers, devices, subscription positions and notes into the target with
// shifted keys, every customer into a new merge group.
void CopyCustomers(RunContext& run);

// The highest customer key the target `T` knows of: among its customers and
// every owner column of the tables the run writes to. Rows of a deleted
// customer keep its key; a copied customer given that key would inherit
// them, and the numbering would take them for its own. Never below 0: a
// target without customers keeps the source's keys however its other rows
// point below 0.
SqlStatement HighestCustomerReferenceQuery(const QString& T);

// The copy of Userdb into the target `T`: keys shifted by `offsetUser`,
// customer numbers by `customerNumbers`, every customer into merge group
// `group`.
QString CustomerCopyStatement(const QString& T, const QStringList& columns, int customerNumbers, int offsetUser,
                              int group);

// The copy of a table owned by customers: its keys shifted by `keyOffset`,
// its owners by `offsetUser`.
QString OwnedCopyStatement(const QString& T, const QString& table, const QString& key, const QString& owner,
                           const QStringList& columns, int keyOffset, int offsetUser);

}  // namespace harvoln
