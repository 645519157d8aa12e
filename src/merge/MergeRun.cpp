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

// How a run that saves nothing ends for the operator, owned by the frame:
// the error line as soon as the run knows, and the merge button back on for
// another try once the run has let go of everything (after the rollback).
// A set-up that failed, a transaction that never began and a connection lost
// before its rollback log no error line and keep the button off.
class RunEnd {
public:
    explicit RunEnd(MergeView& view) : view(view) {}
    ~RunEnd()
    {
        if (!notSaved_)
            return;
        try {
            view.SetMergeButtonEnabled(true);
        } catch (...) {
            // The failure that ended the run is the one to show.
        }
    }
    RunEnd(const RunEnd&) = delete;
    RunEnd& operator=(const RunEnd&) = delete;

    // The error line: nothing was, or will be, saved.
    void NotSaved()
    {
        view.LogAddLine(kErrorLine);
        notSaved_ = true;
    }

    MergeView& view;

private:
    bool notSaved_ = false;
};

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A run refused before its transaction: the error line, the dialog;
// nothing was written. Always false, the run's "go on".
bool Refuse(RunEnd& end, const QString& text)
{
    end.NotSaved();
    end.view.ShowErrorDialog(text);
    return false;
}

// A check before the transaction; when it fails, the run ends as a refused
// one would, and the failure goes on to the operator.
template <class Check>
auto CheckingBeforeTheRun(RunEnd& end, const Check& check)
{
    try {
        return check();
    } catch (...) {
        end.NotSaved();
        throw;
    }
}

// A rollback cannot undo what went into a table without transactions: with
// one among the tables the run writes, behind one of them (a view) or
// written by their triggers, nothing is written at all. True when the run
// may go on.
bool RefuseWritesWithoutTransactions(RunEnd& end)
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
        const QStringList found = CheckingBeforeTheRun(end, refusal.find);
        if (!found.isEmpty())
            return Refuse(end, QString::fromUtf8(refusal.text).arg(found.join(QStringLiteral(", "))));
    }
    return true;
}

// A database merged into itself would get every customer a second time.
// Compared as SameDatabase does. Empty fields name no database: the set-up
// tells of them. True when the run may go on.
bool RefuseSourceAsTarget(RunEnd& end)
{
    const ConnectionSettings settings = end.view.Settings();
    if (!SameDatabase(settings.source, settings.target))
        return true;
    return Refuse(end, QStringLiteral("Baza źródłowa i docelowa to ta sama baza: %1. Połączenie bazy z nią samą "
                                      "skopiowałoby ponownie wszystkich klientów, dlatego nic nie zostało "
                                      "zapisane. Podaj inną bazę docelową.")
                           .arg(settings.target));
}

// A Galera cluster refuses a write set over its limits only when it
// commits, after the whole run's work: a run that would go over them is
// refused before anything is written. `galera` tells the run's failures
// whether the server is a cluster node. True when the run may go on.
bool RefuseWriteSetOverClusterLimits(RunEnd& end, bool& galera)
{
    const QString refusal = CheckingBeforeTheRun(end, [&galera] {
        const GaleraSettings settings = ReadGaleraSettings();
        galera = settings.on;
        // Counted only on a cluster node: a lone server keeps no limits.
        return settings.on ? WriteSetRefusal(settings, EstimateRunWrites()) : QString();
    });
    return refusal.isEmpty() || Refuse(end, refusal);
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
bool SetUpAndCheck(RunEnd& end, bool& galera)
{
    return RefuseSourceAsTarget(end) && NawiazPolaczenie(end.view) && RefuseWritesWithoutTransactions(end)
           && RefuseWriteSetOverClusterLimits(end, galera);
}

// A source whose customers an earlier merge already copied is merged
// again only when the operator says so (the window asks; the command line
// answers as its options say). True when the run may go on.
bool RefuseRepeat(RunEnd& end, const MergeOptions& options, RunOutcome& outcome)
{
    const auto start = std::chrono::steady_clock::now();
    const std::vector<EarlierMerge> copies = CheckingBeforeTheRun(end, FindEarlierCopies);
    if (options.checkTimes)
        options.checkTimes->repeat = SecondsSince(start);
    if (copies.empty() || end.view.AllowRepeat(RepeatText(copies)))
        return true;
    outcome = RunOutcome::Repeat;
    end.NotSaved();
    return false;
}

// After the stages, inside the transaction: what they wrote is checked
// against the source and the rules (a difference throws, and the run is
// rolled back), the summary is taken, and the run commits, or a dry run
// leaves the rollback to the transaction's scope. The one place that tells
// a dry run from a real one: Saved or DryRun.
RunOutcome EndTransaction(RunContext& run)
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
        return RunOutcome::DryRun;
    run.view.LogAddLine(QStringLiteral("Zatwierdzenie transakcji"));
    run.transaction.Commit();
    run.view.LogAddLine(QStringLiteral("\r\nBazy zostały połączone poprawnie. Dane zapisane."));
    return RunOutcome::Saved;
}

// The failure path once the transaction's scope has let go of it (and of a
// dead connection), by how the transaction ended: a commit in doubt is looked
// into. The run's outcome; NotSaved when the failure goes on to the operator.
RunOutcome SettleFailure(RunEnd& end, const RunState& state, RunOutcome transactionEnded)
{
    if (transactionEnded != RunOutcome::Unknown)
        return RunOutcome::NotSaved;
    const RunOutcome found = ReportUnknownCommit(end.view, state);
    if (found == RunOutcome::NotSaved)
        end.NotSaved();
    return found;
}

// While the run waits for the server, the window handles its events: a
// statement of seconds leaves it responsive (the button stays disabled and
// closing it is refused, so nothing sends a statement meanwhile).
class EventsWhileWaiting {
public:
    explicit EventsWhileWaiting(MergeView& view)
    {
        WhileWaiting([&view] { view.ProcessEvents(); });
    }
    ~EventsWhileWaiting() { WhileWaiting({}); }
    EventsWhileWaiting(const EventsWhileWaiting&) = delete;
    EventsWhileWaiting& operator=(const EventsWhileWaiting&) = delete;
};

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
    RunEnd end(view);

    view.LogClear();
    view.SetMergeButtonEnabled(false);
    bool galera = false;
    if (!SetUpAndCheck(end, galera))
        return;
    EventsWhileWaiting waiting(view);
    if (!RefuseRepeat(end, options, outcome))
        return;

    RunState state;
    KeepRunState keep(state, options.state);
    // How the transaction ended, for the failure path once its scope has
    // let go of it.
    RunOutcome transactionEnded = RunOutcome::NotSaved;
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
            RunContext run{view, state, columns, transaction, options, {}, 0, today};
            if (options.summary)
                run.summaryBefore = ReadSummaryBefore();
            stages(run);
            outcome = EndTransaction(run);
        } catch (...) {
            ExplainFailure(galera);
            transactionEnded = transaction.Outcome();
            // The connection broke on COMMIT: settled below, once the scope
            // has let go of the dead connection.
            if (transactionEnded == RunOutcome::Unknown) {
                state.committingSession = transaction.SessionId();
            } else if (InTransaction()) {
                // Logged while the transaction is still open (a failing
                // commit included); leaving its scope rolls it back. Without
                // one (the connection was gone by the time of the failure),
                // no error line and the button stays disabled.
                end.NotSaved();
            }
            throw;
        }
    } catch (...) {
        outcome = SettleFailure(end, state, transactionEnded);
        if (outcome == RunOutcome::NotSaved)
            throw;
        return;
    }
    // A dry run leaves its stages without a commit: the scope rolled back.
    if (outcome == RunOutcome::DryRun)
        view.LogAddLine(kDryRunLine);
}

}  // namespace harvoln
