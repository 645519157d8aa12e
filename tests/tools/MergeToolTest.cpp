// harvoln-merge as an operator runs it: a dry run that changes nothing and
// says what a real run adds, the real run that adds it, and the exit codes of
// runs that fail or are called wrongly.
#include "billing/Generator.h"
#include "billing/RawDb.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace harvoln::tooltest {
namespace {

using billing::RawDb;

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

class MergeToolTest : public test::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (HasFatalFailure())
            return;
        source_ = NewBillingDatabase("utf8mb4", "hm_cli_src");
        target_ = NewBillingDatabase("utf8mb4", "hm_cli_tgt");
        billing::GeneratorOptions source;
        source.customers = 40;
        billing::GenerateBillingData(db(), source_, source);
        billing::GeneratorOptions target;
        target.seed = 9;
        target.customers = 25;
        target.iniNumeracjaMiesieczna = "1";
        billing::GenerateBillingData(db(), target_, target);
    }

    // The connection options of the private server and the two databases.
    QStringList Connection(const std::string& target) const
    {
        return {QStringLiteral("--server"), QString::fromStdString(options().host),
                QStringLiteral("--port"),   QString::number(options().port),
                QStringLiteral("--source"), QString::fromStdString(source_),
                QStringLiteral("--target"), QString::fromStdString(target),
                QStringLiteral("--user"),   QString::fromStdString(options().user)};
    }

    // Runs the tool without a terminal, the password in the environment
    // unless told otherwise.
    ToolRun Run(const QStringList& arguments, bool withPassword = true) const
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("HARVOLN_PASSWORD"));
        if (withPassword)
            environment.insert(QStringLiteral("HARVOLN_PASSWORD"), QString::fromStdString(options().password));
        tool.setProcessEnvironment(environment);
        tool.setStandardInputFile(QProcess::nullDevice());
        tool.start(QStringLiteral(HARVOLN_MERGE_TOOL), arguments);
        ToolRun run;
        if (!tool.waitForFinished(120000)) {
            tool.kill();
            tool.waitForFinished();
            return run;
        }
        run.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
        run.out = QString::fromUtf8(tool.readAllStandardOutput());
        run.err = QString::fromUtf8(tool.readAllStandardError());
        return run;
    }

    // The summary's lines after its heading: rows per table, the numbers
    // and OffsetUser.
    static QStringList Summary(const QString& out)
    {
        const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const qsizetype heading = lines.indexOf(QRegularExpression(QStringLiteral("^Podsumowanie.*:$")));
        return heading < 0 ? QStringList() : lines.mid(heading + 1);
    }

    std::string source_;
    std::string target_;
};

TEST_F(MergeToolTest, DryRunChangesNothingAndTheRealRunAddsWhatItSaid)
{
    const auto before = billing::TableChecksums(db(), target_);

    const ToolRun dry = Run(Connection(target_) << QStringLiteral("--dry-run"));

    ASSERT_EQ(dry.exitCode, 0) << dry.out.toStdString() << dry.err.toStdString();
    EXPECT_TRUE(
        dry.out.contains(QStringLiteral("\nPróba zakończona: transakcja wycofana, dane nie zostały zapisane.\n")))
        << dry.out.toStdString();
    EXPECT_FALSE(dry.out.contains(QStringLiteral("Dane zapisane.")));
    EXPECT_EQ(billing::TableChecksums(db(), target_), before);
    const QStringList said = Summary(dry.out);
    EXPECT_TRUE(said.contains(QStringLiteral("  Userdb         klienci                             40")))
        << dry.out.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("  Grupy          grupa połączonych klientów           1")));
    EXPECT_TRUE(said.filter(QStringLiteral("Numery wpłat: od ")).size() == 1) << dry.out.toStdString();

    const ToolRun real = Run(Connection(target_));

    ASSERT_EQ(real.exitCode, 0) << real.out.toStdString() << real.err.toStdString();
    EXPECT_TRUE(
        real.out.contains(QStringLiteral("\nZatwierdzenie transakcji\n\nBazy zostały połączone poprawnie. "
                                         "Dane zapisane.\n")))
        << real.out.toStdString();
    // The same rows and the same document numbers: the numbers continue
    // the latest one, whatever keys the rolled-back run used up.
    EXPECT_EQ(Summary(real.out), Summary(dry.out));
    EXPECT_EQ(Summary(real.out).filter(QStringLiteral("  Numery")).size(), 2) << real.out.toStdString();
    EXPECT_EQ(db().ScalarInt("select count(*) from " + Name(target_) + ".Userdb"), 65);
    // The numbers it says are the numbers written.
    const QString last =
        Summary(real.out).filter(QStringLiteral("Numery wezwań")).value(0).section(QLatin1Char(' '), -1);
    EXPECT_EQ(db().ScalarInt("select count(*) from " + Name(target_)
                             + ".Pz where PZ_NUMERTXT = " + db().Quote(last.toStdString())
                             + " and PZ_INDEX = (select max(PZ_INDEX) from " + Name(target_) + ".Pz)"),
              1)
        << real.out.toStdString();
}

TEST_F(MergeToolTest, FailedRunsAndWrongCallsSayWhyAndExitNonZero)
{
    // A target constraint that the copied devices break fails the copy.
    const long long highest = db().ScalarInt("select max(U_INDEX) from " + Name(target_) + ".Userdb");
    db().Exec("ALTER TABLE " + Name(target_)
              + ".Mac ADD CONSTRAINT brak CHECK (M_INDEXUSER <= " + std::to_string(highest) + ")");
    const auto before = billing::TableChecksums(db(), target_);
    const struct {
        const char* name;
        QStringList arguments;
        bool withPassword;
        int exitCode;
        const char* said;  // on standard output and error together
    } cases[] = {
        {"failing statement", Connection(target_), true, 1, "Error in \"SqlHelpers -> Database1.ExecQuery\""},
        {"failing dry run", Connection(target_) << QStringLiteral("--dry-run"), true, 1,
         "Błąd! Operacja przerwana. Dane nie zostały zapisane."},
        {"missing target", Connection(target_ + "_brak"), true, 1, "Błąd połączenia! Operacja przerwana."},
        {"no password", Connection(target_), false, 2, "brak hasła"},
        {"password on the command line", Connection(target_) << QStringLiteral("--password") << QStringLiteral("x"),
         true, 2, "hasła nie podaje się w wierszu poleceń"},
        {"missing option", {QStringLiteral("--server"), QStringLiteral("127.0.0.1")}, true, 2, "brak opcji --source"},
        {"unknown option", Connection(target_) << QStringLiteral("--szybko"), true, 2, "nieznana opcja --szybko"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = Run(c.arguments, c.withPassword);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out.toStdString() << run.err.toStdString();
        EXPECT_TRUE((run.out + run.err).contains(QString::fromUtf8(c.said)))
            << run.out.toStdString() << run.err.toStdString();
        EXPECT_FALSE((run.out + run.err).contains(QString::fromStdString(options().password)));
    }
    EXPECT_EQ(billing::TableChecksums(db(), target_), before);
}

// --version and --help answer before anything else is looked at: no
// server, no password, whatever other options stand beside them.
TEST(MergeToolCallTest, VersionAndHelpAnswerWithoutAServer)
{
    const struct {
        const char* name;
        QStringList arguments;
        const char* out;  // the whole standard output, or a line of it
        bool whole;
    } cases[] = {
        {"version", {QStringLiteral("--version")}, "harvoln-merge " HARVOLN_VERSION "\n", true},
        {"version after other options",
         {QStringLiteral("--server"), QStringLiteral("192.0.2.1"), QStringLiteral("--version")},
         "harvoln-merge " HARVOLN_VERSION "\n",
         true},
        {"help lists --version", {QStringLiteral("--help")}, "\n  --version ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("HARVOLN_PASSWORD"));
        tool.setProcessEnvironment(environment);
        tool.setStandardInputFile(QProcess::nullDevice());
        tool.start(QStringLiteral(HARVOLN_MERGE_TOOL), c.arguments);
        ASSERT_TRUE(tool.waitForFinished(60000));
        const QString out = QString::fromUtf8(tool.readAllStandardOutput());
        EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        if (c.whole)
            EXPECT_EQ(out.toStdString(), c.out);
        else
            EXPECT_TRUE(out.contains(QString::fromUtf8(c.out))) << out.toStdString();
    }
}

}  // namespace
}  // namespace harvoln::tooltest
