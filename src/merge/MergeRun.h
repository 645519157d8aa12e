#pragma once
#include "merge/MergeView.h"
#include "merge/RunSummary.h"

namespace harvoln {

// The merge run behind the merge button: set-up, one transaction with the
// bulk copy, opening balances, contracts and numbering, then commit. On a
// failure after the transaction began it logs the error line, rolls back,
// enables the merge button and throws the failure on (its message rewritten
// by the query helpers) for the window's failure display.
// Before the transaction it refuses a target whose written tables keep no
// transactions (error line, error dialog, button enabled, nothing thrown);
// inside it, first of all, it compares the columns of the tables copied
// whole.
struct MergeOptions {
    // The whole run, then a rollback instead of the commit.
    bool dryRun = false;
    // Filled just before the commit (or the rollback of a dry run).
    RunSummary* summary = nullptr;
    // The longest statement the run may send; 0: as the server's
    // max_allowed_packet allows (tests set less to see batches cut).
    int maxStatementBytes = 0;
};

void RunMerge(MergeView& view, const MergeOptions& options = {});

// True while a run is in progress (the window consults it at the progress
// points, where it handles events).
bool MergeInProgress();

}  // namespace harvoln
