// harvoln-billing, the command-line tool of the demo and the benchmark.
#include "billing/Generator.h"
#include "billing/RawDb.h"
#include "support/ProgramOutput.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Runs the billing tool as a child process and judges it by its exit code and printed text.
// RunTool starts it and packs both into a Result, whose exitCode stays -1 when the tool did not
// start, crashed or was killed at the time limit. One test lets the tool fill a database, compares
// it with one filled in-process by GenerateBillingData and then has the tool drop it; the other
// feeds it wrong calls.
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
        // Setting an environment replaces the inherited one as a whole, so the variable is added
        // to a copy of the current one.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(variable.first, variable.second);
        tool.setProcessEnvironment(environment);
    }
    tool.setProcessChannelMode(QProcess::MergedChannels);
    // Reading standard input gives its end at once, so the tool cannot sit waiting for typed
    // input.
    tool.setStandardInputFile(QProcess::nullDevice());
    tool.start(QStringLiteral(HARVOLN_BILLING_TOOL), words);
    Result result;
    // False after five minutes, but also when the tool could not be started; the message below
    // covers both.
    if (!tool.waitForFinished(300000)) {
        tool.kill();
        tool.waitForFinished();
        result.output = std::string("did not start or end: ") + HARVOLN_BILLING_TOOL + "\n";
    }
    result.output += harvoln::test::ProgramText(tool.readAll()).toStdString();
    // A program that failed to start still reports NormalExit and code 0, so the error is checked
    // as well, or it would pass for a success.
    if (tool.exitStatus() == QProcess::NormalExit && tool.error() != QProcess::FailedToStart)
        result.exitCode = tool.exitCode();
    return result;
}

class ToolTest : public harvoln::test::DatabaseTest {};

TEST_F(ToolTest, CreatesAndFillsADatabaseLikeTheGenerator)
{
    const std::string database = harvoln::test::UniqueDatabaseName("tool");
    // Registered before the tool runs, so the database is dropped even when the ASSERT below ends
    // the test early.
    DropAfterTest(database);
    const std::string expected = NewBillingDatabase("latin2", "tool_ref");
    // Customers 25, seed 5 and first key 100 must match the tool's arguments below; a change on
    // one side alone makes the checksums differ.
    harvoln::billing::GeneratorOptions options;
    options.customers = 25;
    options.seed = 5;
    options.firstCustomerKey = 100;
    options.iniNumeracjaMiesieczna = "1";
    harvoln::billing::GenerateBillingData(db(), expected, options);

    // The local variable options hides the fixture's method of that name, hence this->options()
    // here and below.
    const std::pair<QString, QString> password{QStringLiteral("HARVOLN_TOOL_TEST_PASSWORD"),
                                               QString::fromStdString(this->options().password)};
    // The mysql client's forms.
    const Result result = RunTool(
        {"-h", this->options().host, "-P" + std::to_string(this->options().port), "--user=" + this->options().user,
         "--password-env", "HARVOLN_TOOL_TEST_PASSWORD", "--database", database, "--charset", "latin2", "--customers",
         "25", "--seed", "5", "--first-key", "100", "--documents", "--monthly"},
        password);
    // An ASSERT, since the comparisons below mean nothing without a filled database.
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("klienci 25,"), std::string::npos) << result.output;
    EXPECT_EQ(harvoln::billing::TableChecksums(db(), database), harvoln::billing::TableChecksums(db(), expected));
    EXPECT_EQ(*db().Scalar("SELECT TABLE_COLLATION FROM information_schema.TABLES WHERE TABLE_SCHEMA="
                           + db().Quote(database) + " AND TABLE_NAME='Userdb'"),
              "latin2_general_ci");

    // A password on the command line works, with a warning.
    const Result dropped = RunTool({"-p" + this->options().password, "--database", database, "--drop"});
    EXPECT_EQ(dropped.exitCode, 0) << dropped.output;
    EXPECT_NE(dropped.output.find("uwaga: hasło podane w wierszu poleceń"), std::string::npos) << dropped.output;
    EXPECT_EQ(
        db().ScalarInt("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME=" + db().Quote(database)),
        0);
}

// A wrong call is one line in Polish naming the mistake, exit code 2; a word
// after -p (most likely a password) is not repeated.
TEST(ToolArguments, WrongCallsAreOneLineNamingTheMistake)
{
    // Each case pairs the arguments with the text that must directly follow the program's name in
    // the output.
    const struct {
        std::vector<std::string> arguments;
        const char* said;
    } cases[] = {
        {{"--database", "x", "--password", "sekret"}, "nadmiarowy argument po --password"},
        {{"--database", "x", "-p", "sekret"}, "nadmiarowy argument po -p"},
        {{"--database", "x", "--password-env", "HARVOLN_NO_SUCH_VARIABLE_SET"},
         "zmienna HARVOLN_NO_SUCH_VARIABLE_SET z hasłem nie jest ustawiona"},
        {{"--database", "x", "--szybko"}, "nieznana opcja --szybko"},
        {{"--database", "x", "-x"}, "nieznana opcja -x"},
        {{"--database", "x", "-P", "0"}, "port to liczba od 1 do 65535"},
        {{"--database", "x", "--customers", "dużo"}, "opcja --customers wymaga liczby"},
        {{"--database", "x", "-p"}, "-p pyta o hasło w terminalu"},
        {{"--customers", "5"}, "brak opcji --database"},
        {{"--database"}, "opcja --database wymaga wartości"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        const Result result = RunTool(c.arguments);
        EXPECT_EQ(result.exitCode, 2);
        // Position 0 means that nothing, not even a warning, is printed before the message.
        EXPECT_EQ(result.output.find("harvoln-billing: " + std::string(c.said)), 0u) << result.output;
        // The distance from the first hint to the end equals the hint's own length, so the output
        // ends with it and nothing follows.
        EXPECT_EQ(result.output.size() - result.output.find(" (spróbuj --help)\n"),
                  std::string(" (spróbuj --help)\n").size())
            << result.output;
        // Covers the two cases that pass "sekret" as a separate word; in the others it holds
        // trivially.
        EXPECT_EQ(result.output.find("sekret"), std::string::npos) << result.output;
    }
}

}  // namespace
