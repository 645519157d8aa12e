// harvoln-merge as an operator runs it: a dry run that changes nothing and
// says what a real run adds, the real run that adds it, and the exit codes of
// runs that fail, are called wrongly or lose the answer to their commit.
// What needs a terminal, signals or file modes: MergeToolTestPosix.cpp.
#include "MergeToolFixture.h"
#include "TcpRelay.h"

#include "support/FakeServer.h"
#include "support/TestSocket.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <map>
#include <utility>

namespace harvoln::tooltest {
namespace {

// The dry run has to come first: its summary is the forecast that the real run is held to, and
// both must start from the same target. A third run then shows how the finished merge is told
// before a repeat.
TEST_F(MergeToolTest, DryRunChangesNothingAndTheRealRunAddsWhatItSaid)
{
    // The target before anything ran; the dry run has to leave exactly these checksums behind.
    const auto before = billing::TableChecksums(db(), target_);

    const ToolRun dry = Run(Connection(target_) << QStringLiteral("--dry-run"));

    ASSERT_EQ(dry.exitCode, 0) << dry.out.toStdString() << dry.err.toStdString();
    EXPECT_TRUE(
        dry.out.contains(QStringLiteral("\nPróba zakończona: transakcja wycofana, dane nie zostały zapisane.\n")))
        << dry.out.toStdString();
    EXPECT_FALSE(dry.out.contains(QStringLiteral("Dane zapisane.")));
    EXPECT_EQ(billing::TableChecksums(db(), target_), before);
    const QStringList said = Summary(dry.out);
    // Matched with its column blanks, so the layout is checked too. 40 is the number of customers
    // the fixture generates in the source; a dry run counts the rows it inserted before they were
    // rolled back.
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
    // Two lines of numbers are expected, one for payments and one for payment requests.
    EXPECT_EQ(Summary(real.out).filter(QStringLiteral("  Numery")).size(), 2) << real.out.toStdString();
    // The 25 customers generated in the target and the 40 copied from the source.
    EXPECT_EQ(db().ScalarInt("select count(*) from " + Name(target_) + ".Userdb"), 65);
    // The numbers it says are the numbers written.
    const QString last =
        Summary(real.out).filter(QStringLiteral("Numery wezwań")).value(0).section(QLatin1Char(' '), -1);
    // The last word of the requests line is the highest number given out. The count is 1 just when
    // the row with the highest PZ_INDEX carries that number, so a number that was announced but
    // not written fails here.
    EXPECT_EQ(db().ScalarInt("select count(*) from " + Name(target_)
                             + ".Pz where PZ_NUMERTXT = " + db().Quote(last.toStdString())
                             + " and PZ_INDEX = (select max(PZ_INDEX) from " + Name(target_) + ".Pz)"),
              1)
        << real.out.toStdString();
    // Looks back at the first dry run, made when the target had no merge group yet.
    EXPECT_TRUE(said.contains(QStringLiteral("  Wcześniejsze łączenia w bazie docelowej: brak")))
        << dry.out.toStdString();

    // A second merge of the same source is shown before it happens: the
    // first one's group, with its customers.
    const ToolRun again = Run(Connection(target_) << QStringLiteral("--dry-run"));
    ASSERT_EQ(again.exitCode, 0) << again.out.toStdString() << again.err.toStdString();
    // Builds the group's text from the database, as name and key in the form the summary uses,
    // since the key and the rest of the name are not fixed by the test.
    const QString group =
        QString::fromStdString(db().Query("select concat(GR_NAZWA, ' (GR_INDEX = ', GR_INDEX, ')') from "
                                          + Name(target_) + ".Grupy where GR_NAZWA like '#FUZJA%'")
                                   .at(0)
                                   .at(0)
                                   .value());
    const QStringList earlier = Summary(again.out);
    EXPECT_TRUE(earlier.contains(QStringLiteral("  Wcześniejsze łączenia w bazie docelowej (grupy #FUZJA): 1")))
        << again.out.toStdString();
    EXPECT_TRUE(earlier.contains(QStringLiteral("    ") + group + QStringLiteral(": klientów 40")))
        << again.out.toStdString();
}

// Exit code 1 stands for a run that was tried and failed, 2 for a call refused for its arguments.
// The cases share one pair of databases because none of them may change it, which the checksums at
// the end confirm.
TEST_F(MergeToolTest, FailedRunsAndWrongCallsSayWhyAndExitNonZero)
{
    // A target constraint that the copied devices break fails the copy.
    const long long highest = db().ScalarInt("select max(U_INDEX) from " + Name(target_) + ".Userdb");
    // Copied customers get keys above the target's highest, so the first device copied for one of
    // them breaks this check. The devices already there point at existing customers and let the
    // constraint be added. From here on even a correct call fails, the dry run included, since it
    // executes the same inserts.
    db().Exec("ALTER TABLE " + Name(target_)
              + ".Mac ADD CONSTRAINT brak CHECK (M_INDEXUSER <= " + std::to_string(highest) + ")");
    // Taken after the ALTER, so that the comparison at the end covers the runs alone.
    const auto before = billing::TableChecksums(db(), target_);
    const auto sourceBefore = billing::TableChecksums(db(), source_);
    // Connection already passes --user, so adding it once more gives the option twice. Run gives
    // the tool the null device as standard input, which is why -p finds no terminal. The last case
    // shows that database names differing just in case count as the same one.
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
        {"-p without a terminal", Connection(target_) << QStringLiteral("-p"), true, 2, "nie jest terminalem"},
        {"word after --password", Connection(target_) << QStringLiteral("--password") << QStringLiteral("x"), true, 2,
         "nadmiarowy argument po --password"},
        {"missing option", {QStringLiteral("--server"), QStringLiteral("127.0.0.1")}, true, 2, "brak opcji --source"},
        {"unknown option", Connection(target_) << QStringLiteral("--szybko"), true, 2, "nieznana opcja --szybko"},
        {"unknown letter", Connection(target_) << QStringLiteral("-x"), true, 2, "nieznana opcja -x"},
        {"port not a number", WithPort(QStringLiteral("abc")), true, 2, "port to liczba od 1 do 65535"},
        {"port 0", WithPort(QStringLiteral("0")), true, 2, "port to liczba od 1 do 65535"},
        {"port over 65535", WithPort(QStringLiteral("99999")), true, 2, "port to liczba od 1 do 65535"},
        {"negative port", WithPort(QStringLiteral("-5")), true, 2, "port to liczba od 1 do 65535"},
        {"option given twice", Connection(target_) << QStringLiteral("--dry-run") << QStringLiteral("--dry-run"), true,
         2, "opcja --dry-run podana dwa razy"},
        {"value option given twice", Connection(target_) << QStringLiteral("--user") << QStringLiteral("inny"), true, 2,
         "opcja --user podana dwa razy"},
        {"option file option after others", Connection(target_) << QStringLiteral("--no-defaults"), true, 2,
         "opcja --no-defaults musi stać przed wszystkimi innymi opcjami"},
        {"source as target", Connection(source_), true, 2, "ta sama baza"},
        {"source as target in capitals", Connection(QString::fromStdString(source_).toUpper().toStdString()), true, 2,
         "ta sama baza"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Run gives the right password unless the case withholds it, so a failure comes from what
        // the case names and not from the login.
        const ToolRun run = Run(c.arguments, c.withPassword);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out.toStdString() << run.err.toStdString();
        EXPECT_TRUE((run.out + run.err).contains(QString::fromUtf8(c.said)))
            << run.out.toStdString() << run.err.toStdString();
        // Holds for both streams and for every case, whether the run was refused or failed
        // halfway.
        EXPECT_FALSE((run.out + run.err).contains(QString::fromStdString(options().password)));
        // A wrong call is one line that names the mistake, not the help.
        if (c.exitCode == 2) {
            // One line feed, together with the start and the end checked below, makes standard
            // error exactly one line. Nothing on standard output means that the run had not begun
            // to log.
            EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err.toStdString();
            EXPECT_TRUE(run.err.startsWith(QStringLiteral("harvoln-merge: "))) << run.err.toStdString();
            EXPECT_TRUE(run.err.endsWith(QStringLiteral(" (spróbuj --help)\n"))) << run.err.toStdString();
            EXPECT_EQ(run.out, QString());
        }
    }
    EXPECT_EQ(billing::TableChecksums(db(), target_), before);
    EXPECT_EQ(billing::TableChecksums(db(), source_), sourceBefore);
}

// Host, port, user and password from an option file as the mysql client
// reads it: ~/.my.cnf, or the one file of --defaults-file; the command line
// and HARVOLN_PASSWORD win over it. (What a file others may read or change
// does: MergeToolTestPosix.cpp.)
TEST_F(MergeToolTest, OptionFileGivesWhatTheCommandLineLeavesOut)
{
    const QString password = QString::fromStdString(options().password);
    const QString right = RightOptionFile();
    // The right server and user with just the password wrong: the server answers and denies
    // access, so the outcome depends on nothing but which password was used.
    const QString wrongPassword = QStringLiteral("[client]\n") + OptionFileServer() + OptionFileUser()
                                  + QStringLiteral("password=Zle-Haslo-77\n");
    // Every value is wrong, so a run that succeeds with this file took none of them from it: the
    // command line replaced host, port and user, and the environment the password.
    const QString wrong =
        QStringLiteral("[client]\nhost = 10.255.255.1\nport = 1\nuser = nikt\npassword = Zle-Haslo-77\n");
    // Names no server and no user, so those must come from the file. It holds --dry-run as well,
    // which lets the cases follow one another without changing the target.
    const QStringList databases = DatabasesOnly();
    const QString named = NamedOptionFile();
    const QString inHome = OptionFileInHome();
    // CheckOptionFile removes both files before it writes the case's one. In the two "missing"
    // cases the good file therefore lies in the home folder while the named one is absent, and
    // exit code 2 shows that the tool doesn't fall back to it. The environment password is
    // withheld except where it is meant to win.
    const OptionFileCase cases[] = {
        {"~/.my.cnf", right, inHome, kOwnerOnly, databases, false, 0, ""},
        {"--defaults-file", right, named, kOwnerOnly, QStringList{QStringLiteral("--defaults-file"), named} + databases,
         false, 0, ""},
        {"--defaults-file=", right, named, kOwnerOnly,
         QStringList{QStringLiteral("--defaults-file=") + named} + databases, false, 0, ""},
        {"--defaults-extra-file", right, named, kOwnerOnly,
         QStringList{QStringLiteral("--defaults-extra-file"), named} + databases, false, 0, ""},
        {"--no-defaults", right, inHome, kOwnerOnly, QStringList{QStringLiteral("--no-defaults")} + databases, false, 2,
         "brak opcji --host"},
        {"password on the command line", wrongPassword, inHome, kOwnerOnly,
         databases + QStringList{QStringLiteral("-p") + password}, false, 0,
         "hasło podane w wierszu poleceń mogą odczytać inni"},
        {"our own group",
         QStringLiteral("[harvoln-merge]\n") + OptionFileServer() + OptionFileUser() + QStringLiteral("password=")
             + password,
         inHome, kOwnerOnly, databases, false, 0, ""},
        {"missing --defaults-file", right, inHome, kOwnerOnly,
         QStringList{QStringLiteral("--defaults-file"), named} + databases, false, 2, "nie ma pliku opcji"},
        {"missing --defaults-extra-file", right, inHome, kOwnerOnly,
         QStringList{QStringLiteral("--defaults-extra-file"), named} + databases, false, 2, "nie ma pliku opcji"},
        {"command line wins", wrong, inHome, kOwnerOnly, Connection(target_) << QStringLiteral("--dry-run"), true, 0,
         ""},
        {"wrong password in the file", wrongPassword, inHome, kOwnerOnly, databases, false, 1, "Access denied"},
        {"HARVOLN_PASSWORD wins", wrongPassword, inHome, kOwnerOnly, databases, true, 0, ""},
    };
    CheckOptionFiles(cases);

    // What the files give, the password masked, and nothing run.
    const ToolRun shown = Run({QStringLiteral("--print-defaults")}, false);
    // Reads the ~/.my.cnf that the last case left in the home folder, with the right host, port
    // and user and the wrong password. A new last case with another file would change what is
    // printed here.
    EXPECT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    EXPECT_TRUE(shown.out.contains(QStringLiteral("\n--host=%1 --port=%2 --user=%3 --password=*****\n")
                                       .arg(QString::fromStdString(options().host))
                                       .arg(options().port)
                                       .arg(QString::fromStdString(options().user))))
        << shown.out.toStdString();
    // The mask must also hide the password of the file itself, not just the server's real one.
    EXPECT_FALSE(shown.out.contains(QStringLiteral("Zle-Haslo-77")));
}

// --report: the run's record as JSON, against what the database holds.
// (Whom the file is for: MergeToolTestPosix.cpp.)
TEST_F(MergeToolTest, ReportRecordsTheRunAsTheDatabaseHoldsIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString T = QString::fromStdString(Name(target_));
    // Returns the parsed object with the raw bytes, as some checks need the text before parsing.
    // EXPECT is used since the ASSERT macros return without a value, which a lambda that returns a
    // pair cannot do.
    const auto read = [](const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = file.readAll();
        QJsonParseError error{};
        const QJsonObject report = QJsonDocument::fromJson(bytes, &error).object();
        EXPECT_EQ(error.error, QJsonParseError::NoError) << bytes.toStdString();
        return std::make_pair(report, bytes);
    };
    const auto count = [&](const QString& table) {
        return db().ScalarInt("select count(*) from " + T.toStdString() + "." + table.toStdString());
    };
    // The tables whose growth is compared with the report. Their rows are counted before the run,
    // because the target already holds data of its own.
    const QStringList tables = {"Grupy", "Userdb",    "Mac",    "UserFvPozycje", "UserUwagi",
                                "Pz",    "PzPozycje", "Oplaty", "Umowy"};
    std::map<QString, long long> before;
    for (const QString& table : tables)
        before[table] = count(table);
    const QString realPath = folder.filePath(QStringLiteral("real.json"));
    // A second of slack, so that a start time recorded a little coarser doesn't seem to lie before
    // the call.
    const QDateTime started = QDateTime::currentDateTimeUtc().addSecs(-1);

    const ToolRun real = Run(Connection(target_) << QStringLiteral("--report") << realPath);

    ASSERT_EQ(real.exitCode, 0) << real.out.toStdString() << real.err.toStdString();
    const auto [report, bytes] = read(realPath);
    // Searched in the raw bytes, so the password is found in whatever field it might stand, not
    // just in those checked below.
    EXPECT_FALSE(bytes.contains(QByteArray::fromStdString(options().password)));
    // Matches when the Polish letters are stored as UTF-8. Written as escapes they would be equal
    // after parsing, but not readable in the file.
    EXPECT_TRUE(bytes.contains("\"Podłączenie do żródlowej OK\"")) << bytes.toStdString();
    EXPECT_EQ(report["program"].toString(), QStringLiteral("harvoln-merge"));
    EXPECT_FALSE(report["version"].toString().isEmpty());
    const QDateTime start = QDateTime::fromString(report["started"].toString(), Qt::ISODateWithMs);
    const QDateTime end = QDateTime::fromString(report["ended"].toString(), Qt::ISODateWithMs);
    // The Z marks the time as UTC. Without it the parsed value would count as local time and the
    // comparisons below would be off by the zone's offset.
    EXPECT_TRUE(report["started"].toString().endsWith(QLatin1Char('Z'))) << report["started"].toString().toStdString();
    EXPECT_LE(started, start);
    EXPECT_LE(start, end);
    EXPECT_LE(end, QDateTime::currentDateTimeUtc());
    const QJsonObject server = report["server"].toObject();
    EXPECT_EQ(server["host"].toString().toStdString(), options().host);
    EXPECT_EQ(server["port"].toInt(), static_cast<int>(options().port));
    EXPECT_EQ(server["version"].toString().toStdString(), db().Query("select version()").at(0).at(0).value());
    EXPECT_EQ(report["source"].toString().toStdString(), source_);
    EXPECT_EQ(report["target"].toString().toStdString(), target_);
    EXPECT_EQ(report["user"].toString().toStdString(), options().user);
    // The default is the wrong answer, so a field that is missing or of another type fails instead
    // of passing as false. The -1 for exitCode below does the same.
    EXPECT_FALSE(report["dryRun"].toBool(true));
    EXPECT_EQ(report["outcome"].toString(), QStringLiteral("saved"));
    EXPECT_EQ(report["exitCode"].toInt(-1), 0);
    // A missing field reads as undefined and not as null, so this also demands that the report has
    // the key.
    EXPECT_TRUE(report["failure"].isNull());
    QStringList log;
    for (const QJsonValue line : report["log"].toArray())
        log << line.toString();
    // The printed log, without the progress lines printed beside it.
    QStringList printed;
    // Progress goes to standard output but not into the log, so these lines are taken out before
    // the two are compared.
    for (const QString& line : real.out.split(QLatin1Char('\n')))
        if (!line.startsWith(QStringLiteral("Klienci: ")))
            printed << line;
    // Output goes on after the log with the summary, so just as many printed lines are compared as
    // the log has. Were fewer printed, mid would return a shorter list and the texts would differ.
    EXPECT_EQ(log.join(QLatin1Char('\n')).toStdString(),
              printed.mid(0, log.size()).join(QLatin1Char('\n')).toStdString());
    EXPECT_TRUE(log.contains(QStringLiteral("Bazy zostały połączone poprawnie. Dane zapisane.")));
    const QJsonObject summary = report["summary"].toObject();
    int tablesSeen = 0;
    for (const QJsonValue row : summary["tables"].toArray()) {
        const QString table = row["table"].toString();
        SCOPED_TRACE(table.toStdString());
        EXPECT_FALSE(row["what"].toString().isEmpty());
        // The summary may list tables beyond these. The counter makes up for that: a table of the
        // list that the report leaves out keeps tablesSeen below the list's size.
        if (tables.contains(table)) {
            ++tablesSeen;
            // Measured in the database and not taken from the printed summary. For Userdb it is 65
            // - 25 = 40.
            EXPECT_EQ(row["added"].toInteger(), count(table) - before[table]);
        }
    }
    EXPECT_EQ(tablesSeen, tables.size());
    const auto group = db().Query("select GR_INDEX, GR_NAZWA from " + T.toStdString() + ".Grupy where GR_NAZWA like "
                                  "'#FUZJA%'");
    ASSERT_EQ(group.size(), 1u);
    EXPECT_EQ(summary["group"]["key"].toInt(), std::stoi(group.at(0).at(0).value()));
    EXPECT_EQ(summary["group"]["name"].toString().toStdString(), group.at(0).at(1).value());
    // With the key missing, the text sought would end in -1 and not be found.
    EXPECT_TRUE(real.out.contains(QStringLiteral("OffsetUser = %1\n").arg(summary["OffsetUser"].toInt(-1))))
        << real.out.toStdString();
    // The last request number is the one in the row with the highest PZ_INDEX, the same rule the
    // printed summary is tested by.
    EXPECT_EQ(summary["requests"]["last"].toString().toStdString(),
              db().Query("select PZ_NUMERTXT from " + T.toStdString() + ".Pz order by PZ_INDEX desc limit 1")
                  .at(0)
                  .at(0)
                  .value());
    EXPECT_TRUE(
        real.out.contains(QStringLiteral("Numery wpłat: od %1 do %2")
                              .arg(summary["payments"]["first"].toString(), summary["payments"]["last"].toString())))
        << real.out.toStdString();
    EXPECT_EQ(summary["earlierMerges"].toArray().size(), 0);

    // A dry run of the same source again, into a report file that is there
    // already: it lists the first merge, in place of what the file held.
    const QString dryPath = folder.filePath(QStringLiteral("again.json"));
    {
        QFile old(dryPath);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // Not JSON on purpose: if the report were appended to this, or the old text kept, the
        // parse in read would fail.
        old.write("old");
    }

    // Uses the joined form of the option, where the run above passed the path as a separate
    // argument. The + binds tighter than <<, so option and path form one argument.
    const ToolRun again =
        Run(Connection(target_) << QStringLiteral("--dry-run") << QStringLiteral("--report=") + dryPath);

    ASSERT_EQ(again.exitCode, 0) << again.out.toStdString() << again.err.toStdString();
    const QJsonObject dry = read(dryPath).first;
    EXPECT_TRUE(dry["dryRun"].toBool());
    EXPECT_EQ(dry["outcome"].toString(), QStringLiteral("dry-run"));
    // The dry run's own group was rolled back, so the report names none; the group of the first
    // merge stands under earlierMerges instead.
    EXPECT_TRUE(dry["summary"]["group"].isNull());
    const QJsonArray earlier = dry["summary"]["earlierMerges"].toArray();
    ASSERT_EQ(earlier.size(), 1);
    EXPECT_EQ(earlier[0]["key"].toInt(), std::stoi(group.at(0).at(0).value()));
    EXPECT_EQ(earlier[0]["name"].toString().toStdString(), group.at(0).at(1).value());
    EXPECT_EQ(earlier[0]["customers"].toInteger(), 40);

    // A run that fails leaves its record too.
    const QString failedPath = folder.filePath(QStringLiteral("failed.json"));
    // No database has this name, so the run ends while connecting, before there is anything to sum
    // up.
    const ToolRun failed = Run(Connection(target_ + "_brak") << QStringLiteral("--report") << failedPath);

    EXPECT_EQ(failed.exitCode, 1);
    const QJsonObject failure = read(failedPath).first;
    EXPECT_EQ(failure["outcome"].toString(), QStringLiteral("not-saved"));
    EXPECT_EQ(failure["exitCode"].toInt(), 1);
    EXPECT_TRUE(failure["summary"].isNull());
    EXPECT_FALSE(failure["ended"].isNull());
    EXPECT_TRUE(failure["log"].toArray().contains(QStringLiteral("Błąd połączenia! Operacja przerwana.")))
        << QJsonDocument(failure).toJson().toStdString();

    // A report that cannot be written stops the run before it connects,
    // with one line that says why.
    const QString nowherePath = folder.filePath(QStringLiteral("brak/raport.json"));
    const ToolRun nowhere = Run(Connection(target_) << QStringLiteral("--report") << nowherePath);
    EXPECT_EQ(nowhere.exitCode, 2) << nowhere.err.toStdString();
    // Compares the whole of standard error, so a second line or a connection message would fail.
    // Both paths go through one arg call, which keeps a percent sign in the first from being taken
    // for a placeholder.
    EXPECT_EQ(nowhere.err.toStdString(),
              QStringLiteral("harvoln-merge: nie mogę zapisać raportu %1: nie ma folderu %2\n")
                  .arg(nowherePath, QDir::toNativeSeparators(folder.filePath(QStringLiteral("brak"))))
                  .toStdString());
    // The one group is from the real run at the start: neither the dry run, nor the failed run,
    // nor this refused call added another.
    EXPECT_EQ(db().ScalarInt("select count(*) from " + T.toStdString() + ".Grupy where GR_NAZWA like '#FUZJA%'"), 1);
}

// A failing batch statement names every row it writes. Standard error shows
// the server's message and the statement's start; the whole statement only
// with --verbose.
TEST_F(MergeToolTest, FailingBatchIsToldBrieflyAndWholeWithVerbose)
{
    // A debtor's surname goes into its payment request, whose column is
    // made too short for the longest.
    const std::string T = Name(target_);
    // The column is cut to the longest surname already there, so the ALTER loses nothing, while
    // the longer surnames given to the source below no longer fit.
    const long long longest = db().ScalarInt("select max(char_length(PZ_NAZWISKO)) from " + T + ".Pz");
    // The surname made below has 19 letters, a blank and 40 times "x", 60 characters in all. A
    // column shorter than 40 is sure to be too short for it.
    ASSERT_LT(longest, 40);
    db().Exec("alter table " + T + ".Pz modify PZ_NAZWISKO varchar(" + std::to_string(longest) + ") null default null");
    db().Exec("update " + Name(source_)
              + ".Userdb set U_NAZWISKO = concat('Brzęczyszczykiewicz ', repeat('x', 40)) where U_SALDOZALEGLE > 0");
    // The rows the batch will write: one for each customer with an overdue amount and one more
    // where the debt exceeds it. A customer with U_SALDO -50 and U_SALDOZALEGLE 20 counts twice.
    // Comparisons yield 1 or 0, so the sums are counts.
    const long long requests = db().ScalarInt(
        "select sum(U_SALDOZALEGLE > 0) + sum(U_SALDO < 0 and -U_SALDO > "
        "U_SALDOZALEGLE) from "
        + Name(source_) + ".Userdb");
    // With a single row the short form would have no list of rows to leave out.
    ASSERT_GT(requests, 1);
    const auto before = billing::TableChecksums(db(), target_);
    // Names travel as the bytes of their column (here UTF-8), in hex.
    const QString surname = QString::fromLatin1(QStringLiteral("Brzęczyszczykiewicz").toUtf8().toHex().toUpper());

    const ToolRun brief = Run(Connection(target_));
    // Can follow on the same target, since the run before it failed and was rolled back.
    const ToolRun whole = Run(Connection(target_) << QStringLiteral("--verbose"));

    for (const ToolRun* run : {&brief, &whole}) {
        EXPECT_EQ(run->exitCode, 1) << run->out.toStdString() << run->err.toStdString();
        // The row number is left open, as it depends on which generated customer is in debt.
        EXPECT_TRUE(run->err.contains(QStringLiteral("Data too long for column 'PZ_NAZWISKO' at row ")))
            << run->err.toStdString();
        EXPECT_TRUE(run->err.contains(QStringLiteral(".Pz(PZ_INDEXUSER, PZ_DATAWYSTAWIENIA, ")))
            << run->err.toStdString();
    }
    // The short form ends at the column list and gives the number of rows in place of their
    // values; the number has to be that of the whole batch.
    EXPECT_TRUE(brief.err.contains(QStringLiteral("PZ_ADR_MIEJSCOWOSC) values … (%1 ").arg(requests)))
        << brief.err.toStdString();
    EXPECT_TRUE(brief.err.contains(QStringLiteral(" pominięto; całość: --verbose)"))) << brief.err.toStdString();
    EXPECT_FALSE(brief.err.contains(surname)) << brief.err.toStdString();
    // A bound on the whole of standard error, so that the values can't come back in another form
    // than the surname sought above.
    EXPECT_LT(brief.err.size(), 2000) << brief.err.toStdString();
    EXPECT_TRUE(whole.err.contains(QStringLiteral("PZ_ADR_MIEJSCOWOSC) values ("))) << whole.err.toStdString();
    EXPECT_TRUE(whole.err.contains(surname)) << whole.err.toStdString();
    EXPECT_EQ(billing::TableChecksums(db(), target_), before);
}

// The connection breaks after COMMIT reached the server. What the check
// through a fresh connection finds decides the exit code: a wrapper that
// retries on 1 must never merge a saved run twice.
TEST_F(MergeToolTest, LostCommitAnswerExitsByWhatTheCheckFound)
{
    const struct {
        const char* name;
        bool checkRefused;  // the check's own connection fails too
        int exitCode;
        const char* said;  // on standard error
    } cases[] = {
        {"saved", false, 0,
         "Połączenie z serwerem zerwało się w trakcie zatwierdzania transakcji, ale dane zostały zapisane"},
        {"unknown", true, 3,
         "Połączenie z serwerem zerwało się w trakcie zatwierdzania transakcji i nie wiadomo, czy dane zostały "
         "zapisane"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A target for each case, because the commit goes through in both: a second merge of this
        // source into the same target would be refused as a repeat. It starts without customers,
        // hence the 40 at the end and not 65.
        const std::string target = NewBillingDatabase("utf8mb4", "hm_cli_lost");
        // Stands between the tool and the server. Run is given the relay's port, while the test's
        // own queries go straight to the server and still work after the cut.
        mergetest::TcpRelay relay(options().host, static_cast<std::uint16_t>(options().port),
                                  mergetest::TcpRelay::Cut::AfterCommitAnswer);
        // Decides between the two outcomes: with new connections refused the tool cannot look at
        // the target, and must report 3 instead of guessing.
        relay.RefuseAfterCut(c.checkRefused);

        const ToolRun run = Run(Connection(target, relay.Port()));

        // Without a cut the first case would exit with 0 as an ordinary merge and prove nothing.
        ASSERT_TRUE(relay.HasCut()) << run.out.toStdString() << run.err.toStdString();
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out.toStdString() << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.said))) << run.err.toStdString();
        // In neither case may the tool claim that nothing was saved, since that would invite a
        // second merge.
        EXPECT_FALSE((run.out + run.err).contains(QStringLiteral("Dane nie zostały zapisane")))
            << run.out.toStdString() << run.err.toStdString();
        // Saved either way: the relay let the COMMIT through.
        EXPECT_EQ(db().ScalarInt("select count(*) from " + Name(target) + ".Userdb"), 40);
    }
}

// All cases end with exit code 1, so the code alone can't tell them apart. What does is whether
// the user's name reached the server inside TLS: with a certificate that doesn't match, the tool
// must leave before it sends the name.
TEST_F(MergeToolTest, CertificateOptionsLeaveAnotherServerBeforeTheLogin)
{
    const test::CertificateFile serverCa(test::ServerCertificate());
    ASSERT_FALSE(serverCa.Path().isEmpty());
    const struct {
        const char* name;
        QStringList options;
        bool loginSent;
        const char* said;
    } cases[] = {
        {"fingerprint of another certificate",
         {QStringLiteral("--ssl-fingerprint"), QString::fromLatin1(test::OtherCertificate().Sha1Hex())},
         false,
         "Fingerprint verification"},
        {"CA file of the server's certificate", {QStringLiteral("--ssl-ca"), serverCa.Path()}, true, "Access denied"},
        {"fingerprint of the server's certificate",
         {QStringLiteral("--ssl-fingerprint"), QString::fromLatin1(test::ServerCertificate().Sha1Hex())},
         true,
         "Access denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A server for each case, so what it received belongs to that one run. It denies the
        // login, which gives the cases with a matching certificate an end that is easy to
        // recognise.
        test::FakeServer server({test::FakeServer::Answer::DenyAccess, {}, {}, true});
        QStringList arguments = Connection(target_) + c.options;
        // Places 1 and 3 hold the values of --server and --port in the list Connection returns;
        // changing the order there breaks these lines.
        arguments[1] = QStringLiteral("127.0.0.1");
        arguments[3] = QString::number(server.Port());
        const ToolRun run = Run(arguments);
        // Finished before what it received is read, so the check doesn't look at an exchange still
        // going on.
        server.Finish();
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.said))) << run.err.toStdString();
        // Checks both directions: the name must be there when the certificate matches and must be
        // absent when it doesn't.
        EXPECT_EQ(server.ReceivedInsideTls().contains(QByteArray::fromStdString(options().user)), c.loginSent);
    }
}

TEST_F(MergeToolTest, FailedLoginSaysWhyOnStandardErrorWithoutThePassword)
{
    const QString password = QStringLiteral("Zle-Haslo-77");
    // Answers the login with a request to switch to a plugin that would send the password as
    // readable text. The tool has to stop there and name the plugin as the reason.
    test::FakeServer plainTextServer({test::FakeServer::Answer::SwitchPlugin, "mysql_clear_password", {}, false});
    QStringList atPlainTextServer = Connection(target_);
    atPlainTextServer[1] = QStringLiteral("127.0.0.1");
    atPlainTextServer[3] = QString::number(plainTextServer.Port());
    const struct {
        const char* name;
        QStringList arguments;
        const char* reason;
    } cases[] = {
        {"wrong password", Connection(target_), "Access denied for user"},
        {"plugin that sends the password readable", atPlainTextServer,
         "mysql_clear_password, który wysyła hasło czytelnie"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The password travels in the environment and not among the arguments, so finding it in
        // the output would mean that the tool itself printed it.
        const ToolRun run = Run(c.arguments, true, password);
        EXPECT_EQ(run.exitCode, 1);
        // The source is connected first, so it is the one named although the target is on the same
        // server.
        EXPECT_TRUE(run.err.contains(QStringLiteral("Nie mogę się połączyć z bazą danych (żródłową)")))
            << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.reason))) << run.err.toStdString();
        EXPECT_FALSE((run.out + run.err).contains(password));
    }
}

// A failed login is told once: the source's dialog with its cause in plain
// words and the server's line, not the target's probe that fails after it
// for want of a connection, nor the query helpers' internal text.
TEST_F(MergeToolTest, FailedLoginIsOneBlockWithItsCauseInPlainWords)
{
    QStringList closedPort = Connection(target_);
    // Place 3 is the value of --port and, further down, place 5 that of --source in Connection's
    // list.
    closedPort[3] = QString::number(test::TcpSocket::ClosedPort());
    QStringList noSource = Connection(target_);
    noSource[5] = QString::fromStdString(source_ + "_brak");
    const struct {
        const char* name;
        QStringList arguments;
        // Run takes an empty password as the sign to use the server's own.
        QString password;  // empty: the right one
        const char* dialog;
        const char* cause;
    } cases[] = {
        {"wrong password", Connection(target_), QStringLiteral("Zle-Haslo-77"),
         "Nie mogę się połączyć z bazą danych (żródłową)", "Zła nazwa użytkownika albo hasło."},
        {"nobody at the port",
         closedPort,
         {},
         "Nie mogę się połączyć z bazą danych (żródłową)",
         "Serwer nie odpowiada pod tym adresem i portem"},
        {"no such source",
         noSource,
         {},
         "Nie mogę się połączyć z bazą danych (żródłową)",
         "Nie ma takiej bazy danych na tym serwerze."},
        {"no such target",
         Connection(target_ + "_brak"),
         {},
         "Nie mogę się połączyć z bazą danych (docelową)",
         "Nie ma takiej bazy danych albo nie ma w niej tabeli Userdb."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = Run(c.arguments, true, c.password);
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        // A second "Błąd: " would be a follow-up failure, such as the target's, told as if it were
        // another cause. The closing "Błąd połączenia!" has no colon there and goes to standard
        // output, so it isn't counted.
        EXPECT_EQ(run.err.count(QStringLiteral("Błąd: ")), 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("Błąd: ") + QString::fromUtf8(c.dialog) + QStringLiteral("\n  ")
                                       + QString::fromUtf8(c.cause)))
            << run.err.toStdString();
        // The server's own line comes indented below the plain words, which keeps it available
        // without putting it first.
        EXPECT_TRUE(run.err.contains(QStringLiteral("\n  Błąd MySQL "))) << run.err.toStdString();
        // Words from the query helpers and the code's inner workings, which would tell an operator
        // nothing.
        for (const char* internal : {"Error in", "SqlHelpers", "TFDQuery", "nie ma połączenia"})
            EXPECT_FALSE(run.err.contains(QString::fromUtf8(internal))) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("Błąd połączenia! Operacja przerwana."))) << run.out.toStdString();
    }
}

// Through a pipe the log reads as a log: each stage's line before its
// progress, and the window's marks counted, the same in the report.
TEST_F(MergeToolTest, PipeTellsEachStageBeforeItsProgressAndCountsTheMarks)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("raport.json"));

    const ToolRun run = Run(Connection(target_) << QStringLiteral("--report") << path);

    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'));
    // Takes the last word of the summary's OffsetUser line. Copied customers have keys above this
    // value, which is how the query below tells them from the target's own.
    const long long offsetUser = lines.filter(QRegularExpression(QStringLiteral("^  OffsetUser = ")))
                                     .value(0)
                                     .section(QLatin1Char(' '), -1)
                                     .toLongLong();
    // One mark for every copied customer whose key is divisible by 10.
    const long long marks = db().ScalarInt("select count(*) from " + Name(target_) + ".Userdb where U_INDEX > "
                                           + std::to_string(offsetUser) + " and U_INDEX % 10 = 0");
    // Without marks there would be no line with their count to look for.
    ASSERT_GT(marks, 0);
    // Cut after "punkt", which begins all three Polish forms, so the test needn't know which one
    // the number takes.
    const QString counted = QStringLiteral("… (%1 punkt").arg(marks);
    const qsizetype stage = lines.indexOf(QStringLiteral("Budowanie bilansu otwarcia i zapis aktywnych umów"));
    const qsizetype progress = lines.indexOf(QStringLiteral("Klienci: 40 z 40"));
    const qsizetype count = lines.indexOf(QRegularExpression(QStringLiteral("… \\(\\d+ punkt.*")));
    const qsizetype next = lines.indexOf(QStringLiteral("Uzgadnianie numeracji dokumentów"));
    // indexOf gives -1 for a line that isn't found. As the first place must be at least 0 and each
    // next one larger, the chain fails for a missing line as well as for a wrong order.
    EXPECT_TRUE(stage >= 0 && stage < progress && progress < count && count < next)
        << stage << " " << progress << " " << count << " " << next << "\n"
        << run.out.toStdString();
    EXPECT_TRUE(lines.value(count).startsWith(counted)) << run.out.toStdString();
    // No run of marks as the window draws them may be left in the piped output.
    EXPECT_FALSE(run.out.contains(QStringLiteral(" . ."))) << run.out.toStdString();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList log;
    for (const QJsonValue line : QJsonDocument::fromJson(file.readAll())["log"].toArray())
        log << line.toString();
    const qsizetype logged = log.indexOf(QStringLiteral("Budowanie bilansu otwarcia i zapis aktywnych umów"));
    ASSERT_GE(logged, 0) << log.join(QLatin1Char('\n')).toStdString();
    // The report holds no progress lines, so here the count follows the stage's line directly.
    EXPECT_TRUE(log.value(logged + 1).startsWith(counted)) << log.join(QLatin1Char('\n')).toStdString();
}

// --version and --help answer before anything else is looked at: no
// server, no password, whatever other options stand beside them.
TEST(MergeToolCallTest, VersionAndHelpAnswerWithoutAServer)
{
    const struct {
        const char* name;
        QStringList arguments;
        const char* out;  // the whole standard output, or a line of it
        // True compares all of standard output, so not even a greeting may stand beside the
        // version; false looks for a part of the long help text.
        bool whole;
    } cases[] = {
        {"version", {QStringLiteral("--version")}, "harvoln-merge " HARVOLN_VERSION "\n", true},
        {"version after other options",
         {QStringLiteral("--server"), QStringLiteral("192.0.2.1"), QStringLiteral("--version")},
         "harvoln-merge " HARVOLN_VERSION "\n",
         true},
        {"help lists --version", {QStringLiteral("--help")}, "\n  -V, --version ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Started here directly, as the fixture's Run would bring the private server and its
        // databases with it.
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Without the password in the environment and with nothing to read on standard input, a
        // tool that wanted a password first could not exit with 0.
        environment.remove(QStringLiteral("HARVOLN_PASSWORD"));
        tool.setProcessEnvironment(environment);
        tool.setStandardInputFile(QProcess::nullDevice());
        tool.start(QStringLiteral(HARVOLN_MERGE_TOOL), c.arguments);
        ASSERT_TRUE(tool.waitForFinished(60000));
        const QString out = test::ProgramText(tool.readAllStandardOutput());
        EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        if (c.whole)
            EXPECT_EQ(out.toStdString(), c.out);
        else
            EXPECT_TRUE(out.contains(QString::fromUtf8(c.out))) << out.toStdString();
    }
}

// A name or a message from the server reaches the terminal with its control
// characters as codes: an escape sequence would clear the screen or forge
// lines.
TEST_F(MergeToolTest, ControlCharactersFromTheServerShowAsCodes)
{
    // No such database exists, so the server repeats the name in its error message, and with it
    // the escape and the carriage return that the tool has to show as codes.
    const ToolRun run = Run(Connection(target_ + "\x1b[2J\rNIC"));

    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    // A carriage return only as a part of a line break.
    static const QRegularExpression lone(QStringLiteral("\r(?!\n)"));
    // The lookahead spares a carriage return before a line feed, so line ends written as a pair
    // don't count as a leak.
    EXPECT_FALSE(run.err.contains(QChar(0x1b)) || run.err.contains(lone)) << run.err.toStdString();
    // The server writes the escape of a name as \001B itself; the carriage
    // return it leaves raw is ours to show.
    EXPECT_TRUE(run.err.contains(QStringLiteral("[2J\\x0dNIC"))) << run.err.toStdString();
}

// The password is taken as given, blanks around it included, as the mysql
// client takes it; the window trims its field.
TEST_F(MergeToolTest, PasswordWithBlanksAroundIsTakenAsGiven)
{
    // Accounts belong to the whole server and not to one database, so the name has to be unique
    // there.
    const std::string user = test::UniqueDatabaseName("hv_u");
    // One blank on either side: if the tool trimmed the password, the server would deny the login
    // and the run would exit with 1.
    db().Exec("CREATE USER " + db().Quote(user) + "@'%' IDENTIFIED BY ' spaced '");
    db().Exec("GRANT ALL ON *.* TO " + db().Quote(user) + "@'%'");
    QStringList arguments = Connection(target_) << QStringLiteral("--dry-run");
    // Finds the value by its option instead of by a fixed place in Connection's list.
    arguments[arguments.indexOf(QStringLiteral("--user")) + 1] = QString::fromStdString(user);

    const ToolRun run = Run(arguments, true, QStringLiteral(" spaced "));

    // Dropped before the result is judged; it would outlive the test's databases otherwise.
    db().Exec("DROP USER " + db().Quote(user) + "@'%'");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
}

}  // namespace
}  // namespace harvoln::tooltest

namespace harvoln::tooltest {
namespace {

// A second merge of the same source: refused with exit code 2 and nothing
// written unless --allow-repeat; a dry run tells it and goes on.
TEST_F(MergeToolTest, RepeatIsRefusedWithExitTwoUnlessAllowed)
{
    const ToolRun first = Run(Connection(target_));
    ASSERT_EQ(first.exitCode, 0) << first.out.toStdString() << first.err.toStdString();
    // The first merge has nothing to repeat, so the notice must not appear.
    EXPECT_FALSE(first.err.contains(QStringLiteral("była już dołączona"))) << first.err.toStdString();
    // The state after one merge, which the refused call and the dry run must both leave as it is.
    const auto merged = billing::TableChecksums(db(), target_);

    // The order counts: the allowed repeat changes the target and so has to come last. It copies
    // the same 40 customers once more, 65 + 40 = 105.
    const struct {
        const char* name;
        QStringList extra;
        int exitCode;
        const char* told;  // on standard error
        long long customers;
    } cases[] = {
        {"refused", {}, 2, "uruchom program ponownie z opcją --allow-repeat", 65},
        {"dry run", {QStringLiteral("--dry-run")}, 0, "Próba: nic nie zostanie zapisane", 65},
        {"allowed", {QStringLiteral("--allow-repeat")}, 0, "Łączenie mimo to (--allow-repeat).", 105},
    };
    for (const auto& c : cases) {
        const ToolRun run = Run(Connection(target_) << c.extra);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << run.out.toStdString() << run.err.toStdString();
        // Expected in all three cases, the allowed one included: the option lifts the refusal and
        // not the notice.
        EXPECT_TRUE(run.err.contains(QStringLiteral("Ta baza źródłowa była już dołączona do bazy docelowej.")))
            << c.name << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral(": 40 klientów"))) << c.name << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.told))) << c.name << run.err.toStdString();
        EXPECT_EQ(db().ScalarInt("select count(*) from " + Name(target_) + ".Userdb"), c.customers) << c.name;
        // 65 marks the cases that may write nothing. The checksums also catch a change that leaves
        // the number of customers as it was.
        if (c.customers == 65) {
            EXPECT_EQ(billing::TableChecksums(db(), target_), merged) << c.name;
        }
    }
}

// --verify: every table agrees after a clean merge; a row changed since is
// named with its table and key, exit code 1; --report records it; nothing
// is written.
TEST_F(MergeToolTest, VerifyAgreesAfterTheMergeAndNamesALaterChange)
{
    const ToolRun merge = Run(Connection(target_));
    ASSERT_EQ(merge.exitCode, 0) << merge.out.toStdString() << merge.err.toStdString();
    const std::string T = Name(target_);
    // Keys grow, so the highest is the group this merge has just added. The first check names it
    // by this key and the second by its name, as --verify takes either.
    const std::string key = db().Query("select max(GR_INDEX) from " + T + ".Grupy").at(0).at(0).value();
    const std::string name =
        db().Query("select GR_NAZWA from " + T + ".Grupy where GR_INDEX = " + key).at(0).at(0).value();

    const ToolRun clean = Run(Connection(target_) << QStringLiteral("--verify") << QString::fromStdString(key));
    EXPECT_EQ(clean.exitCode, 0) << clean.out.toStdString() << clean.err.toStdString();
    // One such line for each of the nine tables compared; the closing sentence alone could hide a
    // table that was passed over.
    EXPECT_EQ(clean.out.count(QStringLiteral(" zgodne\n")), 9) << clean.out.toStdString();
    EXPECT_TRUE(clean.out.contains(QStringLiteral("Wszystkie tabele zgodne."))) << clean.out.toStdString();

    // The device with the highest key is one the merge copied, so the change falls within what
    // --verify compares. The key read next is that of the same row.
    db().Exec("update " + T + ".Mac set M_OPIS = 'zmieniony' order by M_INDEX desc limit 1");
    const std::string device = db().Query("select max(M_INDEX) from " + T + ".Mac").at(0).at(0).value();
    // Taken after the change, so that the later comparison shows whether --verify itself wrote
    // anything.
    const auto after = billing::TableChecksums(db(), target_);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("verify.json"));

    const ToolRun changed = Run(Connection(target_) << QStringLiteral("--verify") << QString::fromStdString(name)
                                                    << QStringLiteral("--report") << path);

    EXPECT_EQ(changed.exitCode, 1) << changed.out.toStdString() << changed.err.toStdString();
    EXPECT_TRUE(changed.out.contains(QStringLiteral("  Mac            wiersz M_INDEX = %1: kolumna M_OPIS ma wartość "
                                                    "'zmieniony'")
                                         .arg(QString::fromStdString(device))))
        << changed.out.toStdString();
    EXPECT_TRUE(changed.out.contains(QStringLiteral("Różnice w tabelach: Mac."))) << changed.out.toStdString();
    // Nine tables less the changed one: a difference in Mac must not end the check or spoil the
    // result of the others.
    EXPECT_EQ(changed.out.count(QStringLiteral(" zgodne\n")), 8) << changed.out.toStdString();
    EXPECT_EQ(billing::TableChecksums(db(), target_), after);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject report = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(report["exitCode"].toInt(), 1);
    EXPECT_EQ(report["outcome"].toString(), QStringLiteral("differs"));
    EXPECT_EQ(report["verification"]["group"]["name"].toString().toStdString(), name);
    const QJsonArray tables = report["verification"]["tables"].toArray();
    // Stops before the entries are read by place. The report keeps a fixed order, in which Mac is
    // the third.
    ASSERT_EQ(tables.size(), 9);
    EXPECT_EQ(tables[2]["table"].toString(), QStringLiteral("Mac"));
    EXPECT_FALSE(tables[2]["agrees"].toBool());
    EXPECT_TRUE(tables[1]["agrees"].toBool());

    // A group that doesn't exist is found out in the database, so it ends with 1 like a failed run
    // and not with the 2 of a wrong call.
    const ToolRun missing = Run(Connection(target_) << QStringLiteral("--verify") << QStringLiteral("#FUZJA brak"));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("Baza docelowa nie ma grupy łączenia #FUZJA brak.")))
        << missing.err.toStdString();
}

}  // namespace
}  // namespace harvoln::tooltest
