// What an operator reads of a failing statement: the text formatted from the
// failure's facts, the command line's form that leaves the value lists out,
// the window's that keeps at most a readable amount. No server.
#include "sqlhelpers/FailureText.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

// A differing text printed as text.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace harvoln {
namespace {

// The server's own line. Failing uses it as the exception's original message and Rewritten expects
// it inside the formatted one.
const QString kServer = QStringLiteral("Błąd MySQL 1406: Data too long for column 'PZ_NAZWISKO' at row 5");

// A failure as the query helpers rewrite it, `statement` being everything
// after the SQL's heading: the SQL's lines, each with its line break, the
// parameters, the closing line break.
QString Rewritten(const QString& statement)
{
    // Spelled out by hand so that the layout is checked against fixed text. The component, routine
    // and error type must agree with what Failing passes to Rewrite.
    return QStringLiteral(
               "Error in \"SqlHelpers -> Database1.ExecQuery\":\r\n    Error type: EDatabaseError\r\n"
               "    Error message:\r\n\r\n")
           + kServer + QStringLiteral("\r\n\r\n    TFDQuery.SQL:\r\n\r\n") + statement;
}

// A failure as the query helpers leave it: the server's line, then `sql`
// with its parameters.
EDatabaseError Failing(const QString& sql, std::vector<StatementParam> params = {})
{
    // The message is not written here: Rewrite stores the facts and the exception formats its text
    // from them.
    EDatabaseError failure(kServer, 1406);
    failure.Rewrite(
        {QStringLiteral("Database1"), QStringLiteral("ExecQuery"), failure.ClassName(), sql, std::move(params)});
    return failure;
}

// "(1, 'x'), (2, 'x'), ..." : `count` rows.
QString RowsOf(int count)
{
    // The separator carries the opening parenthesis of the next row, so a count of 0 gives an
    // empty text.
    QString rows;
    for (int i = 1; i <= count; ++i)
        rows += (i > 1 ? QStringLiteral(", (") : QStringLiteral("(")) + QString::number(i) + QStringLiteral(", 'x')");
    return rows;
}

// Both texts start after the SQL heading. They are equal where nothing may be left out.
struct BriefCase {
    const char* name;
    QString statement;
    QString brief;  // of the statement
};

// A closed list of rows after the keyword becomes an ellipsis with the number of rows. The noun
// follows Polish plurals: 1 wiersz, 2 wiersze, 5 wierszy, and 12 takes wierszy while 22 takes
// wiersze.
TEST(BriefFailureText, LeavesValueListsOutAndCutsLongStatements)
{
    const QString insert = QStringLiteral("insert `t`.Pz(PZ_INDEXUSER, PZ_NAZWISKO) values ");
    // Parentheses and commas inside quoted texts do not count as rows, and neither quoted nor
    // backticked "values" starts a list. Parameters and clauses after the rows stay. The cut falls
    // at 4000 UTF-16 units: "select '" has 8, so 3992 letters remain and 5013 - 4000 = 1013 are
    // left out. In the last row the emoji would straddle the limit, so the cut moves back to 3999,
    // and the emoji and two line-break characters count as 3.
    const BriefCase cases[] = {
        {"two rows", insert + QStringLiteral("(1, 'Kowalski'), (2, 'Nowak')\r\n\r\n"),
         insert + QStringLiteral("… (2 wiersze pominięto; całość: --verbose)\r\n\r\n")},
        {"one row, its parameters kept",
         QStringLiteral("insert into brak (a, b)\nvalues (:a, :b)\r\n\r\n    SQL Params: \r\n\r\n"
                        "a [ftInteger] = \"5\"\r\nb [ftString] = \"x), (y\"\r\n"),
         QStringLiteral("insert into brak (a, b)\nvalues … (1 wiersz pominięto; całość: --verbose)\r\n\r\n"
                        "    SQL Params: \r\n\r\na [ftInteger] = \"5\"\r\nb [ftString] = \"x), (y\"\r\n")},
        {"quotes and parentheses inside texts",
         QStringLiteral("insert into t (a, b) VALUES (1, 'a), (b'), (2, 'it\\'s (x)'), (3, 'o''k'), "
                        "(4, \"d\\\")\"), (5, convert(unhex('C582') using utf8mb4))\r\n\r\n"),
         QStringLiteral("insert into t (a, b) VALUES … (5 wierszy pominięto; całość: --verbose)\r\n\r\n")},
        {"values as an identifier and inside a text",
         QStringLiteral("insert into `values`(`values (1)`) values ('values (2), (3)'), (4)\r\n\r\n"),
         QStringLiteral(
             "insert into `values`(`values (1)`) values … (2 wiersze pominięto; całość: --verbose)\r\n\r\n")},
        {"what follows the rows is kept",
         QStringLiteral("insert into t (a) values (1),(2) on duplicate key update a = values(a)\r\n\r\n"),
         QStringLiteral("insert into t (a) values … (2 wiersze pominięto; całość: --verbose) on duplicate key update "
                        "a = values(a)\r\n\r\n")},
        {"12 rows", insert + RowsOf(12) + QStringLiteral("\r\n\r\n"),
         insert + QStringLiteral("… (12 wierszy pominięto; całość: --verbose)\r\n\r\n")},
        {"22 rows", insert + RowsOf(22) + QStringLiteral("\r\n\r\n"),
         insert + QStringLiteral("… (22 wiersze pominięto; całość: --verbose)\r\n\r\n")},
        {"1000 rows", insert + RowsOf(1000) + QStringLiteral("\r\n\r\n"),
         insert + QStringLiteral("… (1000 wierszy pominięto; całość: --verbose)\r\n\r\n")},
        {"insert ... select as it is",
         QStringLiteral("insert into `t`.Mac (`M_INDEX`) select `M_INDEX` + 5 from Mac order by M_INDEX\r\n\r\n"),
         QStringLiteral("insert into `t`.Mac (`M_INDEX`) select `M_INDEX` + 5 from Mac order by M_INDEX\r\n\r\n")},
        {"a row never closed leaves the list as it is", QStringLiteral("insert into t (a) values (1), ('a\r\n\r\n"),
         QStringLiteral("insert into t (a) values (1), ('a\r\n\r\n")},
        {"long statement cut",
         QStringLiteral("select '") + QString(5000, QLatin1Char('y')) + QStringLiteral("'\r\n\r\n"),
         QStringLiteral("select '") + QString(3992, QLatin1Char('y'))
             + QStringLiteral("… (1013 znaków pominięto; całość: --verbose)\r\n")},
        {"the cut never splits a character",
         QStringLiteral("select '") + QString(3991, QLatin1Char('y')) + QStringLiteral("😀\r\n"),
         QStringLiteral("select '") + QString(3991, QLatin1Char('y'))
             + QStringLiteral("… (3 znaki pominięto; całość: --verbose)\r\n")},
    };
    for (const BriefCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares the statement part alone; the heading and server line are covered by the next
        // test.
        EXPECT_EQ(BriefStatement(c.statement), c.brief);
    }
}

// Only the statement is shortened. The head set by the caller, the error heading and the server's
// line must come through whole.
TEST(BriefFailureText, KeepsWhatComesBeforeTheStatement)
{
    const QString head = QStringLiteral("Tekst zapisywany przy łączeniu nie mieści się w kolumnie PZ_NAZWISKO.\r\n");
    // The SQL brings one line break and the formatted statement adds the closing one, hence the
    // two in the expected text.
    EDatabaseError failure = Failing(QStringLiteral("insert into t (a) values (1), (2)\r\n"));
    failure.SetHead(head);
    const QString brief =
        head + Rewritten(QStringLiteral("insert into t (a) values … (2 wiersze pominięto; całość: --verbose)\r\n\r\n"));
    EXPECT_EQ(BriefFailureText(failure), brief);
    // The overload for a stored exception must give the same text as the one taking the exception
    // itself.
    EXPECT_EQ(BriefFailureText(std::make_exception_ptr(failure)), brief);
    // No statement: nothing to leave out.
    const Exception plain(QStringLiteral("Brak połączenia z bazą danych values (1), (2)"));
    // The message contains "values (1), (2)" on purpose: such words are shortened in a statement
    // only, not in an ordinary message.
    EXPECT_EQ(BriefFailureText(plain), plain.Message());
    // A standard exception outside our hierarchy gives its what() text unchanged.
    EXPECT_EQ(BriefFailureText(std::make_exception_ptr(std::runtime_error("inny values (1)"))),
              QStringLiteral("inny values (1)"));
}

// The facts are stored apart from the text built of them, so the server's line can be had back
// without searching the message.
TEST(FailureMessage, IsFormattedFromTheFactsAndKeepsTheServersLine)
{
    const QString sql = QStringLiteral("insert into brak (a, b)\nvalues (:a, :b)\r\n");
    // The second value repeats the heading "Error message:" with its line breaks. Code that looked
    // for the server's line by that heading could be misled by it.
    const std::vector<StatementParam> params = {
        {QStringLiteral("a"), QStringLiteral("ftInteger"), QStringLiteral("5")},
        {QStringLiteral("b"), QStringLiteral("ftString"), QStringLiteral("Error message:\r\n\r\nx")}};
    EDatabaseError failure = Failing(sql, params);
    // Parameters follow a blank line and their own heading. A value is put between quotes as it
    // is, its line breaks included.
    const QString statement = sql
                              + QStringLiteral(
                                  "\r\n    SQL Params: \r\n\r\na [ftInteger] = \"5\"\r\n"
                                  "b [ftString] = \"Error message:\r\n\r\nx\"\r\n");
    EXPECT_EQ(failure.StatementText(), statement);
    EXPECT_EQ(failure.Message(), Rewritten(statement));
    // what() must hold the same formatted text as Message(), in UTF-8.
    EXPECT_STREQ(failure.what(), Rewritten(statement).toUtf8().constData());
    EXPECT_TRUE(failure.Rewritten());
    // Set after the rewriting, the head still appears, which shows that the message is formed anew
    // from its parts.
    failure.SetHead(QStringLiteral("Nagłówek.\r\n"));
    EXPECT_EQ(failure.Message(), QStringLiteral("Nagłówek.\r\n") + Rewritten(statement));
    // The head and the formatting leave the original message untouched.
    EXPECT_EQ(failure.OwnMessage(), kServer);

    // Not rewritten: its own message, and the head before it.
    Exception plain(QStringLiteral("Brak połączenia z bazą danych"));
    // For an exception not rewritten the two messages coincide until a head is set, and there is
    // no statement to report.
    EXPECT_FALSE(plain.Rewritten());
    EXPECT_EQ(plain.Message(), plain.OwnMessage());
    EXPECT_TRUE(plain.StatementText().isEmpty());
    plain.SetHead(QStringLiteral("Nagłówek.\r\n"));
    EXPECT_EQ(plain.Message(), QStringLiteral("Nagłówek.\r\nBrak połączenia z bazą danych"));
    // The head is part of Message() only; the own message is returned without it.
    EXPECT_EQ(OwnExceptionMessage(std::make_exception_ptr(plain)), QStringLiteral("Brak połączenia z bazą danych"));
}

// The limit applies to the text kept. The notice comes on top, so the result may be longer than
// the limit.
TEST(CappedFailureText, KeepsAtMostTheLimitAndSaysHowMuchWasLeftOut)
{
    // With a limit of 10, ten characters pass without a notice and the eleventh brings one. The
    // emoji takes two UTF-16 units and would cross the limit, so it is dropped whole: nine
    // characters stay, and the emoji and "z" count as 2. The noun changes with the number: 1 znak,
    // 4 znaki, 15 znaków.
    const struct {
        const char* name;
        QString text;
        QString shown;
    } cases[] = {
        {"short", QStringLiteral("abc"), QStringLiteral("abc")},
        {"at the limit", QStringLiteral("0123456789"), QStringLiteral("0123456789")},
        {"one over", QStringLiteral("0123456789a"), QStringLiteral("0123456789\r\n… (tekst ucięty: pominięto 1 znak)")},
        {"four over", QStringLiteral("0123456789abcd"),
         QStringLiteral("0123456789\r\n… (tekst ucięty: pominięto 4 znaki)")},
        {"fifteen over", QStringLiteral("0123456789abcdefghijklmno"),
         QStringLiteral("0123456789\r\n… (tekst ucięty: pominięto 15 znaków)")},
        {"a character across the limit", QStringLiteral("012345678😀z"),
         QStringLiteral("012345678\r\n… (tekst ucięty: pominięto 2 znaki)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CappedFailureText(c.text, 10), c.shown);
    }
}

}  // namespace
}  // namespace harvoln
