#include "ReferenceMerge.h"
#include "merge/RunValues.h"
#include "sqlhelpers/SqlHelpers.h"

#include <QDate>
#include <cmath>

namespace harvoln::reference {

namespace {

const QString kBilansOtwarcia = QStringLiteral("Bilans otwarcia z połączenia baz");
const QString kPrzelew = QStringLiteral("przelew");

// Year-month-day: every MySQL and MariaDB server takes it for a DATE column,
// whatever the operator's locale.
QString DateText(const QDate& date)
{
    return date.toString(Qt::ISODate);
}

// One payment-request document with its single position.
void InsertRequest(const QString& T, int idx, const QString& issued, const QString& due, double amount)
{
    ExecQuery(QStringLiteral("insert ") + T
                  + QStringLiteral(".Pz(PZ_INDEXUSER, PZ_DATAWYSTAWIENIA, PZ_UWAGI, PZ_DATAPLATNOSCI, PZ_OPERATORID, "
                                   "PZ_FORMAPLATNOSCI,"
                                   "PZ_KWOTAWPLACONA, PZ_KWOTADOZAPLATY, PZ_KWOTAROZLICZONA, PZ_KWOTADOROZLICZENIA) "
                                   "values ( :p1, :p2, :p3,"
                                   ":p4, :p5, :p6, :p7, :p8, :p9, :p10)"),
              {idx, issued, kBilansOtwarcia, due, 0, kPrzelew, 0, amount, 0, amount});
    const int P = GetAsInteger(QStringLiteral("SELECT last_insert_ID()"));
    ExecQuery(QStringLiteral("insert ") + T
                  + QStringLiteral(".PzPozycje(PZP_INDEXPZ, PZP_NAZWAUSLUGI, PZP_ILOSC, PZP_JEDNMIARY, PZP_SYMBOL, "
                                   "PZP_WARTOSCBRUTTO, PZP_CENABRUTTO"
                                   ") values ( :p1, :p2, :p3, :p4, :p5, :p6, :p7)"),
              {P, kBilansOtwarcia, 1, QStringLiteral("szt."), QStringLiteral("BO"), amount, amount});
}

}  // namespace

void BilansOtwarciaIUmowy(RunContext& run)
{
    MergeView& view = run.view;
    RunState& state = run.state;
    const QString T = QuotedTarget();

    // Numbering baselines, before any document is written.
    const int L = GetAsInteger(QStringLiteral("select coalesce(max(PZ_INDEX), 0) from ") + T + QStringLiteral(".Pz"));
    state.OffsetNumeracjiPz =
        L
        - GetAsInteger(QStringLiteral("select coalesce(PZ_NUMER, 0) from ") + T
                       + QStringLiteral(".Pz order by PZ_DATAWYSTAWIENIA DESC, PZ_INDEX DESC limit 1"));
    const int M =
        GetAsInteger(QStringLiteral("select coalesce(max(O_INDEX), 0) from ") + T + QStringLiteral(".Oplaty"));
    state.OffsetNumeracjiOplat =
        M
        - GetAsInteger(QStringLiteral("select coalesce(O_NUMER, 0) from ") + T
                       + QStringLiteral(".Oplaty order by O_DATADODANIA DESC, O_INDEX DESC limit 1"));
    // Transferred contracts get keys below the target's lowest one.
    int N = GetAsInteger(QStringLiteral("select coalesce(min(UM_INDEX), 0) from ") + T + QStringLiteral(".Umowy"));

    const QDate today = QDate::currentDate();
    const QString todayText = DateText(today);
    const QString yesterdayText = DateText(today.addDays(-1));
    const QString dueText = DateText(today.addDays(21));

    view.LogAppend(QStringLiteral("Budowanie bilansu otwarcia i zapis aktywnych umów"));

    QueryPtr Q =
        OpenQuery(QStringLiteral("select * from ") + T + QStringLiteral(".Userdb where U_INDEX>:p1 order by U_INDEX"),
                  {state.OffsetUser});

    // The working table takes its columns from here; its rows are deleted
    // before use.
    const int firstIdx = Q->IsEmpty() ? 0 : Q->FieldByName(QStringLiteral("U_INDEX")).AsInteger();
    ExecQuery(QStringLiteral("DROP TEMPORARY TABLE IF EXISTS UmowyZrodlo"));
    ExecQuery(QStringLiteral("CREATE TEMPORARY TABLE IF NOT EXISTS UmowyZrodlo select * from Umowy "
                             "where UM_INDEXUSER=:p1 order by UM_DATAZAWARCIA desc, UM_INDEX desc limit 1"),
              {firstIdx - state.OffsetUser});

    for (Q->First(); !Q->Eof(); Q->Next()) {
        const int idx = Q->FieldByName(QStringLiteral("U_INDEX")).AsInteger();
        const double z = Q->FieldByName(QStringLiteral("U_SALDOZALEGLE")).AsFloat();
        const double s = Q->FieldByName(QStringLiteral("U_SALDO")).AsFloat();

        // Overdue debt: due since yesterday.
        if (z > 0)
            InsertRequest(T, idx, yesterdayText, yesterdayText, z);

        // Debt beyond the overdue part: due in 21 days.
        if (s < 0 && std::fabs(s) > z)
            InsertRequest(T, idx, todayText, dueText, std::fabs(s) - z);

        // Credit: a payment.
        if (z == 0 && s > 0) {
            ExecQuery(QStringLiteral("insert ") + T
                          + QStringLiteral(".Oplaty(O_INDEXUSER, O_DATAWPLATY, O_UWAGI, O_OPERATORID, "
                                           "O_FORMAPLATNOSCI, O_KWOTA, O_DATADODANIA) "
                                           "values ( :p1, :p2, :p3, :p4, :p5, :p6, :p7)"),
                      {idx, todayText, kBilansOtwarcia, 0, kPrzelew, std::fabs(s), todayText});
        }

        // The customer's most recent contract, marked as transferred.
        if (!QueryIsEmpty(QStringLiteral("select 1 from Umowy where UM_INDEXUSER=:p1"), {idx - state.OffsetUser})) {
            N = N - 1;
            ExecQuery(QStringLiteral("delete from UmowyZrodlo"));
            ExecQuery(QStringLiteral("insert into UmowyZrodlo select * from Umowy where UM_INDEXUSER=:p1 "
                                     "order by UM_DATAZAWARCIA desc, UM_INDEX desc limit 1"),
                      {idx - state.OffsetUser});
            ExecQuery(QStringLiteral("update UmowyZrodlo set UM_INDEX=:p1, UM_OPIS=:p2, "
                                     "UM_NUMERTXT=concat(UM_NUMERTXT, :p3), UM_NUMER=UM_NUMER + 2000000000, "
                                     "UM_INDEXUSER=:p4, UM_INDEXSZABLON=0 where UM_INDEXUSER=:p5"),
                      {N, QStringLiteral("Przeniesiona z bilansem otwarcia z HARVOLN - bez możliwości edycji"),
                       QStringLiteral(" (HARVOLN)"), idx, idx - state.OffsetUser});
            ExecQuery(QStringLiteral("insert into ") + T + QStringLiteral(".Umowy select * from UmowyZrodlo"));
        }

        // Progress: the window may handle waiting events here.
        if (idx % 10 == 0) {
            view.LogAppend(QStringLiteral(" ."));
            view.LogRepaint();
            view.ProcessEvents();
        }
    }
}

}  // namespace harvoln::reference
