#pragma once
// The latest contract of each copied customer, transferred with its opening
// balance.
#include "merge/stages/CustomerBatch.h"

#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace harvoln {

// Where the latest contracts of a batch's customers are looked up: by the
// source's index on the owner when it has one, else in each owner's latest
// contract read once for the run (a scan per batch would read the whole
// table every time). Owners and keys as the source has them.
struct ContractCandidates {
    bool preloaded = false;
    std::vector<std::pair<int, std::optional<int>>> latest;  // (owner, key), by owner; no key: a row without one
};

ContractCandidates PrepareContractTransfer();

// The source's contracts of the batch's customers: for each customer that
// has one, its latest contract (the latest date concluded, then the highest
// key) is copied under the next key below `nextKey`, in customer order,
// found by its key and its owner. Returns the lowest key given (or
// `nextKey` when none).
int TransferLatestContracts(const CustomerBatch& batch, int offsetUser, int nextKey, const QStringList& columns,
                            const ContractCandidates& candidates, int statementLimit);

// A source contract by its key and owner, and the key it gets in the
// target. A contract table without a primary key may give one key to
// several contracts, of one customer or of several: the owner tells them
// apart.
struct TransferredContract {
    int sourceKey;
    int sourceOwner;
    int newKey;
};

// The copy of transfers [begin, end) into the target `T`: whole rows found
// by key and owner, marked as transferred, the target's keys counting down
// in owner order.
QString ContractCopyStatement(const QString& T, const std::vector<TransferredContract>& transfers, std::size_t begin,
                              std::size_t end, int offsetUser, const QStringList& columns);

}  // namespace harvoln
