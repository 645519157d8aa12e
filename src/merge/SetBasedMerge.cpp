#include "merge/SetBasedMerge.h"

namespace harvoln {

void RunSetBasedStages(RunContext& run)
{
    CopyCustomers(run);
    const DocumentKeysBefore before = WriteOpeningBalances(run);
    NumberDocumentsAndCommit(run, before);
}

}  // namespace harvoln
