#pragma once
// What a run adds to the target, for the command line's summary: rows per
// written table and the document numbers it gives.
#include "merge/RunValues.h"

#include <QString>

#include <vector>

namespace harvoln {

struct TableGrowth {
    QString table;  // Userdb, Mac, ...
    QString what;   // what its rows are, in the operator's words
    long long added = 0;
};

// A merge run that the target already holds: its group and the customers
// in it.
struct EarlierMerge {
    int groupKey = 0;
    QString groupName;  // #FUZJA...
    long long customers = 0;
};

// What a summary compares with, read before the run writes.
struct SummaryBefore {
    std::vector<long long> rows;  // of every table a run writes, in its order
    std::vector<EarlierMerge> earlierMerges;
};

struct RunSummary {
    std::vector<TableGrowth> tables;  // in the order the run writes them
    // Number texts of the first and the last new document of each kind;
    // empty when the run wrote none.
    QString firstPaymentNumber;
    QString lastPaymentNumber;
    QString firstRequestNumber;
    QString lastRequestNumber;
    int OffsetUser = 0;
    // This run's merge group.
    int groupKey = 0;
    QString groupName;
    // Merge groups the target held before this run, by key: a second merge
    // of the same source shows here before it happens.
    std::vector<EarlierMerge> earlierMerges;
};

// Rows of every table a run writes, in the run's order, read in one
// statement inside the run's transaction.
std::vector<long long> CountWrittenRows();

// The counts and earlier merges, inside the run's transaction before it
// writes.
SummaryBefore ReadSummaryBefore();

// The summary after the run's writes, against what was read before them.
// Payments and requests above the given keys are the run's own.
RunSummary SummarizeRun(const SummaryBefore& before, const RunState& state, int paymentKeyBefore, int requestKeyBefore);

}  // namespace harvoln
