// The test server itself: the variables are set, the server answers, and a
// server that cannot be reached gives a message that says so.
#include "billing/RawDb.h"
#include "support/TestSupport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using harvoln::billing::RawDb;

// A TCP port on 127.0.0.1 that nothing listens on (just released by us).
unsigned ClosedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot find a closed port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

class ServerTest : public harvoln::test::DatabaseTest {};

TEST_F(ServerTest, AnswersOverTcpWithThePrivateUser)
{
    EXPECT_EQ(*db().Scalar("SELECT 1"), "1");
    EXPECT_GT(db().ThreadId(), 0u);
    EXPECT_EQ(*db().Scalar("SELECT @@character_set_client"), "utf8mb4");
    const std::string user = *db().Scalar("SELECT CURRENT_USER()");
    EXPECT_EQ(user, options().user + "@127.0.0.1");
    EXPECT_EQ(*db().Scalar("SELECT @@port"), std::to_string(options().port));
    // Not the machine's own server: the private one uses its own data folder.
    EXPECT_NE(*db().Scalar("SELECT @@datadir"), "/var/lib/mysql/");
}

TEST(UnreachableServer, WrongPortFailsWithAnUnreachableMessage)
{
    RawDb::Options options = harvoln::test::ServerOptions();
    options.port = ClosedPort();
    try {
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
    const char* saved = std::getenv("HARVOLN_TEST_PORT");
    const std::optional<std::string> port = saved ? std::optional<std::string>(saved) : std::nullopt;
    ::unsetenv("HARVOLN_TEST_PORT");
    try {
        harvoln::test::ServerOptions();
        ADD_FAILURE() << "ServerOptions accepted a missing HARVOLN_TEST_PORT";
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("test server unreachable"), std::string::npos) << message;
        EXPECT_NE(message.find("HARVOLN_TEST_PORT"), std::string::npos) << message;
        EXPECT_NE(message.find("scripts/test"), std::string::npos) << message;
    }
    if (port) {
        ::setenv("HARVOLN_TEST_PORT", port->c_str(), 1);
    }
}

}  // namespace
