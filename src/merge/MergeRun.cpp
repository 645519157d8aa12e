#include "merge/MergeRun.h"

#include "merge/ConnectionSetup.h"
#include "merge/MergeFrame.h"
#include "merge/SetBasedMerge.h"
#include "sqlhelpers/SqlHelpers.h"

namespace harvoln {

namespace {

bool mergeInProgress = false;

const QString kErrorLine = QStringLiteral("\r\nBłąd! Operacja przerwana. Dane nie zostały zapisane.");
const QString kDryRunLine = QStringLiteral("\r\nPróba zakończona: transakcja wycofana, dane nie zostały zapisane.");

// Marks the run for the window, which handles events at the progress points;
// cleared however the run ends.
class InProgressMark {
public:
    InProgressMark() { mergeInProgress = true; }
    ~InProgressMark() { mergeInProgress = false; }
    InProgressMark(const InProgressMark&) = delete;
    InProgressMark& operator=(const InProgressMark&) = delete;
};

// Keeps the run's values for LastRunState() however the run ends.
class KeepRunState {
public:
    explicit KeepRunState(const RunState& state) : state_(state) {}
    ~KeepRunState() { SetLastRunState(state_); }
    KeepRunState(const KeepRunState&) = delete;
    KeepRunState& operator=(const KeepRunState&) = delete;

private:
    const RunState& state_;
};

// A rollback cannot undo what went into a table without transactions: with
// one among the tables the run writes, nothing is written at all. True when
// the run may go on.
bool RefuseTablesWithoutTransactions(MergeView& view)
{
    QStringList tables;
    try {
        tables = TablesWithoutTransactions();
    } catch (...) {
        view.LogAddLine(kErrorLine);
        view.SetMergeButtonEnabled(true);
        throw;
    }
    if (tables.isEmpty())
        return true;
    view.LogAddLine(kErrorLine);
    view.ShowErrorDialog(
        QStringLiteral("Tabele bazy docelowej nie obsługują transakcji: %1. Błąd w trakcie łączenia "
                       "zostawiłby w nich część danych, dlatego nic nie zostało zapisane. Zmień silnik "
                       "tych tabel na InnoDB.")
            .arg(tables.join(QStringLiteral(", "))));
    view.SetMergeButtonEnabled(true);
    return false;
}

}  // namespace

bool MergeInProgress()
{
    return mergeInProgress;
}

void RunMerge(MergeView& view, const MergeOptions& options)
{
    RunMergeWith(view, RunSetBasedStages, options);
}

void RunMergeWith(MergeView& view, const MergeStages& stages, const MergeOptions& options)
{
    // A click that reaches us through the event pump of a running merge.
    if (mergeInProgress)
        return;
    InProgressMark mark;

    view.LogClear();
    view.SetMergeButtonEnabled(false);
    if (!NawiazPolaczenie(view))
        return;
    if (!RefuseTablesWithoutTransactions(view))
        return;

    RunState state;
    KeepRunState keep(state);
    bool rolledBack = false;
    try {
        // A failing BEGIN leaves no transaction: no error line, nothing to
        // roll back, the button stays disabled.
        Transaction transaction;
        try {
            view.LogAddLine(QStringLiteral("Start transakcji"));
            const CopiedColumns columns = CheckCopiedColumns();
            RunContext run{view, state, columns, transaction, options, {}};
            if (options.summary)
                run.rowsBefore = CountWrittenRows();
            stages(run);
        } catch (...) {
            // Logged while the transaction is still open (a failing commit
            // included); leaving its scope rolls it back.
            if (InTransaction()) {
                rolledBack = true;
                view.LogAddLine(kErrorLine);
            }
            throw;
        }
    } catch (...) {
        if (rolledBack)
            view.SetMergeButtonEnabled(true);
        throw;
    }
    // A dry run leaves its stages without a commit: the scope rolled back.
    if (options.dryRun)
        view.LogAddLine(kDryRunLine);
}

}  // namespace harvoln
