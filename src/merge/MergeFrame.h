#pragma once
// The frame of a merge run, shared by every way of writing the merge: log,
// merge button, connection set-up, the refusals before the transaction, the
// transaction and its failure path. The stages run inside it.
#include "merge/MergeOptions.h"
#include "merge/MergeView.h"
#include "merge/RunValues.h"
#include "merge/checks/TableChecks.h"
#include "merge/Transaction.h"

#include <QDate>

#include <functional>
#include <vector>

namespace harvoln {

// What the stages of one run work with.
struct RunContext {
    MergeView& view;
    RunState& state;
    const CopiedColumns& columns;  // of the tables copied whole, as checked
    Transaction& transaction;      // the frame commits it after the stages
    const MergeOptions& options;
    SummaryBefore summaryBefore;  // for a summary
    int statementLimit = 0;       // the longest statement the server takes
    QDate today;                  // of the documents the run writes, read once
};

// The stages of a run: copy, opening balances and contracts, numbering.
// They catch nothing and leave every failure to the frame, which checks
// what they wrote and commits.
using MergeStages = std::function<void(RunContext&)>;

// The merge run of RunMerge with other stages.
void RunMergeWith(MergeView& view, const MergeStages& stages, const MergeOptions& options = {});

}  // namespace harvoln
