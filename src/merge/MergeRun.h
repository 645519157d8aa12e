#pragma once
#include "merge/MergeOptions.h"
#include "merge/MergeView.h"

namespace harvoln {

// The merge run behind the merge button: set-up, one transaction with the
// bulk copy, opening balances, contracts and numbering, then commit. On a
// failure after the transaction began it logs the error line, rolls back,
// enables the merge button and throws the failure on (its message rewritten
// by the query helpers) for the window's failure display.
// Before the transaction it refuses a target whose written tables keep no
// transactions, and on a Galera node a run whose rows or bytes go over the
// cluster's write-set limits (error line, error dialog, button enabled,
// nothing thrown);
// inside it, first of all, it compares the columns of the tables copied
// whole.
void RunMerge(MergeView& view, const MergeOptions& options = {});

// True while a run is in progress (the window consults it at the progress
// points, where it handles events).
bool MergeInProgress();

}  // namespace harvoln
