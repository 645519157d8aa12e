/*
 * Chains the stages by their results: contract candidates feed the balances, whose baseline keys
 * feed the numbering.
 */
#include "merge/SetBasedMerge.h"

namespace harvoln {

void RunSetBasedStages(RunContext& run)
{
    const ContractCandidates candidates = CopyCustomers(run);
    const DocumentKeysBefore before = WriteOpeningBalances(run, candidates);
    NumberDocumentsAndCommit(run, before);
}

}  // namespace harvoln
