#include "merge/stages/ContractTransfer.h"

#include "dataaccess/Exceptions.h"
#include "merge/RunValues.h"
#include "merge/stages/BatchInsert.h"
#include "merge/stages/StatementWriter.h"
#include "merge/checks/ValueRange.h"
#include "sqlhelpers/SqlHelpers.h"

#include <algorithm>
#include <climits>
#include <optional>

namespace harvoln {

namespace {

const QString kOpis = QStringLiteral("Przeniesiona z bilansem otwarcia z HARVOLN - bez możliwości edycji");
const QString kDopisek = QStringLiteral(" (HARVOLN)");

// Owners read per slice when the contracts have no index by owner.
constexpr int kPreloadSlice = 50000;

// Contracts per statement at most: a batch's (kBatchCustomers) in one. The
// server finds each one's place among the statement's ascending owners by
// halving the list (interval()), so a long list costs little more per
// contract than a short one.
constexpr std::size_t kContractsPerStatement = kBatchCustomers;

// Every contract row of owners from `first` to `last`, each owner's latest
// first.
QueryPtr ContractsOfOwners(long long first, long long last)
{
    return OpenQuery(QStringLiteral("select UM_INDEXUSER, UM_INDEX from Umowy where UM_INDEXUSER>=:p1 and "
                                    "UM_INDEXUSER<=:p2 order by UM_INDEXUSER, UM_DATAZAWARCIA desc, UM_INDEX desc"),
                     {static_cast<qint64>(first), static_cast<qint64>(last)});
}

// Walks contract rows in owner order, each owner's latest first, and hands
// `take` each owner's latest contract. Two rows with the owner and key of
// the latest one are one contract twice over: which of them to copy cannot
// be told, so the run stops. A latest contract without a key is handed on
// as such (nullopt).
template <class Take>
void LatestOfEachOwner(Query& rows, Take take)
{
    bool have = false;
    int owner = 0;
    int key = 0;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        if (rows.Fields(0).IsNull())
            continue;
        const int rowOwner = rows.Fields(0).AsInteger();
        const bool keyless = rows.Fields(1).IsNull();
        const int rowKey = keyless ? 0 : rows.Fields(1).AsInteger();
        if (have && rowOwner == owner) {
            if (!keyless && rowKey == key)
                throw Exception(QStringLiteral("Tabela Umowy bazy źródłowej ma kilka wierszy umowy UM_INDEX = %1 "
                                               "klienta UM_INDEXUSER = %2; nie wiadomo, który przenieść. Usuń "
                                               "powtórzone wiersze i uruchom łączenie ponownie.")
                                    .arg(key)
                                    .arg(owner));
            continue;
        }
        have = true;
        owner = rowOwner;
        key = rowKey;
        take(owner, keyless ? std::nullopt : std::optional<int>(key));
    }
}

// The latest contract of each batch customer that has one, in customer
// order, keys counting down from `nextKey`.
std::vector<TransferredContract> ChooseContracts(const CustomerBatch& batch, int offsetUser, int& nextKey,
                                                 const ContractCandidates& candidates)
{
    const long long first = static_cast<long long>(batch.front().idx) - offsetUser;
    const long long last = static_cast<long long>(batch.back().idx) - offsetUser;
    std::vector<std::pair<int, std::optional<int>>> latest;  // (owner, key) in the source
    if (candidates.preloaded) {
        const auto from = std::lower_bound(candidates.latest.begin(), candidates.latest.end(),
                                           std::pair<int, std::optional<int>>{static_cast<int>(first), std::nullopt});
        for (auto it = from; it != candidates.latest.end() && it->first <= last; ++it)
            latest.push_back(*it);
    } else {
        QueryPtr rows = ContractsOfOwners(first, last);
        LatestOfEachOwner(*rows, [&](int owner, std::optional<int> key) { latest.emplace_back(owner, key); });
    }

    std::vector<TransferredContract> transfers;
    auto customer = batch.begin();
    for (const auto& [owner, key] : latest) {
        const long long idx = static_cast<long long>(owner) + offsetUser;
        while (customer != batch.end() && customer->idx < idx)
            ++customer;
        // A contract of a key that no copied customer has.
        if (customer == batch.end() || customer->idx != idx)
            continue;
        // A table without a primary key: nothing but its place among the
        // owner's contracts finds this row, and another contract must not go
        // in its stead.
        if (!key)
            throw Exception(QStringLiteral("Najnowsza umowa klienta U_INDEX = %1 bazy źródłowej nie ma klucza "
                                           "(UM_INDEX jest pusty w tabeli Umowy), więc nie da się jej wskazać do "
                                           "przeniesienia. Nadaj tej umowie klucz i uruchom łączenie ponownie; nic nie "
                                           "zostało zapisane.")
                                .arg(owner));
        nextKey = CheckedColumnValue(static_cast<long long>(nextKey) - 1, QStringLiteral("UM_INDEX"));
        transfers.push_back({*key, owner, nextKey});
        ++customer;
    }
    return transfers;
}

}  // namespace

QString ContractCopyStatement(const QString& T, const std::vector<TransferredContract>& transfers, std::size_t begin,
                              std::size_t end, int offsetUser, const QStringList& columns)
{
    QString owners, keys, pairs;
    for (std::size_t i = begin; i < end; ++i) {
        const QString owner = QString::number(transfers[i].sourceOwner);
        const QString key = QString::number(transfers[i].sourceKey);
        const QLatin1String comma(i == begin ? "" : ", ");
        owners += comma + owner;
        keys += comma + key;
        pairs += comma + QLatin1Char('(') + owner + QStringLiteral(", ") + key + QLatin1Char(')');
    }
    // The owners ascend with the customers, each once, so a contract's
    // place among them (interval() of its own owner: its position in the
    // list) counts its key down from the first one's.
    const QString newKey = QStringLiteral("(") + QString::number(static_cast<long long>(transfers[begin].newKey) + 1)
                           + QStringLiteral(" - interval(u.UM_INDEXUSER, ") + owners + QStringLiteral("))");
    StatementWriter copy;
    copy << QStringLiteral("insert into ") + T + QStringLiteral(".Umowy ") + ColumnList(columns)
                + QStringLiteral(" select ");
    AppendCopySelectList(
        copy, QStringLiteral("Umowy"), columns, QStringLiteral("u."),
        {{QStringLiteral("UM_INDEX"), [&](StatementWriter& w) { w << newKey; }},
         {QStringLiteral("UM_OPIS"), [](StatementWriter& w) { w << Literal{kOpis}; }},
         {QStringLiteral("UM_NUMERTXT"),
          [](StatementWriter& w) {
              w << QStringLiteral("concat(u.UM_NUMERTXT, ") << Literal{kDopisek} << QStringLiteral(")");
          }},
         {QStringLiteral("UM_NUMER"), [](StatementWriter& w) { w << QStringLiteral("u.UM_NUMER + 2000000000"); }},
         {QStringLiteral("UM_INDEXUSER"),
          [offsetUser](StatementWriter& w) { w << QStringLiteral("u.UM_INDEXUSER + ") << Literal{offsetUser}; }},
         {QStringLiteral("UM_INDEXSZABLON"), [](StatementWriter& w) { w << QStringLiteral("0"); }}});
    copy << QStringLiteral(" from Umowy u where u.UM_INDEX in (") + keys
                + QStringLiteral(") and (u.UM_INDEXUSER, u.UM_INDEX) in (") + pairs
                + QStringLiteral(") order by u.UM_INDEXUSER");
    return copy.TakeSql();
}

ContractCandidates PrepareContractTransfer()
{
    ContractCandidates candidates;
    if (!QueryIsEmpty(QStringLiteral("select 1 from information_schema.STATISTICS where TABLE_SCHEMA = DATABASE() "
                                     "and TABLE_NAME = :p1 and SEQ_IN_INDEX = 1 and COLUMN_NAME = :p2"),
                      {QStringLiteral("Umowy"), QStringLiteral("UM_INDEXUSER")}))
        return candidates;
    // Without an index by owner every batch would read the whole table:
    // each owner's latest contract instead, read once in slices of owners.
    // No working table: a temporary table would be written to the binary
    // log even when the run is rolled back.
    candidates.preloaded = true;
    long long after = static_cast<long long>(INT_MIN) - 1;
    for (;;) {
        QueryPtr rows = OpenQuery(QStringLiteral("select UM_INDEXUSER, UM_INDEX from Umowy where UM_INDEXUSER>:p1 "
                                                 "order by UM_INDEXUSER, UM_DATAZAWARCIA desc, UM_INDEX desc limit ")
                                      + QString::number(kPreloadSlice),
                                  {static_cast<qint64>(after)});
        const int read = rows->RecordCount();
        int owners = 0;
        int lastOwner = 0;
        LatestOfEachOwner(*rows, [&](int owner, std::optional<int> key) {
            candidates.latest.emplace_back(owner, key);
            lastOwner = owner;
            ++owners;
        });
        if (read < kPreloadSlice)
            break;
        // The slice may end inside its last owner's rows: that owner is read
        // again, whole, by the next slice (unless it alone filled it).
        if (owners > 1) {
            candidates.latest.pop_back();
            after = candidates.latest.back().first;
        } else {
            after = lastOwner;
        }
    }
    return candidates;
}

int TransferLatestContracts(const CustomerBatch& batch, int offsetUser, int nextKey, const QStringList& columns,
                            const ContractCandidates& candidates, int statementLimit)
{
    const std::vector<TransferredContract> transfers = ChooseContracts(batch, offsetUser, nextKey, candidates);
    const QString T = QuotedTarget();
    // As many contracts per statement as its length allows (each adds about
    // its key and owner three times), up to kContractsPerStatement.
    std::size_t begin = 0;
    while (begin < transfers.size()) {
        std::size_t end = std::min(transfers.size(), begin + kContractsPerStatement);
        QString sql = ContractCopyStatement(T, transfers, begin, end, offsetUser, columns);
        while (sql.size() > statementLimit && end - begin > 1) {
            end = begin + std::max<std::size_t>(1, (end - begin) / 2);
            sql = ContractCopyStatement(T, transfers, begin, end, offsetUser, columns);
        }
        if (sql.size() > statementLimit)
            throw Exception(StatementTooLong(QStringLiteral("Przeniesienie umowy"), sql.size(), statementLimit));
        ExecQuery(sql);
        begin = end;
    }
    return nextKey;
}

}  // namespace harvoln
