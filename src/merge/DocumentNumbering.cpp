#include "merge/RunSummary.h"
#include "merge/RunValues.h"
#include "merge/SetBasedMerge.h"
#include "sqlhelpers/SqlHelpers.h"

#include <QDate>

namespace harvoln {

namespace {

// Runs `update` over the keys above `from` up to `to` in slices of
// kNumberingBatchKeys, letting the window handle its events after each.
template <class Update>
void InKeySlices(MergeView& view, long long from, long long to, Update update)
{
    for (long long low = from; low < to; low += kNumberingBatchKeys) {
        const long long high = std::min(to, low + kNumberingBatchKeys);
        update(static_cast<int>(low), static_cast<int>(high));
        view.ProcessEvents();
    }
}

}  // namespace

QString NumberSuffix(bool monthly, const QDate& today)
{
    return monthly ? QStringLiteral("/") + QString::number(today.month()) + QStringLiteral("/")
                         + QString::number(today.year())
                   : QStringLiteral("/") + QString::number(today.year());
}

void NumberDocumentsAndCommit(RunContext& run, const DocumentKeysBefore& before)
{
    const QString T = QuotedTarget();
    RunState& state = run.state;

    run.view.LogAddLine(QStringLiteral("Uzgadnianie numeracji dokumentów"));
    const QDate today = QDate::currentDate();

    // A missing row reads as 0: yearly numbering.
    const int v = GetAsInteger(
        QStringLiteral("select I_VALUE from ") + T + QStringLiteral(".INI where I_OPERATOR=0 and I_IDENT like :p1"),
        {QStringLiteral("NumeracjaMiesieczna")});
    state.NumeracjaMiesieczna = (v == 1);
    const QString suffix = NumberSuffix(state.NumeracjaMiesieczna, today);

    // Only the documents of this run: above the keys the target had before
    // and owned by copied customers. Each number text is built from the
    // number's own expression, whatever order the server assigns in. The
    // requests were written with the numbers their keys were expected to
    // get: where that came true, the update finds nothing to change.
    const QueryPtr highest =
        OpenQuery(QStringLiteral("select (select coalesce(max(O_INDEX), 0) from ") + T
                  + QStringLiteral(".Oplaty), (select coalesce(max(PZ_INDEX), 0) from ") + T + QStringLiteral(".Pz)"));
    const int highestPayment = highest->Fields(0).AsInteger();
    const int highestRequest = highest->Fields(1).AsInteger();

    InKeySlices(run.view, before.payment, highestPayment, [&](int low, int high) {
        ExecQuery(QStringLiteral("update ") + T
                      + QStringLiteral(".Oplaty set O_KWOTADOROZLICZENIA = O_KWOTA, O_NUMER=O_INDEX-:p0, "
                                       "O_NUMERTXT = concat(O_INDEX-:p0, :p1) "
                                       "where O_INDEX>:p2 and O_INDEX<=:p3 and O_INDEXUSER>:p4"),
                  {state.OffsetNumeracjiOplat, suffix, low, high, state.OffsetUser});
    });
    InKeySlices(run.view, before.request, highestRequest, [&](int low, int high) {
        ExecQuery(QStringLiteral("update ") + T
                      + QStringLiteral(".Pz set PZ_NUMER = PZ_INDEX-:p0, PZ_NUMERTXT = concat(PZ_INDEX-:p0, :p1), "
                                       "PZ_SUMABRUTTO=PZ_KWOTADOROZLICZENIA "
                                       "where PZ_INDEX>:p2 and PZ_INDEX<=:p3 and PZ_INDEXUSER>:p4"),
                  {state.OffsetNumeracjiPz, suffix, low, high, state.OffsetUser});
    });

    if (run.options.summary) {
        *run.options.summary = SummarizeRun(run.rowsBefore, state.OffsetUser, before.payment, before.request);
    }
    if (run.options.dryRun)
        return;  // the frame rolls back

    run.view.LogAddLine(QStringLiteral("Zatwierdzenie transakcji"));
    run.transaction.Commit();
    run.view.LogAddLine(QStringLiteral("\r\nBazy zostały połączone poprawnie. Dane zapisane."));
}

}  // namespace harvoln
