// The arguments of harvoln-merge and the option file's values: what makes a
// right call and what a wrong one, without a server.
#include "CommandLine.h"

#include <gtest/gtest.h>

namespace harvoln::tooltest {
namespace {

// Splits at blanks only and knows no quotes, so an argument that is empty or holds a blank cannot
// be written this way; such cases pass a QStringList instead. Runs of blanks give no empty words,
// and an empty text gives an empty list.
QStringList Words(const char* text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// A complete call with the four settings the tests need. It gives no port, so cases can add their
// own, and anything that names the server, source, target or user again is a repetition.
const char* const kRight = "--server 10.0.0.5 --source zrodlo --target cel --user jan";

// The problem text is the interface here: it must name the option as it was typed. After --server
// in kRight, -h inny is told as -h given twice and --host inny as --host given twice, because all
// three spellings set one value. A lone -h is told that its value is missing, which comes before
// the complaint about repetition.
TEST(CommandLineTest, WrongCallsAreToldWhy)
{
    const struct {
        // Added after kRight. In -vp sekret the word -vp is read as -v and then -p, which takes no
        // value from the next word, so sekret is left over and the message speaks of -p.
        const char* arguments;
        // A part of the expected message, not the whole of it.
        const char* said;
    } cases[] = {
        {"--port abc", "port to liczba od 1 do 65535"},
        {"--port 0", "port to liczba od 1 do 65535"},
        {"-P 0", "port to liczba od 1 do 65535"},
        {"--port 65536", "port to liczba od 1 do 65535"},
        {"--port 99999", "port to liczba od 1 do 65535"},
        {"--port -5", "port to liczba od 1 do 65535"},
        {"--port +5", "port to liczba od 1 do 65535"},
        {"--port 33O6", "port to liczba od 1 do 65535"},
        {"--port=", "port to liczba od 1 do 65535"},
        {"--port 3306 --port 3307", "opcja --port podana dwa razy"},
        {"--port=3306 --port 3306", "opcja --port podana dwa razy"},
        {"--dry-run --dry-run", "opcja --dry-run podana dwa razy"},
        {"--verbose --verbose", "opcja --verbose podana dwa razy"},
        {"--target inny", "opcja --target podana dwa razy"},
        {"--report a.json --report=b.json", "opcja --report podana dwa razy"},
        {"--dry-run=tak", "opcja --dry-run nie przyjmuje wartości"},
        // The mysql client takes a word after -p as a database; here it
        // is most likely the password, and is not repeated.
        {"--password sekret", "nadmiarowy argument po --password"},
        {"-p sekret", "nadmiarowy argument po -p"},
        {"-vp sekret", "nadmiarowy argument po -p"},
        {"-p -- sekret", "nadmiarowy argument po -p"},
        {"--szybko", "nieznana opcja --szybko"},
        {"--szybko=sekret", "nieznana opcja --szybko"},
        {"-x", "nieznana opcja -x"},
        {"-vx", "nieznana opcja -x"},
        {"-h", "opcja -h wymaga wartości"},
        {"-P", "opcja -P wymaga wartości"},
        {"--report", "opcja --report wymaga wartości"},
        {"--s x", "niejednoznaczna opcja --s"},
        {"--ssl x", "niejednoznaczna opcja --ssl"},
        {"nadmiar", "nadmiarowy argument nadmiar"},
        {"-- nadmiar", "nadmiarowy argument nadmiar"},
        {"-Pabc", "port to liczba od 1 do 65535"},
        {"--server=inny", "opcja --server podana dwa razy"},
        {"-h inny", "opcja -h podana dwa razy"},
        {"--host inny", "opcja --host podana dwa razy"},
        {"-uinny", "opcja -u podana dwa razy"},
        {"-p -p", "opcja -p podana dwa razy"},
        {"--no-defaults", "opcja --no-defaults musi stać przed wszystkimi innymi opcjami"},
        {"--defaults-file=m.cnf", "opcja --defaults-file musi stać przed wszystkimi innymi opcjami"},
        {"--defaults-extra-file m.cnf", "opcja --defaults-extra-file musi stać przed wszystkimi innymi opcjami"},
        {"--print-defaults", "opcja --print-defaults musi stać przed wszystkimi innymi opcjami"},
        {"--protocol=pipe", "protokół pipe nie jest obsługiwany"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        // kRight has to come first: it makes the --defaults options late, which is what their
        // cases are about, and makes the repeated options second ones.
        const Parsed parsed = ParseCommandLine(Words(kRight) + Words(c.arguments));
        EXPECT_TRUE(parsed.problem.contains(QString::fromUtf8(c.said))) << parsed.problem.toStdString();
        // Holds for every case, but matters where sekret is among the arguments: a message may end
        // up on a screen or in a log, so it names the option and leaves the word out.
        EXPECT_FALSE(parsed.problem.contains(QStringLiteral("sekret")));
    }
}

// Servers on Windows do not tell letter case apart in database names; the
// set-up trims the source and takes the target as typed.
TEST(CommandLineTest, SourceNamedAsTargetIsAWrongCall)
{
    const struct {
        const char* name;
        // A list of ready arguments, since Words() would break up or drop the blanks around a
        // name.
        QStringList arguments;
        bool refused;
    } cases[] = {
        {"same name", {"--source", "baza", "--target", "baza"}, true},
        {"other letter case", {"--source", "Baza", "--target", "bAZA"}, true},
        {"blanks around the source", {"--source", " baza ", "--target", "baza"}, true},
        // The connection drops control characters around a name too.
        {"control character after the source", {"--source", "baza\x01", "--target", "baza"}, true},
        {"tab and line break around the source", {"--source", "\tbaza\n", "--target", "baza"}, true},
        {"given with =", {"--source=baza", "--target=BAZA"}, true},
        {"Polish letters in other case", {"--source", "bąza", "--target", "BĄZA"}, true},
        {"target with a blank names another", {"--source", "baza", "--target", " baza"}, false},
        {"other database", {"--source", "baza", "--target", "baza2"}, false},
        {"both empty name nothing", {"--source", "", "--target", ""}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Server and user are given, so that the two names are the only thing left to complain
        // about.
        const Parsed parsed = ParseCommandLine(QStringList{"--server", "h", "--user", "u"} + c.arguments);
        EXPECT_EQ(parsed.problem.contains(QStringLiteral("ta sama baza")), c.refused) << parsed.problem.toStdString();
        // Together with the check above, this makes an accepted call free of any problem, not just
        // of this one. Two empty names are equal but pass here, as they name no database.
        EXPECT_EQ(parsed.problem.isEmpty(), !c.refused) << parsed.problem.toStdString();
    }
}

TEST(CommandLineTest, RightCallsGiveTheirValues)
{
    // These cases follow kRight, so each changes only the port or adds options that must leave the
    // other settings alone. Ports 1 and 65535 are the ends of the allowed range; the wrong calls
    // above hold 0 and 65536.
    const struct {
        const char* arguments;
        const char* port;  // after settling with no option file
    } cases[] = {
        {"", "3306"},
        {"--port 1", "1"},
        {"--port 65535", "65535"},
        {"--port=3307", "3307"},
        {"--dry-run --verbose --report r.json --port 13306", "13306"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Parsed parsed = ParseCommandLine(Words(kRight) + Words(c.arguments));
        // Fatal, because the settings of a call with a problem say nothing worth comparing.
        ASSERT_EQ(parsed.problem, QString());
        // The empty second argument stands for an option file without values, so a port not given
        // here ends as 3306.
        const Settled settled = SettleSettings(parsed.line, {});
        ASSERT_EQ(settled.problem, QString());
        EXPECT_EQ(settled.settings.port, QString::fromUtf8(c.port));
        EXPECT_EQ(settled.settings.server, QStringLiteral("10.0.0.5"));
        EXPECT_EQ(settled.settings.source, QStringLiteral("zrodlo"));
        EXPECT_EQ(settled.settings.target, QStringLiteral("cel"));
        EXPECT_EQ(settled.settings.user, QStringLiteral("jan"));
    }
    // --defaults-file stands before kRight because it is refused after any ordinary option.
    const Parsed all =
        ParseCommandLine(Words("--defaults-file m.cnf") + Words(kRight) + Words("--dry-run --verbose --report r.json"));
    EXPECT_TRUE(all.line.dryRun);
    EXPECT_TRUE(all.line.verbose);
    EXPECT_EQ(all.line.report, QStringLiteral("r.json"));
    EXPECT_EQ(all.line.defaultsFile, QStringLiteral("m.cnf"));
    // Help is asked for without any of the settings in kRight, and that alone must not be a
    // problem.
    EXPECT_TRUE(ParseCommandLine(Words("--help")).line.help);
    EXPECT_EQ(ParseCommandLine(Words("--help")).problem, QString());
    EXPECT_TRUE(ParseCommandLine(Words("-?")).line.help);
    EXPECT_TRUE(ParseCommandLine(Words("-V")).line.version);
}

// The mysql client's forms of each option, and ours beside them, give the
// same values.
TEST(CommandLineTest, MysqlFormsAreReadAsTheMysqlClientReadsThem)
{
    // Long names may be cut short while they stay unique (--ho, --po, --us), may use underscores
    // for dashes, and take their value after = or as the next word. Short ones take it joined on
    // or as the next word, and may follow -v in one word, as in -vujan.
    const struct {
        const char* arguments;  // before the two databases
        const char* server;
        const char* port;
        const char* user;
        const char* password;  // "" for none given
        // Where the password stands: the index of its word among the arguments, counted from 0, or
        // -1 without one. In -h db1 -u jan -psekret it is word 4; in -h db1 -vujan -psekret it is
        // word 3, as -v and the user share a word.
        qsizetype passwordWord;
        // How many characters of that word come before the password: 2 for -psekret, 3 for
        // -vpsekret, 7 for --pass=sekret and 11 for --password=sekret.
        qsizetype passwordOffset;
        // True for -p or --password without a value. With --password= the value is given and
        // empty, so nothing is asked.
        bool ask;
    } cases[] = {
        {"-h db1 -P 3307 -u jan", "db1", "3307", "jan", "", -1, -1, false},
        {"-hdb1 -P3307 -ujan", "db1", "3307", "jan", "", -1, -1, false},
        {"--host=db1 --port=3307 --user=jan", "db1", "3307", "jan", "", -1, -1, false},
        {"--host db1 --port 3307 --user jan", "db1", "3307", "jan", "", -1, -1, false},
        {"--server db1 --port 3307 --user jan", "db1", "3307", "jan", "", -1, -1, false},
        {"--ho db1 --po 3307 --us jan", "db1", "3307", "jan", "", -1, -1, false},
        {"-h db1 -u jan -p", "db1", "3306", "jan", "", -1, -1, true},
        {"-h db1 -u jan --password", "db1", "3306", "jan", "", -1, -1, true},
        {"-h db1 -u jan -psekret", "db1", "3306", "jan", "sekret", 4, 2, false},
        {"-h db1 -u jan --password=sekret", "db1", "3306", "jan", "sekret", 4, 11, false},
        {"-h db1 -u jan --pass=sekret", "db1", "3306", "jan", "sekret", 4, 7, false},
        {"-h db1 -vujan -psekret", "db1", "3306", "jan", "sekret", 3, 2, false},
        {"-h db1 -u jan -vpsekret", "db1", "3306", "jan", "sekret", 4, 3, false},
        {"-h db1 -u jan --password=", "db1", "3306", "jan", "", 4, 11, false},
        // The value of an option that needs one is the next word, whatever
        // it looks like.
        {"-h -db1 -u jan", "-db1", "3306", "jan", "", -1, -1, false},
        {"--no-defaults --print-defaults -h db1 -u jan", "db1", "3306", "jan", "", -1, -1, false},
        {"--defaults_extra_file=x.cnf -h db1 -u jan", "db1", "3306", "jan", "", -1, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        // The databases come last so that they do not shift the word numbers the cases expect.
        const Parsed parsed = ParseCommandLine(Words(c.arguments) + Words("--source zrodlo --target cel"));
        ASSERT_EQ(parsed.problem, QString());
        const Settled settled = SettleSettings(parsed.line, {});
        ASSERT_EQ(settled.problem, QString());
        EXPECT_EQ(settled.settings.server, QString::fromUtf8(c.server));
        EXPECT_EQ(settled.settings.port, QString::fromUtf8(c.port));
        EXPECT_EQ(settled.settings.user, QString::fromUtf8(c.user));
        // Tells an empty password from none: --password= has a value at word 4, offset 11, while a
        // bare -p has no value and both positions are -1. The text alone would be empty for both.
        EXPECT_EQ(parsed.line.password.has_value(), c.passwordWord >= 0);
        EXPECT_EQ(parsed.line.password.value_or(QString()), QString::fromUtf8(c.password));
        EXPECT_EQ(parsed.line.passwordWord, c.passwordWord);
        EXPECT_EQ(parsed.line.passwordOffset, c.passwordOffset);
        EXPECT_EQ(parsed.line.askPassword, c.ask);
    }
    // No host is given here, yet settling succeeds with localhost as the server. The protocol is
    // typed in small letters and comes out in capitals.
    const Parsed local =
        ParseCommandLine(Words("-S /run/mysqld/mysqld.sock --protocol=socket -u jan --source s --target t"));
    ASSERT_EQ(local.problem, QString());
    const Settled overSocket = SettleSettings(local.line, {});
    EXPECT_EQ(overSocket.settings.server, QStringLiteral("localhost"));
    EXPECT_EQ(overSocket.settings.socket, QStringLiteral("/run/mysqld/mysqld.sock"));
    EXPECT_EQ(overSocket.settings.protocol, QStringLiteral("SOCKET"));
    // Options about option files may follow one another at the start; the rule that they come
    // first is broken only by an option of another kind before them.
    const Parsed files = ParseCommandLine(Words("--no-defaults --defaults-extra-file e.cnf --print-defaults"));
    ASSERT_EQ(files.problem, QString());
    EXPECT_TRUE(files.line.noDefaults);
    EXPECT_TRUE(files.line.printDefaults);
    EXPECT_EQ(files.line.defaultsExtraFile, QStringLiteral("e.cnf"));
}

// The command line wins over the option file; the file fills in the rest.
TEST(CommandLineTest, OptionFileFillsWhatTheCommandLineLeavesOut)
{
    // The values a file would give, without a password. The cases either take all three or
    // override all three.
    OptionValues file;
    file.host = QStringLiteral("plik-host");
    file.port = QStringLiteral("3310");
    file.user = QStringLiteral("plik-user");
    const struct {
        const char* name;
        const char* arguments;
        // The port is the second value of OptionValues. With abc there, settling fails only if the
        // command line gives no port: with --port 5 the file's value is never used, so it is not
        // complained about either.
        OptionValues file;
        const char* server;
        const char* port;
        const char* user;
        // Empty when the settings are expected to be complete; the expected values before it are
        // then compared, and otherwise left blank.
        const char* problem;
    } cases[] = {
        {"file only", "--source s --target t", file, "plik-host", "3310", "plik-user", ""},
        {"command line wins", "--source s --target t --server h --port 4000 --user u", file, "h", "4000", "u", ""},
        {"neither gives the server", "--source s --target t --user u", {}, "", "", "", "brak opcji --host"},
        {"neither gives the user", "--source s --target t --server h", {}, "", "", "", "brak opcji --user"},
        {"bad port in the file", "--source s --target t --server h --user u",
         OptionValues{{}, QStringLiteral("abc"), {}, {}}, "", "", "", "port w pliku opcji"},
        {"bad port in the file, right one given", "--source s --target t --server h --user u --port 5",
         OptionValues{{}, QStringLiteral("abc"), {}, {}}, "h", "5", "u", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed parsed = ParseCommandLine(Words(c.arguments));
        // Parsing has no complaint even where server or user is missing, since the file may still
        // give them. Only SettleSettings() sees both sources and can say that one is lacking.
        ASSERT_EQ(parsed.problem, QString());
        const Settled settled = SettleSettings(parsed.line, c.file);
        EXPECT_TRUE(settled.problem.contains(QString::fromUtf8(c.problem))) << settled.problem.toStdString();
        // Needed beside the check above, because every text contains the empty one: a case that
        // expects no problem would pass there with any message.
        EXPECT_EQ(settled.problem.isEmpty(), *c.problem == '\0') << settled.problem.toStdString();
        if (!settled.problem.isEmpty())
            continue;
        EXPECT_EQ(settled.settings.server, QString::fromUtf8(c.server));
        EXPECT_EQ(settled.settings.port, QString::fromUtf8(c.port));
        EXPECT_EQ(settled.settings.user, QString::fromUtf8(c.user));
        // Neither the file nor the arguments give a password in these cases, so none may appear
        // from elsewhere.
        EXPECT_EQ(settled.settings.password, QString());
    }
}

}  // namespace
}  // namespace harvoln::tooltest
