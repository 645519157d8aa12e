#pragma once
// harvoln-merge run as an operator runs it, against two databases of the
// private server: the fixture of MergeToolTest.cpp and, for what only POSIX
// systems have (terminals, signals, file modes), MergeToolTestPosix.cpp.
#include "billing/Generator.h"
#include "billing/RawDb.h"
#include "support/OwnerOnly.h"
#include "support/ProgramOutput.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace harvoln::tooltest {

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

    // The connection options of the private server (or of a relay to it on
    // `port`) and the two databases.
    QStringList Connection(const std::string& target, unsigned port = 0) const
    {
        return {QStringLiteral("--server"), QString::fromStdString(options().host),
                QStringLiteral("--port"),   QString::number(port != 0 ? port : options().port),
                QStringLiteral("--source"), QString::fromStdString(source_),
                QStringLiteral("--target"), QString::fromStdString(target),
                QStringLiteral("--user"),   QString::fromStdString(options().user)};
    }

    // The connection options with the port given as `port`.
    QStringList WithPort(const QString& port) const
    {
        QStringList arguments = Connection(target_);
        arguments[3] = port;
        return arguments;
    }

    // Runs the tool without a terminal, the password (the server's unless
    // given) in the environment unless told otherwise. HOME (USERPROFILE on
    // Windows) is a folder of the test's own: the machine's ~/.my.cnf stays
    // out of it.
    ToolRun Run(const QStringList& arguments, bool withPassword = true, const QString& password = QString()) const
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home_.path());
        environment.insert(QStringLiteral("USERPROFILE"), QDir::toNativeSeparators(home_.path()));
        environment.remove(QStringLiteral("HARVOLN_PASSWORD"));
        if (withPassword)
            environment.insert(QStringLiteral("HARVOLN_PASSWORD"),
                               password.isEmpty() ? QString::fromStdString(options().password) : password);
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
        run.out = test::ProgramText(tool.readAllStandardOutput());
        run.err = test::ProgramText(tool.readAllStandardError());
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

    // An option file the tool reads, at `path`, for its owner alone unless
    // `permissions` say otherwise, and the run that reads it.
    struct OptionFileCase {
        const char* name;
        QString file;
        QString path;
        QFileDevice::Permissions permissions;
        QStringList arguments;
        bool environmentPassword;
        int exitCode;
        const char* said;  // on standard error, "" for nothing
    };
    static constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

    // [client] with the private server's address, user and password.
    QString RightOptionFile() const
    {
        return QStringLiteral("[client]\n") + OptionFileServer() + OptionFileUser()
               + QStringLiteral("password = %1\n").arg(QString::fromStdString(options().password));
    }
    QString OptionFileServer() const
    {
        return QStringLiteral("host = %1\nport = %2\n").arg(QString::fromStdString(options().host)).arg(options().port);
    }
    QString OptionFileUser() const
    {
        return QStringLiteral("user = \"%1\"\n").arg(QString::fromStdString(options().user));
    }
    // The two databases of a dry run, nothing of the server.
    QStringList DatabasesOnly() const
    {
        return {QStringLiteral("--source"), QString::fromStdString(source_), QStringLiteral("--target"),
                QString::fromStdString(target_), QStringLiteral("--dry-run")};
    }
    QString OptionFileInHome() const { return home_.filePath(QStringLiteral(".my.cnf")); }
    QString NamedOptionFile() const { return home_.filePath(QStringLiteral("harvoln.cnf")); }

    // Writes the case's file alone (the other one removed), runs the tool
    // and checks what it said; no password shows.
    void CheckOptionFile(const OptionFileCase& c) const
    {
        SCOPED_TRACE(c.name);
        QFile::remove(NamedOptionFile());
        QFile::remove(OptionFileInHome());
        {
            QFile file(c.path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.file.toUtf8());
        }
        ASSERT_TRUE(test::GiveOwnerAlone(c.path));
        ASSERT_TRUE(QFile::setPermissions(c.path, c.permissions));

        const ToolRun run = Run(c.arguments, c.environmentPassword);

        EXPECT_EQ(run.exitCode, c.exitCode) << run.out.toStdString() << run.err.toStdString();
        if (*c.said != '\0')
            EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.said))) << run.err.toStdString();
        else
            EXPECT_EQ(run.err, QString());
        EXPECT_FALSE((run.out + run.err).contains(QString::fromStdString(options().password)));
        EXPECT_FALSE((run.out + run.err).contains(QStringLiteral("Zle-Haslo-77")));
    }

    // Every case in turn; none of them changes the target.
    template <std::size_t N>
    void CheckOptionFiles(const OptionFileCase (&cases)[N])
    {
        const auto before = billing::TableChecksums(db(), target_);
        for (const OptionFileCase& c : cases) {
            CheckOptionFile(c);
            if (::testing::Test::HasFatalFailure())
                return;
        }
        EXPECT_EQ(billing::TableChecksums(db(), target_), before);
    }

    std::string source_;
    std::string target_;
    QTemporaryDir home_;
};

}  // namespace harvoln::tooltest
