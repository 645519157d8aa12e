#include "merge/MergeRun.h"

#include "merge/CommitOutcome.h"
#include "merge/ConnectionSetup.h"
#include "merge/FailureHead.h"
#include "merge/MergeFrame.h"
#include "merge/checks/Galera.h"
#include "merge/checks/RepeatCheck.h"
#include "merge/checks/WrittenRows.h"
#include "merge/stages/SetBasedMerge.h"
#include "dataaccess/Exceptions.h"
#include "sqlhelpers/SqlHelpers.h"

#include <chrono>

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

// Hands the run's values to the caller that asked for them, however the run
// ends.
class KeepRunState {
public:
    KeepRunState(const RunState& state, RunState* out) : state_(state), out_(out) {}
    ~KeepRunState()
    {
        if (out_)
            *out_ = state_;
    }
    KeepRunState(const KeepRunState&) = delete;
    KeepRunState& operator=(const KeepRunState&) = delete;

private:
    const RunState& state_;
    RunState* out_;
};

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A run refused before its transaction: the error line, the dialog, the
// merge button back on; nothing was written. Always false, the run's "go on".
bool Refuse(MergeView& view, const QString& text)
{
    view.LogAddLine(kErrorLine);
    view.ShowErrorDialog(text);
    view.SetMergeButtonEnabled(true);
    return false;
}

// A check before the transaction; when it fails, the run ends as a refused
// one would, and the failure goes on to the operator.
template <class Check>
auto CheckingBeforeTheRun(MergeView& view, const Check& check)
{
    try {
        return check();
    } catch (...) {
        view.LogAddLine(kErrorLine);
        view.SetMergeButtonEnabled(true);
        throw;
    }
}

// A rollback cannot undo what went into a table without transactions: with
// one among the tables the run writes, behind one of them (a view) or
// written by their triggers, nothing is written at all. True when the run
// may go on.
bool RefuseWritesWithoutTransactions(MergeView& view)
{
    struct Refusal {
        QStringList (*find)();
        const char* text;  // %1: what was found
    };
    static const Refusal refusals[] = {
        {TablesWithoutTransactions,
         "Tabele bazy docelowej nie obsługują transakcji: %1. Błąd w trakcie łączenia zostawiłby w nich część "
         "danych, dlatego nic nie zostało zapisane. Zmień silnik tych tabel na InnoDB."},
        {WrittenTablesThatAreNotBaseTables,
         "Tabele bazy docelowej nie są zwykłymi tabelami: %1. Nie wiadomo, dokąd trafiłby zapis przez nie i czy "
         "wycofałaby go transakcja, dlatego nic nie zostało zapisane. Zastąp je tabelami InnoDB."},
        {TriggersWritingWithoutTransactions,
         "Wyzwalacze tabel bazy docelowej zapisują do tabel, które nie obsługują transakcji: %1. Błąd w trakcie "
         "łączenia zostawiłby w nich część danych, dlatego nic nie zostało zapisane. Zmień silnik tych tabel na "
         "InnoDB albo usuń te wyzwalacze na czas łączenia."},
    };
    for (const Refusal& refusal : refusals) {
        const QStringList found = CheckingBeforeTheRun(view, refusal.find);
        if (!found.isEmpty())
            return Refuse(view, QString::fromUtf8(refusal.text).arg(found.join(QStringLiteral(", "))));
    }
    return true;
}

// A database merged into itself would get every customer a second time.
// Compared as SameDatabase does. Empty fields name no database: the set-up
// tells of them. True when the run may go on.
bool RefuseSourceAsTarget(MergeView& view)
{
    const ConnectionSettings settings = view.Settings();
    if (!SameDatabase(settings.source, settings.target))
        return true;
    return Refuse(view, QStringLiteral("Baza źródłowa i docelowa to ta sama baza: %1. Połączenie bazy z nią samą "
                                       "skopiowałoby ponownie wszystkich klientów, dlatego nic nie zostało "
                                       "zapisane. Podaj inną bazę docelową.")
                            .arg(settings.target));
}

// A Galera cluster refuses a write set over its limits only when it
// commits, after the whole run's work: a run that would go over them is
// refused before anything is written. `galera` tells the run's failures
// whether the server is a cluster node. True when the run may go on.
bool RefuseWriteSetOverClusterLimits(MergeView& view, bool& galera)
{
    const QString refusal = CheckingBeforeTheRun(view, [&galera] {
        const GaleraSettings settings = ReadGaleraSettings();
        galera = settings.on;
        // Counted only on a cluster node: a lone server keeps no limits.
        return settings.on ? WriteSetRefusal(settings, EstimateRunWrites()) : QString();
    });
    return refusal.isEmpty() || Refuse(view, refusal);
}

// A failure the operator can act on reaches them with a head that says what
// happened in plain words; the server's own text follows.
void ExplainFailure(bool galera)
{
    try {
        throw;
    } catch (EDatabaseError& failure) {
        const QString head = FailureHead(failure.ErrorCode(), failure.OwnMessage(), galera);
        if (!head.isEmpty())
            failure.SetHead(head);
    } catch (...) {
    }
}

// The connection set-up and the refusals before the transaction. `galera`
// tells the run's failures whether the server is a cluster node. True when
// the run may go on.
bool SetUpAndCheck(MergeView& view, bool& galera)
{
    return RefuseSourceAsTarget(view) && NawiazPolaczenie(view) && RefuseWritesWithoutTransactions(view)
           && RefuseWriteSetOverClusterLimits(view, galera);
}

// A source whose customers an earlier merge already copied is merged
// again only when the operator says so (the window asks; the command line
// answers as its options say). True when the run may go on.
bool RefuseRepeat(MergeView& view, const MergeOptions& options, RunOutcome& outcome)
{
    const auto start = std::chrono::steady_clock::now();
    const std::vector<EarlierMerge> copies = CheckingBeforeTheRun(view, FindEarlierCopies);
    if (options.checkTimes)
        options.checkTimes->repeat = SecondsSince(start);
    if (copies.empty() || view.AllowRepeat(RepeatText(copies)))
        return true;
    outcome = RunOutcome::Repeat;
    view.LogAddLine(kErrorLine);
    view.SetMergeButtonEnabled(true);
    return false;
}

// After the stages, inside the transaction: what they wrote is checked
// against the source and the rules (a difference throws, and the run is
// rolled back), the summary is taken, and the run commits, or a dry run
// leaves the rollback to the frame.
void CheckAndCommit(RunContext& run)
{
    const auto start = std::chrono::steady_clock::now();
    CheckWrittenRows(run.state, run.today, run.state.latestRequestNumber, run.state.latestPaymentNumber,
                     [&run] { run.view.ProcessEvents(); });
    if (run.options.checkTimes)
        run.options.checkTimes->writtenRows = SecondsSince(start);
    if (run.options.summary)
        *run.options.summary =
            SummarizeRun(run.summaryBefore, run.state, run.state.paymentKeyBefore, run.state.requestKeyBefore);
    if (run.options.dryRun)
        return;
    run.view.LogAddLine(QStringLiteral("Zatwierdzenie transakcji"));
    run.transaction.Commit();
    run.view.LogAddLine(QStringLiteral("\r\nBazy zostały połączone poprawnie. Dane zapisane."));
}

// The failure path after the transaction's scope, by how the transaction
// ended: a rolled-back run gets its button back; a commit in doubt is looked
// into. True when that found the run saved or could not tell: the operator
// has been told, and the failure goes no further.
bool FailureSettled(MergeView& view, const RunState& state, TransactionStatus ended, RunOutcome& outcome)
{
    switch (ended) {
        case TransactionStatus::InDoubt:
            switch (ReportUnknownCommit(view, state, kErrorLine)) {
                case CommitOutcome::Saved:
                    outcome = RunOutcome::Saved;
                    return true;
                case CommitOutcome::Unknown:
                    outcome = RunOutcome::Unknown;
                    return true;
                case CommitOutcome::NotSaved:
                    break;
            }
            break;
        case TransactionStatus::Aborted:
            view.SetMergeButtonEnabled(true);
            break;
        case TransactionStatus::Active:
        case TransactionStatus::Committed:
            break;
    }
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
    RunOutcome ignored = RunOutcome::NotSaved;
    RunOutcome& outcome = options.outcome ? *options.outcome : ignored;
    outcome = RunOutcome::NotSaved;
    // A click that reaches us through the event pump of a running merge.
    if (mergeInProgress)
        return;
    InProgressMark mark;

    view.LogClear();
    view.SetMergeButtonEnabled(false);
    bool galera = false;
    if (!SetUpAndCheck(view, galera) || !RefuseRepeat(view, options, outcome))
        return;

    RunState state;
    KeepRunState keep(state, options.state);
    // How the transaction ended, for the failure path once its scope has
    // let go of it; Active: no transaction to speak of (BEGIN failed, or
    // the connection was gone by the time of the failure).
    TransactionStatus ended = TransactionStatus::Active;
    try {
        // A failing BEGIN leaves no transaction: no error line, nothing to
        // roll back, the button stays disabled.
        Transaction transaction;
        try {
            view.LogAddLine(QStringLiteral("Start transakcji"));
            const CopiedColumns columns = CheckCopiedColumns();
            CheckSourceCustomerKeys();
            // Read once: every document the run writes has this date.
            const QDate today = options.today.isValid() ? options.today : QDate::currentDate();
            RunContext run{view, state, columns, transaction, options, {}, 0, today, {}};
            if (options.summary)
                run.summaryBefore = ReadSummaryBefore();
            stages(run);
            CheckAndCommit(run);
            if (transaction.Status() == TransactionStatus::Committed)
                outcome = RunOutcome::Saved;
            else if (options.dryRun)
                outcome = RunOutcome::DryRun;
        } catch (...) {
            ExplainFailure(galera);
            // The connection broke on COMMIT: settled below, once the scope
            // has let go of the dead connection.
            if (transaction.Status() == TransactionStatus::InDoubt) {
                ended = TransactionStatus::InDoubt;
                state.committingSession = transaction.SessionId();
            } else if (InTransaction()) {
                // Logged while the transaction is still open (a failing
                // commit included); leaving its scope rolls it back.
                ended = TransactionStatus::Aborted;
                view.LogAddLine(kErrorLine);
            }
            throw;
        }
    } catch (...) {
        if (!FailureSettled(view, state, ended, outcome))
            throw;
        return;
    }
    // A dry run leaves its stages without a commit: the scope rolled back.
    if (options.dryRun)
        view.LogAddLine(kDryRunLine);
}

}  // namespace harvoln
