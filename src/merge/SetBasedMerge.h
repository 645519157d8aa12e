#pragma once
// The merge written set-based: the customer tables copied whole by one
// statement each, then the copied customers in batches of kBatchCustomers,
// each batch with a fixed number of statements whatever its size, so that
// the statements of a run grow with its batches, not with its customers.
//
// SQL for MySQL 5.7 and 8.x and MariaDB 10.3 and later: no window functions,
// no common table expressions, no RETURNING. Every statement is safe for a
// replica that replays statements: nothing selects into a table with an
// auto-increment key, and every LIMIT orders by a unique key.
#include "merge/CustomerBatch.h"
#include "merge/MergeFrame.h"

#include <QDate>

namespace harvoln {

// Customers per batch of opening balances and contracts.
inline constexpr int kBatchCustomers = 1000;
// Document keys per numbering update.
inline constexpr int kNumberingBatchKeys = 5000;

// The three stages below, in order.
void RunSetBasedStages(RunContext& run);

// Customers, devices, subscription positions and notes into the target with
// shifted keys, every customer into a new merge group; last, where the
// contract transfer finds the latest contracts.
ContractCandidates CopyCustomers(RunContext& run);

// The target's documents before any opening balance: the highest keys, and
// the numbers of the latest documents (by date, then by key), which the new
// ones continue.
struct DocumentKeysBefore {
    int request = 0;  // Pz
    int payment = 0;  // Oplaty
    int latestRequestNumber = 0;
    int latestPaymentNumber = 0;
};

// Records the numbering baselines, then writes the opening balances and
// transfers the latest contracts, batch by batch.
DocumentKeysBefore WriteOpeningBalances(RunContext& run, const ContractCandidates& candidates);

// "/month/year" for monthly numbering, else "/year".
QString NumberSuffix(bool monthly, const QDate& today);

// Numbers the new payments and payment requests in the target's style and
// commits.
void NumberDocumentsAndCommit(RunContext& run, const DocumentKeysBefore& before);

}  // namespace harvoln
