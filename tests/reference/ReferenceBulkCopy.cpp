/*
 * Copies the customers and the tables that hang on them from the source to the target. Each table
 * goes through a temporary copy whose keys are raised past the target's highest before it is
 * inserted. Customers go first, because the shift found for them also moves the owner columns of
 * the other tables. Names without a prefix belong to the source, those behind T to the target. The
 * customer offset and the new group's key stay in the run state for the stages that follow.
 */
#include "ReferenceMerge.h"
#include "merge/RunValues.h"
#include "sqlhelpers/SqlHelpers.h"

#include <QDateTime>

namespace harvoln::reference {

namespace {

struct OwnedTable {
    const char* dropWorking;
    const char* createWorking;
    // Split in two because the target's quoted name is known only at run time and goes in between.
    const char* maxKeyHead;  // then T
    const char* maxKeyTail;
    // Here :p1 raises the table's own key and :p2 the key of the owning customer.
    const char* shift;
    const char* logLine;
    const char* insertTail;  // follows "insert into " T
};

// Devices, subscription positions and notes: each keeps its customer through
// the same shift of its owner column.
const OwnedTable kOwnedTables[] = {
    {"DROP TEMPORARY TABLE IF EXISTS MacZrodlo", "CREATE TEMPORARY TABLE IF NOT EXISTS MacZrodlo select * from Mac",
     "select max(M_INDEX) from ", ".Mac",
     "update MacZrodlo set M_INDEX=M_INDEX + :p1, M_INDEXUSER=M_INDEXUSER + :p2 order by M_INDEX",
     "Przepisywanie urządzeń", ".Mac select * from MacZrodlo"},
    {"DROP TEMPORARY TABLE IF EXISTS UserFvPozycjeZrodlo",
     "CREATE TEMPORARY TABLE IF NOT EXISTS UserFvPozycjeZrodlo select * from UserFvPozycje",
     "select max(UFV_INDEX) from ", ".UserFvPozycje",
     "update UserFvPozycjeZrodlo set UFV_INDEX=UFV_INDEX + :p1, UFV_INDEXUSER=UFV_INDEXUSER + :p2 order by UFV_INDEX",
     "Przepisywanie abonamentów", ".UserFvPozycje select * from UserFvPozycjeZrodlo"},
    {"DROP TEMPORARY TABLE IF EXISTS UserUwagiZrodlo",
     "CREATE TEMPORARY TABLE IF NOT EXISTS UserUwagiZrodlo select * from UserUwagi", "select max(UU_INDEX) from ",
     ".UserUwagi",
     "update UserUwagiZrodlo set UU_INDEX=UU_INDEX + :p1, UU_INDEXUSER=UU_INDEXUSER + :p2 order by UU_INDEX",
     "Przepisywanie dodatkowych informacji o użytkownikach", ".UserUwagi select * from UserUwagiZrodlo"},
};

}  // namespace

void PrzepiszDane(RunContext& run)
{
    MergeView& view = run.view;
    RunState& state = run.state;
    const QString T = QuotedTarget();

    // Dropped first, because IF NOT EXISTS would otherwise keep a working table left in the
    // session, with its keys already shifted.
    ExecQuery(QStringLiteral("DROP TEMPORARY TABLE IF EXISTS UserdbZrodlo"));
    ExecQuery(QStringLiteral("CREATE TEMPORARY TABLE IF NOT EXISTS UserdbZrodlo select * from Userdb"));
    // Read before the insert below, which would raise it. With 12 as the highest key, source
    // customer 1 becomes 13.
    state.OffsetUser = GetAsInteger(QStringLiteral("select max(U_INDEX) from ") + T + QStringLiteral(".Userdb"));
    int Offset = GetAsInteger(QStringLiteral("select max(U_NRKLIENTA) from ") + T + QStringLiteral(".Userdb"));

    // Year-month-day: the server reads it whatever the operator's locale.
    const QString groupName =
        QStringLiteral("#FUZJA") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ExecQuery(QStringLiteral("insert into ") + T + QStringLiteral(".Grupy (GR_NAZWA, GR_OPERATORID) values (:p1, :p2)"),
              {groupName, 0});
    // Must come straight after the group's insert and on the same connection, as it returns the
    // last key generated there.
    state.OffsetGrupy = GetAsInteger(QStringLiteral("SELECT last_insert_ID()"));
    view.LogAddLine(QStringLiteral("Przypisanie dodanych do Grupy 10"));

    // A table made by create ... select has no unique indexes, so a shifted key may meet one not
    // yet shifted without an error.
    ExecQuery(QStringLiteral("update UserdbZrodlo set U_NRKLIENTA=U_NRKLIENTA + :p1, U_INDEX=U_INDEX + :p2, "
                             "U_GRUPA10=:p3 order by U_NRKLIENTA"),
              {Offset, state.OffsetUser, state.OffsetGrupy});
    view.LogAddLine(QStringLiteral("Przepisywanie użytkowników  (OffsetUser = ") + QString::number(state.OffsetUser)
                    + QStringLiteral(")"));
    // select * matches columns by position, so both databases need the same columns in the same
    // order.
    ExecQuery(QStringLiteral("insert into ") + T + QStringLiteral(".Userdb select * from UserdbZrodlo"));

    for (const OwnedTable& table : kOwnedTables) {
        ExecQuery(QString::fromUtf8(table.dropWorking));
        ExecQuery(QString::fromUtf8(table.createWorking));
        // Offset is found anew for each table; OffsetUser stays the same, so a row still points at
        // its own customer.
        Offset = GetAsInteger(QString::fromUtf8(table.maxKeyHead) + T + QString::fromUtf8(table.maxKeyTail));
        ExecQuery(QString::fromUtf8(table.shift), {Offset, state.OffsetUser});
        view.LogAddLine(QString::fromUtf8(table.logLine));
        ExecQuery(QStringLiteral("insert into ") + T + QString::fromUtf8(table.insertTail));
    }
}

}  // namespace harvoln::reference
