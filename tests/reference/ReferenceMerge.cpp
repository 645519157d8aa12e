#include "ReferenceMerge.h"

namespace harvoln::reference {

void RunReferenceMerge(MergeView& view)
{
    RunMergeWith(view, [](RunContext& run) {
        PrzepiszDane(run);
        BilansOtwarciaIUmowy(run);
        UzgodnijNumeracjeIZatwierdz(run);
    });
}

}  // namespace harvoln::reference
