#include "merge/CommitOutcome.h"

#include "dataaccess/Connection.h"
#include "dataaccess/Exceptions.h"
#include "sqlhelpers/SqlHelpers.h"

#include <chrono>
#include <memory>
#include <thread>

namespace harvoln {

namespace {

// Points the query helpers at another connection for the scope.
class UsingConnection {
public:
    explicit UsingConnection(Connection* connection) : previous_(Database) { Database = connection; }
    ~UsingConnection() { Database = previous_; }
    UsingConnection(const UsingConnection&) = delete;
    UsingConnection& operator=(const UsingConnection&) = delete;

private:
    Connection* previous_;
};

constexpr unsigned kUnknownThread = 1094;
constexpr unsigned kNotOwnerOfThread = 1095;

// The server goes on with a COMMIT it has received however the client
// fares: one held behind a backup's block of commits or waiting for a
// semi-synchronous replica lands whenever it may. While the run's session
// exists, no answer about the merge group is final. Ends the session (a
// user may end its own) and returns once the server no longer lists it;
// fails with Exception when that takes longer than kSessionEndWaitSeconds.
void EndSession(unsigned long long id)
{
    if (id == 0)
        throw Exception(QStringLiteral("Nie wiadomo, w której sesji serwera łączenie zatwierdzało transakcję."));
    try {
        ExecQuery(QStringLiteral("KILL CONNECTION :p1"), {static_cast<qint64>(id)});
    } catch (const EDatabaseError& failure) {
        // Gone already (or the number went to another user's new session).
        if (failure.ErrorCode() != kUnknownThread && failure.ErrorCode() != kNotOwnerOfThread)
            throw;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kSessionEndWaitSeconds);
    while (!QueryIsEmpty(QStringLiteral("select 1 from information_schema.PROCESSLIST where ID = :p1"),
                         {static_cast<qint64>(id)})) {
        if (std::chrono::steady_clock::now() >= deadline)
            throw Exception(
                QStringLiteral("sesja serwera %1, w której łączenie zatwierdzało transakcję, nadal istnieje "
                               "%2 s po jej przerwaniu (KILL) i może jeszcze zatwierdzić dane")
                    .arg(id)
                    .arg(kSessionEndWaitSeconds));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace

RunOutcome FindCommitOutcome(const RunState& state, QString& why)
{
    try {
        if (Dc1 == nullptr || state.groupName.isEmpty())
            throw Exception(QStringLiteral("Brak danych połączenia lub grupy tego łączenia."));
        auto check = std::make_unique<Connection>(QStringLiteral("Sprawdzenie"));
        check->Params() = Dc1->Params();
        check->Open();
        const UsingConnection use(check.get());
        EndSession(state.committingSession);
        const bool found = !QueryIsEmpty(QStringLiteral("select 1 from ") + QuotedTarget()
                                             + QStringLiteral(".Grupy where GR_INDEX = :p1 and GR_NAZWA = :p2"),
                                         {state.OffsetGrupy, state.groupName});
        return found ? RunOutcome::Saved : RunOutcome::NotSaved;
    } catch (...) {
        why = ExceptionMessage(std::current_exception());
        return RunOutcome::Unknown;
    }
}

RunOutcome ReportUnknownCommit(MergeView& view, const RunState& state)
{
    QString why;
    const RunOutcome outcome = FindCommitOutcome(state, why);
    const QString group = QStringLiteral("„%1” (GR_INDEX = %2)").arg(state.groupName).arg(state.OffsetGrupy);
    QString text;
    switch (outcome) {
        case RunOutcome::Saved:
            text = QStringLiteral(
                       "Połączenie z serwerem zerwało się w trakcie zatwierdzania transakcji, ale dane "
                       "zostały zapisane: w bazie docelowej jest grupa %1 z klientami z bazy źródłowej. "
                       "Nie uruchamiaj łączenia ponownie, bo skopiowałoby ich drugi raz.")
                       .arg(group);
            break;
        case RunOutcome::Unknown:
            text = QStringLiteral(
                       "Połączenie z serwerem zerwało się w trakcie zatwierdzania transakcji i nie "
                       "wiadomo, czy dane zostały zapisane (sprawdzenie się nie powiodło: %2). Sprawdź, "
                       "czy w tabeli Grupy bazy docelowej jest grupa %1: jeśli jest, dane zostały "
                       "zapisane i łączenia nie wolno uruchamiać ponownie; jeśli jej nie ma, nic nie "
                       "zostało zapisane.")
                       .arg(group, why);
            break;
        default:
            return outcome;
    }
    view.LogAddLine(QStringLiteral("\r\n") + text);
    view.ShowErrorDialog(text);
    return outcome;
}

}  // namespace harvoln
