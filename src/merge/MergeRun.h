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
// transactions, and on a Galera node a run whose rows or bytes go over the
// cluster's write-set limits (error line, error dialog, button enabled,
// nothing thrown);
// inside it, first of all, it compares the columns of the tables copied
// whole.
// How a run ended, for a caller that acts on it (the command line's exit
// code): whether the target now holds the run's rows.
enum class RunOutcome {
    NotSaved,  // refused, failed or rolled back
    Saved,     // committed; also when the commit's answer was lost and the
               // check found the run's merge group in the target
    DryRun,    // a dry run that went through to its rollback
    Unknown,   // the commit's answer was lost and so was the check
};

struct MergeOptions {
    // The whole run, then a rollback instead of the commit.
    bool dryRun = false;
    // Filled just before the commit (or the rollback of a dry run).
    RunSummary* summary = nullptr;
    // The longest statement the run may send; 0: as the server's
    // max_allowed_packet allows (tests set less to see batches cut).
    int maxStatementBytes = 0;
    // Set however the run ends, also when it throws (NotSaved).
    RunOutcome* outcome = nullptr;
};

void RunMerge(MergeView& view, const MergeOptions& options = {});

// True while a run is in progress (the window consults it at the progress
// points, where it handles events).
bool MergeInProgress();

}  // namespace harvoln
