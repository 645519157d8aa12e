#include "merge/MergeRun.h"

#include "merge/ConnectionSetup.h"
#include "merge/MergeStages.h"
#include "merge/TableChecks.h"
#include "sqlhelpers/SqlHelpers.h"

namespace harvoln {

namespace {

bool mergeInProgress = false;

const QString kErrorLine = QStringLiteral("\r\nBłąd! Operacja przerwana. Dane nie zostały zapisane.");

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

    // A rollback cannot undo what went into a table without transactions:
    // with one among the tables the run writes, nothing is written at all.
    QStringList tabele;
    try {
        tabele = TabeleBezTransakcji();
    } catch (...) {
        view.LogAddLine(kErrorLine);
        view.SetMergeButtonEnabled(true);
        throw;
    }
    if (!tabele.isEmpty()) {
        view.LogAddLine(kErrorLine);
        view.ShowErrorDialog(
            QStringLiteral("Tabele bazy docelowej nie obsługują transakcji: %1. Błąd w trakcie łączenia "
                           "zostawiłby w nich część danych, dlatego nic nie zostało zapisane. Zmień silnik "
                           "tych tabel na InnoDB.")
                .arg(tabele.join(QStringLiteral(", "))));
        view.SetMergeButtonEnabled(true);
        return;
    }

    try {
        StartTransaction();
        view.LogAddLine(QStringLiteral("Start transakcji"));
        SprawdzZgodnoscKolumn();
        PrzepiszDane(view);
        BilansOtwarciaIUmowy(view);
        UzgodnijNumeracjeIZatwierdz(view);
    } catch (...) {
        // No transaction means StartTransaction itself failed: nothing to undo.
        if (InTransaction()) {
            view.LogAddLine(kErrorLine);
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
