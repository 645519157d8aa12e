// The connection breaks around COMMIT. Whether the data were saved is found
// out through a fresh connection, and the operator is told which it was: a
// second run after a commit that went through would copy every customer
// again.
#include "MergeFixture.h"
#include "TcpRelay.h"

#include "sqlhelpers/SqlHelpers.h"
#include "support/ProgramTexts.h"

#include <chrono>
#include <functional>
#include <thread>

namespace harvoln::mergetest {
namespace {

using namespace test::texts;

struct CutCase {
    const char* name;
    TcpRelay::Cut cut;
    bool refuseAfterCut;  // the check's own connection fails too
    bool saved;           // what the target holds afterwards
    const char* told;     // the head of the log line and dialog; empty: the run's error line
};

void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.name;
}

class CommitOutcomeTest : public MergeTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CommitOutcomeTest, OperatorIsToldWhetherTheDataWereSaved)
{
    const CutCase& c = GetParam();
    AddCustomer(source_, 1, 1, "5.00", "0.00");
    AddCustomer(source_, 2, 2, "-5.00", "0.00");
    const auto before = Checksums(target_);
    TcpRelay relay(options().host, static_cast<std::uint16_t>(options().port), c.cut);
    relay.RefuseAfterCut(c.refuseAfterCut);
    ConnectionSettings settings = view_->Settings();
    settings.port = QString::number(relay.Port());
    view_->SetSettings(settings);

    const std::exception_ptr failure = Run();

    ASSERT_TRUE(relay.HasCut()) << view_->LogText().toStdString();
    EXPECT_EQ(Int("select count(*) from " + Tgt("Userdb")), c.saved ? 2 : 0);
    if (!c.saved) {
        EXPECT_EQ(Checksums(target_), before);
    }
    const QStringList log = view_->LogLines();
    if (*c.told == '\0') {
        // Not saved: the run's failure as for any other, and the button back.
        EXPECT_TRUE(failure);
        EXPECT_EQ(log.back(), kRunFailed);
        EXPECT_TRUE(view_->MergeButtonEnabled());
        return;
    }
    EXPECT_FALSE(failure) << MessageOf(failure);
    // The group the dialog names is the run's, as the target holds it.
    const Rows group = Query("select GR_NAZWA, GR_INDEX from " + Tgt("Grupy") + " order by GR_INDEX desc limit 1");
    ASSERT_EQ(group.size(), 1u);
    const QString named = QStringLiteral("„%1” (GR_INDEX = %2)")
                              .arg(QString::fromStdString(group[0][0]), QString::fromStdString(group[0][1]));
    ASSERT_EQ(view_->ErrorDialogs().size(), 1);
    const QString dialog = view_->ErrorDialogs().front();
    EXPECT_TRUE(dialog.startsWith(QString::fromUtf8(c.told))) << dialog.toStdString();
    EXPECT_TRUE(dialog.contains(named)) << dialog.toStdString();
    EXPECT_EQ(log.back(), dialog);
    EXPECT_FALSE(log.contains(kRunFailed));
    EXPECT_FALSE(log.contains(kMerged));
    // A second press would copy the customers again.
    EXPECT_FALSE(view_->MergeButtonEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, CommitOutcomeTest,
    ::testing::Values(
        CutCase{"CommittedThenCut", TcpRelay::Cut::AfterCommitAnswer, false, true,
                "Połączenie z serwerem zerwało się w trakcie zatwierdzania transakcji, ale dane zostały zapisane: w "
                "bazie docelowej jest grupa"},
        CutCase{"CutBeforeCommit", TcpRelay::Cut::BeforeCommit, false, false, ""},
        CutCase{"CheckFailsToo", TcpRelay::Cut::AfterCommitAnswer, true, true,
                "Połączenie z serwerem zerwało się w trakcie zatwierdzania transakcji i nie wiadomo, czy dane "
                "zostały zapisane"}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return info.param.name; });

// The server's COMMIT waits behind a backup's block of commits (as behind a
// semi-synchronous replica) when the connection breaks, and goes on once the
// block ends. Whatever the run tells the operator must hold afterwards:
// "not saved" only when the commit can no longer land. Named ServerWide: the
// block holds every commit of the server.
class ServerWideCommitHeldTest : public MergeTest {};

TEST_F(ServerWideCommitHeldTest, CommitThatMayStillLandIsNeverCalledUnsaved)
{
    AddCustomer(source_, 1, 1, "5.00", "0.00");
    AddCustomer(source_, 2, 2, "-5.00", "0.00");
    const auto before = Checksums(target_);
    billing::RawDb blocker(options());
    const auto waitingCommits = [&blocker] {
        return std::stoll(blocker.Query("select count(*) from information_schema.PROCESSLIST where INFO = 'COMMIT'")
                              .at(0)
                              .at(0)
                              .value());
    };
    const auto waitFor = [](const std::function<bool()>& done) {
        for (int i = 0; i < 200 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return done();
    };
    TcpRelay relay(options().host, static_cast<std::uint16_t>(options().port), TcpRelay::Cut::AfterCommitSent);
    bool blocking = false;
    bool held = false;
    relay.BeforeCommit([&] {
        blocker.Exec("BACKUP STAGE START");
        blocking = true;
        blocker.Exec("BACKUP STAGE BLOCK_COMMIT");
    });
    relay.AfterCommitSent([&] { held = waitFor([&] { return waitingCommits() == 1; }); });
    ConnectionSettings settings = view_->Settings();
    settings.port = QString::number(relay.Port());
    view_->SetSettings(settings);
    RunOutcome outcome = RunOutcome::Saved;
    options_.outcome = &outcome;

    const std::exception_ptr failure = Run();
    if (blocking)
        blocker.Exec("BACKUP STAGE END");
    // Whatever the held COMMIT does once it may, it has done.
    EXPECT_TRUE(waitFor([&] { return waitingCommits() == 0; }));

    ASSERT_TRUE(relay.HasCut()) << MessageOf(failure) << "\n" << view_->LogText().toStdString();
    ASSERT_TRUE(held) << "the COMMIT never waited on the server";
    const bool saved = Int("select count(*) from " + Tgt("Userdb")) == 2;
    switch (outcome) {
        case RunOutcome::NotSaved:
            EXPECT_FALSE(saved) << "the run said \"not saved\", and the commit landed afterwards";
            EXPECT_EQ(Checksums(target_), before);
            EXPECT_TRUE(failure);
            EXPECT_EQ(view_->LogLines().back(), kRunFailed);
            break;
        case RunOutcome::Saved:
            EXPECT_TRUE(saved);
            break;
        case RunOutcome::Unknown:
            EXPECT_FALSE(view_->MergeButtonEnabled());
            break;
        default:
            ADD_FAILURE() << "outcome " << static_cast<int>(outcome);
    }
}

}  // namespace
}  // namespace harvoln::mergetest
