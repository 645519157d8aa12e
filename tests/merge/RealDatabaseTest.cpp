// Targets and sources as years of use leave them: rows of deleted customers,
// document counters ahead of their keys, keys at the edge of their columns.
// The run writes only its own rows, numbers them without gaps, and ends
// clearly where a value cannot be computed.
#include "MergeFixture.h"

#include "dataaccess/Exceptions.h"
#include "merge/MergeRun.h"
#include "merge/RunValues.h"
#include "sqlhelpers/SqlHelpers.h"
#include "support/ProgramTexts.h"

#include <functional>

namespace harvoln::mergetest {
namespace {

using namespace test::texts;

using mergetest::PrintTo;

// Each test seeds a target and a source, runs the merge and compares the tables, the log and the
// dialogs with what the seed implies. RunOk() serves the merges that must succeed, ExpectRefused()
// those that must throw and leave no trace. The parameterised cases keep their SQL as text with
// placeholders, which Expand() fills with the database names of the current test.
class RealDatabaseTest : public MergeTest {
protected:
    // The day is fixed so that the number texts do not depend on the clock; Suffix() reads the
    // same constant.
    RealDatabaseTest() { options_.today = kRunDay; }

    // `text` with {S} and {T} as the source's and the target's "`db`."
    // prefix, and {s} as the source's name.
    std::string Expand(const char* text)
    {
        // The replacements are case sensitive, so {S} and {s} stay apart: "{S}Mac" becomes a
        // qualified table for SQL, while "{s}.Zdarzenia" gets the bare name as a dialog shows it.
        return QString::fromUtf8(text)
            .replace(QStringLiteral("{S}"), QString::fromStdString(Src("")))
            .replace(QStringLiteral("{T}"), QString::fromStdString(Tgt("")))
            .replace(QStringLiteral("{s}"), QString::fromStdString(source_))
            .toStdString();
    }

    // The run failed with our message (or one starting so), rolled back and
    // left the target as it was.
    void ExpectRefused(const std::exception_ptr& failure, const std::map<std::string, std::string>& before,
                       const QString& message, bool wholeMessage = true)
    {
        // Comes first because without an exception there is no message to read below. ASSERT
        // leaves only this helper and not the calling test, so callers make ExpectRefused their
        // last step.
        ASSERT_TRUE(failure) << "the merge did not fail\n" << view_->LogText().toStdString();
        const QString shown = QString::fromStdString(MessageOf(failure));
        if (wholeMessage)
            EXPECT_EQ(shown, message);
        else
            EXPECT_TRUE(shown.startsWith(message)) << shown.toStdString();
        EXPECT_EQ(view_->LogLines().back(), kRunFailed);
        EXPECT_TRUE(view_->MergeButtonEnabled());
        // A transaction left open would keep its locks and draw later statements of the session
        // into it.
        EXPECT_FALSE(InTransaction());
        // `before` has to be taken after the test's own setup statements and before Run(), since
        // any change to the target in between would count as a write of the run.
        EXPECT_EQ(Checksums(target_), before);
    }

    // Customers 1..count of the source (or target), each owing `overdue` and
    // with the balance `saldo`, in one statement.
    void AddCustomers(const std::string& database, int count, const std::string& saldo, const std::string& overdue)
    {
        // seq_1_to_N is a virtual table of MariaDB's sequence engine, with the rows 1..N in its
        // column seq. `saldo` and `overdue` go into the statement unquoted, so they must be valid
        // SQL numbers. Key and customer number are equal, and the surnames are K1, K2 and so on.
        Exec("insert into " + billing::RawDb::QuoteName(database)
             + ".Userdb (U_INDEX, U_NRKLIENTA, U_SALDO, U_SALDOZALEGLE, U_NAZWISKO) select seq, seq, " + saldo + ", "
             + overdue + ", concat('K', seq) from " + billing::RawDb::QuoteName(database) + ".seq_1_to_"
             + std::to_string(count));
    }

    // Year only, without a month: the style of a target that has no NumeracjaMiesieczna setting,
    // and the tests here insert none.
    std::string Suffix() { return "/" + std::to_string(kRunDay.year()); }
};

// --- Rows of a deleted customer ----------------------------------------------

struct LeftoverCase {
    // Becomes part of the test's name, so it may hold only letters and digits and must be unique
    // within its suite. The same goes for the other case types below.
    const char* name;
    const char* table;
    // Column list and values together, appended as they are to the insert statement.
    const char* row;  // owned by customer 7, which the target no longer has
    // Name of the column that holds the customer's key in this table.
    const char* owner;
};

class LeftoverTest : public RealDatabaseTest, public ::testing::WithParamInterface<LeftoverCase> {};

// The target has customers 1 to 3 and one row owned by 7, so the key offset must be the larger of
// the two, 7, and the source's customers 1 and 2 become 8 and 9. An offset taken from Userdb alone
// would be 3; a source customer 4 would then become 7 and own the old row.
TEST_P(LeftoverTest, CopiedCustomersNeverInheritThemAndTheRunLeavesThemAlone)
{
    const LeftoverCase& c = GetParam();
    for (int key = 1; key <= 3; ++key)
        AddCustomer(target_, key, key);
    Exec("insert into " + Tgt(c.table) + " " + c.row);
    const std::string leftover = "select * from " + Tgt(c.table) + " where " + c.owner + " = 7";
    const Rows before = Query(leftover);
    // Proves that the seed row is there. With an empty result the comparison at the end would hold
    // without testing anything.
    ASSERT_EQ(before.size(), 1u);

    // A credit, a debt, a device and a contract: every kind of row the run
    // writes for a customer.
    AddCustomer(source_, 1, 1, "12.00", "0.00");
    // 15.00 of the 40.00 is overdue, so this customer alone gets two requests, of 15.00 and 25.00.
    AddCustomer(source_, 2, 2, "-40.00", "15.00");
    Exec("insert into " + Src("Mac") + " (M_INDEX, M_INDEXUSER, M_MAC) values (1, 1, 'aa')");
    Exec("insert into " + Src("Umowy") + " (UM_INDEX, UM_INDEXUSER, UM_NUMER) values (1, 2, 3)");

    ASSERT_NO_FATAL_FAILURE(RunOk());

    // The log line must carry the offset 7, not 3, the highest key in Userdb.
    EXPECT_TRUE(view_->LogLines().contains(kCopyCustomers.arg(7))) << view_->LogText().toStdString();
    EXPECT_EQ(Query("select U_INDEX from " + Tgt("Userdb") + " where U_INDEX > 3 order by U_INDEX"),
              (Rows{{"8"}, {"9"}}));
    // Selects by owner and not by key, so besides a change in the old row it would also show a new
    // row wrongly given to customer 7.
    EXPECT_EQ(Query(leftover), before);
}

// Each case puts its row into a single table, so that table's owner column alone has to raise the
// offset from 3 to 7.
INSTANTIATE_TEST_SUITE_P(
    Tables, LeftoverTest,
    ::testing::Values(
        LeftoverCase{"Payment", "Oplaty",
                     "(O_INDEX, O_INDEXUSER, O_DATADODANIA, O_KWOTA, O_KWOTADOROZLICZENIA, O_NUMER, O_NUMERTXT) "
                     "values (10, 7, '2022-01-05', 50, 20, 1, '1/1/2022')",
                     "O_INDEXUSER"},
        LeftoverCase{"Request", "Pz",
                     "(PZ_INDEX, PZ_INDEXUSER, PZ_DATAWYSTAWIENIA, PZ_KWOTADOROZLICZENIA, PZ_SUMABRUTTO, PZ_NUMER, "
                     "PZ_NUMERTXT, PZ_NAZWISKO) values (10, 7, '2022-01-05', 5, 9, 1, '1/1/2022', 'Dawny')",
                     "PZ_INDEXUSER"},
        LeftoverCase{"Device", "Mac", "(M_INDEX, M_INDEXUSER, M_MAC) values (10, 7, 'bb')", "M_INDEXUSER"},
        LeftoverCase{"Subscription", "UserFvPozycje", "(UFV_INDEX, UFV_INDEXUSER) values (10, 7)", "UFV_INDEXUSER"},
        LeftoverCase{"Note", "UserUwagi", "(UU_INDEX, UU_INDEXUSER) values (10, 7)", "UU_INDEXUSER"},
        LeftoverCase{"Contract", "Umowy", "(UM_INDEX, UM_INDEXUSER, UM_NUMER) values (10, 7, 4)", "UM_INDEXUSER"}),
    [](const ::testing::TestParamInfo<LeftoverCase>& info) { return info.param.name; });

// --- Document numbers without gaps -------------------------------------------

struct GapCase {
    const char* name;
    // Before the run, on the target.
    std::function<void(RealDatabaseTest&)> before;
    // At the first event pump of the run, after the first batch.
    std::function<void(RealDatabaseTest&)> duringRun;
};

// The using-declarations open the two helpers to the lambdas of the cases, which are not members
// of the fixture.
class GaplessNumberingTest : public RealDatabaseTest, public ::testing::WithParamInterface<GapCase> {
public:
    using MergeTest::Exec;
    using MergeTest::Tgt;
};

// The latest document in each table has key 5 and number 1, so the new ones must be numbered 2, 3,
// 4 and so on, whatever keys the server hands out.
TEST_P(GaplessNumberingTest, NewDocumentsContinueTheLatestNumberInKeyOrder)
{
    const GapCase& c = GetParam();
    AddCustomer(target_, 1, 1);
    Exec("insert into " + Tgt("Oplaty") + " (O_INDEX, O_INDEXUSER, O_DATADODANIA, O_NUMER) "
         "values (5, 1, '2020-01-01', 1)");
    Exec("insert into " + Tgt("Pz") + " (PZ_INDEX, PZ_INDEXUSER, PZ_DATAWYSTAWIENIA, PZ_NUMER) "
         "values (5, 1, '2020-01-01', 1)");
    // Two batches of customers: every customer gets a payment, and one in
    // three a request besides.
    constexpr int customers = kBatchCustomers + 3;
    AddCustomers(source_, customers, "1.00", "0.00");
    // The debt of 2 replaces the credit of 1.00, so every third customer gets one request and no
    // payment. With 103 customers that would be 34 requests (103 / 3, rounded down) and 69
    // payments, which is how the expected counts below are formed.
    Exec("update " + Src("Userdb") + " set U_SALDO = -2, U_SALDOZALEGLE = 0 where U_INDEX % 3 = 0");
    if (c.before)
        c.before(*this);
    bool first = true;
    // The handler can be called many times during a run; the flag limits the case's hook to the
    // first call. Calling an empty std::function would throw, hence the check. The locals are
    // captured by reference and must live until the run ends.
    view_->SetEventHandler([&] {
        if (first && c.duringRun)
            c.duringRun(*this);
        first = false;
    });

    ASSERT_NO_FATAL_FAILURE(RunOk());

    for (const auto& [table, key, number, text, owner, count] :
         {std::tuple{"Oplaty", "O_INDEX", "O_NUMER", "O_NUMERTXT", "O_INDEXUSER", customers - customers / 3},
          std::tuple{"Pz", "PZ_INDEX", "PZ_NUMER", "PZ_NUMERTXT", "PZ_INDEXUSER", customers / 3}}) {
        SCOPED_TRACE(table);
        // The target's only customer has key 1, so the copied ones start at 2. The filter leaves
        // out the seed documents and those that the other client writes for customer 1.
        const std::string own = std::string(owner) + " > 1";
        // Numbers 2 .. count + 1, each once, rising with the keys.
        EXPECT_EQ(Query(std::string("select count(*), count(distinct ") + number + "), min(" + number + "), max("
                        + number + "), sum(" + text + " = concat(" + number + ", '" + Suffix() + "')) from "
                        + Tgt(table) + " where " + own),
                  (Rows{{std::to_string(count), std::to_string(count), "2", std::to_string(count + 1),
                         std::to_string(count)}}));
        // Counts pairs in which the lower key has the higher number; 0 means that the numbers rise
        // with the keys. Equal numbers would slip through here, but the distinct count above rules
        // them out.
        EXPECT_EQ(Int(std::string("select count(*) from ") + Tgt(table) + " a join " + Tgt(table) + " b on a." + key
                      + " < b." + key + " and a." + number + " > b." + number + " where a." + own + " and b." + own),
                  0);
    }
}

// Each case breaks the fixed distance between keys and numbers in another way: a counter ahead of
// the keys, a step of two, keys taken by someone else. The last two act once the run is under way,
// so it cannot rely on the counters it found at the start.
INSTANTIATE_TEST_SUITE_P(
    Counters, GaplessNumberingTest,
    ::testing::Values(
        // A rolled-back run leaves the counters where it took them.
        GapCase{"CountersAheadOfKeys",
                [](RealDatabaseTest& t) {
                    // GapCase is declared before the fixture, so its hooks take the base class.
                    // The cast is valid because GaplessNumberingTest is the one that calls them,
                    // passing itself.
                    auto& test = static_cast<GaplessNumberingTest&>(t);
                    // The highest key is 5 with number 1, yet the next key will be 40. Subtracting
                    // the baseline 5 - 1 = 4 from that key would give number 36, where the test
                    // expects 2.
                    test.Exec("alter table " + test.Tgt("Oplaty") + " auto_increment = 40");
                    test.Exec("alter table " + test.Tgt("Pz") + " auto_increment = 40");
                },
                {}},
        GapCase{"IncrementOfTwo", {}, [](RealDatabaseTest&) { ExecQuery("set session auto_increment_increment = 2"); }},
        // Another client writes documents of an existing customer meanwhile.
        GapCase{"AnotherClientTakesKeys",
                {},
                [](RealDatabaseTest& t) {
                    auto& test = static_cast<GaplessNumberingTest&>(t);
                    // The key is left to the counter, so this row takes one in the middle of the
                    // run. Its number 99 must not draw the run's own numbering up to 100.
                    test.Exec("insert into " + test.Tgt("Oplaty") + " (O_INDEXUSER, O_NUMER) values (1, 99)");
                    test.Exec("insert into " + test.Tgt("Pz") + " (PZ_INDEXUSER, PZ_NUMER) values (1, 99)");
                }}),
    [](const ::testing::TestParamInfo<GapCase>& info) { return info.param.name; });

// --- Baselines at the bottom of their range ----------------------------------

TEST_F(RealDatabaseTest, BaselinesAtTheLowestIntegerStillMerge)
{
    // The target's only customer has the lowest key there is, and its
    // latest payment and request the lowest numbers.
    Exec("insert into " + Tgt("Userdb") + " (U_INDEX, U_NRKLIENTA) values (-2147483648, 1)");
    // Key minus number is 5 + 2147483648 = 2147483653, more than 32 bits can hold with a sign, so
    // this baseline needs a wider type. The next number, -2147483647, is in range again.
    Exec("insert into " + Tgt("Oplaty") + " (O_INDEX, O_INDEXUSER, O_DATADODANIA, O_NUMER) "
         "values (5, -2147483648, '2020-01-01', -2147483648)");
    Exec("insert into " + Tgt("Pz") + " (PZ_INDEX, PZ_INDEXUSER, PZ_DATAWYSTAWIENIA, PZ_NUMER) "
         "values (5, -2147483648, '2020-01-01', -2147483648)");
    // A credit here and a debt in the next customer, so that both a payment and a request have to
    // be numbered.
    AddCustomer(source_, 1, 1, "5.00", "0.00");
    AddCustomer(source_, 2, 2, "-5.00", "0.00");
    Exec("insert into " + Src("Umowy") + " (UM_INDEX, UM_INDEXUSER) values (1, 2)");

    ASSERT_NO_FATAL_FAILURE(RunOk());

    // The key offset never goes below 0: the copied customers keep their
    // keys, above the target's.
    EXPECT_EQ(Query("select U_INDEX from " + Tgt("Userdb") + " order by U_INDEX"),
              (Rows{{"-2147483648"}, {"1"}, {"2"}}));
    EXPECT_EQ(Query("select O_INDEXUSER, O_NUMER from " + Tgt("Oplaty") + " where O_INDEX > 5"),
              (Rows{{"1", "-2147483647"}}));
    EXPECT_EQ(Query("select PZ_INDEXUSER, PZ_NUMER from " + Tgt("Pz") + " where PZ_INDEX > 5"),
              (Rows{{"2", "-2147483647"}}));
    // The target has no contract to count down from, so the first transferred one gets -1. Its
    // owner is still 2, as the offset is 0.
    EXPECT_EQ(Query("select UM_INDEX, UM_INDEXUSER from " + Tgt("Umowy")), (Rows{{"-1", "2"}}));
}

// --- Values that leave their column's range ----------------------------------

struct RangeCase {
    const char* name;
    // Executed in order after the three customers are added, so they may refer to target customer
    // 1000 and to source customers 1 and 2.
    std::vector<const char*> statements;  // {S} the source, {T} the target
    const char* message;                  // the whole message, or its head
    // True where the run words the whole message itself; false where only the beginning is fixed
    // and the rest is not compared.
    bool wholeMessage;
};

class RangeTest : public RealDatabaseTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(RangeTest, RunFailsClearlyAndWritesNothing)
{
    const RangeCase& c = GetParam();
    // Sets the key offset to 1000, which the ShiftedCustomerKey case relies on: 2147483000 + 1000
    // = 2147484000 is above the limit of 2147483647.
    AddCustomer(target_, 1000, 1);
    AddCustomer(source_, 1, 1, "-5.00", "0.00");
    AddCustomer(source_, 2, 2, "5.00", "0.00");
    for (const char* statement : c.statements)
        Exec(Expand(statement));
    // Taken after the case's statements, because some of them change the target themselves.
    const auto before = Checksums(target_);

    ExpectRefused(Run(), before, QString::fromUtf8(c.message), c.wholeMessage);
}

// Compared as a head only, up to the line break. It names no column, so cases with different
// columns can share it.
const char* const kServerRangeHead =
    "Wartość zapisywana przy łączeniu (przesunięty klucz, numer lub dopisany tekst) nie mieści się w kolumnie bazy "
    "docelowej.\r\n";

// The values sit right at the edge. With -2147483647 as the lowest contract key, the first
// transferred contract still fits at -2147483648 and the second would need -2147483649. In
// ContractNumberText the suffix adds 10 characters to 55, which makes 65.
INSTANTIATE_TEST_SUITE_P(
    Values, RangeTest,
    ::testing::Values(
        // Transferred contracts count down from the target's lowest key.
        RangeCase{"ContractKeyBelowTheLowest",
                  {"insert into {T}Umowy (UM_INDEX, UM_INDEXUSER) values (-2147483647, 1000)",
                   "insert into {S}Umowy (UM_INDEX, UM_INDEXUSER) values (1, 1), (2, 2)"},
                  "Łączenie wyliczyło dla kolumny UM_INDEX wartość -2147483649, która wykracza poza zakres liczb "
                  "całkowitych (od -2147483648 do 2147483647).",
                  true},
        RangeCase{"PaymentNumber",
                  {"insert into {T}Oplaty (O_INDEX, O_INDEXUSER, O_NUMER) values (1, 1000, 2147483647)"},
                  "Łączenie wyliczyło dla kolumny O_NUMER wartość 2147483648, która wykracza poza zakres liczb "
                  "całkowitych (od -2147483648 do 2147483647).",
                  true},
        RangeCase{"RequestNumber",
                  {"insert into {T}Pz (PZ_INDEX, PZ_INDEXUSER, PZ_NUMER) values (1, 1000, 2147483647)"},
                  "Łączenie wyliczyło dla kolumny PZ_NUMER wartość 2147483648, która wykracza poza zakres liczb "
                  "całkowitych (od -2147483648 do 2147483647).",
                  true},
        // Computed by the server.
        RangeCase{"ShiftedCustomerKey",
                  {"update {S}Userdb set U_INDEX = 2147483000 where U_INDEX = 2"},
                  kServerRangeHead,
                  false},
        // The transferred contract's number text gains " (HARVOLN)".
        RangeCase{"ContractNumberText",
                  {"insert into {S}Umowy (UM_INDEX, UM_INDEXUSER, UM_NUMERTXT) values (1, 1, repeat('x', 55))"},
                  "Tekst zapisywany przy łączeniu jest za długi dla kolumny UM_NUMERTXT bazy docelowej.\r\n",
                  false},
        // A debtor's surname goes into its request, whose column is narrower.
        RangeCase{"RequestSurname",
                  {"alter table {T}Pz modify PZ_NAZWISKO varchar(5) null default null"},
                  "Tekst zapisywany przy łączeniu jest za długi dla kolumny PZ_NAZWISKO bazy docelowej.\r\n",
                  false},
        RangeCase{"ContractNumber",
                  {"insert into {S}Umowy (UM_INDEX, UM_INDEXUSER, UM_NUMER) values (1, 1, 200000000)"},
                  kServerRangeHead,
                  false}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return info.param.name; });

// --- Source customer keys that are not positive ------------------------------

struct SourceKeyCase {
    const char* name;
    const char* statement;  // on the source
    const char* message;
};

class SourceKeyTest : public RealDatabaseTest, public ::testing::WithParamInterface<SourceKeyCase> {};

// The target's highest key is 50, so keys are shifted by 50 and only source keys from 1 up land
// above the existing ones. Source key 0 would become 50, which is taken, and -43 would become 7,
// inside the target's own range.
TEST_P(SourceKeyTest, RunIsRefusedBeforeWriting)
{
    const SourceKeyCase& c = GetParam();
    AddCustomer(target_, 1, 1);
    AddCustomer(target_, 50, 2);
    AddCustomer(source_, 1, 1, "5.00", "0.00");
    Exec(Expand(c.statement));
    const auto before = Checksums(target_);

    ExpectRefused(Run(), before, QString::fromUtf8(c.message));
}

// The first case has two such keys, -43 and 0, and the message must name the smaller. The last two
// have valid customers but a row whose owner is below 1, so the check has to cover owner columns
// as well as Userdb.
INSTANTIATE_TEST_SUITE_P(
    Keys, SourceKeyTest,
    ::testing::Values(
        SourceKeyCase{"NegativeCustomer", "insert into {S}Userdb (U_INDEX, U_NRKLIENTA) values (-43, 2), (0, 3)",
                      "Tabela Userdb bazy źródłowej ma w kolumnie U_INDEX klucze klientów mniejsze od 1 "
                      "(najmniejszy: -43). Po przesunięciu trafiłyby na klientów bazy docelowej, dlatego nic nie "
                      "zostało zapisane. Nadaj tym klientom klucze dodatnie."},
        SourceKeyCase{"ZeroCustomer", "insert into {S}Userdb (U_INDEX, U_NRKLIENTA) values (0, 3)",
                      "Tabela Userdb bazy źródłowej ma w kolumnie U_INDEX klucze klientów mniejsze od 1 "
                      "(najmniejszy: 0). Po przesunięciu trafiłyby na klientów bazy docelowej, dlatego nic nie "
                      "zostało zapisane. Nadaj tym klientom klucze dodatnie."},
        SourceKeyCase{"DeviceOwner", "insert into {S}Mac (M_INDEX, M_INDEXUSER) values (1, 0)",
                      "Tabela Mac bazy źródłowej ma w kolumnie M_INDEXUSER klucze klientów mniejsze od 1 "
                      "(najmniejszy: 0). Po przesunięciu trafiłyby na klientów bazy docelowej, dlatego nic nie "
                      "zostało zapisane. Nadaj tym klientom klucze dodatnie."},
        SourceKeyCase{"NoteOwner", "insert into {S}UserUwagi (UU_INDEX, UU_INDEXUSER) values (1, -1)",
                      "Tabela UserUwagi bazy źródłowej ma w kolumnie UU_INDEXUSER klucze klientów mniejsze od 1 "
                      "(najmniejszy: -1). Po przesunięciu trafiłyby na klientów bazy docelowej, dlatego nic nie "
                      "zostało zapisane. Nadaj tym klientom klucze dodatnie."}),
    [](const ::testing::TestParamInfo<SourceKeyCase>& info) { return info.param.name; });

// --- Writes that a rollback would not undo ---------------------------------

struct WriteCase {
    const char* name;
    std::vector<const char*> statements;  // {S} the source, {T} the target
    // Expanded like the statements, because a table outside the target is shown with the name of
    // its database.
    const char* dialog;                   // {s}: the source's name
    // Stands for a table whose engine keeps rows after a rollback, so one stray write would remain
    // visible in it.
    const char* leftBehind;               // a table that must stay empty
};

class WriteRefusalTest : public RealDatabaseTest, public ::testing::WithParamInterface<WriteCase> {};

// Unlike the cases that go through ExpectRefused(), this refusal reaches the user as an error
// dialog and Run() returns no exception, so the log and the dialog are checked directly.
TEST_P(WriteRefusalTest, NothingIsWrittenAndTheDialogSaysWhy)
{
    const WriteCase& c = GetParam();
    AddCustomer(target_, 1, 1);
    AddCustomer(source_, 1, 1, "5.00", "0.00");
    // A credit and a debt make the run copy customers and write a payment, so the triggers on
    // Userdb and Oplaty would both fire if it went ahead.
    AddCustomer(source_, 2, 2, "-5.00", "0.00");
    for (const char* statement : c.statements)
        Exec(Expand(statement));
    const auto before = Checksums(target_);

    const std::exception_ptr failure = Run();

    EXPECT_FALSE(failure) << MessageOf(failure);
    // The complete log: after the two connection lines comes the failure at once, with no line
    // about copying in between.
    EXPECT_EQ(view_->LogLines(), (QStringList{kSourceOk, kTargetOk, QString(), kRunFailed}));
    EXPECT_EQ(view_->ErrorDialogs(), QStringList{QString::fromStdString(Expand(c.dialog))});
    EXPECT_TRUE(view_->MergeButtonEnabled());
    EXPECT_EQ(Checksums(target_), before);
    // Needed besides the checksums, which cover the target only: one of these tables lies in the
    // source database.
    EXPECT_EQ(Int("select count(*) from " + Expand(c.leftBehind)), 0);
}

// A view has no storage engine of its own, so it is refused as such. The first trigger names its
// table in backquotes and also holds a comment and a text with a dot; the dialog must list
// Dziennik once and nothing from the text. The second writes across databases, inside a begin ...
// end block.
INSTANTIATE_TEST_SUITE_P(
    Writes, WriteRefusalTest,
    ::testing::Values(
        WriteCase{"ViewOverMyISAM",
                  {"rename table {T}Oplaty to {T}OplatyDane", "alter table {T}OplatyDane engine=MyISAM",
                   "create view {T}Oplaty as select * from {T}OplatyDane"},
                  "Tabele bazy docelowej nie są zwykłymi tabelami: Oplaty (VIEW). Nie wiadomo, dokąd trafiłby zapis "
                  "przez nie i czy wycofałaby go transakcja, dlatego nic nie zostało zapisane. Zastąp je tabelami "
                  "InnoDB.",
                  "{T}OplatyDane"},
        WriteCase{"TriggerIntoTargetTable",
                  {"create table {T}Dziennik (t varchar(20)) engine=MyISAM",
                   "create trigger {T}po_wplacie after insert on {T}Oplaty for each row "
                   "/* Dziennik */ insert into `Dziennik` values ('Oplaty.x')"},
                  "Wyzwalacze tabel bazy docelowej zapisują do tabel, które nie obsługują transakcji: po_wplacie "
                  "(Oplaty: Dziennik). Błąd w trakcie łączenia zostawiłby w nich część danych, dlatego nic nie "
                  "zostało zapisane. Zmień silnik tych tabel na InnoDB albo usuń te wyzwalacze na czas łączenia.",
                  "{T}Dziennik"},
        WriteCase{"TriggerIntoAnotherDatabase",
                  {"create table {S}Zdarzenia (t int) engine=Aria",
                   "create trigger {T}po_klientach after insert on {T}Userdb for each row begin "
                   "insert into {S}Zdarzenia values (new.U_INDEX); end"},
                  "Wyzwalacze tabel bazy docelowej zapisują do tabel, które nie obsługują transakcji: po_klientach "
                  "(Userdb: {s}.Zdarzenia). Błąd w trakcie łączenia zostawiłby w nich część danych, dlatego nic nie "
                  "zostało zapisane. Zmień silnik tych tabel na InnoDB albo usuń te wyzwalacze na czas łączenia.",
                  "{S}Zdarzenia"}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

TEST_F(RealDatabaseTest, TriggersIntoTablesWithTransactionsAreWelcome)
{
    Exec("create table " + Tgt("Dziennik") + " (t int) engine=InnoDB");
    // A real table without transactions, so that a search which took names from the trigger's
    // comment would find it and refuse the run.
    Exec("create table " + Tgt("Archiwum") + " (t int) engine=MyISAM");
    // Names a table without transactions only in a comment and a text.
    Exec("create trigger " + Tgt("po_wplacie") + " after insert on " + Tgt("Oplaty")
         + " for each row insert into Dziennik values (new.O_INDEX) -- Archiwum");
    AddCustomer(source_, 1, 1, "5.00", "0.00");
    ASSERT_NO_FATAL_FAILURE(RunOk());
    // The single credit gives one payment, so one row here shows that the trigger stayed active
    // during the merge.
    EXPECT_EQ(Int("select count(*) from " + Tgt("Dziennik")), 1);
}

// --- Columns that would lose data -------------------------------------------

struct NarrowCase {
    const char* name;
    const char* alter;  // on the target; {T}: the target
    const char* message;
};

class NarrowColumnTest : public RealDatabaseTest, public ::testing::WithParamInterface<NarrowCase> {};

// Only the target is altered, so the two databases disagree about one column. The types decide,
// not the data: the balance 5.00 would fit decimal(12,1) without loss, and the run must still
// refuse.
TEST_P(NarrowColumnTest, RunIsRefusedNamingTheColumnAndBothTypes)
{
    const NarrowCase& c = GetParam();
    AddCustomer(source_, 1, 1, "5.00", "0.00");
    Exec(Expand(c.alter));
    const auto before = Checksums(target_);

    ExpectRefused(Run(), before, QString::fromUtf8(c.message));
}

// The messages quote the types as the server reports them, with display widths: smallint becomes
// smallint(6) and year becomes year(4). In FewerDecimals the target has room for more digits
// before the point, 11 against 10, but loses the second decimal.
INSTANTIATE_TEST_SUITE_P(
    Columns, NarrowColumnTest,
    ::testing::Values(
        NarrowCase{"FewerDecimals", "alter table {T}Userdb modify U_SALDO decimal(12,1) not null default 0",
                   "Kolumna Userdb.U_SALDO bazy docelowej (decimal(12,1)) nie pomieści każdej wartości tej kolumny z "
                   "bazy źródłowej (decimal(12,2)): część danych zostałaby obcięta albo zaokrąglona, dlatego nic nie "
                   "zostało zapisane."},
        NarrowCase{"DateWithoutTime", "alter table {T}UserUwagi modify UU_DATA year null",
                   "Kolumna UserUwagi.UU_DATA bazy docelowej (year(4)) nie pomieści każdej wartości tej kolumny z "
                   "bazy źródłowej (date): część danych zostałaby obcięta albo zaokrąglona, dlatego nic nie zostało "
                   "zapisane."},
        NarrowCase{"ShorterText", "alter table {T}Mac modify M_MAC varchar(12) not null default ''",
                   "Kolumna Mac.M_MAC bazy docelowej (varchar(12)) nie pomieści każdej wartości tej kolumny z bazy "
                   "źródłowej (varchar(17)): część danych zostałaby obcięta albo zaokrąglona, dlatego nic nie zostało "
                   "zapisane."},
        NarrowCase{"SmallerInteger", "alter table {T}Umowy modify UM_OKRESMIESIECY smallint null",
                   "Kolumna Umowy.UM_OKRESMIESIECY bazy docelowej (smallint(6)) nie pomieści każdej wartości tej "
                   "kolumny z bazy źródłowej (int(11)): część danych zostałaby obcięta albo zaokrąglona, dlatego nic "
                   "nie zostało zapisane."}),
    [](const ::testing::TestParamInfo<NarrowCase>& info) { return info.param.name; });

TEST_F(RealDatabaseTest, WiderTargetColumnsAreWelcome)
{
    // decimal(14,4) keeps the 10 digits before the point that decimal(12,2) has and adds two
    // decimals, so every source value fits. Taking digits from the front, as decimal(12,4) would,
    // is not a widening.
    Exec("alter table " + Tgt("Userdb") + " modify U_SALDO decimal(14,4) not null default 0, modify U_NAZWISKO text, "
         "modify U_DATAPRZYLACZENIA datetime null, modify U_GRUPA10 bigint not null default 0");
    AddCustomer(source_, 1, 1, "5.25", "0.00");
    ASSERT_NO_FATAL_FAILURE(RunOk());
    // The values arrive in the target's format: 5.25 gains two zeros and the date gains midnight
    // as its time.
    EXPECT_EQ(Query("select U_SALDO, U_DATAPRZYLACZENIA from " + Tgt("Userdb")),
              (Rows{{"5.2500", "2020-01-02 00:00:00"}}));
}

}  // namespace
}  // namespace harvoln::mergetest
