#include "merge/stages/OpeningBalances.h"

#include "dataaccess/Exceptions.h"
#include "merge/RunValues.h"
#include "merge/checks/ValueRange.h"
#include "merge/stages/BatchInsert.h"
#include "merge/stages/ContractTransfer.h"
#include "merge/stages/DocumentNumbering.h"
#include "merge/stages/StatementWriter.h"
#include "sqlhelpers/SqlHelpers.h"

#include <QDate>
#include <QRegularExpression>
#include <array>
#include <cctype>
#include <iterator>
#include <algorithm>
#include <climits>
#include <tuple>
#include <utility>

namespace harvoln {

namespace {

const QString kBilansOtwarcia = QStringLiteral("Bilans otwarcia z połączenia baz");
const QString kPrzelew = QStringLiteral("przelew");

}  // namespace

BalanceDates::BalanceDates(const QDate& today)
    : today(today.toString(Qt::ISODate)),
      yesterday(today.addDays(-1).toString(Qt::ISODate)),
      due(today.addDays(21).toString(Qt::ISODate))
{
}

QString RequestsHead(const QString& T)
{
    return QStringLiteral("insert ") + T
           + QStringLiteral(
               ".Pz(PZ_INDEXUSER, PZ_DATAWYSTAWIENIA, PZ_UWAGI, PZ_DATAPLATNOSCI, PZ_OPERATORID, "
               "PZ_FORMAPLATNOSCI, PZ_KWOTAWPLACONA, PZ_KWOTADOZAPLATY, PZ_KWOTAROZLICZONA, "
               "PZ_KWOTADOROZLICZENIA, PZ_SUMABRUTTO, PZ_NUMER, PZ_NUMERTXT, PZ_NAZWISKO, PZ_IMIE, "
               "PZ_ADR_ULICA, PZ_ADR_NRDOMU, PZ_ADR_NRLOKALU, PZ_ADR_KOD, PZ_ADR_MIEJSCOWOSC) values ");
}

void AppendRequestRow(StatementWriter& row, const BalanceDates& dates, const RequestRow& request,
                      const QString& numberSuffix)
{
    const QString& issued = request.overdue ? dates.yesterday : dates.today;
    const QString& due = request.overdue ? dates.yesterday : dates.due;
    // Written once, the amount stands in three columns.
    const QString amount = LiteralText(request.amount);
    row << QStringLiteral("(") << Literal{request.customer} << QStringLiteral(", ") << Shared{issued, issued}
        << QStringLiteral(", ") << Shared{QStringLiteral("uwagi"), kBilansOtwarcia} << QStringLiteral(", ")
        << Shared{due, due} << QStringLiteral(", 0, ") << Shared{QStringLiteral("forma"), kPrzelew}
        << QStringLiteral(", 0, ") + amount + QStringLiteral(", 0, ") + amount + QStringLiteral(", ") + amount
               + QStringLiteral(", ")
        << Literal{request.number} << QStringLiteral(", ") << Literal{QString::number(request.number) + numberSuffix}
        << request.names << QStringLiteral(")");
}

QString RequestPositionsHead(const QString& T)
{
    return QStringLiteral("insert ") + T
           + QStringLiteral(
               ".PzPozycje(PZP_INDEXPZ, PZP_NAZWAUSLUGI, PZP_ILOSC, PZP_JEDNMIARY, PZP_SYMBOL, "
               "PZP_WARTOSCBRUTTO, PZP_CENABRUTTO) values ");
}

void AppendRequestPositionRow(StatementWriter& row, int requestKey, const QString& amount)
{
    const QString literal = LiteralText(amount);
    row << QStringLiteral("(") << Literal{requestKey} << QStringLiteral(", ")
        << Shared{QStringLiteral("nazwa"), kBilansOtwarcia} << QStringLiteral(", ")
        << Shared{QStringLiteral("ilosc"), 1} << QStringLiteral(", ")
        << Shared{QStringLiteral("jm"), QStringLiteral("szt.")} << QStringLiteral(", ")
        << Shared{QStringLiteral("symbol"), QStringLiteral("BO")}
        << QStringLiteral(", ") + literal + QStringLiteral(", ") + literal + QStringLiteral(")");
}

QString PaymentsHead(const QString& T)
{
    return QStringLiteral("insert ") + T
           + QStringLiteral(
               ".Oplaty(O_INDEXUSER, O_DATAWPLATY, O_UWAGI, O_OPERATORID, O_FORMAPLATNOSCI, O_KWOTA, "
               "O_DATADODANIA) values ");
}

void AppendPaymentRow(StatementWriter& row, const BalanceDates& dates, int customer, const QString& amount)
{
    const Shared today{QStringLiteral("dzis"), dates.today};
    row << QStringLiteral("(") << Literal{customer} << QStringLiteral(", ") << today << QStringLiteral(", ")
        << Shared{QStringLiteral("uwagi"), kBilansOtwarcia} << QStringLiteral(", 0, ")
        << Shared{QStringLiteral("forma"), kPrzelew} << QStringLiteral(", ") << Literal{amount} << QStringLiteral(", ")
        << today << QStringLiteral(")");
}

namespace {

// The customer's columns copied into each of its requests, in the order of
// the request's columns (PZ_NAZWISKO ... PZ_ADR_MIEJSCOWOSC).
const char* const kNameColumns[] = {"U_NAZWISKO",     "U_IMIE",    "U_ADR_ULICA",      "U_ADR_NRDOMU",
                                    "U_ADR_NRLOKALU", "U_ADR_KOD", "U_ADR_MIEJSCOWOSC"};
constexpr std::size_t kNameCount = std::size(kNameColumns);

// How the bytes of each name column are introduced in a literal: the
// character set of the target's customer column (binary for a column
// without one), so that the server converts them into the request's column
// exactly as a copy from column to column would. Nothing of a name passes
// through the client's code page.
using NameIntroducers = std::array<QString, kNameCount>;

NameIntroducers ReadNameIntroducers()
{
    NameIntroducers introducers;
    introducers.fill(QStringLiteral("_binary"));
    QueryPtr q = OpenQuery(QStringLiteral("select COLUMN_NAME, CHARACTER_SET_NAME from information_schema.COLUMNS "
                                          "where TABLE_SCHEMA = :p1 and TABLE_NAME = :p2"),
                           {BazaDocelowa, QStringLiteral("Userdb")});
    static const QRegularExpression charsetName(QStringLiteral("^[A-Za-z0-9_]+$"));
    for (q->First(); !q->Eof(); q->Next()) {
        const QString column = q->Fields(0).AsString();
        for (std::size_t i = 0; i < kNameCount; ++i) {
            if (column.compare(QLatin1String(kNameColumns[i]), Qt::CaseInsensitive) != 0 || q->Fields(1).IsNull())
                continue;
            const QString charset = q->Fields(1).AsString();
            if (!charsetName.match(charset).hasMatch())
                throw Exception(QStringLiteral("Nieznany zestaw znaków kolumny %1: %2").arg(column, charset));
            introducers[i] = QLatin1Char('_') + charset;
        }
    }
    return introducers;
}

// A name column as a literal of its own bytes: "_cp1250 X'A3F3'", or NULL.
QString NameLiteral(const Field& hexField, const QString& introducer)
{
    if (hexField.IsNull())
        return QStringLiteral("NULL");
    const QString hex = hexField.AsString();
    for (const QChar c : hex) {
        if (!isxdigit(c.toLatin1()))
            throw Exception(
                QStringLiteral("Serwer podał niepoprawny zapis szesnastkowy pola %1").arg(hexField.FieldName()));
    }
    return introducer + QStringLiteral(" X'") + hex + QLatin1Char('\'');
}

// An amount as the server wrote it; empty for NULL (no such document).
QString AmountOf(const Field& field)
{
    return field.IsNull() ? QString() : field.AsString();
}

// The longest name (in bytes) written in place into a request row: seven of
// them, as hex, with the rest of the row and the statement's head, fit
// under the statement limit. A longer name is copied by the server (see
// CopyNamesInServer); hex() of one near max_allowed_packet would be NULL.
int InlineNameBytes(const QString& head, int statementLimit)
{
    // Everything of a row but its names: numbers, dates, texts, three
    // amounts of up to 67 characters; per name its introducer and quotes.
    constexpr int kRowWithoutNames = 512;
    constexpr int kPerName = 24;
    const long long room = static_cast<long long>(statementLimit) - head.size() - kRowWithoutNames
                           - static_cast<long long>(kNameCount) * kPerName;
    return static_cast<int>(std::max<long long>(0, room / (2 * static_cast<long long>(kNameCount))));
}

// The next batch of copied customers after key `after` up to `last`, the
// highest key the run copied, in key order, with the amounts of their
// opening balances. The server compares and subtracts the balances in
// their own column type, so a DECIMAL keeps every digit; a NULL balance
// counts as 0. "+ 0" takes each balance once as the value its column
// stores: a FLOAT becomes the DOUBLE of that value, shown in full (the
// FLOAT on its own is shown to six digits, 12345.67 as 12345.7, while a
// difference, computed in DOUBLE, kept every digit: the parts of a debt
// did not sum to the whole).
CustomerBatch ReadCustomers(const QString& T, int after, int last, const NameIntroducers& introducers,
                            int inlineNameBytes, int batchCustomers)
{
    QueryPtr q = OpenQuery(CustomerBatchQuery(T, after, last, inlineNameBytes, batchCustomers));
    CustomerBatch batch;
    batch.reserve(static_cast<std::size_t>(q->RecordCount()));
    constexpr int kLongNames = 4 + static_cast<int>(kNameCount);
    for (q->First(); !q->Eof(); q->Next()) {
        BatchCustomer customer{
            q->Fields(0).AsInteger(), AmountOf(q->Fields(1)), AmountOf(q->Fields(2)), AmountOf(q->Fields(3)), {}};
        if (!customer.overdue.isEmpty() || !customer.notYetDue.isEmpty()) {
            customer.namesInServer = q->Fields(kLongNames).AsInteger() != 0;
            for (std::size_t i = 0; i < kNameCount; ++i)
                customer.names +=
                    QStringLiteral(", ")
                    + (customer.namesInServer ? QStringLiteral("NULL")
                                              : NameLiteral(q->Fields(4 + static_cast<int>(i)), introducers[i]));
        }
        batch.push_back(std::move(customer));
    }
    return batch;
}

// One payment request of an opening balance.
struct Request {
    const BatchCustomer* customer;
    bool overdue;  // due since yesterday, else due in 21 days
    const QString* amount;
};

// The requests of a batch in the order they take their keys: customer by
// customer, the overdue one first.
std::vector<Request> RequestsOf(const CustomerBatch& batch)
{
    std::vector<Request> requests;
    for (const BatchCustomer& c : batch) {
        if (!c.overdue.isEmpty())
            requests.push_back({&c, true, &c.overdue});
        if (!c.notYetDue.isEmpty())
            requests.push_back({&c, false, &c.notYetDue});
    }
    return requests;
}

// The numbers the requests are expected to get: the latest number plus one,
// two, ... in the order the rows take their keys. Written with the rows,
// they spare the numbering a second write of every row (a row that grows is
// moved in its page); the numbering still checks them against the keys.
struct ExpectedNumbers {
    long long next = 1;
    QString suffix;      // of the numbering the target is expected to use
    int highestKey = 0;  // of the requests known so far
};

// Inserts the requests, each with the number it is expected to get.
void InsertRequests(const QString& T, const std::vector<Request>& requests, const BalanceDates& dates,
                    ExpectedNumbers& expected, int statementLimit)
{
    BatchInsert insert(RequestsHead(T), QStringLiteral("Pz"), statementLimit);
    StatementWriter row;
    for (const Request& r : requests) {
        const int number = CheckedColumnValue(expected.next++, QStringLiteral("PZ_NUMER"));
        AppendRequestRow(row, dates, {r.customer->idx, r.overdue, *r.amount, number, r.customer->names},
                         expected.suffix);
        insert.Add(row.TakeSql());
    }
    insert.Flush();
}

// The keys the batch's requests took, in the order the rows took them.
// Rows that other sessions commit meanwhile are not in this transaction's
// snapshot, and the owners tell ours apart besides.
std::vector<int> NewRequestKeys(const QString& T, const CustomerBatch& batch, int highestKeyBefore,
                                std::size_t expectedCount)
{
    QueryPtr keys = OpenQuery(QStringLiteral("select PZ_INDEX from ") + T
                                  + QStringLiteral(".Pz where PZ_INDEX>:p1 and PZ_INDEXUSER>=:p2 and PZ_INDEXUSER<=:p3 "
                                                   "order by PZ_INDEX"),
                              {highestKeyBefore, batch.front().idx, batch.back().idx});
    if (keys->RecordCount() != static_cast<int>(expectedCount))
        throw Exception(QStringLiteral("Po zapisie %1 dokumentów bilansu otwarcia tabela Pz bazy docelowej ma ich %2; "
                                       "nie wiadomo, które klucze są nowe.")
                            .arg(expectedCount)
                            .arg(keys->RecordCount()));
    std::vector<int> list;
    list.reserve(expectedCount);
    for (keys->First(); !keys->Eof(); keys->Next())
        list.push_back(keys->Fields(0).AsInteger());
    return list;
}

// One position per request.
void InsertRequestPositions(const QString& T, const std::vector<Request>& requests, const std::vector<int>& keys,
                            int statementLimit)
{
    BatchInsert insert(RequestPositionsHead(T), QStringLiteral("PzPozycje"), statementLimit);
    StatementWriter row;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        AppendRequestPositionRow(row, keys[i], *requests[i].amount);
        insert.Add(row.TakeSql());
    }
    insert.Flush();
}

// Names too long to write in place, copied by the server from each
// customer's row into its requests: column to column, as the server
// converts them, to the last byte. As many requests per statement as the
// limit allows.
void CopyNamesInServer(const QString& T, const std::vector<Request>& requests, const std::vector<int>& keys,
                       int statementLimit)
{
    QString head = QStringLiteral("update ") + T + QStringLiteral(".Pz p join ") + T
                   + QStringLiteral(".Userdb u on u.U_INDEX = p.PZ_INDEXUSER set ");
    for (std::size_t i = 0; i < kNameCount; ++i) {
        const QString column = QLatin1String(kNameColumns[i]);
        head += (i == 0 ? QString() : QStringLiteral(", ")) + QStringLiteral("p.PZ_") + column.mid(2)
                + QStringLiteral(" = u.") + column;
    }
    head += QStringLiteral(" where p.PZ_INDEX in (");
    QString sql;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (!requests[i].customer->namesInServer)
            continue;
        const QString key = QString::number(keys[i]);
        if (!sql.isEmpty() && sql.size() + 3 + key.size() > statementLimit) {
            ExecQuery(sql + QLatin1Char(')'));
            sql.clear();
        }
        sql += sql.isEmpty() ? head + key : QStringLiteral(", ") + key;
    }
    if (!sql.isEmpty())
        ExecQuery(sql + QLatin1Char(')'));
}

// The batch's payment requests with their positions, names and addresses.
void WriteRequests(const QString& T, const CustomerBatch& batch, const BalanceDates& dates, ExpectedNumbers& expected,
                   int statementLimit)
{
    const std::vector<Request> requests = RequestsOf(batch);
    if (requests.empty())
        return;
    InsertRequests(T, requests, dates, expected, statementLimit);
    const std::vector<int> keys = NewRequestKeys(T, batch, expected.highestKey, requests.size());
    InsertRequestPositions(T, requests, keys, statementLimit);
    CopyNamesInServer(T, requests, keys, statementLimit);
    expected.highestKey = keys.back();
}

// A credit becomes a payment.
void WritePayments(const QString& T, const CustomerBatch& batch, const BalanceDates& dates, int statementLimit)
{
    BatchInsert insert(PaymentsHead(T), QStringLiteral("Oplaty"), statementLimit);
    StatementWriter row;
    for (const BatchCustomer& c : batch) {
        if (c.credit.isEmpty())
            continue;
        AppendPaymentRow(row, dates, c.idx, c.credit);
        insert.Add(row.TakeSql());
    }
    insert.Flush();
}

// The highest key of a document table and the number of its latest
// document (by its date, then the highest key); 0 for none.
std::pair<int, int> DocumentBaseline(const QString& T, const NumberedDocuments& kind)
{
    const QString key = QLatin1String(kind.written.key);
    const QString from = QStringLiteral(" from ") + T + QLatin1Char('.') + QLatin1String(kind.written.name);
    return {GetAsInteger(QStringLiteral("select coalesce(max(") + key + QStringLiteral("), 0)") + from),
            GetAsInteger(QStringLiteral("select coalesce(") + QLatin1String(kind.number) + QStringLiteral(", 0)") + from
                         + QStringLiteral(" order by ") + QLatin1String(kind.date) + QStringLiteral(" DESC, ") + key
                         + QStringLiteral(" DESC limit 1"))};
}

// The highest key less the latest number, as the run's values record it;
// held at the int's limits where it does not fit (the numbering counts on
// from the latest number, not from this).
int KeyToNumberOffset(int highestKey, int latestNumber)
{
    const long long offset = static_cast<long long>(highestKey) - latestNumber;
    return static_cast<int>(std::clamp<long long>(offset, INT_MIN, INT_MAX));
}

// One " ." per customer whose key is divisible by 10, then the window may
// handle the events waiting for it.
void ShowProgressMarks(MergeView& view, const CustomerBatch& batch)
{
    QString marks;
    for (const BatchCustomer& c : batch)
        if (c.idx % 10 == 0)
            marks += QStringLiteral(" .");
    if (!marks.isEmpty())
        view.LogAppend(marks);
    view.LogRepaint();
    view.ProcessEvents();
}

}  // namespace

SqlStatement CustomerBatchQuery(const QString& T, int after, int last, int inlineNameBytes, int batchCustomers)
{
    const QString z = QStringLiteral("(U_SALDOZALEGLE + 0)");
    const QString s = QStringLiteral("(U_SALDO + 0)");
    // Names and addresses, as their bytes, only of customers that may get a
    // request, and whether one of them is too long for that.
    const QString mayGetRequest = QStringLiteral("(U_SALDOZALEGLE > 0 or U_SALDO < 0)");
    QString names;
    QStringList longer;
    for (const char* column : kNameColumns) {
        const QString name = QLatin1String(column);
        names += QStringLiteral(", if(") + mayGetRequest + QStringLiteral(" and octet_length(") + name
                 + QStringLiteral(") <= :p1, hex(cast(") + name + QStringLiteral(" as binary)), null)");
        longer << QStringLiteral("octet_length(") + name + QStringLiteral(") > :p1");
    }
    names += QStringLiteral(", coalesce(") + mayGetRequest + QStringLiteral(" and (")
             + longer.join(QStringLiteral(" or ")) + QStringLiteral("), 0)");
    return {QStringLiteral("select U_INDEX, if(") + z + QStringLiteral(" > 0, ") + z + QStringLiteral(", null), if(")
                + s + QStringLiteral(" < 0 and -") + s + QStringLiteral(" > coalesce(") + z + QStringLiteral(", 0), -")
                + s + QStringLiteral(" - coalesce(") + z + QStringLiteral(", 0), null), if(coalesce(") + z
                + QStringLiteral(", 0) = 0 and ") + s + QStringLiteral(" > 0, ") + s + QStringLiteral(", null)") + names
                + QStringLiteral(" from ") + T
                + QStringLiteral(".Userdb where U_INDEX>:p2 and U_INDEX<=:p3 order by U_INDEX limit ")
                + QString::number(batchCustomers),
            {inlineNameBytes, after, last}};
}

DocumentKeysBefore WriteOpeningBalances(RunContext& run)
{
    const QString T = QuotedTarget();
    RunState& state = run.state;
    // The source's contracts by owner, for the transfer of the latest ones
    // batch by batch.
    const ContractCandidates candidates = PrepareContractTransfer();

    // Numbering baselines, before any document is written: the highest key
    // against the number of the latest document (by date, then by key).
    DocumentKeysBefore before;
    std::tie(before.request, before.latestRequestNumber) = DocumentBaseline(T, kNumberedRequests);
    state.OffsetNumeracjiPz = KeyToNumberOffset(before.request, before.latestRequestNumber);
    std::tie(before.payment, before.latestPaymentNumber) = DocumentBaseline(T, kNumberedPayments);
    state.OffsetNumeracjiOplat = KeyToNumberOffset(before.payment, before.latestPaymentNumber);
    // Transferred contracts get keys below the target's lowest one.
    int nextContractKey =
        GetAsInteger(QStringLiteral("select coalesce(min(UM_INDEX), 0) from ") + T + QStringLiteral(".Umowy"));

    run.view.LogAppend(QStringLiteral("Budowanie bilansu otwarcia i zapis aktywnych umów"));

    const BalanceDates dates(run.today);
    const QStringList contractColumns = run.columns.value(QStringLiteral("Umowy"));
    ExpectedNumbers expected{static_cast<long long>(before.latestRequestNumber) + 1,
                             NumberSuffix(ReadMonthlyNumbering(T, true), run.today), before.request};
    const NameIntroducers introducers = ReadNameIntroducers();
    const int inlineNameBytes = InlineNameBytes(RequestsHead(T), run.statementLimit);
    int after = state.OffsetUser;
    const long long total = GetAsInteger(
        QStringLiteral("select count(*) from ") + T + QStringLiteral(".Userdb where U_INDEX>:p1 and U_INDEX<=:p2"),
        {state.OffsetUser, state.lastCopiedUser});
    long long done = 0;
    const int batchCustomers = run.options.batchCustomers > 0 ? run.options.batchCustomers : kBatchCustomers;
    for (;;) {
        const CustomerBatch batch =
            ReadCustomers(T, after, state.lastCopiedUser, introducers, inlineNameBytes, batchCustomers);
        if (batch.empty())
            break;
        WriteRequests(T, batch, dates, expected, run.statementLimit);
        run.view.ProcessEvents();
        WritePayments(T, batch, dates, run.statementLimit);
        nextContractKey = TransferLatestContracts(batch, state.OffsetUser, nextContractKey, contractColumns, candidates,
                                                  run.statementLimit);
        done += static_cast<long long>(batch.size());
        run.view.ReportProgress(done, total);
        ShowProgressMarks(run.view, batch);
        if (static_cast<int>(batch.size()) < batchCustomers)
            break;
        after = batch.back().idx;
    }
    return before;
}

}  // namespace harvoln
