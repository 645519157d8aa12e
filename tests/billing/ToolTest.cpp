// harvoln-billing, the command-line tool of the demo and the benchmark.
#include "billing/Generator.h"
#include "billing/RawDb.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Result {
    int exitCode = -1;
    std::string output;
};

// Runs the tool with these arguments, no shell between: a build folder
// whose path has a space (or any character a shell reads) stays one word.
// Standard output and error are read together.
Result RunTool(const std::vector<std::string>& arguments)
{
    Result result;
    std::vector<std::string> words{HARVOLN_BILLING_TOOL};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        result.output = "pipe failed";
        return result;
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    ::posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    ::posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        result.output = std::string("cannot start ") + HARVOLN_BILLING_TOOL;
        return result;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (n > 0) {
            result.output.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

class ToolTest : public harvoln::test::DatabaseTest {};

TEST_F(ToolTest, CreatesAndFillsADatabaseLikeTheGenerator)
{
    const std::string database = harvoln::test::UniqueDatabaseName("tool");
    DropAfterTest(database);
    const std::string expected = NewBillingDatabase("latin2", "tool_ref");
    harvoln::billing::GeneratorOptions options;
    options.customers = 25;
    options.seed = 5;
    options.firstCustomerKey = 100;
    options.iniNumeracjaMiesieczna = "1";
    harvoln::billing::GenerateBillingData(db(), expected, options);

    ::setenv("HARVOLN_TOOL_TEST_PASSWORD", this->options().password.c_str(), 1);
    const Result result = RunTool({"--host",         this->options().host,
                                   "--port",         std::to_string(this->options().port),
                                   "--user",         this->options().user,
                                   "--password-env", "HARVOLN_TOOL_TEST_PASSWORD",
                                   "--database",     database,
                                   "--charset",      "latin2",
                                   "--customers",    "25",
                                   "--seed",         "5",
                                   "--first-key",    "100",
                                   "--documents",    "--monthly"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("25 customers"), std::string::npos) << result.output;
    EXPECT_EQ(harvoln::billing::TableChecksums(db(), database), harvoln::billing::TableChecksums(db(), expected));
    EXPECT_EQ(*db().Scalar("SELECT TABLE_COLLATION FROM information_schema.TABLES WHERE TABLE_SCHEMA="
                           + db().Quote(database) + " AND TABLE_NAME='Userdb'"),
              "latin2_general_ci");

    const Result dropped = RunTool({"--password-env", "HARVOLN_TOOL_TEST_PASSWORD", "--database", database, "--drop"});
    EXPECT_EQ(dropped.exitCode, 0) << dropped.output;
    EXPECT_EQ(
        db().ScalarInt("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME=" + db().Quote(database)),
        0);
}

TEST(ToolArguments, RefusesAPasswordOnTheCommandLine)
{
    const Result result = RunTool({"--database", "x", "--password", "secret"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.output.find("--password-env"), std::string::npos) << result.output;
}

TEST(ToolArguments, NamesAMissingPasswordVariable)
{
    const Result result = RunTool({"--database", "x", "--password-env", "HARVOLN_NO_SUCH_VARIABLE_SET"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.output.find("HARVOLN_NO_SUCH_VARIABLE_SET"), std::string::npos) << result.output;
}

}  // namespace
