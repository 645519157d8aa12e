#include "merge/MergeRun.h"

#include "merge/ConnectionSetup.h"
#include "merge/MergeStages.h"
#include "sqlhelpers/SqlHelpers.h"

namespace harvoln {

namespace {

bool mergeInProgress = false;

// Marks the run for the window, which handles events at the progress points;
// cleared however the run ends.
class InProgressMark {
public:
    InProgressMark() { mergeInProgress = true; }
    ~InProgressMark() { mergeInProgress = false; }
    InProgressMark(const InProgressMark&) = delete;
    InProgressMark& operator=(const InProgressMark&) = delete;
};

}  // namespace

bool MergeInProgress()
{
    return mergeInProgress;
}

void RunMerge(MergeView& view)
{
    // A click that reaches us through the event pump of a running merge.
    if (mergeInProgress)
        return;
    InProgressMark mark;

    view.LogClear();
    view.SetMergeButtonEnabled(false);
    if (!NawiazPolaczenie(view))
        return;

    try {
        StartTransaction();
        view.LogAddLine(QStringLiteral("Start transakcji"));
        PrzepiszDane(view);
        BilansOtwarciaIUmowy(view);
        UzgodnijNumeracjeIZatwierdz(view);
    } catch (...) {
        // No transaction means StartTransaction itself failed: nothing to undo.
        if (InTransaction()) {
            view.LogAddLine(QStringLiteral("\r\nBłąd! Operacja przerwana. Dane nie zostały zapisane."));
            try {
                Rollback();
            } catch (...) {
                // A dead connection drops the transaction by itself; the
                // operator needs to see what broke the run, not this.
            }
            view.SetMergeButtonEnabled(true);
        }
        throw;
    }
}

}  // namespace harvoln
