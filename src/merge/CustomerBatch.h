#pragma once
// One batch of copied customers, as the opening balances and contract
// transfer read them from the target: in key order, at most kBatchCustomers.
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace harvoln {

struct BatchCustomer {
    int idx = 0;  // U_INDEX in the target
    // Opening-balance amounts as the server reads and subtracts the
    // customer's balances, to the last digit of their column; empty for none.
    QString overdue;    // U_SALDOZALEGLE, when above 0
    QString notYetDue;  // the debt (-U_SALDO) beyond the overdue part
    QString credit;     // U_SALDO, when above 0 and nothing is overdue
    // ", <name>, <first name>, ... <town>": the customer's name and address
    // columns as literals of their bytes, for its requests; empty for a
    // customer without one.
    QString names;
};

using CustomerBatch = std::vector<BatchCustomer>;

// Where the latest contracts of a batch's customers are looked up: by the
// source's index on the owner when it has one, else in each owner's latest
// contract read once for the run (a scan per batch would read the whole
// table every time). Owners and keys as the source has them.
struct ContractCandidates {
    bool preloaded = false;
    std::vector<std::pair<int, int>> latest;  // (owner, key), by owner
};

ContractCandidates PrepareContractTransfer();

// The source's contracts of the batch's customers: for each customer that
// has one, its latest contract (the latest date concluded, then the highest
// key) is copied under the next key below `nextKey`, in customer order,
// found by its key and its owner. Returns the lowest key given (or
// `nextKey` when none).
int TransferLatestContracts(const CustomerBatch& batch, int offsetUser, int nextKey, const QStringList& columns,
                            const ContractCandidates& candidates, int statementLimit);

}  // namespace harvoln
