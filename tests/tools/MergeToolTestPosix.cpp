// harvoln-merge where only POSIX systems can check it: its terminal (a
// pseudo-terminal), the signals that stop it, and the modes of the files it
// reads and writes.
#include "MergeToolFixture.h"

#include "support/TestSocket.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace harvoln::tooltest {
namespace {

// An option file others may read warns to chmod it; one others may change
// is passed over, and the run has no password then.
TEST_F(MergeToolTest, OptionFileOthersMayReadIsWarnedAndOneTheyMayChangeSkipped)
{
    const QFileDevice::Permissions othersRead = kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther;  // 0644
    const QFileDevice::Permissions othersWrite =
        othersRead | QFileDevice::WriteGroup | QFileDevice::WriteOther;  // 0666
    const OptionFileCase cases[] = {
        {"password others can read", RightOptionFile(), OptionFileInHome(), othersRead, DatabasesOnly(), false, 0,
         "chmod 600"},
        {"file anyone can change", RightOptionFile(), OptionFileInHome(), othersWrite, DatabasesOnly(), false, 2,
         "pominięty"},
    };
    CheckOptionFiles(cases);
}

// The report is for its owner alone (0600), whether the run writes it anew
// or replaces a file others could read, and whatever the run's outcome.
TEST_F(MergeToolTest, ReportFileIsTheOwnersAlone)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const struct {
        const char* name;
        QStringList arguments;
        bool there;  // a file others may read (0644) is there already
        int exitCode;
    } cases[] = {
        {"real run", Connection(target_), false, 0},
        {"dry run over a file others could read", Connection(target_) << QStringLiteral("--dry-run"), true, 0},
        {"failed run", Connection(target_ + "_brak"), false, 1},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QStringLiteral("report%1.json").arg(++number));
        if (c.there) {
            {
                QFile old(path);
                ASSERT_TRUE(old.open(QIODevice::WriteOnly));
                old.write("old");
            }
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        }

        const ToolRun run = Run(c.arguments + QStringList{QStringLiteral("--report"), path});

        EXPECT_EQ(run.exitCode, c.exitCode) << run.out.toStdString() << run.err.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QJsonParseError error{};
        QJsonDocument::fromJson(file.readAll(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError);
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0600u);
    }
}

// Ctrl-C or SIGTERM while the run writes: the statement in flight is
// cancelled, the transaction rolled back, and the program says so and exits
// with 128 + the signal. A second Ctrl-C while it rolls back changes nothing.
TEST_F(MergeToolTest, InterruptRollsBackSaysSoAndExitsWithTheSignalsCode)
{
    // Big enough that the run is still writing when the signal comes.
    const std::string big = NewBillingDatabase("utf8mb4", "hm_cli_big");
    billing::GeneratorOptions generated;
    generated.customers = 30000;
    billing::GenerateBillingData(db(), big, generated);
    const auto before = billing::TableChecksums(db(), target_);
    const struct {
        const char* name;
        int signal;
        bool twice;
        // Another session holds the devices table: the run waits in its
        // copy, for as long as the test likes.
        bool devicesLocked;
        int exitCode;
    } cases[] = {
        {"SIGINT", SIGINT, false, false, 130},
        {"SIGINT in a waiting statement", SIGINT, false, true, 130},
        {"SIGTERM", SIGTERM, false, true, 143},
        {"SIGINT twice", SIGINT, true, true, 130},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.devicesLocked)
            db().Exec("lock tables " + Name(target_) + ".Mac read");
        QStringList arguments = Connection(target_);
        arguments[5] = QString::fromStdString(big);
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HARVOLN_PASSWORD"), QString::fromStdString(options().password));
        tool.setProcessEnvironment(environment);
        tool.setStandardInputFile(QProcess::nullDevice());
        tool.start(QStringLiteral(HARVOLN_MERGE_TOOL), arguments);
        ASSERT_TRUE(tool.waitForStarted());
        QByteArray out;
        const QByteArray writing =
            (c.devicesLocked ? QStringLiteral("Przepisywanie urządzeń") : QStringLiteral("Przepisywanie użytkowników"))
                .toUtf8();
        while (!out.contains(writing) && tool.state() == QProcess::Running) {
            tool.waitForReadyRead(1000);
            out += tool.readAllStandardOutput();
        }
        ASSERT_TRUE(out.contains(writing)) << out.toStdString();
        // The signal comes while the copy of the devices waits.
        bool waiting = !c.devicesLocked;
        for (int i = 0; i < 300 && !waiting; ++i) {
            waiting = db().ScalarInt(
                          "select count(*) from information_schema.processlist where state like "
                          "'Waiting for table metadata lock' and info like '%Mac%'")
                      > 0;
            if (!waiting)
                ::usleep(100000);
        }
        EXPECT_TRUE(waiting);
        ::kill(static_cast<pid_t>(tool.processId()), c.signal);
        if (c.twice) {
            // Once the first one is being handled.
            tool.waitForReadyRead(200);
            ::kill(static_cast<pid_t>(tool.processId()), c.signal);
        }
        const bool finished = tool.waitForFinished(120000);
        db().Exec("unlock tables");
        ASSERT_TRUE(finished);
        out += tool.readAllStandardOutput();
        const QString said = QString::fromUtf8(out + tool.readAllStandardError());

        ASSERT_EQ(tool.exitStatus(), QProcess::NormalExit) << said.toStdString();
        EXPECT_EQ(tool.exitCode(), c.exitCode) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("Przerwano: transakcja wycofana, dane nie zostały zapisane.\n")))
            << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("Dane zapisane."))) << said.toStdString();
        EXPECT_EQ(billing::TableChecksums(db(), target_), before);
    }
}

// harvoln-merge on a terminal of its own (a pseudo-terminal whose other end
// the test holds), asking for the password.
class TerminalRun {
public:
    // In `folder`, when given, with core files of any size allowed.
    explicit TerminalRun(const QStringList& arguments, const QString& folder = QString())
    {
        const QByteArray folderName = QFile::encodeName(folder);
        if (::openpty(&master_, &terminal_, nullptr, nullptr, nullptr) != 0)
            return;
        std::vector<std::string> words{HARVOLN_MERGE_TOOL};
        for (const QString& argument : arguments)
            words.push_back(argument.toStdString());
        child_ = ::fork();
        if (child_ == 0) {
            ::setsid();
            ::ioctl(terminal_, TIOCSCTTY, 0);
            ::dup2(terminal_, 0);
            ::dup2(terminal_, 1);
            ::dup2(terminal_, 2);
            ::unsetenv("HARVOLN_PASSWORD");
            if (!folderName.isEmpty()) {
                const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
                if (::chdir(folderName.constData()) != 0 || ::setrlimit(RLIMIT_CORE, &unlimited) != 0)
                    ::_exit(126);
            }
            std::vector<char*> argv;
            for (std::string& word : words)
                argv.push_back(word.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~TerminalRun()
    {
        if (child_ > 0 && !ended_) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
        if (master_ >= 0)
            ::close(master_);
        if (terminal_ >= 0)
            ::close(terminal_);
    }
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;

    bool Started() const { return child_ > 0; }
    pid_t Pid() const { return child_; }

    // What the program wrote until `text` appeared (or 30 s passed).
    QByteArray WaitFor(const QByteArray& text)
    {
        QElapsedTimer timer;
        timer.start();
        while (!screen_.contains(text) && timer.elapsed() < 30000) {
            pollfd readable{master_, POLLIN, 0};
            if (::poll(&readable, 1, 100) > 0) {
                char buffer[512];
                const ssize_t got = ::read(master_, buffer, sizeof buffer);
                if (got <= 0)
                    break;
                screen_.append(buffer, got);
            }
        }
        return screen_;
    }
    // Everything the program has written so far.
    QByteArray Screen()
    {
        pollfd readable{master_, POLLIN, 0};
        char buffer[512];
        while (::poll(&readable, 1, 200) > 0) {
            const ssize_t got = ::read(master_, buffer, sizeof buffer);
            if (got <= 0)
                break;
            screen_.append(buffer, got);
        }
        return screen_;
    }
    void Type(const QByteArray& keys) { (void)!::write(master_, keys.constData(), static_cast<size_t>(keys.size())); }

    // Waits for the program to end; true when it did within 30 s.
    bool Ended()
    {
        for (int i = 0; i < 300 && !ended_; ++i) {
            Screen();  // a full terminal would hold the program up
            ended_ = ::waitpid(child_, &status_, WNOHANG) == child_;
            if (!ended_)
                ::usleep(100000);
        }
        return ended_;
    }
    // After Ended: how the program ended, as waitpid tells it.
    int Status() const { return status_; }
    // Whether the terminal shows what is typed.
    bool Echoes() const
    {
        termios settings{};
        return ::tcgetattr(terminal_, &settings) == 0 && (settings.c_lflag & ECHO);
    }

private:
    int master_ = -1;
    int terminal_ = -1;
    pid_t child_ = -1;
    bool ended_ = false;
    int status_ = 0;
    QByteArray screen_;
};

TEST_F(MergeToolTest, TerminalShowsWhatIsTypedAgainHoweverThePasswordPromptEnds)
{
    const struct {
        const char* name;
        std::function<void(TerminalRun&)> end;
    } cases[] = {
        {"Ctrl-C", [](TerminalRun& run) { run.Type("\x03"); }},
        {"SIGTERM", [](TerminalRun& run) { ::kill(run.Pid(), SIGTERM); }},
        {"SIGHUP", [](TerminalRun& run) { ::kill(run.Pid(), SIGHUP); }},
        {"SIGUSR1", [](TerminalRun& run) { ::kill(run.Pid(), SIGUSR1); }},
        {"SIGALRM", [](TerminalRun& run) { ::kill(run.Pid(), SIGALRM); }},
        {"SIGPIPE", [](TerminalRun& run) { ::kill(run.Pid(), SIGPIPE); }},
        {"SIGABRT", [](TerminalRun& run) { ::kill(run.Pid(), SIGABRT); }},
        {"end of input", [](TerminalRun& run) { run.Type("\x04"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalRun run(Connection(target_));
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.WaitFor("Hasło: ").contains("Hasło: "));
        // The prompt is out before the echo goes off: wait for that too.
        for (int i = 0; i < 100 && run.Echoes(); ++i)
            ::usleep(20000);
        ASSERT_FALSE(run.Echoes());
        c.end(run);
        ASSERT_TRUE(run.Ended());
        EXPECT_TRUE(run.Echoes());
    }
}

// A crash while the password is held leaves no core file with the password
// in it, although core files are allowed.
TEST_F(MergeToolTest, PasswordNeverEndsUpInACoreFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TerminalRun run(Connection(target_), folder.path());
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitFor("Hasło: ").contains("Hasło: "));
    run.Type("Tajne-Haslo-42");
    ::usleep(200000);
    ::kill(run.Pid(), SIGQUIT);
    ASSERT_TRUE(run.Ended());
    EXPECT_TRUE(WIFSIGNALED(run.Status()));
    EXPECT_FALSE(WCOREDUMP(run.Status()));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList());
}

// On a terminal the stage line shows when the stage starts and the bar
// shows the progress: no marks pile up under the log.
TEST_F(MergeToolTest, TerminalShowsTheStageAtItsStartAndABarWithoutMarks)
{
    TerminalRun run(Connection(target_));
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitFor("Hasło: ").contains("Hasło: "));
    for (int i = 0; i < 100 && run.Echoes(); ++i)
        ::usleep(20000);
    run.Type(QByteArray::fromStdString(options().password) + "\n");
    ASSERT_TRUE(run.Ended());
    const QByteArray screen = run.Screen();

    const QByteArray stage = QStringLiteral("Budowanie bilansu otwarcia i zapis aktywnych umów\r\n").toUtf8();
    ASSERT_TRUE(screen.contains(stage)) << screen.toStdString();
    const QByteArray bar = QStringLiteral("40 z 40 klientów").toUtf8();
    ASSERT_TRUE(screen.contains(bar)) << screen.toStdString();
    EXPECT_LT(screen.indexOf(stage), screen.indexOf(bar)) << screen.toStdString();
    EXPECT_TRUE(screen.contains("] 100% 40 z 40")) << screen.toStdString();
    EXPECT_FALSE(screen.contains(" .")) << screen.toStdString();
    EXPECT_TRUE(screen.contains(QStringLiteral("Dane zapisane.").toUtf8())) << screen.toStdString();
}

// A statement that takes long (here: one that waits for another session's
// lock, as a bulk copy takes minutes) shows on a terminal that the run is
// working: the time its stage has taken, below the stage's line.
TEST_F(MergeToolTest, TerminalShowsTheTimeOfALongStatement)
{
    db().Exec("lock tables " + Name(target_) + ".Mac read");
    TerminalRun run(Connection(target_));
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitFor("Hasło: ").contains("Hasło: "));
    for (int i = 0; i < 100 && run.Echoes(); ++i)
        ::usleep(20000);
    run.Type(QByteArray::fromStdString(options().password) + "\n");
    const QByteArray ticking = QStringLiteral("Przepisywanie urządzeń\r\n\r  trwa… 0:0").toUtf8();
    const QByteArray screen = run.WaitFor(ticking);
    db().Exec("unlock tables");

    EXPECT_TRUE(screen.contains(ticking)) << screen.toStdString();
    ASSERT_TRUE(run.Ended());
    EXPECT_TRUE(run.Screen().contains(QStringLiteral("Dane zapisane.").toUtf8())) << run.Screen().toStdString();
}

// A password on the command line is taken with a warning, and the process
// list shows x in its place while the program runs (here: while it waits
// for a server that accepted the connection and says nothing).
TEST(MergeToolCallTest, PasswordOnTheCommandLineIsWarnedAndHiddenFromTheProcessList)
{
    const struct {
        const char* name;
        QStringList password;  // the words that give it
        QByteArray shown;      // what /proc shows of them
    } cases[] = {
        {"-pSECRET", {QStringLiteral("-pTajne-77")}, QByteArrayLiteral("-pxxxxxxxx")},
        {"--password=SECRET", {QStringLiteral("--password=Tajne-77")}, QByteArrayLiteral("--password=xxxxxxxx")},
        {"among other letters", {QStringLiteral("-vpTajne-77")}, QByteArrayLiteral("-vpxxxxxxxx")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TcpSocket silent = test::TcpSocket::Listen(1);
        QProcess tool;
        tool.setStandardInputFile(QProcess::nullDevice());
        tool.start(QStringLiteral(HARVOLN_MERGE_TOOL),
                   QStringList{QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-P"),
                               QString::number(silent.LocalPort()), QStringLiteral("-u"), QStringLiteral("nikt")}
                       + c.password
                       + QStringList{QStringLiteral("--source"), QStringLiteral("a"), QStringLiteral("--target"),
                                     QStringLiteral("b")});
        ASSERT_TRUE(tool.waitForStarted());
        ASSERT_TRUE(silent.WaitReadable(30000));
        const test::TcpSocket accepted = silent.Accept();
        ASSERT_TRUE(accepted.Valid());
        QFile list(QStringLiteral("/proc/%1/cmdline").arg(tool.processId()));
        ASSERT_TRUE(list.open(QIODevice::ReadOnly));
        const QByteArray arguments = list.readAll();
        tool.kill();
        tool.waitForFinished();
        EXPECT_FALSE(arguments.contains("Tajne-77")) << arguments.toStdString();
        EXPECT_TRUE(arguments.contains(c.shown + '\0')) << arguments.toStdString();
        EXPECT_TRUE(QString::fromUtf8(tool.readAllStandardError())
                        .contains(QStringLiteral("uwaga: hasło podane w wierszu poleceń mogą odczytać inni")));
    }
}

// Ctrl-C on a terminal: the status line goes at once and is not drawn
// again while the transaction rolls back, and a line says what happens.
TEST_F(MergeToolTest, CtrlCOnATerminalStopsTheStatusLineAtOnceAndSaysSo)
{
    const std::string big = NewBillingDatabase("utf8mb4", "hm_cli_big");
    billing::GeneratorOptions generated;
    generated.customers = 20000;
    billing::GenerateBillingData(db(), big, generated);
    const auto before = billing::TableChecksums(db(), target_);
    const QByteArray stopping = QStringLiteral("Przerywanie: wycofywanie transakcji…").toUtf8();
    const struct {
        const char* name;
        bool devicesLocked;  // the run waits in a long statement
        QByteArray status;   // what the status line shows then
    } cases[] = {
        {"during the bar", false, QStringLiteral(" klientów, ").toUtf8()},
        {"during a long statement", true, QStringLiteral("  trwa… 0:0").toUtf8()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.devicesLocked)
            db().Exec("lock tables " + Name(target_) + ".Mac read");
        QStringList arguments = Connection(target_);
        arguments[5] = QString::fromStdString(big);
        TerminalRun run(arguments);
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.WaitFor("Hasło: ").contains("Hasło: "));
        for (int i = 0; i < 100 && run.Echoes(); ++i)
            ::usleep(20000);
        run.Type(QByteArray::fromStdString(options().password) + "\n");
        const QByteArray shown = run.WaitFor(c.status);
        QElapsedTimer sinceKey;
        run.Type("\x03");
        sinceKey.start();
        const QByteArray said = run.WaitFor(stopping);
        const qint64 took = sinceKey.elapsed();
        if (c.devicesLocked)
            db().Exec("unlock tables");
        ASSERT_TRUE(shown.contains(c.status)) << shown.toStdString();
        EXPECT_TRUE(said.contains(stopping)) << said.toStdString();
        EXPECT_LE(took, 500);
        ASSERT_TRUE(run.Ended());
        const QByteArray screen = run.Screen();
        const QByteArray after = screen.mid(screen.indexOf(stopping));
        // No status line is drawn (or cleared) after it.
        EXPECT_FALSE(after.contains("\x1b[K")) << after.toStdString();
        EXPECT_FALSE(after.contains(c.status)) << after.toStdString();
        EXPECT_TRUE(
            after.contains(QStringLiteral("Przerwano: transakcja wycofana, dane nie zostały zapisane.").toUtf8()))
            << after.toStdString();
        EXPECT_EQ(billing::TableChecksums(db(), target_), before);
    }
}

}  // namespace
}  // namespace harvoln::tooltest
