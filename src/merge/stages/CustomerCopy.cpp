/*
 * Copies the source's customers and the tables they own into the target, one "insert ... select"
 * per table, so the rows stay inside the server. The builders return SQL only; CopyCustomers reads
 * the offsets, executes the statements and logs each step. The customer offset is read first,
 * since customer keys and the owner columns that point at them must move by the same amount. That
 * offset, the new group's key and the highest copied customer key stay in the run's state for
 * later stages.
 */
#include "merge/stages/CustomerCopy.h"

#include "merge/WrittenTables.h"
#include "merge/stages/StatementWriter.h"
#include "sqlhelpers/SqlHelpers.h"

#include <QDateTime>

namespace harvoln {

namespace {

// "<column> + <value>"
ColumnReplacement Shifted(const QString& column, int by)
{
    // Both values are captured by copy, because the function is called only after Shifted has
    // returned. For U_INDEX and 135 it writes the quoted column followed by " + 135".
    return {column,
            [column, by](StatementWriter& w) { w << QuoteIdentifier(column) + QStringLiteral(" + ") << Literal{by}; }};
}

// Whole rows of a source table into the same table of the target, in key
// order, every column by name.
QString CopyStatement(const QString& T, const QString& table, const QString& key, const QStringList& columns,
                      const std::vector<ColumnReplacement>& replacements)
{
    StatementWriter w;
    w << QStringLiteral("insert into ") + T + QLatin1Char('.') + table + QLatin1Char(' ') + ColumnList(columns)
             + QStringLiteral(" select ");
    AppendCopySelectList(w, table, columns, QString(), replacements);
    // The table has no qualifier here, so the rows come from the connection's current database,
    // while the insert names its target through T.
    w << QStringLiteral(" from ") + table + QStringLiteral(" order by ") + key;
    return w.TakeSql();
}

}  // namespace

SqlStatement HighestCustomerReferenceQuery(const QString& T)
{
    // The outer max skips the NULL of an empty table; the coalesce is for when all are NULL, since
    // greatest would then return NULL too. With customers up to 120 and a leftover row owned by
    // 135 the result is 135, so source customer 1 becomes 136.
    QString sql = QStringLiteral("select greatest(coalesce(max(k), 0), 0) from (select max(U_INDEX) k from ") + T
                  + QStringLiteral(".Userdb");
    for (const WrittenTable& table : kWrittenTables)
        if (OwnedByCustomer(table))
            sql += QStringLiteral(" union all select max(") + QLatin1String(table.owner) + QStringLiteral(") from ") + T
                   + QLatin1Char('.') + QLatin1String(table.name);
    return {sql + QStringLiteral(") m"), {}};
}

QString CustomerCopyStatement(const QString& T, const QStringList& columns, int customerNumbers, int offsetUser,
                              int group)
{
    // The group is a constant, so whatever U_GRUPA10 held in the source is not carried over.
    return CopyStatement(T, QStringLiteral("Userdb"), QStringLiteral("U_INDEX"), columns,
                         {Shifted(QStringLiteral("U_NRKLIENTA"), customerNumbers),
                          Shifted(QStringLiteral("U_INDEX"), offsetUser),
                          {QStringLiteral("U_GRUPA10"), [group](StatementWriter& w) { w << Literal{group}; }}});
}

QString OwnedCopyStatement(const QString& T, const QString& table, const QString& key, const QString& owner,
                           const QStringList& columns, int keyOffset, int offsetUser)
{
    // The two shifts are plain ints and easy to swap: the key moves by this table's own offset,
    // the owner by the customers' offset. Exchanged, the rows would belong to other customers.
    return CopyStatement(T, table, key, columns, {Shifted(key, keyOffset), Shifted(owner, offsetUser)});
}

void CopyCustomers(RunContext& run)
{
    const QString T = QuotedTarget();
    RunState& state = run.state;

    // Must be read before the customers are inserted, or their new keys would count towards it.
    state.OffsetUser = GetAsInteger(HighestCustomerReferenceQuery(T));
    const int customerNumbers =
        GetAsInteger(QStringLiteral("select max(U_NRKLIENTA) from ") + T + QStringLiteral(".Userdb"));

    // Year-month-day: the server reads it whatever the operator's locale.
    const QString groupName =
        QStringLiteral("#FUZJA") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ExecQuery(QStringLiteral("insert into ") + T + QStringLiteral(".Grupy (GR_NAZWA, GR_OPERATORID) values (:p1, :p2)"),
              {groupName, 0});
    // The server keeps this value per connection, so groups added by other sessions don't affect
    // it. Despite its name, OffsetGrupy is the new group's key itself, not a shift.
    state.OffsetGrupy = GetAsInteger(QStringLiteral("SELECT last_insert_ID()"));
    state.groupName = groupName;
    run.view.LogAddLine(QStringLiteral("Przypisanie dodanych do Grupy 10"));

    run.view.LogAddLine(QStringLiteral("Przepisywanie użytkowników  (OffsetUser = ") + QString::number(state.OffsetUser)
                        + QStringLiteral(")"));
    // If this copies no rows, the query below falls back to OffsetUser, and the range above
    // OffsetUser up to lastCopiedUser is empty.
    ExecQuery(CustomerCopyStatement(T, run.columns.value(QStringLiteral("Userdb")), customerNumbers, state.OffsetUser,
                                    state.OffsetGrupy));
    // The copied customers are the rows of this run's group above the
    // offset: the later stages stay within them, whatever another session
    // commits into the target meanwhile.
    state.lastCopiedUser = GetAsInteger(QStringLiteral("select coalesce(max(U_INDEX), :p1) from ") + T
                                            + QStringLiteral(".Userdb where U_INDEX>:p1 and U_GRUPA10=:p2"),
                                        {state.OffsetUser, state.OffsetGrupy});

    // Devices, subscription positions and notes: each keeps its customer
    // through the same shift of its owner column.
    for (const WrittenTable& owned : kWrittenTables) {
        if (owned.written != Written::CopiedWhole || !OwnedByCustomer(owned))
            continue;
        const QString table = QLatin1String(owned.name);
        const QString key = QLatin1String(owned.key);
        // Each table has its own key range, so its offset is read just before its copy: with a
        // highest key of 900, source key 3 becomes 903.
        const int Offset = GetAsInteger(QStringLiteral("select max(") + key + QStringLiteral(") from ") + T
                                        + QLatin1Char('.') + table);
        run.view.LogAddLine(QString::fromUtf8(owned.copyLine));
        ExecQuery(OwnedCopyStatement(T, table, key, QLatin1String(owned.owner), run.columns.value(table), Offset,
                                     state.OffsetUser));
    }
}

}  // namespace harvoln
