/*
 * Runs Query against the test server and checks how results are held, how fields convert, and
 * whether values survive the trip both ways. Two connections are at work: db() creates tables and
 * looks at what was really stored, while connection_ carries the queries under test. Statements
 * through db() name tables with Table(), whereas those through connection_ use bare names, since
 * the fixture's database is its default. Several tests end by running another statement on
 * connection_, which shows that the previous one left nothing unread.
 */
#include "ServerConnection.h"
#include "dataaccess/Exceptions.h"
#include "dataaccess/Query.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <optional>

namespace harvoln {
namespace {

// Adds to the fixture's empty database and open connection a shortcut for statements without
// parameters.
class QueryTest : public test::ConnectedTest {
protected:
    // Pass open as false for statements that return no rows, such as INSERT. The caller owns the
    // query; when the result is ignored, the query is destroyed at once.
    std::unique_ptr<Query> Run(const QString& sql, bool open = true)
    {
        auto query = std::make_unique<Query>(nullptr, connection_.get());
        query->AddSQL(sql);
        open ? query->Open() : query->ExecSQL();
        return query;
    }
};

TEST_F(QueryTest, ResultIsHeldWholeWhileOtherStatementsRun)
{
    db().Exec("CREATE TABLE " + Table("t") + " (id INT); INSERT INTO " + Table("t") + " VALUES (1),(2),(3)");
    auto rows = Run(QStringLiteral("SELECT id FROM t ORDER BY id"));
    EXPECT_EQ(rows->RecordCount(), 3);
    std::vector<int> read;
    for (; !rows->Eof(); rows->Next()) {
        read.push_back(rows->Fields(0).AsInteger());
        // Uses the same connection while rows is still being walked, which works only because Open
        // has already fetched the whole result. The new ids 11, 12 and 13 must not show up in the
        // loop.
        Run(QStringLiteral("INSERT INTO t VALUES (%1)").arg(read.back() + 10), false);
    }
    EXPECT_EQ(read, (std::vector<int>{1, 2, 3}));
    // Three original rows and one inserted for each row read.
    EXPECT_EQ(db().ScalarInt("SELECT COUNT(*) FROM " + Table("t")), 6);
    // Lookup ignores case, but the field keeps the name the server gave; an unknown name throws.
    EXPECT_EQ(rows->FieldByName(QStringLiteral("ID")).FieldName(), QStringLiteral("id"));
    EXPECT_THROW(rows->FieldByName(QStringLiteral("brak")), Exception);
}

// A query that keeps some rows, or none, shows those; the others are read
// off the connection, which answers the next statement in step, on the
// caller's thread and on the waiting handler's worker alike.
TEST_F(QueryTest, RowsKeptAtMostTheFirstOnesTheRestDropped)
{
    db().Exec("CREATE TABLE " + Table("t") + " (id INT); INSERT INTO " + Table("t") + " VALUES (1),(2),(3),(4),(5)");
    // A kept count of -1 means no limit, and a count above the five rows there are, such as 9,
    // changes nothing.
    const struct {
        long long kept;
        std::vector<int> rows;
    } cases[] = {{-1, {1, 2, 3, 4, 5}}, {0, {}}, {2, {1, 2}}, {9, {1, 2, 3, 4, 5}}};
    for (const bool waiting : {false, true}) {
        // The handler does nothing when called; having one is enough to move the statement to the
        // worker. An empty function takes it away again.
        connection_->SetWaitingHandler(waiting ? std::function<void()>([] {}) : std::function<void()>());
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "kept " << c.kept << (waiting ? ", while waiting" : ""));
            Query query(nullptr, connection_.get());
            query.AddSQL(QStringLiteral("SELECT id FROM t ORDER BY id"));
            // Set before Open, because Open is what fetches the rows and drops the surplus.
            query.SetRowsKept(c.kept);
            query.Open();
            std::vector<int> read;
            for (; !query.Eof(); query.Next())
                read.push_back(query.Fields(0).AsInteger());
            EXPECT_EQ(read, c.rows);
            // The columns are known even when no row was kept.
            EXPECT_EQ(query.FieldCount(), 1);
            // Rows left unread on the connection would disturb this statement. The count stays 5,
            // as the limit concerns only what the client holds.
            EXPECT_EQ(Run(QStringLiteral("SELECT COUNT(*) FROM t"))->Fields(0).AsInteger(), 5);
        }
    }
    connection_->SetWaitingHandler({});
}

// Rows read one at a time still end in the server's failure when it comes
// after the first rows, and in its warnings.
TEST_F(QueryTest, DroppedRowsStillFailAndWarn)
{
    db().Exec("CREATE TABLE " + Table("t") + " (id INT); INSERT INTO " + Table("t") + " VALUES (1),(2),(3),(4),(5)");
    // For ids 1 to 3 the subquery yields the single value 1; for id 4 the second SELECT adds a 2,
    // so the failure arrives after good rows. The other statement delivers all its rows, and only
    // its warnings make it fail.
    const char* const statements[] = {
        // "Subquery returns more than 1 row", from the fourth row on.
        "SELECT id, (SELECT 1 UNION SELECT 2 FROM DUAL WHERE id > 3) FROM t ORDER BY id",
        // A text read as a number: its leading digits and a warning.
        "SELECT id, '7x' + 0 FROM t ORDER BY id",
    };
    for (const char* statement : statements) {
        SCOPED_TRACE(statement);
        Query query(nullptr, connection_.get());
        query.AddSQL(QString::fromLatin1(statement));
        query.SetRowsKept(0);
        // Even with no rows kept, Open must read to the end of the result to learn of the failure,
        // and must throw itself instead of leaving it to a later Next.
        EXPECT_THROW(query.Open(), EDatabaseError);
        EXPECT_EQ(Run(QStringLiteral("SELECT COUNT(*) FROM t"))->Fields(0).AsInteger(), 5);
    }
}

TEST_F(QueryTest, StatementWithoutRowsOpensEmpty)
{
    auto query = Run(QStringLiteral("SELECT 1 FROM DUAL WHERE 1 = 0"));
    EXPECT_TRUE(query->Active());
    EXPECT_TRUE(query->IsEmpty());
    EXPECT_TRUE(query->Eof());
    // With no current row a field can still be read and gives an empty text. QString() equals any
    // empty text, so null and empty are not told apart here.
    EXPECT_EQ(query->Fields(0).AsString(), QString());
}

// Each column type: its data type, text, integer reading (nullopt: fails).
TEST_F(QueryTest, FieldsReadByColumnType)
{
    db().Exec("CREATE TABLE " + Table("v")
              + " (i INT, u INT UNSIGNED, b BIGINT, d DECIMAL(10,3), f DOUBLE, s VARCHAR(10), c CHAR(3),"
                " dt DATE, ts DATETIME, bl BLOB, tx TEXT) CHARACTER SET utf8mb4");
    // The first row holds values; the second is NULL except in d, f and s, which get values that
    // are not whole numbers. Both 4294967295 and 9000000000 lie above the largest int, 2147483647.
    db().Exec("INSERT INTO " + Table("v")
              + " VALUES (-7, 4294967295, 9000000000, 12.000, 4, '12', '', '2024-02-29',"
                " '2024-02-29 13:45:01', 'ab', 'zł'),"
                " (NULL, NULL, NULL, 12.5, 2.5, ' x', NULL, NULL, NULL, NULL, NULL)");
    struct Case {
        const char* column;
        int row;
        TFieldType type;
        const char* text;
        std::optional<int> integer;
    };
    // A NULL number or date reads as 0, but a NULL text fails, just as an empty one does. A
    // decimal or double converts only when whole: 12.000 gives 12, while 12.500 fails and is not
    // rounded. A value outside the int range fails too and is not cut down.
    const std::vector<Case> cases = {
        {"i", 0, ftInteger, "-7", -7},
        {"i", 1, ftInteger, "", 0},
        {"u", 0, ftLongWord, "4294967295", std::nullopt},
        {"u", 1, ftLongWord, "", 0},
        {"b", 0, ftLargeint, "9000000000", std::nullopt},
        {"d", 0, ftFMTBcd, "12.000", 12},
        {"d", 1, ftFMTBcd, "12.500", std::nullopt},
        {"f", 0, ftFloat, "4", 4},
        {"f", 1, ftFloat, "2.5", std::nullopt},
        {"s", 0, ftString, "12", 12},
        {"s", 1, ftString, " x", std::nullopt},
        {"c", 0, ftString, "", std::nullopt},
        {"c", 1, ftString, "", std::nullopt},  // a NULL text is no number either
        {"dt", 0, ftDate, "2024-02-29", std::nullopt},
        {"dt", 1, ftDate, "", 0},
        {"ts", 0, ftDateTime, "2024-02-29 13:45:01", std::nullopt},
        {"bl", 0, ftBlob, "ab", std::nullopt},
        {"tx", 0, ftMemo, "zł", std::nullopt},
        {"tx", 1, ftMemo, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " row " + std::to_string(c.row));
        // "i IS NULL" is 0 for the row with values and 1 for the other, which fixes their order
        // whichever column is selected.
        auto query = Run(QStringLiteral("SELECT %1 FROM v ORDER BY i IS NULL").arg(QString::fromUtf8(c.column)));
        for (int i = 0; i < c.row; ++i)
            query->Next();
        Field& field = query->Fields(0);
        EXPECT_EQ(field.DataType(), c.type) << FieldTypeName(field.DataType()).toStdString();
        // NULL reads as an empty text, so column c looks the same in both rows.
        EXPECT_EQ(field.AsString(), QString::fromUtf8(c.text));
        if (c.integer)
            EXPECT_EQ(field.AsInteger(), *c.integer);
        else
            EXPECT_THROW(field.AsInteger(), Exception);
    }
}

// Values that must read exactly or not at all: each case selects one value
// (a literal, or :p bound as given) and reads it the given way; a reading
// of nullopt must fail (Exception). Whole decimals are judged by their exact
// digits, never through a double; a floating parameter travels with every
// digit it needs; a decimal-looking text with a line break stays text.
TEST_F(QueryTest, ValuesReadExactlyOrFail)
{
    // Selects the Field reading to use; all three results are compared as strings, so one expected
    // column serves them.
    enum class Read { Integer, Float, Text };
    struct Case {
        const char* what;
        QString sql;
        std::function<void(Param&)> bind;  // the parameter :p, when the SQL has one
        Read read;
        std::optional<std::string> expected;  // floats printed with 17 digits; nullopt: fails
    };
    // Returns a binder that holds its own copy of value and type, since it runs long after this
    // call. The text is set before the type because SetAsString would replace a type that is not a
    // text type.
    const auto text = [](QString value, TFieldType type = ftString) {
        return [value, type](Param& p) {
            p.SetAsString(value);
            p.SetDataType(type);
        };
    };
    const auto floating = [](double value) { return [value](Param& p) { p.SetAsFloat(value); }; };
    const QString nul(QChar(0));
    // The second argument is precision and scale: "30,14" keeps 14 decimal places, enough for the
    // fraction under test to reach the client.
    const QString decimal = QStringLiteral("SELECT CAST('%1' AS DECIMAL(%2))");
    // Near 2147483647 neighbouring doubles lie about 2.4e-7 apart, so 2147483646.99999999999999
    // would become a whole number on its way through one. Texts with a NUL catch a parser that
    // stops there and accepts the 7 before it. The nan and inf spellings are ones that common
    // number parsers accept. 0.1 + 0.2 needs all 17 digits, as fewer would give 0.3.
    const std::vector<Case> cases = {
        {"fraction a double rounds up to a whole",
         decimal.arg(QStringLiteral("2147483646.99999999999999"), QStringLiteral("30,14")),
         {},
         Read::Integer,
         std::nullopt},
        {"fraction finer than a double",
         decimal.arg(QStringLiteral("1.00000000000000001"), QStringLiteral("30,20")),
         {},
         Read::Integer,
         std::nullopt},
        {"fraction just below the smallest integer",
         decimal.arg(QStringLiteral("-2147483648.00000000000001"), QStringLiteral("30,14")),
         {},
         Read::Integer,
         std::nullopt},
        {"whole decimal, smallest integer",
         decimal.arg(QStringLiteral("-2147483648"), QStringLiteral("20,3")),
         {},
         Read::Integer,
         "-2147483648"},
        {"whole decimal, largest integer",
         decimal.arg(QStringLiteral("2147483647"), QStringLiteral("30,14")),
         {},
         Read::Integer,
         "2147483647"},
        {"whole decimal beyond 32 bits",
         decimal.arg(QStringLiteral("2147483648"), QStringLiteral("20,3")),
         {},
         Read::Integer,
         std::nullopt},
        {"whole floating beyond 64 bits", QStringLiteral("SELECT 1e20"), {}, Read::Integer, std::nullopt},
        {"text with a NUL after the digits", QStringLiteral("SELECT :p"), text(QStringLiteral("7") + nul + "xyz"),
         Read::Integer, std::nullopt},
        {"text ending in a NUL", QStringLiteral("SELECT :p"), text(QStringLiteral("1") + nul), Read::Integer,
         std::nullopt},
        {"text with letters after the digits", QStringLiteral("SELECT :p"), text(QStringLiteral("1abc")), Read::Integer,
         std::nullopt},
        {"text between blanks", QStringLiteral("SELECT :p"), text(QStringLiteral(" 7 ")), Read::Integer, "7"},
        {"text nan", QStringLiteral("SELECT :p"), text(QStringLiteral("nan")), Read::Float, std::nullopt},
        {"text NaN", QStringLiteral("SELECT :p"), text(QStringLiteral("NaN")), Read::Float, std::nullopt},
        {"text inf", QStringLiteral("SELECT :p"), text(QStringLiteral("inf")), Read::Float, std::nullopt},
        {"text -inf", QStringLiteral("SELECT :p"), text(QStringLiteral("-inf")), Read::Float, std::nullopt},
        {"text +INF", QStringLiteral("SELECT :p"), text(QStringLiteral("+INF")), Read::Float, std::nullopt},
        {"text Infinity", QStringLiteral("SELECT :p"), text(QStringLiteral("Infinity")), Read::Float, std::nullopt},
        {"floating text with a NUL after the digits", QStringLiteral("SELECT :p"),
         text(QStringLiteral("7.5") + nul + "1"), Read::Float, std::nullopt},
        {"text -1.5e3", QStringLiteral("SELECT :p"), text(QStringLiteral("-1.5e3")), Read::Float, "-1500"},
        {"decimal text ending in a line break", QStringLiteral("SELECT :p"), text(QStringLiteral("12\n"), ftFMTBcd),
         Read::Text, "12\n"},
        {"decimal text with a fraction and a line break", QStringLiteral("SELECT :p"),
         text(QStringLiteral("-12.50\n"), ftBCD), Read::Text, "-12.50\n"},
        {"largest double", QStringLiteral("SELECT :p"), floating(std::numeric_limits<double>::max()), Read::Float,
         "1.7976931348623157e+308"},
        {"most negative double", QStringLiteral("SELECT :p"), floating(-std::numeric_limits<double>::max()),
         Read::Float, "-1.7976931348623157e+308"},
        {"double that needs 17 digits", QStringLiteral("SELECT :p"), floating(0.1 + 0.2), Read::Float,
         "0.30000000000000004"},
        {"smallest normal double", QStringLiteral("SELECT :p"), floating(std::numeric_limits<double>::min()),
         Read::Float, "2.2250738585072014e-308"},
        {"smallest double", QStringLiteral("SELECT :p"), floating(std::numeric_limits<double>::denorm_min()),
         Read::Float, "4.9406564584124654e-324"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Query query(nullptr, connection_.get());
        query.AddSQL(c.sql);
        // An empty function means the SQL has no marker, so there is no parameter to fetch.
        if (c.bind)
            c.bind(query.Params(0));
        // Opening has a try block of its own: a refused statement is a test failure, and in the
        // block below it would pass for the expected failed reading.
        try {
            query.Open();
        } catch (const Exception& e) {
            ADD_FAILURE() << "the server refused " << query.StatementText().trimmed().toStdString() << ": " << e.what();
            continue;
        }
        // Stays empty when the reading throws, because the assignment happens only after the
        // conversion has returned. That is how a failure comes to equal nullopt.
        std::optional<std::string> got;
        try {
            const Field& field = query.Fields(0);
            switch (c.read) {
                case Read::Integer:
                    got = std::to_string(field.AsInteger());
                    break;
                case Read::Float: {
                    // The longest output, such as -1.7976931348623157e+308, takes 24 characters
                    // and the closing zero.
                    char printed[32];
                    // 17 significant digits tell any two doubles apart, so a value that lost its
                    // last bit in transit prints differently.
                    std::snprintf(printed, sizeof printed, "%.17g", field.AsFloat());
                    got = printed;
                    break;
                }
                case Read::Text:
                    got = field.AsString().toStdString();
                    break;
            }
        } catch (const Exception&) {
        }
        EXPECT_EQ(got, c.expected);
    }
}

// Polish letters, quotes, a backslash, a colon and a semicolon travel as a
// parameter into tables of two character sets and come back unchanged; a
// value can never end the statement.
TEST_F(QueryTest, TextsRoundTripThroughCp1250IntoUtf8AndLatin2)
{
    // The last text has a backslash right before a quote. Escaping only the quote would give a\\'
    // in the statement, an escaped backslash followed by a quote that closes the literal, so both
    // characters need escaping.
    const QString texts[] = {
        QStringLiteral("ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ"),
        QStringLiteral("O'Brien \\ \"x\" : ; -- /* :p"),
        QStringLiteral("x'); DROP TABLE t; -- "),
        QStringLiteral("a\\'; DELETE FROM t; #"),
    };
    // latin2 has the Polish letters too, but some at other byte values than cp1250 (ą is B1 there,
    // B9 here), so the server has to convert in both directions.
    for (const char* charset : {"utf8mb4", "latin2"}) {
        SCOPED_TRACE(charset);
        // The second pass needs the same table name with another character set.
        db().Exec("DROP TABLE IF EXISTS " + Table("t"));
        db().Exec("CREATE TABLE " + Table("t") + " (n INT, s VARCHAR(100)) CHARACTER SET " + charset);
        int n = 0;
        for (const QString& text : texts) {
            Query insert(nullptr, connection_.get());
            insert.AddSQL(QStringLiteral("INSERT INTO t (n, s) VALUES (:n, :s)"));
            // Parameters are numbered as they appear in the statement: 0 is :n, 1 is :s. The
            // numbers start at 1 and later lead back to the text each row holds.
            insert.Params(0).SetAsInteger(++n);
            insert.Params(1).SetAsString(text);
            insert.ExecSQL();
        }
        // A value that broke out of its literal could have emptied or dropped the table, or left
        // rows out. The checks below rely on these rows, so the test stops here if the count is
        // off.
        ASSERT_EQ(db().ScalarInt("SELECT COUNT(*) FROM " + Table("t")), n);
        // Starts again so that n follows the texts in the order of their insertion.
        n = 0;
        for (const QString& text : texts) {
            SCOPED_TRACE(text.toStdString());
            ++n;
            // As the server stored it, read over a utf8mb4 connection.
            EXPECT_EQ(db().Scalar("SELECT s FROM " + Table("t") + " WHERE n = " + std::to_string(n)),
                      text.toStdString());
            Query select(nullptr, connection_.get());
            // Here the text is bound in a comparison, which must find exactly the row stored for
            // it.
            select.AddSQL(QStringLiteral("SELECT n FROM t WHERE s = :s"));
            select.Params(0).SetAsString(text);
            select.Open();
            // Stops the test unless there is one match, so that the field below is read from a
            // real row.
            ASSERT_EQ(select.RecordCount(), 1);
            EXPECT_EQ(select.Fields(0).AsInteger(), n);
            // The way back through our own connection, where the stored text arrives as cp1250 and
            // is decoded into a QString.
            auto back = Run(QStringLiteral("SELECT s FROM t WHERE n = %1").arg(n));
            EXPECT_EQ(back->Fields(0).AsString(), text);
        }
    }
}

}  // namespace
}  // namespace harvoln
