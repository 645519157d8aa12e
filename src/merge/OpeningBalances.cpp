#include "dataaccess/Cp1250.h"
#include "dataaccess/Exceptions.h"
#include "merge/CustomerBatch.h"
#include "merge/SetBasedMerge.h"
#include "merge/StatementBuilder.h"
#include "merge/RunValues.h"
#include "merge/ValueRange.h"
#include "sqlhelpers/SqlHelpers.h"

#include <QDate>
#include <algorithm>
#include <climits>
#include <cmath>
#include <tuple>
#include <utility>

namespace harvoln {

namespace {

const QString kBilansOtwarcia = QStringLiteral("Bilans otwarcia z połączenia baz");
const QString kPrzelew = QStringLiteral("przelew");

// The customer's columns copied into each of its requests, in the order of
// the request's columns below.
const char* const kNameColumns[] = {"U_NAZWISKO",     "U_IMIE",    "U_ADR_ULICA",      "U_ADR_NRDOMU",
                                    "U_ADR_NRLOKALU", "U_ADR_KOD", "U_ADR_MIEJSCOWOSC"};

// Year-month-day: every MySQL and MariaDB server takes it for a DATE column,
// whatever the operator's locale.
struct BalanceDates {
    explicit BalanceDates(const QDate& today)
        : today(today.toString(Qt::ISODate)),
          yesterday(today.addDays(-1).toString(Qt::ISODate)),
          due(today.addDays(21).toString(Qt::ISODate))
    {
    }
    QString today;
    QString yesterday;
    QString due;  // of a debt not yet due
};

// A name or address column read as UTF-8 in hex.
NameValue NameValueOf(Field& hexField)
{
    NameValue value;
    if (hexField.IsNull())
        return value;
    value.null = false;
    const QString hex = hexField.AsString();
    const QString text = QString::fromUtf8(QByteArray::fromHex(hex.toLatin1()));
    value.hex = FromCp1250(ToCp1250(text)) != text;
    value.text = value.hex ? hex : text;
    return value;
}

// The next batch of copied customers after key `after`, in key order.
CustomerBatch ReadCustomers(const QString& T, int after)
{
    // Names and addresses only of customers that may get a request.
    QString names;
    for (const char* column : kNameColumns)
        names += QStringLiteral(", if(U_SALDOZALEGLE > 0 or U_SALDO < 0, hex(convert(") + QString::fromUtf8(column)
                 + QStringLiteral(" using utf8mb4)), null)");
    QueryPtr q = OpenQuery(QStringLiteral("select U_INDEX, U_SALDOZALEGLE, U_SALDO") + names + QStringLiteral(" from ")
                               + T + QStringLiteral(".Userdb where U_INDEX>:p1 order by U_INDEX limit ")
                               + QString::number(kBatchCustomers),
                           {after});
    CustomerBatch batch;
    batch.reserve(static_cast<std::size_t>(q->RecordCount()));
    for (q->First(); !q->Eof(); q->Next()) {
        BatchCustomer customer;
        customer.idx = q->Fields(0).AsInteger();
        customer.z = q->Fields(1).AsFloat();
        customer.s = q->Fields(2).AsFloat();
        for (int i = 0; i < static_cast<int>(customer.nameAndAddress.size()); ++i)
            customer.nameAndAddress[static_cast<std::size_t>(i)] = NameValueOf(q->Fields(3 + i));
        batch.push_back(std::move(customer));
    }
    return batch;
}

// One payment request of an opening balance.
struct Request {
    const BatchCustomer* customer;
    bool overdue;  // due since yesterday, else due in 21 days
    double amount;
};

// The requests of a batch in the order they take their keys: customer by
// customer, the overdue one first.
std::vector<Request> RequestsOf(const CustomerBatch& batch)
{
    std::vector<Request> requests;
    for (const BatchCustomer& c : batch) {
        // Overdue debt.
        if (c.z > 0)
            requests.push_back({&c, true, c.z});
        // Debt beyond the overdue part.
        if (c.s < 0 && std::fabs(c.s) > c.z)
            requests.push_back({&c, false, std::fabs(c.s) - c.z});
    }
    return requests;
}

// Appends a customer's name or address column as the request gets it and
// returns what to write where it stands again.
QString AppendNameValue(StatementBuilder& b, const NameValue& value)
{
    if (value.null) {
        b << QStringLiteral("NULL");
        return QStringLiteral("NULL");
    }
    if (!value.hex)
        return b.Bind(value.text);
    b << QStringLiteral("convert(unhex(");
    const QString marker = b.Bind(value.text);
    b << QStringLiteral(") using utf8mb4)");
    return QStringLiteral("convert(unhex(") + marker + QStringLiteral(") using utf8mb4)");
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

// Inserts the requests, reads back the keys the target's counter gave them
// (above the highest request key known before) and writes one position per
// request.
void WriteRequests(const QString& T, const CustomerBatch& batch, const BalanceDates& dates, ExpectedNumbers& expected)
{
    const std::vector<Request> requests = RequestsOf(batch);
    if (requests.empty())
        return;

    StatementBuilder b;
    b.Reserve(requests.size() * 11 + 4);
    b << QStringLiteral("insert ") + T
             + QStringLiteral(
                 ".Pz(PZ_INDEXUSER, PZ_DATAWYSTAWIENIA, PZ_UWAGI, PZ_DATAPLATNOSCI, PZ_OPERATORID, "
                 "PZ_FORMAPLATNOSCI, PZ_KWOTAWPLACONA, PZ_KWOTADOZAPLATY, PZ_KWOTAROZLICZONA, "
                 "PZ_KWOTADOROZLICZENIA, PZ_SUMABRUTTO, PZ_NUMER, PZ_NUMERTXT, PZ_NAZWISKO, PZ_IMIE, "
                 "PZ_ADR_ULICA, PZ_ADR_NRDOMU, PZ_ADR_NRLOKALU, PZ_ADR_KOD, PZ_ADR_MIEJSCOWOSC) values ");
    const BatchCustomer* named = nullptr;
    std::array<QString, std::tuple_size_v<NameAndAddress>> nameMarkers;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const Request& r = requests[i];
        const QString& issued = r.overdue ? dates.yesterday : dates.today;
        const QString& due = r.overdue ? dates.yesterday : dates.due;
        b << QString::fromLatin1(i == 0 ? "(" : ", (") << Value{r.customer->idx} << QStringLiteral(", ")
          << Shared{issued, issued} << QStringLiteral(", ") << Shared{QStringLiteral("uwagi"), kBilansOtwarcia}
          << QStringLiteral(", ") << Shared{due, due} << QStringLiteral(", 0, ")
          << Shared{QStringLiteral("forma"), kPrzelew} << QStringLiteral(", 0, ");
        const QString amount = b.Bind(r.amount);
        b << QStringLiteral(", 0, ") + amount + QStringLiteral(", ") + amount + QStringLiteral(", ");
        const int number = CheckedColumnValue(expected.next++, QStringLiteral("PZ_NUMER"));
        b << Value{number} << QStringLiteral(", ") << Value{QString::number(number) + expected.suffix};
        // A customer's two requests share the values of its name and address.
        for (std::size_t column = 0; column < nameMarkers.size(); ++column) {
            b << QStringLiteral(", ");
            if (named == r.customer)
                b << nameMarkers[column];
            else
                nameMarkers[column] = AppendNameValue(b, r.customer->nameAndAddress[column]);
        }
        named = r.customer;
        b << QStringLiteral(")");
    }
    ExecQuery(b.Sql(), b.Args());

    // The keys in the order the rows took them. Rows that other sessions
    // commit meanwhile are not in this transaction's snapshot, and the
    // owners tell ours apart besides.
    QueryPtr keys = OpenQuery(QStringLiteral("select PZ_INDEX from ") + T
                                  + QStringLiteral(".Pz where PZ_INDEX>:p1 and PZ_INDEXUSER>=:p2 and PZ_INDEXUSER<=:p3 "
                                                   "order by PZ_INDEX"),
                              {expected.highestKey, batch.front().idx, batch.back().idx});
    if (keys->RecordCount() != static_cast<int>(requests.size()))
        throw Exception(QStringLiteral("Po zapisie %1 dokumentów bilansu otwarcia tabela Pz bazy docelowej ma ich %2; "
                                       "nie wiadomo, które klucze są nowe.")
                            .arg(requests.size())
                            .arg(keys->RecordCount()));

    StatementBuilder p;
    p.Reserve(requests.size() * 2 + 4);
    p << QStringLiteral("insert ") + T
             + QStringLiteral(
                 ".PzPozycje(PZP_INDEXPZ, PZP_NAZWAUSLUGI, PZP_ILOSC, PZP_JEDNMIARY, PZP_SYMBOL, "
                 "PZP_WARTOSCBRUTTO, PZP_CENABRUTTO) values ");
    std::size_t i = 0;
    int previousKey = 0;
    for (keys->First(); !keys->Eof(); keys->Next(), ++i) {
        const int key = keys->Fields(0).AsInteger();
        previousKey = key;
        p << QString::fromLatin1(i == 0 ? "(" : ", (") << Value{key} << QStringLiteral(", ")
          << Shared{QStringLiteral("nazwa"), kBilansOtwarcia} << QStringLiteral(", ")
          << Shared{QStringLiteral("ilosc"), 1} << QStringLiteral(", ")
          << Shared{QStringLiteral("jm"), QStringLiteral("szt.")} << QStringLiteral(", ")
          << Shared{QStringLiteral("symbol"), QStringLiteral("BO")} << QStringLiteral(", ");
        const QString amount = p.Bind(requests[i].amount);
        p << QStringLiteral(", ") + amount + QStringLiteral(")");
    }
    ExecQuery(p.Sql(), p.Args());
    expected.highestKey = previousKey;
}

// A credit becomes a payment.
void WritePayments(const QString& T, const CustomerBatch& batch, const BalanceDates& dates)
{
    StatementBuilder b;
    b << QStringLiteral("insert ") + T
             + QStringLiteral(
                 ".Oplaty(O_INDEXUSER, O_DATAWPLATY, O_UWAGI, O_OPERATORID, O_FORMAPLATNOSCI, "
                 "O_KWOTA, O_DATADODANIA) values ");
    bool any = false;
    for (const BatchCustomer& c : batch) {
        if (!(c.z == 0 && c.s > 0))
            continue;
        const Shared today{QStringLiteral("dzis"), dates.today};
        b << QString::fromLatin1(any ? ", (" : "(") << Value{c.idx} << QStringLiteral(", ") << today
          << QStringLiteral(", ") << Shared{QStringLiteral("uwagi"), kBilansOtwarcia} << QStringLiteral(", 0, ")
          << Shared{QStringLiteral("forma"), kPrzelew} << QStringLiteral(", ") << Value{std::fabs(c.s)}
          << QStringLiteral(", ") << today << QStringLiteral(")");
        any = true;
    }
    if (any)
        ExecQuery(b.Sql(), b.Args());
}

// The highest key of a document table and the number of its latest
// document (the latest `date`, then the highest key); 0 for none.
std::pair<int, int> DocumentBaseline(const QString& T, const QString& table, const QString& key, const QString& number,
                                     const QString& date)
{
    const QString from = QStringLiteral(" from ") + T + QLatin1Char('.') + table;
    return {GetAsInteger(QStringLiteral("select coalesce(max(") + key + QStringLiteral("), 0)") + from),
            GetAsInteger(QStringLiteral("select coalesce(") + number + QStringLiteral(", 0)") + from
                         + QStringLiteral(" order by ") + date + QStringLiteral(" DESC, ") + key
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

DocumentKeysBefore WriteOpeningBalances(RunContext& run, const ContractCandidates& candidates)
{
    const QString T = QuotedTarget();
    RunState& state = run.state;

    // Numbering baselines, before any document is written: the highest key
    // against the number of the latest document (by date, then by key).
    DocumentKeysBefore before;
    std::tie(before.request, before.latestRequestNumber) =
        DocumentBaseline(T, QStringLiteral("Pz"), QStringLiteral("PZ_INDEX"), QStringLiteral("PZ_NUMER"),
                         QStringLiteral("PZ_DATAWYSTAWIENIA"));
    state.OffsetNumeracjiPz = KeyToNumberOffset(before.request, before.latestRequestNumber);
    std::tie(before.payment, before.latestPaymentNumber) =
        DocumentBaseline(T, QStringLiteral("Oplaty"), QStringLiteral("O_INDEX"), QStringLiteral("O_NUMER"),
                         QStringLiteral("O_DATADODANIA"));
    state.OffsetNumeracjiOplat = KeyToNumberOffset(before.payment, before.latestPaymentNumber);
    // Transferred contracts get keys below the target's lowest one.
    int nextContractKey =
        GetAsInteger(QStringLiteral("select coalesce(min(UM_INDEX), 0) from ") + T + QStringLiteral(".Umowy"));

    run.view.LogAppend(QStringLiteral("Budowanie bilansu otwarcia i zapis aktywnych umów"));

    const QDate today = QDate::currentDate();
    const BalanceDates dates(today);
    const QStringList contractColumns = run.columns.value(QStringLiteral("Umowy"));
    // Read as text, which never fails: the numbering reads it for real.
    const QString numbering = GetAsString(
        QStringLiteral("select I_VALUE from ") + T + QStringLiteral(".INI where I_OPERATOR=0 and I_IDENT like :p1"),
        {QStringLiteral("NumeracjaMiesieczna")});
    ExpectedNumbers expected{static_cast<long long>(before.latestRequestNumber) + 1,
                             NumberSuffix(numbering.trimmed() == QStringLiteral("1"), today), before.request};
    int after = state.OffsetUser;
    const long long total = GetAsInteger(
        QStringLiteral("select count(*) from ") + T + QStringLiteral(".Userdb where U_INDEX>:p1"), {state.OffsetUser});
    long long done = 0;
    for (;;) {
        const CustomerBatch batch = ReadCustomers(T, after);
        if (batch.empty())
            break;
        WriteRequests(T, batch, dates, expected);
        WritePayments(T, batch, dates);
        nextContractKey =
            TransferLatestContracts(batch, state.OffsetUser, nextContractKey, contractColumns, candidates);
        done += static_cast<long long>(batch.size());
        run.view.ReportProgress(done, total);
        ShowProgressMarks(run.view, batch);
        if (static_cast<int>(batch.size()) < kBatchCustomers)
            break;
        after = batch.back().idx;
    }
    return before;
}

}  // namespace harvoln
