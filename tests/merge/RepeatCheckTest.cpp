// A source merged again is found before anything is written: its customers
// already in an earlier merge group of the target, compared byte for byte
// as the target stores them.
#include "MergeFixture.h"

#include "billing/Generator.h"
#include "merge/MergeOptions.h"
#include "support/ProgramTexts.h"

namespace harvoln::mergetest {
namespace {

using namespace test::texts;

constexpr int kSourceCustomers = 30;
constexpr int kTargetCustomers = 10;

class RepeatCheckTest : public MergeTest {
protected:
    void SetUp() override
    {
        MergeTest::SetUp();
        if (HasFatalFailure())
            return;
        billing::GeneratorOptions source;
        source.customers = kSourceCustomers;
        billing::GenerateBillingData(db(), source_, source);
        FillTarget(target_);
        options_.outcome = &outcome_;
    }

    void FillTarget(const std::string& database)
    {
        billing::GeneratorOptions target;
        target.seed = 4;
        target.customers = kTargetCustomers;
        billing::GenerateBillingData(db(), database, target);
    }

    long long TargetCustomers() { return Int("select count(*) from " + Tgt("Userdb")); }

    // The group of the latest merge, as the question names it.
    QString LatestGroup()
    {
        const Rows rows = Query("select GR_NAZWA, GR_INDEX from " + Tgt("Grupy")
                                + " where GR_NAZWA like '#FUZJA%' order by GR_INDEX desc limit 1");
        return QStringLiteral("grupa %1 (GR_INDEX = %2, łączenie z %3)")
            .arg(QString::fromStdString(rows.at(0).at(0)), QString::fromStdString(rows.at(0).at(1)),
                 QString::fromStdString(rows.at(0).at(0).substr(6)));
    }

    RunOutcome outcome_ = RunOutcome::NotSaved;
};

TEST_F(RepeatCheckTest, SecondMergeOfTheSameSourceIsRefusedUnlessAllowed)
{
    RunOk();
    EXPECT_TRUE(view_->RepeatQuestions().isEmpty()) << "a first merge is not questioned";
    const QString group = LatestGroup();
    const auto merged = Checksums(target_);

    // Refused: nothing written, the error line, the button back on.
    EXPECT_FALSE(Run());
    EXPECT_EQ(outcome_, RunOutcome::Repeat);
    ASSERT_EQ(view_->RepeatQuestions().size(), 1);
    const QString question = view_->RepeatQuestions().front();
    EXPECT_TRUE(question.contains(group + QStringLiteral(": %1 klientów").arg(kSourceCustomers)))
        << question.toStdString();
    EXPECT_EQ(view_->LogLines().last(), kRunFailed);
    EXPECT_FALSE(view_->LogLines().contains(kStartTransaction));
    EXPECT_TRUE(view_->MergeButtonEnabled());
    EXPECT_EQ(Checksums(target_), merged);

    // Allowed: merged a second time.
    view_->SetRepeatAllowed(true);
    RunOk();
    EXPECT_EQ(outcome_, RunOutcome::Saved);
    EXPECT_EQ(TargetCustomers(), kTargetCustomers + 2 * kSourceCustomers);
}

TEST_F(RepeatCheckTest, EarlierMergesOfOtherSourcesAreNotQuestioned)
{
    // An earlier merge group with customers of another source.
    Exec("insert into " + Tgt("Grupy") + " (GR_NAZWA, GR_OPERATORID) values ('#FUZJA2020-01-02 03:04:05', 0)");
    Exec("update " + Tgt("Userdb") + " set U_GRUPA10 = (select max(GR_INDEX) from " + Tgt("Grupy") + ")");

    RunOk();
    EXPECT_TRUE(view_->RepeatQuestions().isEmpty());
    EXPECT_EQ(TargetCustomers(), kTargetCustomers + kSourceCustomers);
}

// What the source holds after the first merge decides how many of its
// customers count as copied: only those whose copied columns hold the very
// bytes. Letter case, a trailing blank, a NULL and a cent all count.
struct ChangeCase {
    const char* name;
    const char* change;  // on the source's Userdb; %1 the source's name
    int copies;
};

using mergetest::PrintTo;

class RepeatCheckChangeTest : public RepeatCheckTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(RepeatCheckChangeTest, OnlyCustomersWhoseCopiedColumnsHoldTheSameBytesCount)
{
    Exec("update " + Src("Userdb") + " set U_IMIE = 'Jan', U_EMAIL = 'jan@example.pl' order by U_INDEX limit 1");
    RunOk();
    const std::string change = GetParam().change;
    if (!change.empty())
        Exec("update " + Src("Userdb") + " set " + change + " order by U_INDEX limit 1");

    EXPECT_FALSE(Run());
    ASSERT_EQ(view_->RepeatQuestions().size(), 1);
    EXPECT_TRUE(view_->RepeatQuestions().front().contains(QStringLiteral(": %1 klientów").arg(GetParam().copies)))
        << view_->RepeatQuestions().front().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Changes, RepeatCheckChangeTest,
                         ::testing::Values(ChangeCase{"Unchanged", "", kSourceCustomers},
                                           ChangeCase{"LetterCase", "U_IMIE = 'JAN'", kSourceCustomers - 1},
                                           ChangeCase{"TrailingBlank", "U_IMIE = 'Jan '", kSourceCustomers - 1},
                                           ChangeCase{"NullForValue", "U_EMAIL = NULL", kSourceCustomers - 1},
                                           ChangeCase{"Balance", "U_SALDO = U_SALDO + 0.01", kSourceCustomers - 1},
                                           // The run writes its own key, number and group.
                                           ChangeCase{"NumberOnly", "U_NRKLIENTA = U_NRKLIENTA + 100000",
                                                      kSourceCustomers}),
                         [](const auto& info) { return std::string(info.param.name); });

// A target of another character set holds the source's names converted:
// still copies, and the run's own check sees no difference either.
TEST_F(RepeatCheckTest, TargetOfAnotherCharacterSetKnowsItsCopies)
{
    const std::string latin2 = NewBillingDatabase("latin2", "hm_l2");
    FillTarget(latin2);
    SetTargetName(latin2);
    RunOk();

    EXPECT_FALSE(Run());
    ASSERT_EQ(view_->RepeatQuestions().size(), 1);
    EXPECT_TRUE(view_->RepeatQuestions().front().contains(QStringLiteral(": %1 klientów").arg(kSourceCustomers)))
        << view_->RepeatQuestions().front().toStdString();
}

}  // namespace
}  // namespace harvoln::mergetest
