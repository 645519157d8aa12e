#include "merge/stages/DocumentNumbering.h"

#include "merge/RunValues.h"
#include "merge/checks/ValueRange.h"
#include "sqlhelpers/SqlHelpers.h"

#include <QDate>

#include <vector>

namespace harvoln {

namespace {

// Keys that step evenly: first, first + step, ... (count of them).
struct KeyRun {
    long long first = 0;
    long long step = 1;
    long long count = 0;
};

// Splits keys in ascending order into runs of even steps: usually one run,
// more where the counter skipped values or another session took some.
std::vector<KeyRun> EvenRuns(const std::vector<long long>& keys)
{
    std::vector<KeyRun> runs;
    for (std::size_t i = 0; i < keys.size();) {
        KeyRun run{keys[i], 1, 1};
        if (i + 1 < keys.size())
            run.step = keys[i + 1] - keys[i];
        while (i + run.count < keys.size() && keys[i + run.count] - keys[i + run.count - 1] == run.step)
            ++run.count;
        runs.push_back(run);
        i += static_cast<std::size_t>(run.count);
    }
    return runs;
}

// Numbers the documents of one kind this run wrote (keys above `keyBefore`,
// owned by the customers the run copied) latest + 1, latest + 2, ... in key order,
// whatever keys the counter gave them. Works through the keys in slices of
// kNumberingBatchKeys, letting the window handle its events after each.
void NumberNewDocuments(RunContext& run, const QString& T, const NumberedDocuments& kind, int keyBefore,
                        long long latestNumber, const QString& suffix)
{
    const QString table = T + QLatin1Char('.') + QString::fromLatin1(kind.written.name);
    const QString key = QString::fromLatin1(kind.written.key);
    const QString owner = QString::fromLatin1(kind.written.owner);
    long long after = keyBefore;
    long long next = latestNumber + 1;
    for (;;) {
        QueryPtr q = OpenQuery(QStringLiteral("select ") + key + QStringLiteral(" from ") + table
                                   + QStringLiteral(" where ") + key + QStringLiteral(">:p1 and ") + owner
                                   + QStringLiteral(">:p2 and ") + owner + QStringLiteral("<=:p3 order by ") + key
                                   + QStringLiteral(" limit ") + QString::number(kNumberingBatchKeys),
                               {static_cast<qint64>(after), run.state.OffsetUser, run.state.lastCopiedUser});
        std::vector<long long> keys;
        keys.reserve(static_cast<std::size_t>(q->RecordCount()));
        for (q->First(); !q->Eof(); q->Next())
            keys.push_back(q->Fields(0).AsInteger());
        q.reset();
        if (keys.empty())
            break;
        // Every number of the slice must fit before any is written.
        CheckedColumnValue(next + static_cast<long long>(keys.size()) - 1, QString::fromLatin1(kind.number));

        for (const KeyRun& r : EvenRuns(keys)) {
            const QString sql = NumberingUpdate(table, kind, r.step == 1);
            ExecQuery(sql, {static_cast<qint64>(r.first), static_cast<qint64>(r.step), static_cast<qint64>(next),
                            suffix, static_cast<qint64>(r.first + (r.count - 1) * r.step), run.state.OffsetUser,
                            run.state.lastCopiedUser});
            next += r.count;
        }
        after = keys.back();
        run.view.ProcessEvents();
        if (static_cast<int>(keys.size()) < kNumberingBatchKeys)
            break;
    }
}

}  // namespace

QString NumberingUpdate(const QString& table, const NumberedDocuments& kind, bool everyKey)
{
    // The number text repeats the number's expression: it never depends on
    // the order the server assigns columns in. %4 is the key.
    QString sql =
        QStringLiteral(
            "update %1 set %2, %3 = ((%4 - :p0) div :p1 + :p2), "
            "%5 = concat(((%4 - :p0) div :p1 + :p2), :p3) "
            "where %4>=:p0 and %4<=:p4 and %6>:p5 and %6<=:p6")
            .arg(table, QLatin1String(kind.alsoSet), QLatin1String(kind.number), QLatin1String(kind.written.key),
                 QLatin1String(kind.numberText), QLatin1String(kind.written.owner));
    if (!everyKey)
        sql += QStringLiteral(" and (%1 - :p0) mod :p1 = 0").arg(QLatin1String(kind.written.key));
    return sql;
}

bool ReadMonthlyNumbering(const QString& T, bool guess)
{
    QueryPtr q = OpenQuery(
        QStringLiteral("select I_VALUE from ") + T + QStringLiteral(".INI where I_OPERATOR=0 and I_IDENT like :p1"),
        {QStringLiteral("NumeracjaMiesieczna")});
    try {
        return !q->IsEmpty() && q->Fields(0).AsInteger() == 1;
    } catch (...) {
        if (guess)
            return false;
        UpgradeException(QStringLiteral("GetAsInteger"), q.get());
        throw;
    }
}

QString NumberSuffix(bool monthly, const QDate& today)
{
    return monthly ? QStringLiteral("/") + QString::number(today.month()) + QStringLiteral("/")
                         + QString::number(today.year())
                   : QStringLiteral("/") + QString::number(today.year());
}

void NumberDocuments(RunContext& run, const DocumentKeysBefore& before)
{
    const QString T = QuotedTarget();
    RunState& state = run.state;

    run.view.LogAddLine(QStringLiteral("Uzgadnianie numeracji dokumentów"));
    state.NumeracjaMiesieczna = ReadMonthlyNumbering(T);
    const QString suffix = NumberSuffix(state.NumeracjaMiesieczna, run.today);

    // The requests were written with the numbers they were expected to
    // get: where that came true, the update finds nothing to change.
    NumberNewDocuments(run, T, kNumberedPayments, before.payment, before.latestPaymentNumber, suffix);
    NumberNewDocuments(run, T, kNumberedRequests, before.request, before.latestRequestNumber, suffix);
}

}  // namespace harvoln
