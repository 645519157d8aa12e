#include "ReferenceMerge.h"
#include "merge/RunValues.h"
#include "sqlhelpers/SqlHelpers.h"

#include <QDate>

namespace harvoln::reference {

void UzgodnijNumeracjeIZatwierdz(RunContext& run)
{
    MergeView& view = run.view;
    RunState& state = run.state;
    const QString T = QuotedTarget();

    view.LogAddLine(QStringLiteral("Uzgadnianie numeracji dokumentów"));
    const QDate today = QDate::currentDate();
    const int year = today.year();
    const int month = today.month();

    // A missing row reads as 0: yearly numbering.
    const int v = GetAsInteger(
        QStringLiteral("select I_VALUE from ") + T + QStringLiteral(".INI where I_OPERATOR=0 and I_IDENT like :p1"),
        {QStringLiteral("NumeracjaMiesieczna")});
    state.NumeracjaMiesieczna = (v == 1);
    const QString suffix = state.NumeracjaMiesieczna ? QStringLiteral("/") + QString::number(month)
                                                           + QStringLiteral("/") + QString::number(year)
                                                     : QStringLiteral("/") + QString::number(year);

    // The server assigns left to right, so each number text is built from
    // the number just assigned. Binding is by position: :p0, :p1, :p2.
    ExecQuery(QStringLiteral("update ") + T
                  + QStringLiteral(".Oplaty set O_KWOTADOROZLICZENIA = O_KWOTA, O_NUMER=O_INDEX-:p0, "
                                   "O_NUMERTXT = concat(O_NUMER, :p1) where O_INDEXUSER>:p2"),
              {state.OffsetNumeracjiOplat, suffix, state.OffsetUser});
    ExecQuery(QStringLiteral("update ") + T
                  + QStringLiteral(".Pz set PZ_NUMER = PZ_INDEX-:p0, PZ_NUMERTXT = concat(PZ_NUMER, :p1) "
                                   "where PZ_INDEXUSER>:p2"),
              {state.OffsetNumeracjiPz, suffix, state.OffsetUser});

    // Names and addresses of the new requests; the single argument goes to :p2.
    const QString fromUser = QStringLiteral(" from ") + T + QStringLiteral(".Userdb where U_INDEX=PZ_INDEXUSER)");
    ExecQuery(QStringLiteral("update ") + T + QStringLiteral(".Pz set PZ_NAZWISKO=(select U_NAZWISKO") + fromUser
                  + QStringLiteral(", PZ_IMIE=(select U_IMIE") + fromUser
                  + QStringLiteral(", PZ_ADR_ULICA=(select U_ADR_ULICA") + fromUser
                  + QStringLiteral(", PZ_ADR_NRDOMU=(select U_ADR_NRDOMU") + fromUser
                  + QStringLiteral(", PZ_ADR_NRLOKALU=(select U_ADR_NRLOKALU") + fromUser
                  + QStringLiteral(", PZ_ADR_KOD=(select U_ADR_KOD") + fromUser
                  + QStringLiteral(", PZ_ADR_MIEJSCOWOSC=(select U_ADR_MIEJSCOWOSC") + fromUser
                  + QStringLiteral(", PZ_SUMABRUTTO=PZ_KWOTADOROZLICZENIA where PZ_INDEXUSER>:p2"),
              {state.OffsetUser});

    view.LogAddLine(QStringLiteral("Zatwierdzenie transakcji"));
    run.transaction.Commit();
    view.LogAddLine(QStringLiteral("\r\nBazy zostały połączone poprawnie. Dane zapisane."));
}

}  // namespace harvoln::reference
