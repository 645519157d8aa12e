#include "merge/CustomerBatch.h"
#include "merge/RunValues.h"
#include "merge/StatementBuilder.h"
#include "merge/ValueRange.h"
#include "sqlhelpers/SqlHelpers.h"

namespace harvoln {

namespace {

const QString kOpis = QStringLiteral("Przeniesiona z bilansem otwarcia z HARVOLN - bez możliwości edycji");
const QString kDopisek = QStringLiteral(" (HARVOLN)");

// A source contract and the key and owner it gets in the target.
struct Transfer {
    int sourceKey;
    int newKey;
    int owner;
};

// The latest contract of each batch customer that has one, in customer
// order, keys counting down from `nextKey`.
std::vector<Transfer> ChooseContracts(const CustomerBatch& batch, int offsetUser, int& nextKey,
                                      const ContractCandidates& candidates)
{
    // Every contract of the batch's customers, each customer's latest first.
    QueryPtr q = OpenQuery(QStringLiteral("select UM_INDEXUSER, UM_INDEX from ") + candidates.table
                               + QStringLiteral(" where UM_INDEXUSER>=:p1 and UM_INDEXUSER<=:p2 "
                                                "order by UM_INDEXUSER, UM_DATAZAWARCIA desc, UM_INDEX desc"),
                           {static_cast<long long>(batch.front().idx) - offsetUser,
                            static_cast<long long>(batch.back().idx) - offsetUser});
    std::vector<Transfer> transfers;
    auto customer = batch.begin();
    for (q->First(); !q->Eof(); q->Next()) {
        if (q->Fields(0).IsNull() || q->Fields(1).IsNull())
            continue;
        const long long owner = static_cast<long long>(q->Fields(0).AsInteger()) + offsetUser;
        while (customer != batch.end() && customer->idx < owner)
            ++customer;
        // A contract of a key that no copied customer has, or a customer's
        // older contract.
        if (customer == batch.end() || customer->idx != owner)
            continue;
        nextKey = CheckedColumnValue(static_cast<long long>(nextKey) - 1, QStringLiteral("UM_INDEX"));
        transfers.push_back({q->Fields(1).AsInteger(), nextKey, customer->idx});
        ++customer;
    }
    return transfers;
}

}  // namespace

ContractCandidates PrepareContractTransfer()
{
    ContractCandidates candidates{QStringLiteral("Umowy")};
    // Without an index by owner every batch would read the whole table: one
    // read into a working copy with that index instead.
    if (QueryIsEmpty(QStringLiteral("select 1 from information_schema.STATISTICS where TABLE_SCHEMA = DATABASE() "
                                    "and TABLE_NAME = :p1 and SEQ_IN_INDEX = 1 and COLUMN_NAME = :p2"),
                     {QStringLiteral("Umowy"), QStringLiteral("UM_INDEXUSER")})) {
        candidates.table = QStringLiteral("UmowyKandydaci");
        ExecQuery(QStringLiteral("DROP TEMPORARY TABLE IF EXISTS UmowyKandydaci"));
        ExecQuery(
            QStringLiteral("CREATE TEMPORARY TABLE UmowyKandydaci (KEY (UM_INDEXUSER)) "
                           "select UM_INDEX, UM_INDEXUSER, UM_DATAZAWARCIA from Umowy"));
    }
    // The contracts of one batch: the source's key, the target's key and owner.
    ExecQuery(QStringLiteral("DROP TEMPORARY TABLE IF EXISTS UmowyPrzeniesione"));
    ExecQuery(
        QStringLiteral("CREATE TEMPORARY TABLE UmowyPrzeniesione (ZRODLO bigint not null primary key, "
                       "NOWY bigint not null, WLASCICIEL bigint not null)"));
    return candidates;
}

int TransferLatestContracts(const CustomerBatch& batch, int offsetUser, int nextKey, const QStringList& columns,
                            const ContractCandidates& candidates)
{
    const std::vector<Transfer> transfers = ChooseContracts(batch, offsetUser, nextKey, candidates);
    if (transfers.empty())
        return nextKey;

    ExecQuery(QStringLiteral("delete from UmowyPrzeniesione"));
    StatementBuilder keys;
    keys << QStringLiteral("insert into UmowyPrzeniesione (ZRODLO, NOWY, WLASCICIEL) values ");
    for (std::size_t i = 0; i < transfers.size(); ++i) {
        keys << QString::fromLatin1(i == 0 ? "(" : ", (") << Value{transfers[i].sourceKey} << QStringLiteral(", ")
             << Value{transfers[i].newKey} << QStringLiteral(", ") << Value{transfers[i].owner} << QStringLiteral(")");
    }
    ExecQuery(keys.Sql(), keys.Args());

    // Whole rows, marked as transferred; the target's keys in the order the
    // contracts were chosen.
    StatementBuilder copy;
    copy << QStringLiteral("insert into ") + QuotedTarget() + QStringLiteral(".Umowy ") + ColumnList(columns)
                + QStringLiteral(" select ");
    AppendCopySelectList(
        copy, QStringLiteral("Umowy"), columns, QStringLiteral("u."),
        {{QStringLiteral("UM_INDEX"), [](StatementBuilder& b) { b << QStringLiteral("n.NOWY"); }},
         {QStringLiteral("UM_OPIS"), [](StatementBuilder& b) { b << Value{kOpis}; }},
         {QStringLiteral("UM_NUMERTXT"),
          [](StatementBuilder& b) {
              b << QStringLiteral("concat(u.UM_NUMERTXT, ") << Value{kDopisek} << QStringLiteral(")");
          }},
         {QStringLiteral("UM_NUMER"), [](StatementBuilder& b) { b << QStringLiteral("u.UM_NUMER + 2000000000"); }},
         {QStringLiteral("UM_INDEXUSER"), [](StatementBuilder& b) { b << QStringLiteral("n.WLASCICIEL"); }},
         {QStringLiteral("UM_INDEXSZABLON"), [](StatementBuilder& b) { b << QStringLiteral("0"); }}});
    copy << QStringLiteral(
        " from UmowyPrzeniesione n straight_join Umowy u on u.UM_INDEX = n.ZRODLO "
        "order by n.NOWY desc");
    ExecQuery(copy.Sql(), copy.Args());
    return nextKey;
}

}  // namespace harvoln
