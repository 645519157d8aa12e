#include "ReferenceMerge.h"

namespace harvoln::reference {

void RunReferenceMerge(MergeView& view, const MergeOptions& options)
{
    RunMergeWith(
        view,
        [](RunContext& run) {
            PrzepiszDane(run);
            BilansOtwarciaIUmowy(run);
            UzgodnijNumeracjeIZatwierdz(run);
        },
        options);
}

}  // namespace harvoln::reference
