// Each copied customer's balances become payment requests with one position
// each (overdue debt, debt not yet due) or a payment (credit).
#include "MergeFixture.h"
#include "support/ProgramTexts.h"

#include <optional>

namespace harvoln::mergetest {
namespace {

using namespace test::texts;

enum class Day { Yesterday, Today, In21Days };

struct Request {
    Day issued;
    Day due;
    const char* amount;
};

struct BalanceCase {
    const char* zalegle;  // z, overdue balance
    const char* saldo;    // s, balance; negative: the customer owes
    std::vector<Request> requests;
    std::optional<const char*> payment;
};

// One customer per case, in this order (keys 1, 2, ...).
const std::vector<BalanceCase> kCases = {
    {"120.50", "-300.00", {{Day::Yesterday, Day::Yesterday, "120.50"}, {Day::Today, Day::In21Days, "179.50"}}, {}},
    {"0.00", "-80.00", {{Day::Today, Day::In21Days, "80.00"}}, {}},
    {"50.00", "-50.00", {{Day::Yesterday, Day::Yesterday, "50.00"}}, {}},  // |s| not above z
    {"0.00", "25.00", {}, "25.00"},
    {"0.00", "0.00", {}, {}},
    {"30.00", "-10.00", {{Day::Yesterday, Day::Yesterday, "30.00"}}, {}},  // overdue above the debt
    {"15.00", "5.00", {{Day::Yesterday, Day::Yesterday, "15.00"}}, {}},    // overdue excludes the payment
    {"0.10", "-0.30", {{Day::Yesterday, Day::Yesterday, "0.10"}, {Day::Today, Day::In21Days, "0.20"}}, {}},
};

// The run's day and the dates its documents get, written out: the day
// before and 21 days on cross a month, a year and a leap day.
struct RunDay {
    const char* name;
    QDate today;
    const char* todayText;
    const char* yesterday;
    const char* in21Days;
};

class OpeningBalanceTest : public MergeTest {};
class OpeningBalanceDayTest : public MergeTest, public ::testing::WithParamInterface<RunDay> {};

TEST_P(OpeningBalanceDayTest, EachBalanceCaseWritesItsDocuments)
{
    const RunDay& day = GetParam();
    options_.today = day.today;
    for (std::size_t i = 0; i < kCases.size(); ++i)
        AddCustomer(source_, static_cast<int>(i + 1), 100 + static_cast<int>(i), kCases[i].saldo, kCases[i].zalegle);
    const auto dayText = [&day](Day d) {
        switch (d) {
            case Day::Yesterday:
                return std::string(day.yesterday);
            case Day::Today:
                return std::string(day.todayText);
            case Day::In21Days:
                return std::string(day.in21Days);
        }
        return std::string();
    };

    ASSERT_NO_FATAL_FAILURE(RunOk());

    std::size_t requestCount = 0;
    for (std::size_t i = 0; i < kCases.size(); ++i) {
        const BalanceCase& c = kCases[i];
        SCOPED_TRACE(std::string("z = ") + c.zalegle + ", s = " + c.saldo);
        const std::string idx = std::to_string(i + 1);

        Rows requests;
        Rows positions;
        for (const Request& r : c.requests) {
            requests.push_back({dayText(r.issued), dayText(r.due), kBalanceNote, "0", kPaymentMethod, "0.00", r.amount,
                                "0.00", r.amount, r.amount});
            positions.push_back({kBalanceNote, "1.00", kUnit, kBalanceSymbol, r.amount, r.amount});
        }
        requestCount += requests.size();
        EXPECT_EQ(Query("select PZ_DATAWYSTAWIENIA, PZ_DATAPLATNOSCI, PZ_UWAGI, PZ_OPERATORID, PZ_FORMAPLATNOSCI, "
                        "PZ_KWOTAWPLACONA, PZ_KWOTADOZAPLATY, PZ_KWOTAROZLICZONA, PZ_KWOTADOROZLICZENIA, "
                        "PZ_SUMABRUTTO from "
                        + Tgt("Pz") + " where PZ_INDEXUSER = " + idx + " order by PZ_INDEX"),
                  requests);
        EXPECT_EQ(Query("select PZP_NAZWAUSLUGI, PZP_ILOSC, PZP_JEDNMIARY, PZP_SYMBOL, PZP_WARTOSCBRUTTO, "
                        "PZP_CENABRUTTO from "
                        + Tgt("PzPozycje") + " join " + Tgt("Pz")
                        + " on PZP_INDEXPZ = PZ_INDEX where PZ_INDEXUSER = " + idx + " order by PZ_INDEX"),
                  positions);

        Rows payments;
        if (c.payment)
            payments.push_back(
                {day.todayText, day.todayText, kBalanceNote, "0", kPaymentMethod, *c.payment, *c.payment});
        EXPECT_EQ(Query("select O_DATAWPLATY, O_DATADODANIA, O_UWAGI, O_OPERATORID, O_FORMAPLATNOSCI, O_KWOTA, "
                        "O_KWOTADOROZLICZENIA from "
                        + Tgt("Oplaty") + " where O_INDEXUSER = " + idx),
                  payments);
    }
    // One position per request, none elsewhere.
    EXPECT_EQ(Int("select count(*) from " + Tgt("Pz")), static_cast<long long>(requestCount));
    EXPECT_EQ(Int("select count(*) from " + Tgt("PzPozycje")), static_cast<long long>(requestCount));
}

INSTANTIATE_TEST_SUITE_P(
    Days, OpeningBalanceDayTest,
    ::testing::Values(RunDay{"EndOfJanuary", QDate(2025, 1, 31), "2025-01-31", "2025-01-30", "2025-02-21"},
                      RunDay{"EndOfYear", QDate(2025, 12, 31), "2025-12-31", "2025-12-30", "2026-01-21"},
                      RunDay{"LeapDay", QDate(2024, 2, 29), "2024-02-29", "2024-02-28", "2024-03-21"}),
    [](const ::testing::TestParamInfo<RunDay>& info) { return info.param.name; });

TEST_F(OpeningBalanceTest, NoCopiedCustomersWriteNoDocuments)
{
    Exec("insert into " + Src("Umowy") + " (UM_INDEX, UM_INDEXUSER, UM_DATAZAWARCIA) values (1, 99, '2020-01-01')");
    AddCustomer(target_, 1, 1, "-40.00", "40.00");
    const auto before = Checksums(target_);

    ASSERT_NO_FATAL_FAILURE(RunOk());

    // Only the merge group is new.
    auto after = Checksums(target_);
    EXPECT_EQ(Int("select count(*) from " + Tgt("Grupy")), 1);
    after.erase("Grupy");
    auto expected = before;
    expected.erase("Grupy");
    EXPECT_EQ(after, expected);
}

// FLOAT balances: every rule takes the value the column stores, converted
// once, so that the parts of a debt sum to the whole (the server shows a
// FLOAT to six digits: 12345.67 as 12345.7).
TEST_F(OpeningBalanceTest, FloatBalancesTakeTheStoredValueInEveryRule)
{
    for (const std::string& users : {Src("Userdb"), Tgt("Userdb")})
        Exec("alter table " + users + " modify U_SALDO float not null default 0, modify U_SALDOZALEGLE float not null "
             "default 0");
    struct FloatCase {
        const char* zalegle;
        const char* saldo;
        Rows requests;        // amounts in key order
        const char* payment;  // nullptr: none
    };
    const FloatCase cases[] = {
        {"12345.67", "-20000", {{"12345.67"}, {"7654.33"}}, nullptr},
        {"0", "-12345.67", {{"12345.67"}}, nullptr},
        {"0", "12345.67", {}, "12345.67"},
        {"0.1", "-0.3", {{"0.10"}, {"0.20"}}, nullptr},
        {"99999.99", "-123456.78", {{"99999.99"}, {"23456.79"}}, nullptr},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        AddCustomer(source_, static_cast<int>(i + 1), static_cast<int>(i + 1), cases[i].saldo, cases[i].zalegle);

    ASSERT_NO_FATAL_FAILURE(RunOk());

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const FloatCase& c = cases[i];
        SCOPED_TRACE(std::string("z = ") + c.zalegle + ", s = " + c.saldo);
        const std::string idx = std::to_string(i + 1);
        EXPECT_EQ(
            Query("select PZ_KWOTADOZAPLATY from " + Tgt("Pz") + " where PZ_INDEXUSER = " + idx + " order by PZ_INDEX"),
            c.requests);
        EXPECT_EQ(Query("select PZP_CENABRUTTO from " + Tgt("PzPozycje") + " join " + Tgt("Pz")
                        + " on PZP_INDEXPZ = PZ_INDEX where PZ_INDEXUSER = " + idx + " order by PZ_INDEX"),
                  c.requests);
        EXPECT_EQ(Query("select O_KWOTA from " + Tgt("Oplaty") + " where O_INDEXUSER = " + idx),
                  c.payment ? Rows{{c.payment}} : Rows{});
    }
}

// Another program commits a customer with a debt into the target while the
// run writes its opening balances; the server's sessions read committed
// rows at every statement. The run writes balances only for the customers
// it copied.
class ServerWideReadCommittedTest : public MergeTest {};

TEST_F(ServerWideReadCommittedTest, CustomerCommittedByAnotherSessionGetsNoOpeningBalance)
{
    // More customers than one batch: the next batch is read after the
    // other session's commit.
    std::string customers;
    for (int i = 1; i <= kBatchCustomers + 1; ++i)
        customers += (i > 1 ? ", (" : "(") + std::to_string(i) + ", " + std::to_string(i) + ", 1)";
    Exec("insert into " + Src("Userdb") + " (U_INDEX, U_NRKLIENTA, U_SALDOZALEGLE) values " + customers);
    const std::string former = Query("select @@global.tx_isolation").at(0).at(0);
    Exec("set global tx_isolation = 'READ-COMMITTED'");
    bool committed = false;
    view_->SetEventHandler([&] {
        if (committed)
            return;
        committed = true;
        Exec("insert into " + Tgt("Userdb") + " (U_INDEX, U_NRKLIENTA, U_SALDOZALEGLE) values (5000, 5000, 40)");
    });

    const std::exception_ptr failure = Run();
    Exec("set global tx_isolation = '" + former + "'");

    ASSERT_FALSE(failure) << MessageOf(failure);
    ASSERT_TRUE(committed);
    EXPECT_EQ(view_->LogLines().last(), kMerged);
    EXPECT_EQ(Int("select count(*) from " + Tgt("Userdb") + " where U_INDEX = 5000"), 1);
    EXPECT_EQ(Int("select count(*) from " + Tgt("Pz") + " where PZ_INDEXUSER = 5000"), 0);
    EXPECT_EQ(Int("select count(*) from " + Tgt("Pz")), kBatchCustomers + 1);
}

}  // namespace
}  // namespace harvoln::mergetest
