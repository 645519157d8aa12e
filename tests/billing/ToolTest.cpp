// harvoln-billing, the command-line tool of the demo and the benchmark.
#include "billing/Generator.h"
#include "billing/RawDb.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct Result {
    int exitCode = -1;
    std::string output;
};

// Runs the tool with these arguments, no shell between: a build folder
// whose path has a space (or any character a shell reads) stays one word.
// Standard output and error are read together. `variable`, when named, is
// set for the tool alone.
Result RunTool(const std::vector<std::string>& arguments, const std::pair<QString, QString>& variable = {})
{
    QStringList words;
    for (const std::string& argument : arguments)
        words << QString::fromStdString(argument);
    QProcess tool;
    if (!variable.first.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(variable.first, variable.second);
        tool.setProcessEnvironment(environment);
    }
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.setStandardInputFile(QProcess::nullDevice());
    tool.start(QStringLiteral(HARVOLN_BILLING_TOOL), words);
    Result result;
    if (!tool.waitForFinished(300000)) {
        tool.kill();
        tool.waitForFinished();
        result.output = std::string("did not start or end: ") + HARVOLN_BILLING_TOOL + "\n";
    }
    result.output += tool.readAll().toStdString();
    if (tool.exitStatus() == QProcess::NormalExit && tool.error() != QProcess::FailedToStart)
        result.exitCode = tool.exitCode();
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

    const std::pair<QString, QString> password{QStringLiteral("HARVOLN_TOOL_TEST_PASSWORD"),
                                               QString::fromStdString(this->options().password)};
    const Result result = RunTool({"--host",         this->options().host,
                                   "--port",         std::to_string(this->options().port),
                                   "--user",         this->options().user,
                                   "--password-env", "HARVOLN_TOOL_TEST_PASSWORD",
                                   "--database",     database,
                                   "--charset",      "latin2",
                                   "--customers",    "25",
                                   "--seed",         "5",
                                   "--first-key",    "100",
                                   "--documents",    "--monthly"},
                                  password);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("25 customers"), std::string::npos) << result.output;
    EXPECT_EQ(harvoln::billing::TableChecksums(db(), database), harvoln::billing::TableChecksums(db(), expected));
    EXPECT_EQ(*db().Scalar("SELECT TABLE_COLLATION FROM information_schema.TABLES WHERE TABLE_SCHEMA="
                           + db().Quote(database) + " AND TABLE_NAME='Userdb'"),
              "latin2_general_ci");

    const Result dropped =
        RunTool({"--password-env", "HARVOLN_TOOL_TEST_PASSWORD", "--database", database, "--drop"}, password);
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
