#pragma once
// The second stage: each copied customer's balance as payment requests or a
// payment, its latest contract with it, batch by batch.
#include "merge/MergeFrame.h"
#include "merge/stages/ContractTransfer.h"

namespace harvoln {

// The target's documents before any opening balance: the highest keys, and
// the numbers of the latest documents (by date, then by key), which the new
// ones continue.
struct DocumentKeysBefore {
    int request = 0;  // Pz
    int payment = 0;  // Oplaty
    int latestRequestNumber = 0;
    int latestPaymentNumber = 0;
};

// Records the numbering baselines, then writes the opening balances and
// transfers the latest contracts, batch by batch.
DocumentKeysBefore WriteOpeningBalances(RunContext& run, const ContractCandidates& candidates);

}  // namespace harvoln
