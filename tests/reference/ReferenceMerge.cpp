/*
 * Hands the shared frame its stages in a fixed order: the numbering at the end needs the customer
 * offset that the copying at the start stores.
 */
#include "ReferenceMerge.h"

namespace harvoln::reference {

void RunReferenceMerge(MergeView& view, const MergeOptions& options)
{
    RunMergeWith(
        view,
        [](RunContext& run) {
            PrzepiszDane(run);
            BilansOtwarciaIUmowy(run);
            UzgodnijNumeracje(run);
        },
        options);
}

}  // namespace harvoln::reference
