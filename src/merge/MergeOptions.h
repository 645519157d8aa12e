#pragma once
// What a caller asks of a merge run, and how the run tells it how it ended;
// apart from MergeRun.h so that the frame and its stages can see it.
#include "merge/RunOutcome.h"
#include "merge/RunSummary.h"

#include <QDate>

namespace harvoln {

// How long the run's own checks took, in seconds (-1: not run), for the
// benchmark.
struct CheckTimes {
    double repeat = -1;       // the search for an earlier merge of the source
    double writtenRows = -1;  // the check of the written rows before the commit
};

struct MergeOptions {
    // The whole run, then a rollback instead of the commit.
    bool dryRun = false;
    // Filled just before the commit (or the rollback of a dry run).
    RunSummary* summary = nullptr;
    // The longest statement the run may send; 0: as the server's
    // max_allowed_packet allows (tests set less to see batches cut).
    int maxStatementBytes = 0;
    // Customers per batch of opening balances and contracts; 0:
    // kBatchCustomers (tests set fewer to see many batches).
    int batchCustomers = 0;
    // Set however the run ends, also when it throws (NotSaved).
    RunOutcome* outcome = nullptr;
    // The run's values as far as it got, however it ends.
    RunState* state = nullptr;
    // Filled as the checks end.
    CheckTimes* checkTimes = nullptr;
    // The day the run writes its documents on; null: the system's date when
    // the run begins (tests fix it).
    QDate today;
};

}  // namespace harvoln
