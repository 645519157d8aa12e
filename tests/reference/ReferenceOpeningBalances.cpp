/*
 * Writes the opening balances of the transferred customers into the target database and carries
 * over each one's latest contract. The entry function first records the numbering offsets, then
 * walks the target's Userdb rows above OffsetUser in key order. For a customer it turns two
 * balance columns into payment requests or a payment, using exact decimal arithmetic when both
 * columns are decimal. The contract is read from the default database under the customer's old
 * key, reworked in a temporary table and inserted into the target. The helpers run on one shared
 * session, which the temporary table and last_insert_ID() depend on.
 */
#include "ReferenceMerge.h"
#include "merge/RunValues.h"
#include "sqlhelpers/SqlHelpers.h"

#include "dataaccess/Exceptions.h"
#include "dataaccess/Field.h"

#include <QDate>
#include <algorithm>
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

// A DECIMAL balance to its last digit: units of 10^-scale. Read as a
// floating value, a balance of DECIMAL(20,6) lost its last digits (the
// run once did so); a floating column still goes through doubles.
struct Decimal {
    // The value is units divided by 10^scale, so 12.50 is held as units 1250 and scale 2. A
    // default object is zero.
    __int128 units = 0;
    int scale = 0;
};

// Decides by the column's type, not by the value, so the choice is the same for a whole result
// set.
bool IsDecimal(const Field& field)
{
    return field.DataType() == ftBCD || field.DataType() == ftFMTBcd;
}

Decimal DecimalOf(const Field& field)
{
    Decimal d;
    // A NULL balance counts as zero and so leads to no document by itself.
    const QString text = field.IsNull() ? QStringLiteral("0") : field.AsString();
    bool negative = false, fraction = false;
    int digits = 0;
    for (const QChar c : text) {
        // The sign is only remembered here and applied after the last digit. "-12.50" gathers
        // units 1250 and scale 2, then becomes -1250.
        if (c == QLatin1Char('-'))
            negative = true;
        else if (c == QLatin1Char('.'))
            fraction = true;
        else if (c.isDigit()) {
            d.units = d.units * 10 + c.digitValue();
            d.scale += fraction ? 1 : 0;
            // A 37th digit is refused. 36 digits stay below 10^36, while __int128 reaches about
            // 1.7 * 10^38, which leaves some room for rescaling and subtracting. Leading zeros
            // count as digits too.
            if (++digits > 36)
                throw Exception(QStringLiteral("reference: decimal too long: ") + text);
        }
    }
    if (negative)
        d.units = -d.units;
    return d;
}

// Adds trailing zeros without changing the value: 12.5 (units 125, scale 1) at scale 3 is units
// 12500. A scale already large enough is left alone, so no digits are dropped.
Decimal Rescaled(Decimal d, int scale)
{
    for (; d.scale < scale; ++d.scale)
        d.units *= 10;
    return d;
}

Decimal Minus(Decimal a, Decimal b)
{
    const int scale = std::max(a.scale, b.scale);
    return {Rescaled(a, scale).units - Rescaled(b, scale).units, scale};
}

int Sign(const Decimal& d)
{
    return d.units > 0 ? 1 : d.units < 0 ? -1 : 0;
}

QString Text(Decimal d)
{
    const bool negative = d.units < 0;
    // The magnitude is taken in unsigned arithmetic, where negating even the lowest __int128 value
    // is well defined.
    unsigned __int128 u = negative ? -static_cast<unsigned __int128>(d.units) : d.units;
    QString digits;
    // The body runs at least once, so zero yields the digit "0" and not an empty text.
    do {
        digits.prepend(QChar(u'0' + static_cast<int>(u % 10)));
        u /= 10;
    } while (u != 0);
    // Pads until a digit stands before the point: units 5 at scale 2 go from "5" to "005", and the
    // point then makes it "0.05".
    while (digits.size() <= d.scale)
        digits.prepend(QLatin1Char('0'));
    if (d.scale > 0)
        digits.insert(digits.size() - d.scale, QLatin1Char('.'));
    return negative ? QLatin1Char('-') + digits : digits;
}

// One payment-request document with its single position.
void InsertRequest(const QString& T, int idx, const QString& issued, const QString& due, const TVarRec& amount)
{
    // The amount is bound twice, as the sum to pay and the sum still to settle, with zero for the
    // paid and settled sums. The document thus starts out fully open.
    ExecQuery(QStringLiteral("insert ") + T
                  + QStringLiteral(".Pz(PZ_INDEXUSER, PZ_DATAWYSTAWIENIA, PZ_UWAGI, PZ_DATAPLATNOSCI, PZ_OPERATORID, "
                                   "PZ_FORMAPLATNOSCI,"
                                   "PZ_KWOTAWPLACONA, PZ_KWOTADOZAPLATY, PZ_KWOTAROZLICZONA, PZ_KWOTADOROZLICZENIA) "
                                   "values ( :p1, :p2, :p3,"
                                   ":p4, :p5, :p6, :p7, :p8, :p9, :p10)"),
              {idx, issued, kBilansOtwarcia, due, 0, kPrzelew, 0, amount, 0, amount});
    // The generated key belongs to the session's latest insert, so it must be read before the
    // position is inserted.
    const int P = GetAsInteger(QStringLiteral("SELECT last_insert_ID()"));
    // The quantity is 1, so the same amount serves as gross value and gross price.
    ExecQuery(QStringLiteral("insert ") + T
                  + QStringLiteral(".PzPozycje(PZP_INDEXPZ, PZP_NAZWAUSLUGI, PZP_ILOSC, PZP_JEDNMIARY, PZP_SYMBOL, "
                                   "PZP_WARTOSCBRUTTO, PZP_CENABRUTTO"
                                   ") values ( :p1, :p2, :p3, :p4, :p5, :p6, :p7)"),
              {P, kBilansOtwarcia, 1, QStringLiteral("szt."), QStringLiteral("BO"), amount, amount});
}

// A credit becomes a payment.
void InsertPayment(const QString& T, int idx, const QString& today, const TVarRec& amount)
{
    ExecQuery(QStringLiteral("insert ") + T
                  + QStringLiteral(".Oplaty(O_INDEXUSER, O_DATAWPLATY, O_UWAGI, O_OPERATORID, "
                                   "O_FORMAPLATNOSCI, O_KWOTA, O_DATADODANIA) "
                                   "values ( :p1, :p2, :p3, :p4, :p5, :p6, :p7)"),
              {idx, today, kBilansOtwarcia, 0, kPrzelew, amount, today});
}

}  // namespace

// Needs state.OffsetUser set and the customers already present in the target's Userdb. It fills
// OffsetNumeracjiPz and OffsetNumeracjiOplat. Table names prefixed with T mean the target; a bare
// Umowy is the default database's table.
void BilansOtwarciaIUmowy(RunContext& run)
{
    MergeView& view = run.view;
    RunState& state = run.state;
    const QString T = QuotedTarget();

    // Numbering baselines, before any document is written.
    const int L = GetAsInteger(QStringLiteral("select coalesce(max(PZ_INDEX), 0) from ") + T + QStringLiteral(".Pz"));
    // Highest key minus the number on the latest document by date, the key breaking ties: key 120
    // and number 100 give 20. Requests inserted below would change both terms, so this cannot move
    // after the loop.
    state.OffsetNumeracjiPz =
        L
        - GetAsInteger(QStringLiteral("select coalesce(PZ_NUMER, 0) from ") + T
                       + QStringLiteral(".Pz order by PZ_DATAWYSTAWIENIA DESC, PZ_INDEX DESC limit 1"));
    const int M =
        GetAsInteger(QStringLiteral("select coalesce(max(O_INDEX), 0) from ") + T + QStringLiteral(".Oplaty"));
    // Same calculation for payments, with the latest one found by O_DATADODANIA.
    state.OffsetNumeracjiOplat =
        M
        - GetAsInteger(QStringLiteral("select coalesce(O_NUMER, 0) from ") + T
                       + QStringLiteral(".Oplaty order by O_DATADODANIA DESC, O_INDEX DESC limit 1"));
    // Transferred contracts get keys below the target's lowest one.
    int N = GetAsInteger(QStringLiteral("select coalesce(min(UM_INDEX), 0) from ") + T + QStringLiteral(".Umowy"));

    const QDate today = run.today;
    // The three date texts come from the single run.today, so documents agree even if the run
    // passes midnight. For the 10th of a month they are the 10th, the 9th and the 31st.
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
    // The CREATE below has IF NOT EXISTS and would keep a table left by an earlier call on this
    // session, with its old columns.
    ExecQuery(QStringLiteral("DROP TEMPORARY TABLE IF EXISTS UmowyZrodlo"));
    // CREATE TABLE ... SELECT copies columns but not indexes, so UM_INDEX can be rewritten here
    // without a key conflict.
    ExecQuery(QStringLiteral("CREATE TEMPORARY TABLE IF NOT EXISTS UmowyZrodlo select * from Umowy "
                             "where UM_INDEXUSER=:p1 order by UM_DATAZAWARCIA desc, UM_INDEX desc limit 1"),
              {firstIdx - state.OffsetUser});

    for (Q->First(); !Q->Eof(); Q->Next()) {
        const int idx = Q->FieldByName(QStringLiteral("U_INDEX")).AsInteger();
        const Field& zField = Q->FieldByName(QStringLiteral("U_SALDOZALEGLE"));
        const Field& sField = Q->FieldByName(QStringLiteral("U_SALDO"));
        // One floating column is enough to send both balances through doubles.
        if (IsDecimal(zField) && IsDecimal(sField)) {
            const Decimal z = DecimalOf(zField);
            const Decimal s = DecimalOf(sField);
            // Turns the balance into a positive debt. With z = 30.00 and s = -100.00 the debt is
            // 100.00: one request for 30.00 due yesterday and one for 70.00 due in 21 days. With z
            // = 0 and s = 25.00 there is only a payment of 25.00.
            const Decimal debt = Minus(Decimal{}, s);
            // Overdue debt: due since yesterday.
            if (Sign(z) > 0)
                InsertRequest(T, idx, yesterdayText, yesterdayText, Text(z));
            // Debt beyond the overdue part: due in 21 days.
            if (Sign(s) < 0 && Sign(Minus(debt, z)) > 0)
                InsertRequest(T, idx, todayText, dueText, Text(Minus(debt, z)));
            // Credit: a payment.
            if (Sign(z) == 0 && Sign(s) > 0)
                InsertPayment(T, idx, todayText, Text(s));
        } else {
            const double z = zField.AsFloat();
            const double s = sField.AsFloat();
            // The same three cases in the same order as the decimal branch, so both kinds of
            // column yield the same documents up to rounding.
            if (z > 0)
                InsertRequest(T, idx, yesterdayText, yesterdayText, z);
            if (s < 0 && std::fabs(s) > z)
                InsertRequest(T, idx, todayText, dueText, std::fabs(s) - z);
            if (z == 0 && s > 0)
                InsertPayment(T, idx, todayText, std::fabs(s));
        }

        // The customer's most recent contract, marked as transferred.
        if (!QueryIsEmpty(QStringLiteral("select 1 from Umowy where UM_INDEXUSER=:p1"), {idx - state.OffsetUser})) {
            // Counts down only for customers that have a contract. In a target without contracts N
            // starts at 0 and the first two get -1 and -2.
            N = N - 1;
            // Emptied on every turn so that the final insert carries just this customer's row.
            ExecQuery(QStringLiteral("delete from UmowyZrodlo"));
            ExecQuery(QStringLiteral("insert into UmowyZrodlo select * from Umowy where UM_INDEXUSER=:p1 "
                                     "order by UM_DATAZAWARCIA desc, UM_INDEX desc limit 1"),
                      {idx - state.OffsetUser});
            // The row is still found by the old customer key while it receives the new one. Number
            // 15 becomes 2000000015, apart from ordinary numbers, and a NULL UM_NUMERTXT stays
            // NULL because concat returns NULL for it.
            ExecQuery(QStringLiteral("update UmowyZrodlo set UM_INDEX=:p1, UM_OPIS=:p2, "
                                     "UM_NUMERTXT=concat(UM_NUMERTXT, :p3), UM_NUMER=UM_NUMER + 2000000000, "
                                     "UM_INDEXUSER=:p4, UM_INDEXSZABLON=0 where UM_INDEXUSER=:p5"),
                      {N, QStringLiteral("Przeniesiona z bilansem otwarcia z HARVOLN - bez możliwości edycji"),
                       QStringLiteral(" (HARVOLN)"), idx, idx - state.OffsetUser});
            // select * matches columns by position, so both databases' Umowy tables must have the
            // same columns in the same order.
            ExecQuery(QStringLiteral("insert into ") + T + QStringLiteral(".Umowy select * from UmowyZrodlo"));
        }

        // Progress: the window may handle waiting events here.
        if (idx % 10 == 0) {
            // Tied to the customer's key and not to a count of rows, so gaps in the keys change
            // the pace of the dots.
            view.LogAppend(QStringLiteral(" ."));
            view.LogRepaint();
            view.ProcessEvents();
        }
    }
}

}  // namespace harvoln::reference
