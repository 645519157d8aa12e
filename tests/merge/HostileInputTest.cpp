// Odd and hostile input: every case ends clearly, and nothing is written
// where nothing should be.
#include "MergeFixture.h"

#include "dataaccess/Exceptions.h"
#include "merge/MergeRun.h"
#include "sqlhelpers/SqlHelpers.h"
#include "support/ProgramTexts.h"
#include "support/StatementRecorder.h"

#include <functional>

namespace harvoln::mergetest {
namespace {

using billing::RawDb;
using namespace test::texts;

using mergetest::PrintTo;

// Runs whole merges on a real server with awkward databases, settings and values, and checks what
// the log, the dialogs, the merge button and the target's checksums show afterwards. A test fills
// the source, changes one thing, takes checksums, runs the merge and compares. Three endings are
// told apart: a refusal before BEGIN, reported in a dialog without an exception; a failure inside
// the transaction, which comes back as an exception and is rolled back; and a merge that succeeds.
// Checksums have to be taken after a test's last own change to a database, or the comparison would
// blame the run for it.
class HostileInputTest : public MergeTest {
protected:
    // Two customers, one with a debt and one with a credit, and a contract.
    void FillSource()
    {
        AddCustomer(source_, 1, 1, "-8.00", "0.00");
        AddCustomer(source_, 2, 2, "3.00", "0.00");
        // The contract belongs to customer 2, not 1, so its own key and its customer's key differ
        // and a mix-up of the two would show in the target.
        Exec("insert into " + Src("Umowy") + " (UM_INDEX, UM_INDEXUSER, UM_NUMER, UM_NUMERTXT) values (1, 2, 5, 'U')");
    }

    void UseDatabases(const std::string& source, const std::string& target)
    {
        // The members and the view's settings have to change together: the tests read and compare
        // through source_ and target_, while the run takes its databases from the settings. With
        // only one of them changed, a test would look at a database the run never touched.
        source_ = source;
        target_ = target;
        ConnectionSettings settings = view_->Settings();
        settings.source = QString::fromStdString(source);
        settings.target = QString::fromStdString(target);
        view_->SetSettings(settings);
    }

    // A billing database of the test under a name of the caller's choice.
    std::string MakeDatabase(const std::string& name, const std::string& charset = "utf8mb4")
    {
        billing::CreateBillingDatabase(db(), name, charset);
        extraDatabases_.push_back(name);
        return name;
    }

    // The failure must be the run's, its log end with the error line and the
    // merge button be enabled again; the target as before.
    void ExpectRolledBack(const std::exception_ptr& failure, const std::map<std::string, std::string>& before)
    {
        // These checks do not stop the test, so one broken run shows everything it left behind:
        // log, button, open transaction and data.
        EXPECT_TRUE(failure) << "the merge did not fail\n" << view_->LogText().toStdString();
        const QStringList log = view_->LogLines();
        // The last two lines: an empty one, then the error line.
        EXPECT_EQ(log.mid(log.size() - 2), (QStringList{QString(), kRunFailed}));
        EXPECT_TRUE(view_->MergeButtonEnabled());
        EXPECT_FALSE(InTransaction());
        EXPECT_EQ(Checksums(target_), before);
    }
};

// --- Target tables whose engine keeps no transactions --------------------

struct EngineCase {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    std::vector<std::pair<const char*, const char*>> tables;  // table, engine
    const char* listed;                                       // as the dialog lists them
};

class EngineTest : public HostileInputTest, public ::testing::WithParamInterface<EngineCase> {};

// The refusal is no exception: Run() returns null, the log ends with the error line, one dialog
// lists the tables, and no BEGIN is sent. The button is enabled again, since the operator can
// change the engines and click once more.
TEST_P(EngineTest, NothingIsWrittenAndTheDialogNamesTheTables)
{
    const EngineCase& c = GetParam();
    FillSource();
    for (const auto& [table, engine] : c.tables)
        Exec("alter table " + Tgt(table) + " engine=" + engine);
    const auto before = Checksums(target_);
    test::StatementRecorder statements;
    // Attached only for the run. The connection is given a pointer to a local object, so the
    // observer has to be removed before the test ends; that is why this happens right after Run()
    // and before the checks.
    connection_->AddObserver(&statements);

    const std::exception_ptr failure = Run();

    connection_->RemoveObserver(&statements);
    EXPECT_FALSE(failure) << MessageOf(failure);
    EXPECT_FALSE(statements.Sent().contains(QByteArray("BEGIN")));
    // The whole log is compared, so a line about a started transaction would fail the test too.
    EXPECT_EQ(view_->LogLines(), (QStringList{kSourceOk, kTargetOk, QString(), kRunFailed}));
    EXPECT_EQ(view_->ErrorDialogs(),
              QStringList{QStringLiteral("Tabele bazy docelowej nie obsługują transakcji: %1. Błąd w trakcie "
                                         "łączenia zostawiłby w nich część danych, dlatego nic nie zostało "
                                         "zapisane. Zmień silnik tych tabel na InnoDB.")
                              .arg(QString::fromUtf8(c.listed))});
    EXPECT_TRUE(view_->MergeButtonEnabled());
    EXPECT_FALSE(MergeInProgress());
    EXPECT_EQ(Checksums(target_), before);
}

// In the last case the engines are changed in the order Oplaty, Grupy, Mac, while the dialog is
// expected to say Grupy, Mac, Oplaty: the list follows the run's order, not that of the changes.
// Aria is an engine of MariaDB, so these cases need that server.
INSTANTIATE_TEST_SUITE_P(Engines, EngineTest,
                         ::testing::Values(EngineCase{"MyISAM", {{"Userdb", "MyISAM"}}, "Userdb (MyISAM)"},
                                           EngineCase{"Aria", {{"PzPozycje", "Aria"}}, "PzPozycje (Aria)"},
                                           EngineCase{"Memory", {{"Umowy", "MEMORY"}}, "Umowy (MEMORY)"},
                                           // Listed in the order the run writes them.
                                           EngineCase{"Several",
                                                      {{"Oplaty", "MEMORY"}, {"Grupy", "Aria"}, {"Mac", "MyISAM"}},
                                                      "Grupy (Aria), Mac (MyISAM), Oplaty (MEMORY)"}),
                         [](const ::testing::TestParamInfo<EngineCase>& info) { return info.param.name; });

// The counterpart of the cases above: only tables the run writes need transactions. Mac is refused
// as MyISAM in the target, yet does no harm as Aria in the source, and the target's INI may be
// MyISAM.
TEST_F(HostileInputTest, TablesTheRunOnlyReadsMayKeepNoTransactions)
{
    FillSource();
    Exec("alter table " + Tgt("INI") + " engine=MyISAM");
    Exec("alter table " + Src("Mac") + " engine=Aria");
    RunOk();
    EXPECT_EQ(Int("select count(*) from " + Tgt("Userdb")), 2);
}

// --- Tables copied whole with other columns -------------------------------

struct ColumnCase {
    const char* name;
    // Chooses the database that is changed; the other one keeps the fixture's columns.
    bool sourceSide;
    const char* change;  // %1 stands for the table
    const char* message;
};

class ColumnTest : public HostileInputTest, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(ColumnTest, RunFailsNamingTheTableAndTheColumn)
{
    const ColumnCase& c = GetParam();
    FillSource();
    // An empty table name leaves just the prefix that leads to the database. The change puts it in
    // place of %1, directly before the table's name, so "drop table %1Mac" drops Mac on the chosen
    // side.
    const std::string table = c.sourceSide ? Src("") : Tgt("");
    Exec(QString::fromUtf8(c.change).arg(QString::fromStdString(table)).toStdString());
    const auto before = Checksums(target_);

    const std::exception_ptr failure = Run();

    ExpectRolledBack(failure, before);
    // Unlike the engine check, this failure comes after the log has announced the transaction, so
    // the run has to roll back.
    EXPECT_EQ(view_->LogLines().mid(0, 3), (QStringList{kSourceOk, kTargetOk, kStartTransaction}));
    // Database errors are caught first, so that a server's complaint about a column is reported as
    // such and not compared with the text the run should have composed itself.
    try {
        std::rethrow_exception(failure);
    } catch (const EDatabaseError&) {
        ADD_FAILURE() << "the server's message instead of ours: " << MessageOf(failure);
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
    } catch (...) {
        ADD_FAILURE() << MessageOf(failure);
    }
}

// Columns are counted from 1 and only the first difference is named. Moving M_OPIS behind
// M_INDEXUSER makes it column 3 of the source and pushes M_MAC to 4, but the message speaks of
// column 3 alone. The numbers rest on the fixture's tables: a column added to Umowy there would
// turn the expected 10 into 11.
INSTANTIATE_TEST_SUITE_P(
    Columns, ColumnTest,
    ::testing::Values(
        ColumnCase{"SwappedInSource", true, "alter table %1Mac modify M_OPIS varchar(60) null after M_INDEXUSER",
                   "Tabela Mac ma różne kolumny w bazie źródłowej i docelowej: kolumna 3 to M_OPIS w źródłowej, "
                   "a M_MAC w docelowej."},
        ColumnCase{"ExtraInSource", true, "alter table %1UserFvPozycje add column UFV_NOWA int",
                   "Tabela UserFvPozycje ma różne kolumny w bazie źródłowej i docelowej: kolumna 5 to UFV_NOWA w "
                   "źródłowej, a w docelowej jej nie ma."},
        ColumnCase{"ExtraInTarget", false, "alter table %1Umowy add column UM_NOWA int",
                   "Tabela Umowy ma różne kolumny w bazie źródłowej i docelowej: kolumny 10 nie ma w źródłowej, a "
                   "w docelowej to UM_NOWA."},
        ColumnCase{"RenamedInTarget", false, "alter table %1Userdb change U_EMAIL U_MAIL varchar(80) null",
                   "Tabela Userdb ma różne kolumny w bazie źródłowej i docelowej: kolumna 13 to U_EMAIL w "
                   "źródłowej, a U_MAIL w docelowej."},
        ColumnCase{"MissingInSource", true, "drop table %1UserUwagi", "Brak tabeli UserUwagi w bazie źródłowej."},
        ColumnCase{"MissingInTarget", false, "drop table %1Mac", "Brak tabeli Mac w bazie docelowej."}),
    [](const ::testing::TestParamInfo<ColumnCase>& info) { return info.param.name; });

// --- Settings that end the run in its set-up ------------------------------

class SetUpFailureTest;

// The fixture is declared ahead because a case's change takes a reference to it, while the fixture
// in turn is parameterized with this struct.
struct SetUpCase {
    const char* name;
    // Edits a copy of the settings, or changes the databases through the fixture.
    std::function<void(ConnectionSettings&, SetUpFailureTest&)> change;
    // The exact dialogs in the order they appear.
    QStringList dialogs;
};

class SetUpFailureTest : public HostileInputTest, public ::testing::WithParamInterface<SetUpCase> {
public:
    // Public because the cases' lambdas, which are no members of the class, call it.
    void DropSourceTable(const std::string& table) { Exec("drop table " + Src(table)); }
    std::string Target() const { return target_; }
};

// A failed set-up is reported by the run itself: Run() returns null, the log ends with the
// set-up's own line, and the button stays off, whereas the engine refusal enables it again.
TEST_P(SetUpFailureTest, RunEndsInTheSetUpAndWritesNothing)
{
    const SetUpCase& c = GetParam();
    FillSource();
    ConnectionSettings settings = view_->Settings();
    c.change(settings, *this);
    view_->SetSettings(settings);
    // Taken after the change, because one case drops the source's Userdb; an earlier checksum
    // would differ through the test's own doing.
    const auto targetBefore = Checksums(target_);
    const auto sourceBefore = Checksums(source_);

    const std::exception_ptr failure = Run();

    EXPECT_FALSE(failure) << MessageOf(failure);
    EXPECT_EQ(view_->ErrorDialogs(), c.dialogs);
    EXPECT_EQ(view_->LogLines().last(), kSetUpFailed);
    EXPECT_FALSE(view_->LogLines().contains(kStartTransaction));
    EXPECT_FALSE(view_->MergeButtonEnabled());
    EXPECT_FALSE(MergeInProgress());
    EXPECT_EQ(Checksums(target_), targetBefore);
    EXPECT_EQ(Checksums(source_), sourceBefore);
}

// A failed source does not keep the target from being tried: both are reported, the source first.
const QStringList kBoth = {kSourceUnreachable, kTargetUnreachable};

// Settings shared by both connections, such as server, port or password, give two dialogs; a bad
// database name gives one, for its own side. A source that can be opened but has no Userdb also
// counts as unreachable. Names under .invalid are reserved and never resolve. The empty password
// is a fault only because the test account has one.
INSTANTIATE_TEST_SUITE_P(
    Settings, SetUpFailureTest,
    ::testing::Values(
        // The connect timeout keeps these short.
        SetUpCase{"UnresolvableServer", [](auto& s, auto&) { s.server = QStringLiteral("nonexistent.invalid"); },
                  kBoth},
        // The client library's default port, where no test server listens.
        SetUpCase{"PortNotANumber", [](auto& s, auto&) { s.port = QStringLiteral("port"); }, kBoth},
        SetUpCase{"PortOutOfRange", [](auto& s, auto&) { s.port = QStringLiteral("70000"); }, kBoth},
        SetUpCase{"PortZero", [](auto& s, auto&) { s.port = QStringLiteral("0"); }, kBoth},
        SetUpCase{"EmptyFields", [](auto& s, auto&) { s = ConnectionSettings{}; }, kBoth},
        SetUpCase{"EmptyPassword", [](auto& s, auto&) { s.password.clear(); }, kBoth},
        SetUpCase{"EmptySource", [](auto& s, auto&) { s.source.clear(); }, {kSourceUnreachable}},
        SetUpCase{"EmptyTarget", [](auto& s, auto&) { s.target.clear(); }, {kTargetUnreachable}},
        SetUpCase{"SourceWithoutCustomers", [](auto&, auto& t) { t.DropSourceTable("Userdb"); }, {kSourceUnreachable}},
        // One character more than a database name may have.
        SetUpCase{"TargetNameOf65",
                  [](auto& s, auto& t) { s.target = QString::fromStdString(t.Target()).leftJustified(65, u'x'); },
                  {kTargetUnreachable}}),
    [](const ::testing::TestParamInfo<SetUpCase>& info) { return info.param.name; });

// --- Target names that need quoting or are long ---------------------------

struct NameCase {
    const char* name;
    const char* suffix;  // after a unique name; "*64": letters up to 64 characters
};

// Each suffix holds something that could break a statement built from the name.
class TargetNameCaseTest : public HostileInputTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(TargetNameCaseTest, RunMergesIntoThatDatabaseOnly)
{
    QString name = QString::fromStdString(test::UniqueDatabaseName("hm_n")) + QString::fromUtf8(GetParam().suffix);
    // Drops the three characters of the marker and pads with a letter that takes two bytes in
    // UTF-8: the server's limit of 64 counts characters, so a name longer than 64 bytes has to
    // work.
    if (name.endsWith(QStringLiteral("*64")))
        name = name.chopped(3).leftJustified(64, u'ż');
    ASSERT_LE(name.size(), 64);
    const std::string target = MakeDatabase(name.toStdString());
    // The fixture's own target is not the one merged into here, so it has to stay exactly as it
    // is.
    const auto fixtureTarget = Checksums(target_);
    FillSource();
    SetTargetName(target);

    RunOk();

    const std::string t = RawDb::QuoteName(target) + ".";
    EXPECT_EQ(Query("select U_INDEX from " + t + "Userdb order by U_INDEX"), (Rows{{"1"}, {"2"}}));
    EXPECT_EQ(Int("select count(*) from " + t + "Grupy"), 1);
    // The debt of 8.00 becomes a document for customer 1 and the credit of 3.00 a payment for
    // customer 2. The contract arrives under the key -1 with the suffix added to its number.
    EXPECT_EQ(Query("select PZ_INDEXUSER, PZ_NAZWISKO from " + t + "Pz"), (Rows{{"1", "Żółkiewski 1"}}));
    EXPECT_EQ(Query("select O_INDEXUSER from " + t + "Oplaty"), (Rows{{"2"}}));
    EXPECT_EQ(Query("select UM_INDEX, UM_NUMERTXT from " + t + "Umowy"), (Rows{{"-1", "U" + kTransferredSuffix}}));
    EXPECT_EQ(Checksums(target_), fixtureTarget);
}

// A backquote would end a quoted identifier unless doubled, a quote would open a string, and ":p1"
// looks like a named query parameter. "_\\" is a single backslash in the name.
INSTANTIATE_TEST_SUITE_P(Names, TargetNameCaseTest,
                         ::testing::Values(NameCase{"Backquote", "_`"}, NameCase{"Quote", "_'"},
                                           NameCase{"Colon", "_:p1"}, NameCase{"Semicolon", "_;"},
                                           NameCase{"Blank", "_a b"}, NameCase{"Backslash", "_\\"},
                                           NameCase{"Polish", "_zażółć_GĘŚLĄ"}, NameCase{"Length64", "_*64"}),
                         [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// --- Polish letters through both character sets ---------------------------

class PolishLettersTest : public HostileInputTest, public ::testing::WithParamInterface<const char*> {};

// Source and target share one character set per case, and the letters are sent and read back as
// UTF-8, so with latin2 they are converted on the way in and out.
TEST_P(PolishLettersTest, EveryLetterArrivesUnchanged)
{
    const std::string charset = GetParam();
    UseDatabases(NewBillingDatabase(charset, "hm_pl_src"), NewBillingDatabase(charset, "hm_pl_tgt"));
    const std::string lower = "ąćęłńóśźż";
    const std::string upper = "ĄĆĘŁŃÓŚŹŻ";
    // The debt of 10 is there to make the run write a document, which repeats the customer's name
    // and address; the letters are thus checked in the copied row and in the one the run composes.
    Exec("insert into " + Src("Userdb") + " (U_INDEX, U_NRKLIENTA, U_SALDO, U_NAZWISKO, U_IMIE, U_ADR_ULICA, "
         "U_ADR_MIEJSCOWOSC) values (1, 1, -10, '" + lower + "', '" + upper + "', 'Zażółć gęślą jaźń', "
         "'ZAŻÓŁĆ GĘŚLĄ JAŹŃ')");
    Exec("insert into " + Src("Mac") + " (M_INDEX, M_INDEXUSER, M_OPIS) values (1, 1, '" + upper + lower + "')");
    Exec("insert into " + Src("UserUwagi") + " (UU_INDEX, UU_INDEXUSER, UU_TRESC) values (1, 1, '" + lower + upper
         + "')");
    Exec("insert into " + Src("Umowy") + " (UM_INDEX, UM_INDEXUSER, UM_NUMERTXT) values (1, 1, 'Ł/" + lower + "')");

    RunOk();

    EXPECT_EQ(Query("select U_NAZWISKO, U_IMIE, U_ADR_ULICA, U_ADR_MIEJSCOWOSC from " + Tgt("Userdb")),
              (Rows{{lower, upper, "Zażółć gęślą jaźń", "ZAŻÓŁĆ GĘŚLĄ JAŹŃ"}}));
    EXPECT_EQ(Query("select M_OPIS from " + Tgt("Mac")), (Rows{{upper + lower}}));
    EXPECT_EQ(Query("select UU_TRESC from " + Tgt("UserUwagi")), (Rows{{lower + upper}}));
    EXPECT_EQ(Query("select PZ_NAZWISKO, PZ_IMIE, PZ_ADR_ULICA, PZ_ADR_MIEJSCOWOSC, PZ_UWAGI from " + Tgt("Pz")),
              (Rows{{lower, upper, "Zażółć gęślą jaźń", "ZAŻÓŁĆ GĘŚLĄ JAŹŃ", kBalanceNote}}));
    EXPECT_EQ(Query("select PZP_NAZWAUSLUGI from " + Tgt("PzPozycje")), (Rows{{kBalanceNote}}));
    // Here the run's own text is joined to the source's in one column, so both have to survive
    // together.
    EXPECT_EQ(Query("select UM_NUMERTXT, UM_OPIS from " + Tgt("Umowy")),
              (Rows{{"Ł/" + lower + kTransferredSuffix, kTransferredContract}}));
    EXPECT_EQ(view_->LogLines().last(), kMerged);
}

INSTANTIATE_TEST_SUITE_P(Charsets, PolishLettersTest, ::testing::Values("utf8mb4", "latin2"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// --- Contract numbers at the top of the integer range ---------------------

TEST_F(HostileInputTest, ContractNumberThatFitsIsStored)
{
    // The run adds 2000000000 to a contract's number: 147483647 becomes 2147483647, the highest
    // value of a signed 32-bit column.
    AddCustomer(source_, 1, 1);
    Exec("insert into " + Src("Umowy") + " (UM_INDEX, UM_INDEXUSER, UM_NUMER) values (1, 1, 147483647)");
    RunOk();
    EXPECT_EQ(Query("select UM_NUMER from " + Tgt("Umowy")), (Rows{{"2147483647"}}));
}

TEST_F(HostileInputTest, ContractNumberThatOverflowsRollsBack)
{
    AddCustomer(source_, 1, 1, "-5.00");
    AddCustomer(source_, 2, 2);
    // One more than fits: 147483648 would become 2147483648. The other contract, 5, and the first
    // customer's debt are valid, and still nothing of them may remain.
    Exec("insert into " + Src("Umowy") + " (UM_INDEX, UM_INDEXUSER, UM_NUMER) values (1, 1, 5), (2, 2, 147483648)");
    const auto before = Checksums(target_);

    const std::exception_ptr failure = Run();

    ExpectRolledBack(failure, before);
    EXPECT_NE(MessageOf(failure).find("Out of range value for column 'UM_NUMER'"), std::string::npos)
        << MessageOf(failure);
    // Our session refuses a clamped number whatever the server's own mode.
    EXPECT_TRUE(GetAsString(QStringLiteral("select @@SESSION.sql_mode")).contains(QStringLiteral("STRICT_ALL_TABLES")));
}

// --- Balances that are NULL -----------------------------------------------

TEST_F(HostileInputTest, NullBalancesCountAsZero)
{
    // Both sides are changed: the source to hold the NULLs, the target to accept them when the
    // rows are copied.
    for (const std::string& table : {Src("Userdb"), Tgt("Userdb")})
        Exec("alter table " + table + " modify U_SALDO decimal(12,2) null, modify U_SALDOZALEGLE decimal(12,2) null");
    // s, z: both NULL; z NULL with a debt; s NULL with an overdue debt;
    // s NULL and nothing overdue.
    AddCustomer(source_, 1, 1, "NULL", "NULL");
    AddCustomer(source_, 2, 2, "-5.00", "NULL");
    AddCustomer(source_, 3, 3, "NULL", "10.00");
    AddCustomer(source_, 4, 4, "NULL", "0.00");

    // A fixed day, so that the payment dates below can be worked out from it.
    options_.today = kRunDay;
    RunOk();

    const QDate today = kRunDay;
    // Customer 2 owes 5.00 with nothing overdue, since NULL counts as 0, and gets 21 days to pay.
    // Customer 3 has no balance but 10.00 overdue, so the date is yesterday. Customers 1 and 4
    // come to zero and get no document.
    EXPECT_EQ(
        Query("select PZ_INDEXUSER, PZ_DATAPLATNOSCI, PZ_KWOTADOZAPLATY from " + Tgt("Pz") + " order by PZ_INDEX"),
        (Rows{{"2", DateText(today.addDays(21)), "5.00"}, {"3", DateText(today.addDays(-1)), "10.00"}}));
    // No balance is above zero, so no payment is written either.
    EXPECT_EQ(Int("select count(*) from " + Tgt("Oplaty")), 0);
    // The copies keep their NULLs.
    EXPECT_EQ(Query("select U_SALDO, U_SALDOZALEGLE from " + Tgt("Userdb") + " order by U_INDEX"),
              (Rows{{"NULL", "NULL"}, {"-5.00", "NULL"}, {"NULL", "10.00"}, {"NULL", "0.00"}}));
}

}  // namespace
}  // namespace harvoln::mergetest
