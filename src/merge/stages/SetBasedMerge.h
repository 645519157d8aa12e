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
#include "merge/MergeFrame.h"

namespace harvoln {

// The stages in order: the copy (CustomerCopy.h), the opening balances and
// contracts (OpeningBalances.h), the numbering (DocumentNumbering.h); the
// frame checks what they wrote and commits.
void RunSetBasedStages(RunContext& run);

}  // namespace harvoln
