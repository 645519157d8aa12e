/*
 * Measures what a run added to the target by reading it twice inside the run's transaction.
 * ReadSummaryBefore must come before the first write, and SummarizeRun after the documents have
 * their numbers. The row counts of both reads follow the order of kWrittenTables, so they are
 * matched by position alone.
 */
#include "merge/RunSummary.h"

#include "merge/RunValues.h"
#include "merge/WrittenTables.h"
#include "sqlhelpers/SqlHelpers.h"

namespace harvoln {

namespace {

// The number text of the first or the last of the run's documents.
QString NumberText(const NumberedDocuments& kind, int keyBefore, int OffsetUser, bool last)
{
    const QString key = QLatin1String(kind.written.key);
    // Keys above keyBefore leave out older documents, and owners above OffsetUser leave out those
    // of customers the target already had. With keyBefore 500, the ascending order finds the
    // lowest new key and the descending one the highest.
    return GetAsString(QStringLiteral("select ") + QLatin1String(kind.numberText) + QStringLiteral(" from ")
                           + QuotedTarget() + QLatin1Char('.') + QLatin1String(kind.written.name)
                           + QStringLiteral(" where ") + key + QStringLiteral(">:p1 and ")
                           + QLatin1String(kind.written.owner) + QStringLiteral(">:p2 order by ") + key
                           + (last ? QStringLiteral(" desc") : QString()) + QStringLiteral(" limit 1"),
                       {keyBefore, OffsetUser});
}

}  // namespace

std::vector<long long> CountWrittenRows()
{
    // Builds one row with a subselect per table, so column i holds the count of kWrittenTables[i].
    QString sql = QStringLiteral("select ");
    bool first = true;
    for (const WrittenTable& t : kWrittenTables) {
        sql += (first ? QStringLiteral("(select count(*) from ") : QStringLiteral(", (select count(*) from "))
               + QuotedTarget() + QLatin1Char('.') + QString::fromUtf8(t.name) + QLatin1Char(')');
        first = false;
    }
    QueryPtr q = OpenQuery(sql);
    std::vector<long long> counts;
    // Converting from text to 64 bits keeps counts beyond the range of an int.
    for (int i = 0; i < q->FieldCount(); ++i)
        counts.push_back(q->Fields(i).AsString().toLongLong());
    return counts;
}

SummaryBefore ReadSummaryBefore()
{
    SummaryBefore before;
    before.rows = CountWrittenRows();
    const QString T = QuotedTarget();
    // The left join keeps a merge group without customers; count(u.U_INDEX) skips its NULL and
    // gives 0.
    QueryPtr q = OpenQuery(QStringLiteral("select g.GR_INDEX, g.GR_NAZWA, count(u.U_INDEX) from ") + T
                               + QStringLiteral(".Grupy g left join ") + T
                               + QStringLiteral(".Userdb u on u.U_GRUPA10 = g.GR_INDEX where g.GR_NAZWA like :p1 "
                                                "group by g.GR_INDEX, g.GR_NAZWA order by g.GR_INDEX"),
                           {QStringLiteral("#FUZJA%")});
    for (q->First(); !q->Eof(); q->Next())
        before.earlierMerges.push_back(
            {q->Fields(0).AsInteger(), q->Fields(1).AsString(), q->Fields(2).AsString().toLongLong()});
    return before;
}

RunSummary SummarizeRun(const SummaryBefore& before, const RunState& state, int paymentKeyBefore, int requestKeyBefore)
{
    const std::vector<long long>& rowsBefore = before.rows;
    const int OffsetUser = state.OffsetUser;
    RunSummary summary;
    summary.OffsetUser = OffsetUser;
    summary.groupKey = state.OffsetGrupy;
    summary.groupName = state.groupName;
    summary.earlierMerges = before.earlierMerges;
    const std::vector<long long> rowsAfter = CountWrittenRows();
    // A table with 1200 rows before and 1500 after shows 300 added. Where no earlier count exists,
    // 0 is subtracted and the whole table counts as growth.
    for (std::size_t i = 0; i < std::size(kWrittenTables); ++i) {
        summary.tables.push_back({QString::fromUtf8(kWrittenTables[i].name),
                                  QString::fromUtf8(kWrittenTables[i].caption),
                                  rowsAfter.at(i) - (i < rowsBefore.size() ? rowsBefore[i] : 0)});
    }
    // With a single new document both passes find the same row, so first and last are equal.
    for (const bool last : {false, true}) {
        (last ? summary.lastPaymentNumber : summary.firstPaymentNumber) =
            NumberText(kNumberedPayments, paymentKeyBefore, OffsetUser, last);
        (last ? summary.lastRequestNumber : summary.firstRequestNumber) =
            NumberText(kNumberedRequests, requestKeyBefore, OffsetUser, last);
    }
    return summary;
}

}  // namespace harvoln
