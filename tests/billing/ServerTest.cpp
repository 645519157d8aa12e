// The test server itself: the variables are set, the server answers, and a
// server that cannot be reached gives a message that says so.
#include "billing/RawDb.h"
#include "support/TestSocket.h"
#include "support/TestSupport.h"

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace {

using harvoln::billing::RawDb;

// Checks the settings that lead to the test server. One test asks the server over db() who and
// where it is and compares the answers with options(); the other two do without the fixture, spoil
// the port setting and expect a std::runtime_error that names the cause.
class ServerTest : public harvoln::test::DatabaseTest {};

TEST_F(ServerTest, AnswersOverTcpWithThePrivateUser)
{
    EXPECT_EQ(*db().Scalar("SELECT 1"), "1");
    EXPECT_GT(db().ThreadId(), 0u);
    EXPECT_EQ(*db().Scalar("SELECT @@character_set_client"), "utf8mb4");
    const std::string user = *db().Scalar("SELECT CURRENT_USER()");
    // CURRENT_USER() gives the account the server matched, with its host part, so an account for
    // localhost or % would fail here.
    EXPECT_EQ(user, options().user + "@127.0.0.1");
    EXPECT_EQ(*db().Scalar("SELECT @@port"), std::to_string(options().port));
    // Not the machine's own server: the private one uses its own data folder.
    EXPECT_NE(*db().Scalar("SELECT @@datadir"), "/var/lib/mysql/");
}

TEST(UnreachableServer, WrongPortFailsWithAnUnreachableMessage)
{
    RawDb::Options options = harvoln::test::ServerOptions();
    options.port = harvoln::test::TcpSocket::ClosedPort();
    try {
        // The constructor itself connects, so the exception has to come from this line.
        RawDb db(options);
        FAIL() << "connected to a closed port";
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("test server unreachable at 127.0.0.1:" + std::to_string(options.port)),
                  std::string::npos)
            << message;
    }
}

TEST(UnreachableServer, MissingVariablesFailWithAnUnreachableMessage)
{
    // An optional keeps "not set" apart from "set but empty", so the end of the test can restore
    // either state.
    const std::optional<QByteArray> port =
        qEnvironmentVariableIsSet("HARVOLN_TEST_PORT") ? std::optional(qgetenv("HARVOLN_TEST_PORT")) : std::nullopt;
    qunsetenv("HARVOLN_TEST_PORT");
    try {
        harvoln::test::ServerOptions();
        // Unlike FAIL, this does not return from the test, so the variable is still put back
        // below.
        ADD_FAILURE() << "ServerOptions accepted a missing HARVOLN_TEST_PORT";
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("test server unreachable"), std::string::npos) << message;
        EXPECT_NE(message.find("HARVOLN_TEST_PORT"), std::string::npos) << message;
        EXPECT_NE(message.find("scripts/test"), std::string::npos) << message;
    }
    if (port) {
        qputenv("HARVOLN_TEST_PORT", *port);
    }
}

}  // namespace
