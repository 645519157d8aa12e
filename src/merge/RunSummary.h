#pragma once
// What a run adds to the target, for the command line's summary: rows per
// written table and the document numbers it gives.
#include <QString>

#include <vector>

namespace harvoln {

struct TableGrowth {
    QString table;  // Userdb, Mac, ...
    QString what;   // what its rows are, in the operator's words
    long long added = 0;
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
};

// Rows of every table a run writes, in the run's order, read in one
// statement inside the run's transaction.
std::vector<long long> CountWrittenRows();

// The summary after the run's writes, against the counts taken before them.
// Payments and requests above the given keys are the run's own.
RunSummary SummarizeRun(const std::vector<long long>& rowsBefore, int OffsetUser, int paymentKeyBefore,
                        int requestKeyBefore);

}  // namespace harvoln
