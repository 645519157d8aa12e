// What a run wrote is checked before its commit, and a committed merge can
// be checked again later: each fault provoked for real, the target left as
// it was, no false alarm where the server converted the source's values.
#include "MergeFixture.h"

#include "billing/Generator.h"
#include "merge/MergeFrame.h"
#include "merge/RunValues.h"
#include "merge/checks/WrittenRows.h"
#include "merge/stages/SetBasedMerge.h"
#include "sqlhelpers/SqlHelpers.h"
#include "support/ProgramTexts.h"

namespace harvoln::mergetest {
namespace {

using namespace test::texts;
using mergetest::PrintTo;

// Base of the tests below: it fills a source and a target, can run the merge with a wrong
// statement slipped in, and checks that a failed run left the target untouched.
class WrittenRowsTest : public MergeTest {
protected:
    void SetUp() override
    {
        MergeTest::SetUp();
        // A fatal assertion in the base's SetUp only returns from that function; without this test
        // the generator would go on with databases that may not be there.
        if (HasFatalFailure())
            return;
        billing::GeneratorOptions source;
        source.customers = 40;
        billing::GenerateBillingData(db(), source_, source);
        // The target gets a seed and customers of its own, so the run has to add its rows beside
        // existing ones and the check has to tell the two apart.
        billing::GeneratorOptions target;
        target.seed = 6;
        target.customers = 12;
        target.iniNumeracjaMiesieczna = "1";
        billing::GenerateBillingData(db(), target_, target);
    }

    // Runs the merge with a statement of ours after the stages, as a fault
    // in them would write it (%T: the target, quoted).
    std::exception_ptr RunWithFault(const std::string& fault)
    {
        // The exception is caught and returned, so that a test can look at its message and at the
        // database afterwards. A null result means that the run went through.
        try {
            // A copy, so that options_ stays as it was for a later run in the same test.
            MergeOptions options = options_;
            options.state = &runState_;
            RunMergeWith(
                *view_,
                [&fault](RunContext& run) {
                    // The fault comes after the stages but inside the same callback, so it lands
                    // among the run's own writes, before the frame goes on to the check and the
                    // commit. Put ahead of the stages, it would find none of the run's rows to
                    // spoil.
                    RunSetBasedStages(run);
                    ExecQuery(QString::fromStdString(fault).replace(QStringLiteral("%T"), QuotedTarget()));
                },
                options);
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }

    // Takes the checksums from before the run. Equal checksums show that no row stayed behind; the
    // missing commit line shows that the run stopped before its commit; the enabled button shows
    // that the window is ready for another try.
    void ExpectRolledBack(const std::map<std::string, std::string>& before)
    {
        EXPECT_EQ(view_->LogLines().last(), kRunFailed);
        EXPECT_FALSE(view_->LogLines().contains(kCommitTransaction));
        EXPECT_TRUE(view_->MergeButtonEnabled());
        EXPECT_EQ(Checksums(target_), before);
    }
};

// A trigger of the target that changes what the run inserts.
struct TriggerCase {
    // Becomes the end of the test's name, where GoogleTest accepts only letters, digits and
    // underscores; it must also be unique within the suite.
    const char* name;
    // Both the table that gets the trigger and the one the message must name.
    const char* table;
    const char* change;  // SET of the trigger's body
    const char* column;  // named in the failure
};

class TriggerTest : public WrittenRowsTest, public ::testing::WithParamInterface<TriggerCase> {};

// The trigger fires on every row the run inserts into the table, so the server itself stores
// something other than what the statement gave it. The run must fail in its own check, name the
// table and column, and point to the trigger as a possible cause.
TEST_P(TriggerTest, TriggerChangingWhatTheRunWritesIsCaughtBeforeTheCommit)
{
    const TriggerCase& c = GetParam();
    // Created before the checksums are taken and before the run starts, so that the run's inserts
    // go through it.
    Exec("create trigger " + billing::RawDb::QuoteName(target_) + ".hv_zmienia before insert on " + Tgt(c.table)
         + " for each row set " + c.change);
    const auto before = Checksums(target_);

    const std::exception_ptr failure = Run();

    ASSERT_TRUE(failure) << view_->LogText().toStdString();
    const std::string message = MessageOf(failure);
    // This is the heading of the check before the commit. It tells the check's failure from an SQL
    // error that the trigger might have caused in a stage.
    EXPECT_NE(message.find("Sprawdzenie przed zatwierdzeniem"), std::string::npos) << message;
    // The space after the table's name matters: without it, a message about PzPozycje would also
    // satisfy the case for Pz.
    EXPECT_NE(message.find(std::string("w tabeli ") + c.table + " "), std::string::npos) << message;
    EXPECT_NE(message.find(std::string("kolumna ") + c.column), std::string::npos) << message;
    EXPECT_NE(message.find("wyzwalacze, które mogły zmienić zapisywane wartości: hv_zmienia"), std::string::npos)
        << message;
    ExpectRolledBack(before);
}

// The changes range from a whole new text to a difference that a loose comparison would miss:
// letter case, one trailing space, 0.01 on a price. The cases with upper and lower need generated
// values that hold letters of the other case, or the trigger would change nothing and the run
// would rightly succeed.
INSTANTIATE_TEST_SUITE_P(
    Tables, TriggerTest,
    ::testing::Values(
        // Letter case alone: equal under the column's collation, not in its bytes.
        TriggerCase{"Userdb", "Userdb", "NEW.U_IMIE = upper(NEW.U_IMIE)", "U_IMIE"},
        TriggerCase{"Mac", "Mac", "NEW.M_OPIS = 'zmieniony'", "M_OPIS"},
        TriggerCase{"UserFvPozycje", "UserFvPozycje", "NEW.UFV_CENABRUTTO = NEW.UFV_CENABRUTTO + 0.01",
                    "UFV_CENABRUTTO"},
        TriggerCase{"UserUwagi", "UserUwagi", "NEW.UU_TRESC = concat(NEW.UU_TRESC, ' ')", "UU_TRESC"},
        TriggerCase{"Pz", "Pz", "NEW.PZ_UWAGI = upper(NEW.PZ_UWAGI)", "PZ_UWAGI"},
        TriggerCase{"PzPozycje", "PzPozycje", "NEW.PZP_SYMBOL = lower(NEW.PZP_SYMBOL)", "PZP_SYMBOL"},
        TriggerCase{"Oplaty", "Oplaty", "NEW.O_KWOTA = NEW.O_KWOTA + 1", "O_KWOTA"},
        TriggerCase{"Umowy", "Umowy", "NEW.UM_TYP = 'zmieniona'", "UM_TYP"}),
    [](const auto& info) { return std::string(info.param.name); });

// A statement of ours that writes a wrong row.
struct FaultCase {
    const char* name;
    const char* fault;  // %T: the target
    const char* table;
    // A piece of the expected message: a column, a key, or the rule that was broken, such as
    // numbers without gaps and repeats.
    const char* what;  // named in the failure
};

class OwnFaultTest : public WrittenRowsTest, public ::testing::WithParamInterface<FaultCase> {};

// The counterpart of the trigger test: the wrong row comes from a statement of the run itself.
TEST_P(OwnFaultTest, WrongRowOfOursIsCaughtBeforeTheCommit)
{
    const FaultCase& c = GetParam();
    const auto before = Checksums(target_);

    const std::exception_ptr failure = RunWithFault(c.fault);

    ASSERT_TRUE(failure) << view_->LogText().toStdString();
    const std::string message = MessageOf(failure);
    EXPECT_NE(message.find(std::string("w tabeli ") + c.table + " "), std::string::npos) << message;
    EXPECT_NE(message.find(c.what), std::string::npos) << message;
    // The target has no trigger here, so the message must not blame one.
    EXPECT_EQ(message.find("wyzwalacze"), std::string::npos) << message;
    ExpectRolledBack(before);
}

// The faults ordered by key descending hit the highest key, a row of the run, because copied rows
// get keys above the target's own. RequestNumberTwice relies on MySQL assigning from left to
// right: a last number of 15 becomes 14 and its text 14/x, so 14 is there twice and 15 is missing.
// In RequestTwiceADay, limit 1, 1 skips the last request and takes the one before it; the derived
// tables are there because MySQL does not let an update read its own table in a plain subquery.
// DeviceMissing and PaymentExtra expect the same text, for one row too few and one too many.
INSTANTIATE_TEST_SUITE_P(
    Faults, OwnFaultTest,
    ::testing::Values(
        FaultCase{"CustomerBalance", "update %T.Userdb set U_SALDO = U_SALDO + 1 order by U_INDEX desc limit 1",
                  "Userdb", "kolumna U_SALDO ma wartość"},
        FaultCase{"DeviceMissing", "delete from %T.Mac order by M_INDEX desc limit 1", "Mac",
                  "według bazy źródłowej powinno być"},
        FaultCase{"NoteOwner", "update %T.UserUwagi set UU_INDEXUSER = UU_INDEXUSER - 1 order by UU_INDEX desc limit 1",
                  "UserUwagi", "UU_INDEX"},
        FaultCase{"RequestNumberTwice",
                  "update %T.Pz set PZ_NUMER = PZ_NUMER - 1, PZ_NUMERTXT = concat(PZ_NUMER, '/x') order by PZ_INDEX "
                  "desc limit 1",
                  "Pz", "bez luk i powtórzeń"},
        // The last request moved onto the customer and day of the one
        // before it: as many requests as called for, one customer twice.
        FaultCase{"RequestTwiceADay",
                  "update %T.Pz p join (select PZ_INDEXUSER u, PZ_DATAWYSTAWIENIA d from %T.Pz order by PZ_INDEX desc "
                  "limit 1, 1) x join (select max(PZ_INDEX) k from %T.Pz) m on p.PZ_INDEX = m.k set p.PZ_INDEXUSER = "
                  "x.u, p.PZ_DATAWYSTAWIENIA = x.d",
                  "Pz", "klient ma więcej niż jedno wezwanie do zapłaty z jednego dnia"},
        FaultCase{"PositionAmount",
                  "update %T.PzPozycje set PZP_CENABRUTTO = PZP_CENABRUTTO * 2 order by PZP_INDEX desc limit 1",
                  "PzPozycje", "kolumna PZP_CENABRUTTO"},
        FaultCase{"PaymentExtra", "insert into %T.Oplaty (O_INDEXUSER, O_KWOTA) select max(U_INDEX), 1 from %T.Userdb",
                  "Oplaty", "według bazy źródłowej powinno być"},
        FaultCase{"ContractNumber", "update %T.Umowy set UM_NUMER = UM_NUMER + 1 order by UM_INDEX limit 1", "Umowy",
                  "kolumna UM_NUMER"},
        FaultCase{"GroupGone", "delete from %T.Grupy order by GR_INDEX desc limit 1", "Grupy", "brak grupy łączenia"}),
    [](const auto& info) { return std::string(info.param.name); });

// A target whose columns hold the source's values converted by the server:
// another character set, wider types. The check compares as the server
// stores, so the run goes through.
struct ConvertedCase {
    const char* name;
    // Statements are separated by semicolons, so none may hold a semicolon inside a text.
    const char* alter;  // of the target, %T: the target
};

class ConvertedTest : public WrittenRowsTest, public ::testing::WithParamInterface<ConvertedCase> {};

// Alters the empty-handed side first, then merges. A check that compared the source's values as
// they stand would report a difference and fail the run, so a run that goes through is the whole
// proof.
TEST_P(ConvertedTest, ValuesConvertedAsTheServerConvertsAreNoDifference)
{
    // Each statement is sent by itself, with the target's name put in after the split.
    for (const QString& statement : QString::fromUtf8(GetParam().alter).split(QLatin1Char(';')))
        Exec(statement.trimmed()
                 .replace(QStringLiteral("%T"), QString::fromStdString(billing::RawDb::QuoteName(target_)))
                 .toStdString());
    RunOk();
}

// In Latin2Names the same letter has other bytes on each side: ł is C5 82 in UTF-8 but B3 in
// latin2 and cp1250. In WiderTypes a balance of 12.50 reads back as 12.5000, and a date gains the
// time 00:00:00. Neither is a fault of the merge.
INSTANTIATE_TEST_SUITE_P(
    Targets, ConvertedTest,
    ::testing::Values(
        ConvertedCase{"Latin2Names",
                      "alter table %T.Userdb modify U_NAZWISKO varchar(60) character set latin2 not null default '', "
                      "modify U_ADR_MIEJSCOWOSC varchar(60) character set latin2 not null default '';"
                      "alter table %T.Pz modify PZ_NAZWISKO varchar(60) character set cp1250 null"},
        ConvertedCase{"WiderTypes",
                      "alter table %T.Userdb modify U_SALDO decimal(16,4) not null default 0, modify U_EMAIL text "
                      "null, modify U_DATAPRZYLACZENIA datetime null;"
                      "alter table %T.Mac modify M_INDEXUSER bigint not null;"
                      "alter table %T.UserFvPozycje modify UFV_NAZWA varchar(200) not null default ''"},
        // Compared in its bytes, the case-sensitive collation changes
        // nothing.
        ConvertedCase{"CaseSensitiveCollation",
                      "alter table %T.UserUwagi modify UU_TRESC varchar(250) character set utf8mb4 collate "
                      "utf8mb4_bin not null default ''"}),
    [](const auto& info) { return std::string(info.param.name); });

// A login the server lets hold one session at a time: the check reads the
// source's side on the run's own session instead, with the same verdicts.
class OneSessionTest : public WrittenRowsTest {
protected:
    void SetUp() override
    {
        WrittenRowsTest::SetUp();
        if (HasFatalFailure())
            return;
        // Accounts belong to the whole server, not to a database, so the name must not clash with
        // that of another test run.
        user_ = test::UniqueDatabaseName("hm_one");
        // The server refuses this account a second connection while the first is open, which is
        // what pushes the check onto the run's own session.
        Exec("CREATE USER " + db().Quote(user_) + "@'%' IDENTIFIED BY " + db().Quote(kPassword)
             + " WITH MAX_USER_CONNECTIONS 1");
        // The run reads the source and writes the target under this login, so it needs rights on
        // both.
        for (const std::string& database : {source_, target_})
            Exec("GRANT ALL ON " + billing::RawDb::QuoteName(database) + ".* TO " + db().Quote(user_) + "@'%'");
        ConnectionSettings settings = view_->Settings();
        settings.user = QString::fromStdString(user_);
        settings.password = QString::fromLatin1(kPassword);
        // Only the view's settings change. Exec keeps the login that created the account, so the
        // test's own statements do not use up the single session.
        view_->SetSettings(settings);
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp failed, and then the name may still be empty.
        // Once it is set, the account itself may still be missing if its creation failed, hence IF
        // EXISTS. The drop comes before the base's teardown because Exec belongs to the base.
        if (!user_.empty())
            Exec("DROP USER IF EXISTS " + db().Quote(user_) + "@'%'");
        WrittenRowsTest::TearDown();
    }

    static constexpr const char* kPassword = "One-Session-5";
    std::string user_;
};

// Both verdicts are tried on the single session: a wrong balance is still caught, and a clean
// merge still passes.
TEST_F(OneSessionTest, CheckReadsOnTheRunsOwnSessionWhenNoOtherIsAllowed)
{
    const auto before = Checksums(target_);
    const std::exception_ptr failure =
        RunWithFault("update %T.Userdb set U_SALDO = U_SALDO + 1 order by U_INDEX desc limit 1");
    ASSERT_TRUE(failure) << view_->LogText().toStdString();
    EXPECT_NE(MessageOf(failure).find("kolumna U_SALDO ma wartość"), std::string::npos) << MessageOf(failure);
    ExpectRolledBack(before);

    // Clears the failed run's lines, so that they are not taken for those of the next run.
    view_->LogClear();
    // The rollback left the target fit for a second merge. This run also needs the first one's
    // session to be closed, as the account may hold just one.
    RunOk();
}

// A committed merge compared again: every table agrees after a clean
// merge; a row changed afterwards is named by its table and key.
struct ChangedCase {
    const char* name;
    const char* change;  // %T: the target, %U: the first copied customer
    const char* table;
    // A piece of the expected difference; where it holds %U, the row's key is checked as well as
    // the column.
    const char* key;  // named in the difference, %U as above
};

class VerifyTest : public WrittenRowsTest, public ::testing::WithParamInterface<ChangedCase> {};

// Merges, compares, changes one row by hand and compares again.
TEST_P(VerifyTest, LaterChangeIsNamedByItsTableAndKey)
{
    RunOk();
    // The run's own group in the target, by which the comparison finds the rows of this merge
    // again.
    const std::string group = std::to_string(runState_.OffsetGrupy);
    // An empty difference means that the table agrees. Without this first round, a difference that
    // was there from the start could pass for the effect of the change.
    for (const TableVerdict& verdict : CompareMergedRows(MergedRowsOfGroup(QString::fromStdString(group))))
        EXPECT_EQ(verdict.difference.toStdString(), "") << verdict.table.toStdString();

    // Copied customers are keyed from the highest key before the run: with 12 there, the source's
    // customer 1 becomes 13.
    const QString first = QString::number(runState_.OffsetUser + 1);
    // Used for the statement and for the expected text alike, so both speak of the same customer.
    const auto fill = [&](const char* text) {
        return QString::fromUtf8(text)
            .replace(QStringLiteral("%T"), QString::fromStdString(billing::RawDb::QuoteName(target_)))
            .replace(QStringLiteral("%U"), first);
    };
    Exec(fill(GetParam().change).toStdString());

    for (const TableVerdict& verdict : CompareMergedRows(MergedRowsOfGroup(QString::fromStdString(group)))) {
        // The other tables must still agree: one changed row may not raise an alarm anywhere else.
        if (verdict.table == QLatin1String(GetParam().table))
            EXPECT_TRUE(verdict.difference.contains(fill(GetParam().key))) << verdict.difference.toStdString();
        else
            EXPECT_EQ(verdict.difference.toStdString(), "") << verdict.table.toStdString();
    }
}

// The new values must differ from anything the generator writes, or the update would change
// nothing. CustomerLeftTheGroup takes a copied customer out of the group that marks the merge; it
// must be reported as a difference in U_GRUPA10, not pass as a customer who was never copied.
INSTANTIATE_TEST_SUITE_P(
    Tables, VerifyTest,
    ::testing::Values(
        ChangedCase{"Userdb", "update %T.Userdb set U_IMIE = 'X' where U_INDEX = %U", "Userdb",
                    "wiersz U_INDEX = %U: kolumna U_IMIE"},
        ChangedCase{"Mac", "update %T.Mac set M_OPIS = 'X' order by M_INDEX desc limit 1", "Mac", "kolumna M_OPIS"},
        ChangedCase{"UserFvPozycje", "update %T.UserFvPozycje set UFV_NAZWA = 'X' order by UFV_INDEX desc limit 1",
                    "UserFvPozycje", "kolumna UFV_NAZWA"},
        ChangedCase{"UserUwagi", "update %T.UserUwagi set UU_DATA = '2001-01-01' order by UU_INDEX desc limit 1",
                    "UserUwagi", "kolumna UU_DATA"},
        ChangedCase{"Pz", "update %T.Pz set PZ_KWOTADOZAPLATY = 0.01 order by PZ_INDEX desc limit 1", "Pz",
                    "kolumna PZ_KWOTADOZAPLATY"},
        ChangedCase{"PzPozycje", "update %T.PzPozycje set PZP_NAZWAUSLUGI = 'X' order by PZP_INDEX desc limit 1",
                    "PzPozycje", "kolumna PZP_NAZWAUSLUGI"},
        ChangedCase{"Oplaty", "update %T.Oplaty set O_UWAGI = 'X' order by O_INDEX desc limit 1", "Oplaty",
                    "kolumna O_UWAGI"},
        ChangedCase{"Umowy", "update %T.Umowy set UM_OPIS = 'X' order by UM_INDEX limit 1", "Umowy", "kolumna UM_OPIS"},
        ChangedCase{"CustomerLeftTheGroup", "update %T.Userdb set U_GRUPA10 = 0 order by U_INDEX desc limit 1",
                    "Userdb", "kolumna U_GRUPA10"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace harvoln::mergetest
