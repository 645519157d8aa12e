#include "merge/stages/CustomerCopy.h"

#include "merge/stages/StatementBuilder.h"
#include "sqlhelpers/SqlHelpers.h"

#include <QDateTime>

namespace harvoln {

namespace {

// Devices, subscription positions and notes: each keeps its customer through
// the same shift of its owner column.
struct OwnedTable {
    const char* table;
    const char* key;
    const char* owner;
    const char* logLine;
};

const OwnedTable kOwnedTables[] = {
    {"Mac", "M_INDEX", "M_INDEXUSER", "Przepisywanie urządzeń"},
    {"UserFvPozycje", "UFV_INDEX", "UFV_INDEXUSER", "Przepisywanie abonamentów"},
    {"UserUwagi", "UU_INDEX", "UU_INDEXUSER", "Przepisywanie dodatkowych informacji o użytkownikach"},
};

// Owner columns of the target's tables the run writes to, besides U_INDEX.
const char* const kTargetOwnerColumns[][2] = {{"Mac", "M_INDEXUSER"},        {"UserFvPozycje", "UFV_INDEXUSER"},
                                              {"UserUwagi", "UU_INDEXUSER"}, {"Umowy", "UM_INDEXUSER"},
                                              {"Pz", "PZ_INDEXUSER"},        {"Oplaty", "O_INDEXUSER"}};

// The highest customer key the target knows of: among its customers and
// every owner column of the tables the run writes to. Rows of a deleted
// customer keep its key; a copied customer given that key would inherit
// them, and the numbering would take them for its own.
int HighestCustomerReference(const QString& T)
{
    QString sql = QStringLiteral("select max(k) from (select max(U_INDEX) k from ") + T + QStringLiteral(".Userdb");
    for (const auto& [table, owner] : kTargetOwnerColumns)
        sql += QStringLiteral(" union all select max(") + QString::fromLatin1(owner) + QStringLiteral(") from ") + T
               + QLatin1Char('.') + QString::fromLatin1(table);
    return GetAsInteger(sql + QStringLiteral(") m"));
}

// "<column> + <value>"
ColumnReplacement Shifted(const QString& column, int by)
{
    return {column,
            [column, by](StatementBuilder& b) { b << QuoteIdentifier(column) + QStringLiteral(" + ") << Value{by}; }};
}

// Whole rows of a source table into the same table of the target, in key
// order, every column by name.
void CopyTable(const QString& table, const QString& key, const CopiedColumns& columns,
               const std::vector<ColumnReplacement>& replacements)
{
    const QStringList list = columns.value(table);
    StatementBuilder b;
    b << QStringLiteral("insert into ") + QuotedTarget() + QLatin1Char('.') + table + QLatin1Char(' ')
             + ColumnList(list) + QStringLiteral(" select ");
    AppendCopySelectList(b, table, list, QString(), replacements);
    b << QStringLiteral(" from ") + table + QStringLiteral(" order by ") + key;
    ExecQuery(b.Sql(), b.Args());
}

}  // namespace

ContractCandidates CopyCustomers(RunContext& run)
{
    const QString T = QuotedTarget();
    RunState& state = run.state;

    state.OffsetUser = HighestCustomerReference(T);
    const int customerNumbers =
        GetAsInteger(QStringLiteral("select max(U_NRKLIENTA) from ") + T + QStringLiteral(".Userdb"));

    // Year-month-day: the server reads it whatever the operator's locale.
    const QString groupName =
        QStringLiteral("#FUZJA") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ExecQuery(QStringLiteral("insert into ") + T + QStringLiteral(".Grupy (GR_NAZWA, GR_OPERATORID) values (:p1, :p2)"),
              {groupName, 0});
    state.OffsetGrupy = GetAsInteger(QStringLiteral("SELECT last_insert_ID()"));
    state.groupName = groupName;
    run.view.LogAddLine(QStringLiteral("Przypisanie dodanych do Grupy 10"));

    run.view.LogAddLine(QStringLiteral("Przepisywanie użytkowników  (OffsetUser = ") + QString::number(state.OffsetUser)
                        + QStringLiteral(")"));
    const int group = state.OffsetGrupy;
    CopyTable(QStringLiteral("Userdb"), QStringLiteral("U_INDEX"), run.columns,
              {Shifted(QStringLiteral("U_NRKLIENTA"), customerNumbers),
               Shifted(QStringLiteral("U_INDEX"), state.OffsetUser),
               {QStringLiteral("U_GRUPA10"), [group](StatementBuilder& b) { b << Value{group}; }}});

    for (const OwnedTable& owned : kOwnedTables) {
        const QString table = QString::fromUtf8(owned.table);
        const QString key = QString::fromUtf8(owned.key);
        const int Offset = GetAsInteger(QStringLiteral("select max(") + key + QStringLiteral(") from ") + T
                                        + QLatin1Char('.') + table);
        run.view.LogAddLine(QString::fromUtf8(owned.logLine));
        CopyTable(table, key, run.columns,
                  {Shifted(key, Offset), Shifted(QString::fromUtf8(owned.owner), state.OffsetUser)});
    }
    // The last whole-table read: the source's contracts by owner, for the
    // transfer of the latest ones batch by batch.
    return PrepareContractTransfer();
}

}  // namespace harvoln
