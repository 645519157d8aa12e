// Ctrl-C during a run, at the level of its statements: the one in flight is
// cancelled, later ones refused, ROLLBACK let through.
#include "RunInterrupt.h"

#include "dataaccess/Exceptions.h"
#include "dataaccess/ServerConnection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace harvoln::tooltest {
namespace {

class RunInterruptTest : public test::ConnectedTest {
protected:
    void SetUp() override
    {
        ConnectedTest::SetUp();
        if (HasFatalFailure())
            return;
        connection_->AddObserver(&interrupt_);
    }
    void TearDown() override
    {
        if (connection_)
            connection_->RemoveObserver(&interrupt_);
        ConnectedTest::TearDown();
    }

    RunInterrupt interrupt_;
};

TEST_F(RunInterruptTest, CancelsTheStatementInFlightThenRefusesAllButRollback)
{
    const unsigned long thread = connection_->ThreadId();
    // Sent once the server runs the statement.
    std::thread signal([this, thread] {
        for (int i = 0; i < 300; ++i) {
            if (db().ScalarInt("select count(*) from information_schema.processlist where id = "
                               + std::to_string(thread) + " and info like 'select sleep%'")
                > 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        interrupt_.Interrupt(SIGINT);
    });
    unsigned errorCode = 0;
    try {
        connection_->Execute(QByteArrayLiteral("select sleep(60)"), true);
    } catch (const EDatabaseError& failure) {
        errorCode = failure.ErrorCode();
    }
    signal.join();

    EXPECT_EQ(errorCode, 1317u);  // Query execution was interrupted
    EXPECT_EQ(interrupt_.Signal(), SIGINT);
    EXPECT_THROW(connection_->Execute(QByteArrayLiteral("select 1"), true), Exception);
    EXPECT_THROW(connection_->Execute(QByteArrayLiteral("COMMIT"), false), Exception);
    EXPECT_NO_THROW(connection_->Execute(QByteArrayLiteral("ROLLBACK"), false));
    connection_->Close();
    EXPECT_THROW(connection_->Open(), Exception);
}

TEST_F(RunInterruptTest, OnlyTheFirstSignalCountsAndOnlyARunThatSavedNothingWasStopped)
{
    EXPECT_FALSE(interrupt_.Stopped(RunOutcome::NotSaved));
    EXPECT_NO_THROW(connection_->Execute(QByteArrayLiteral("select 1"), true));

    interrupt_.Interrupt(SIGTERM);
    interrupt_.Interrupt(SIGINT);

    EXPECT_EQ(interrupt_.Signal(), SIGTERM);
    EXPECT_EQ(interrupt_.ExitCode(), 143);
    const struct {
        RunOutcome outcome;
        bool stopped;
    } cases[] = {
        {RunOutcome::NotSaved, true},
        {RunOutcome::DryRun, true},
        // The commit went through before the signal could stop it.
        {RunOutcome::Saved, false},
        // What the check of a lost commit says, not the signal.
        {RunOutcome::Unknown, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        EXPECT_EQ(interrupt_.Stopped(c.outcome), c.stopped);
    }
}

}  // namespace
}  // namespace harvoln::tooltest
