/*
 * Numbers the payments and payment requests that the run added to the target, then fills the
 * requests' names and addresses from their customers. New rows are recognised by an owner key
 * above OffsetUser, so that offset must be set and the rows inserted before this runs. For each
 * kind the latest number is worked out first, then the numbers are assigned in key order, and last
 * the number texts are built from them.
 */
#include "ReferenceMerge.h"
#include "merge/RunValues.h"
#include "sqlhelpers/SqlHelpers.h"

#include <QDate>

namespace harvoln::reference {

void UzgodnijNumeracje(RunContext& run)
{
    MergeView& view = run.view;
    RunState& state = run.state;
    const QString T = QuotedTarget();

    view.LogAddLine(QStringLiteral("Uzgadnianie numeracji dokumentów"));
    const QDate today = run.today;
    const int year = today.year();
    const int month = today.month();

    // A missing row reads as 0: yearly numbering.
    const int v = GetAsInteger(
        QStringLiteral("select I_VALUE from ") + T + QStringLiteral(".INI where I_OPERATOR=0 and I_IDENT like :p1"),
        {QStringLiteral("NumeracjaMiesieczna")});
    // Only the value 1 means monthly numbering; whatever else is read means yearly.
    state.NumeracjaMiesieczna = (v == 1);
    // Number 26 in March 2030 becomes 26/3/2030 with monthly numbering and 26/2030 with yearly.
    const QString suffix = state.NumeracjaMiesieczna ? QStringLiteral("/") + QString::number(month)
                                                           + QStringLiteral("/") + QString::number(year)
                                                     : QStringLiteral("/") + QString::number(year);

    // The new documents of each kind continue the latest number without
    // gaps, in key order, whatever keys the counter gave them: a counter
    // to count them, then each number text from its number.
    const struct {
        const char* table;
        const char* key;
        const char* owner;
        const char* number;
        const char* text;
        // Spliced in ahead of the number's assignment, so it must be empty or end in a comma.
        const char* alsoSet;
        // How far the keys of this kind run ahead of its numbers.
        int offset;
    } kinds[] = {{"Oplaty", "O_INDEX", "O_INDEXUSER", "O_NUMER", "O_NUMERTXT", "O_KWOTADOROZLICZENIA = O_KWOTA, ",
                  state.OffsetNumeracjiOplat},
                 {"Pz", "PZ_INDEX", "PZ_INDEXUSER", "PZ_NUMER", "PZ_NUMERTXT", "", state.OffsetNumeracjiPz}};
    for (const auto& k : kinds) {
        const QString table = T + QLatin1Char('.') + QString::fromLatin1(k.table);
        const QString key = QString::fromLatin1(k.key);
        const QString owner = QString::fromLatin1(k.owner);
        const QString number = QString::fromLatin1(k.number);
        // The highest key before the run, less its offset: the latest number.
        const int before = GetAsInteger(QStringLiteral("select coalesce(max(") + key + QStringLiteral("), 0) from ")
                                            + table + QStringLiteral(" where ") + owner + QStringLiteral("<=:p1"),
                                        {state.OffsetUser});
        // Leaves the counter at the latest number: a highest key of 30 with an offset of 5 gives
        // 25, so the first new document gets 26. The subtraction is done in 64 bits and cannot
        // overflow.
        ExecQuery(QStringLiteral("set @numer = :p1"), {static_cast<qint64>(before) - k.offset});
        // The order by decides who gets which number, as the counter grows row by row. Keys 31, 33
        // and 34 get 26, 27 and 28, so gaps in the keys do not carry over.
        ExecQuery(QStringLiteral("update ") + table + QStringLiteral(" set ") + QString::fromLatin1(k.alsoSet) + number
                      + QStringLiteral(" = (@numer := @numer + 1) where ") + owner + QStringLiteral(">:p1 order by ")
                      + key,
                  {state.OffsetUser});
        // A separate statement after the numbers are stored, so the text is built from the final
        // number.
        ExecQuery(QStringLiteral("update ") + table + QStringLiteral(" set ") + QString::fromLatin1(k.text)
                      + QStringLiteral(" = concat(") + number + QStringLiteral(", :p1) where ") + owner
                      + QStringLiteral(">:p2"),
                  {suffix, state.OffsetUser});
    }

    // Names and addresses of the new requests; the single argument goes to :p2.
    const QString fromUser = QStringLiteral(" from ") + T + QStringLiteral(".Userdb where U_INDEX=PZ_INDEXUSER)");
    // Each subquery looks up the request's own customer by key; a request without one would get
    // nulls. The sum is taken from PZ_KWOTADOROZLICZENIA as it stands at this point, so that
    // column must be filled beforehand.
    ExecQuery(QStringLiteral("update ") + T + QStringLiteral(".Pz set PZ_NAZWISKO=(select U_NAZWISKO") + fromUser
                  + QStringLiteral(", PZ_IMIE=(select U_IMIE") + fromUser
                  + QStringLiteral(", PZ_ADR_ULICA=(select U_ADR_ULICA") + fromUser
                  + QStringLiteral(", PZ_ADR_NRDOMU=(select U_ADR_NRDOMU") + fromUser
                  + QStringLiteral(", PZ_ADR_NRLOKALU=(select U_ADR_NRLOKALU") + fromUser
                  + QStringLiteral(", PZ_ADR_KOD=(select U_ADR_KOD") + fromUser
                  + QStringLiteral(", PZ_ADR_MIEJSCOWOSC=(select U_ADR_MIEJSCOWOSC") + fromUser
                  + QStringLiteral(", PZ_SUMABRUTTO=PZ_KWOTADOROZLICZENIA where PZ_INDEXUSER>:p2"),
              {state.OffsetUser});
}

}  // namespace harvoln::reference
