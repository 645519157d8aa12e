#include "merge/CommitOutcome.h"

#include "dataaccess/Connection.h"
#include "dataaccess/Exceptions.h"
#include "sqlhelpers/SqlHelpers.h"

#include <memory>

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

}  // namespace

CommitOutcome FindCommitOutcome(const RunState& state, QString& why)
{
    try {
        if (Dc1 == nullptr || state.groupName.isEmpty())
            throw Exception(QStringLiteral("Brak danych połączenia lub grupy tego łączenia."));
        auto check = std::make_unique<Connection>(QStringLiteral("Sprawdzenie"));
        check->Params() = Dc1->Params();
        check->Open();
        const UsingConnection use(check.get());
        const bool found = !QueryIsEmpty(QStringLiteral("select 1 from ") + QuotedTarget()
                                             + QStringLiteral(".Grupy where GR_INDEX = :p1 and GR_NAZWA = :p2"),
                                         {state.OffsetGrupy, state.groupName});
        return found ? CommitOutcome::Saved : CommitOutcome::NotSaved;
    } catch (...) {
        why = ExceptionMessage(std::current_exception());
        return CommitOutcome::Unknown;
    }
}

CommitOutcome ReportUnknownCommit(MergeView& view, const RunState& state, const QString& errorLine)
{
    QString why;
    const CommitOutcome outcome = FindCommitOutcome(state, why);
    const QString group = QStringLiteral("„%1” (GR_INDEX = %2)").arg(state.groupName).arg(state.OffsetGrupy);
    QString text;
    switch (outcome) {
        case CommitOutcome::NotSaved:
            view.LogAddLine(errorLine);
            view.SetMergeButtonEnabled(true);
            return outcome;
        case CommitOutcome::Saved:
            text = QStringLiteral(
                       "Połączenie z serwerem zerwało się w trakcie zatwierdzania transakcji, ale dane "
                       "zostały zapisane: w bazie docelowej jest grupa %1 z klientami z bazy źródłowej. "
                       "Nie uruchamiaj łączenia ponownie, bo skopiowałoby ich drugi raz.")
                       .arg(group);
            break;
        case CommitOutcome::Unknown:
            text = QStringLiteral(
                       "Połączenie z serwerem zerwało się w trakcie zatwierdzania transakcji i nie "
                       "wiadomo, czy dane zostały zapisane (sprawdzenie się nie powiodło: %2). Sprawdź, "
                       "czy w tabeli Grupy bazy docelowej jest grupa %1: jeśli jest, dane zostały "
                       "zapisane i łączenia nie wolno uruchamiać ponownie; jeśli jej nie ma, nic nie "
                       "zostało zapisane.")
                       .arg(group, why);
            break;
    }
    view.LogAddLine(QStringLiteral("\r\n") + text);
    view.ShowErrorDialog(text);
    return outcome;
}

}  // namespace harvoln
