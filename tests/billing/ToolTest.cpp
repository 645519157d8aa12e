// harvoln-billing, the command-line tool of the demo and the benchmark.
#include "billing/Generator.h"
#include "billing/RawDb.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Result {
    int exitCode = -1;
    std::string output;
};

Result RunTool(const std::string& arguments) {
    const std::string command = std::string(HARVOLN_BILLING_TOOL) + " " + arguments + " 2>&1";
    Result result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.output.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

class ToolTest : public harvoln::test::DatabaseTest {};

TEST_F(ToolTest, CreatesAndFillsADatabaseLikeTheGenerator) {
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
    const Result result = RunTool("--host " + this->options().host + " --port " + std::to_string(this->options().port) +
                              " --user " + this->options().user +
                              " --password-env HARVOLN_TOOL_TEST_PASSWORD --database " + database +
                              " --charset latin2 --customers 25 --seed 5 --first-key 100 --documents --monthly");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("25 customers"), std::string::npos) << result.output;
    EXPECT_EQ(harvoln::billing::TableChecksums(db(), database), harvoln::billing::TableChecksums(db(), expected));
    EXPECT_EQ(*db().scalar("SELECT TABLE_COLLATION FROM information_schema.TABLES WHERE TABLE_SCHEMA=" +
                           db().quote(database) + " AND TABLE_NAME='Userdb'"),
              "latin2_general_ci");

    const Result dropped = RunTool("--password-env HARVOLN_TOOL_TEST_PASSWORD --database " + database + " --drop");
    EXPECT_EQ(dropped.exitCode, 0) << dropped.output;
    EXPECT_EQ(db().scalarInt("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME=" +
                             db().quote(database)),
              0);
}

TEST(ToolArguments, RefusesAPasswordOnTheCommandLine) {
    const Result result = RunTool("--database x --password secret");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.output.find("--password-env"), std::string::npos) << result.output;
}

TEST(ToolArguments, NamesAMissingPasswordVariable) {
    const Result result = RunTool("--database x --password-env HARVOLN_NO_SUCH_VARIABLE_SET");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.output.find("HARVOLN_NO_SUCH_VARIABLE_SET"), std::string::npos) << result.output;
}

}  // namespace
