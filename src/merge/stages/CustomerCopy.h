#pragma once
// The first stage: the customer tables copied whole.
#include "merge/MergeFrame.h"

#include <QStringList>

namespace harvoln {

// Customers, devices, subscription positions and notes into the target with
// shifted keys, every customer into a new merge group.
void CopyCustomers(RunContext& run);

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
