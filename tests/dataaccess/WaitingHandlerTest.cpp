#include "ServerConnection.h"
#include "dataaccess/Connection.h"
#include "dataaccess/Exceptions.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace harvoln {
namespace {

using namespace std::chrono_literals;

using WaitingHandlerTest = test::ConnectedTableTest;

// A statement that keeps the server busy for a while calls the handler on
// the caller's thread meanwhile, and its result, or its failure, comes back
// as without a handler; without one, nothing is called.
TEST_F(WaitingHandlerTest, LongStatementCallsTheHandlerOnTheCallersThread)
{
    const std::thread::id caller = std::this_thread::get_id();
    int calls = 0;
    bool elsewhere = false;
    connection_->SetWaitingHandler(
        [&] {
            ++calls;
            elsewhere = elsewhere || std::this_thread::get_id() != caller;
        },
        20ms);

    const auto rows = connection_->Execute("SELECT SLEEP(0.5), 7", true);
    ASSERT_EQ(rows->rows.size(), 1u);
    EXPECT_EQ(*rows->rows[0][1], QByteArray("7"));
    EXPECT_GE(calls, 5);
    EXPECT_FALSE(elsewhere);

    calls = 0;
    try {
        connection_->Execute("SELECT SLEEP(0.2), x FROM brak_tabeli", true);
        ADD_FAILURE() << "no failure";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.ErrorCode(), 1146u);
    }
    EXPECT_EQ(connection_->Execute("SELECT 2", true)->rows.size(), 1u);

    connection_->SetWaitingHandler({});
    calls = 0;
    connection_->Execute("SELECT SLEEP(0.2)", false);
    EXPECT_EQ(calls, 0);
}

// The handler runs while the connection waits for the server: a statement
// it sends on the same connection is refused (it would read the other's
// answer), and a failure it throws goes on only once the statement has
// ended, with the connection still in step.
TEST_F(WaitingHandlerTest, HandlerCannotSendAndItsFailureWaitsForTheStatement)
{
    bool refused = false;
    connection_->SetWaitingHandler(
        [&] {
            try {
                connection_->Execute("INSERT INTO t VALUES (2)", false);
            } catch (const EDatabaseError&) {
                throw;
            } catch (const Exception&) {
                refused = true;
            }
        },
        20ms);
    connection_->Execute("INSERT INTO t SELECT 1 FROM (SELECT SLEEP(0.2)) s", false);
    EXPECT_TRUE(refused);
    EXPECT_EQ(Rows(), 1);

    connection_->SetWaitingHandler([] { throw std::runtime_error("okno"); }, 20ms);
    EXPECT_THROW(connection_->Execute("INSERT INTO t SELECT 3 FROM (SELECT SLEEP(0.2)) s", false), std::runtime_error);
    EXPECT_EQ(Rows(), 2);
    connection_->SetWaitingHandler({});
    EXPECT_EQ(connection_->Execute("SELECT 4", true)->rows.size(), 1u);
}

}  // namespace
}  // namespace harvoln
