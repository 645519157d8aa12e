// Option files as the mysql client writes them (who may read and change the
// one that holds the password: FileRightsTestPosix.cpp).
#include "OptionFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace harvoln::tooltest {
namespace {

// Feeds option text to ParseOptionText and paths to ReadOptionFile, then compares what comes back
// with what is expected. The parser's cases sit in one table and run in a loop, with the case's
// name in the trace. Host, port, user and password pass through Show on both sides, so that a
// value that is absent, (none), differs from one that is set but empty, a bare pair of quotes. The
// reading test works in a temporary folder and varies only the path and the flag that says the
// file was named.
std::string Show(const std::optional<QString>& value)
{
    return value ? "\"" + value->toStdString() + "\"" : "(none)";
}

TEST(OptionFileTest, ValuesOfOurGroupsAsTheMysqlClientReadsThem)
{
    // In the expected columns {} means the option was not set and "" that it was set to nothing:
    // "password=" gives "", the bare word "password" gives {}. Values from both of our groups go
    // into one result in the order of the lines, so user=a followed by user=b gives b.
    const struct {
        const char* name;
        const char* text;
        std::optional<QString> host;
        std::optional<QString> port;
        std::optional<QString> user;
        std::optional<QString> password;
    } cases[] = {
        {"client group", "[client]\nhost=10.0.0.5\nport=3307\nuser=jan\npassword=tajne\n", "10.0.0.5", "3307", "jan",
         "tajne"},
        {"blanks around", "  [ client ]  \n  host = baza.lan  \n user =\tjan \n", "baza.lan", {}, "jan", {}},
        {"other groups ignored", "[mysqld]\nport=1\n[mysql]\nuser=root\n[client]\nuser=jan\n", {}, {}, "jan", {}},
        {"nothing before a group", "user=root\n[client]\n", {}, {}, {}, {}},
        {"our own group", "[harvoln-merge]\nhost=h\n", "h", {}, {}, {}},
        {"later line wins", "[client]\nuser=a\n[harvoln-merge]\nuser=b\n[client]\nhost=h\n", "h", {}, "b", {}},
        {"comments", "# user=x\n; user=y\n[client]\n#host=z\nuser=jan # the operator\n", {}, {}, "jan", {}},
        {"double quotes keep # and blanks", "[client]\npassword=\" a#b \"\n", {}, {}, {}, " a#b "},
        {"single quotes", "[client]\npassword='x;y'\n", {}, {}, {}, "x;y"},
        {"escapes", "[client]\npassword=\"a\\\"b\\\\c\\sd\"\n", {}, {}, {}, "a\"b\\c d"},
        {"key in capitals", "[client]\nUser=jan\n", {}, {}, "jan", {}},
        {"empty value", "[client]\npassword=\n", {}, {}, {}, ""},
        {"password alone asks, sets nothing", "[client]\npassword\n", {}, {}, {}, {}},
        {"includes and unknown keys ignored",
         "!include /etc/x.cnf\n!includedir /etc/y\n[client]\nsocket=/s\n"
         "default-character-set=utf8\nssl-ca=/ca\n",
         {},
         {},
         {},
         {}},
        {"byte order mark of a Windows editor", "\xEF\xBB\xBF[client]\nuser=jan\n", {}, {}, "jan", {}},
        {"Windows line ends", "[client]\r\nuser=jan\r\npassword=tajne\r\n", {}, {}, "jan", "tajne"},
        {"UTF-8 password", "[client]\npassword=zażółć\n", {}, {}, {}, QStringLiteral("zażółć")},
        {"unclosed quote taken as it is", "[client]\nuser=\"jan\n", {}, {}, "\"jan", {}},
        {"blanks inside quotes kept", "[client]\npassword=\" spaced \"\n", {}, {}, {}, " spaced "},
        {"text after the closing quote: all of it", "[client]\npassword = 'x' tail\n", {}, {}, {}, "'x' tail"},
        {"quote only at the start: all of it", "[client]\npassword='x\n", {}, {}, {}, "'x"},
        {"blanks around a bare value dropped", "[client]\npassword =  a b  \n", {}, {}, {}, "a b"},
        {"# inside quotes, then a comment", "[client]\npassword='a#b' # c\n", {}, {}, {}, "a#b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The parser gets raw bytes, so the byte order mark, the \r\n line ends and the UTF-8
        // letters are its own work to handle.
        const OptionValues values = ParseOptionText(QByteArray(c.text));
        EXPECT_EQ(Show(values.host), Show(c.host));
        EXPECT_EQ(Show(values.port), Show(c.port));
        EXPECT_EQ(Show(values.user), Show(c.user));
        EXPECT_EQ(Show(values.password), Show(c.password));
    }
}

TEST(OptionFileTest, MissingFileIsAProblemOnlyWhenNamed)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString missing = folder.filePath(QStringLiteral("brak.cnf"));

    const OptionFile named = ReadOptionFile(missing, true);
    const OptionFile usual = ReadOptionFile(missing, false);
    // A path that exists but is a folder cannot be read as a file, and must be reported just like
    // a missing one.
    const OptionFile folderItself = ReadOptionFile(folder.path(), true);

    EXPECT_TRUE(named.problem.contains(missing)) << named.problem.toStdString();
    // QString() equals any empty string, so null and empty both pass.
    EXPECT_EQ(usual.problem, QString());
    EXPECT_TRUE(usual.warnings.isEmpty());
    EXPECT_FALSE(usual.values.user.has_value());
    EXPECT_FALSE(folderItself.problem.isEmpty());
}

}  // namespace
}  // namespace harvoln::tooltest
