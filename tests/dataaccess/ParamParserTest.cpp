/*
 * Checks how SQL text is cut into plain pieces and parameter markers. The first test calls
 * ParseSqlParams directly over a table of cases; the others go through Query, where each added
 * entry makes the whole text be parsed again.
 */
#include "dataaccess/Exceptions.h"
#include "dataaccess/ParamParser.h"
#include "dataaccess/Query.h"

#include <gtest/gtest.h>

namespace harvoln {
namespace {

// The parsed text with every marker shown as {n}, n its parameter index.
QString Render(const ParsedSql& parsed)
{
    // A negative paramIndex marks plain text. For "x=:b or z=:b" both markers share index 0,
    // giving "x={0} or z={0}".
    QString out;
    for (const SqlPiece& piece : parsed.pieces)
        out += piece.paramIndex < 0 ? parsed.Text(piece).toString() : QStringLiteral("{%1}").arg(piece.paramIndex);
    return out;
}

struct MarkerCase {
    const char* what;
    const char* sql;
    // In order of first appearance, each name once and in its first spelling: ":Id + :ID" gives
    // just "Id".
    QStringList names;
    const char* rendered;
};

// A colon starts a marker unless it stands in quotes or a comment, follows a letter, digit, "_",
// "#" or "$", or has no name character after it. A double colon becomes one plain colon and is
// taken first: in "(:::p)" two colons collapse and the third starts p, giving "(:{0})".
TEST(ParamParser, FindsMarkersByTheRules)
{
    const std::vector<MarkerCase> cases = {
        {"plain markers", "select :a, :b_2", {"a", "b_2"}, "select {0}, {1}"},
        {"order of first appearance", "x=:b or y=:a or z=:b", {"b", "a"}, "x={0} or y={1} or z={0}"},
        {"names ignore letter case", ":Id + :ID + :id", {"Id"}, "{0} + {0} + {0}"},
        {"name chars # and $", "in (:a#1,:b$)", {"a#1", "b$"}, "in ({0},{1})"},
        {"Polish letters in a name", ":źródło", {"źródło"}, "{0}"},
        {"single-quoted text", "'a :x' :y", {"y"}, "'a :x' {0}"},
        {"doubled quote in text", "'it''s :x' :y", {"y"}, "'it''s :x' {0}"},
        {"backslash quote in text", R"('a\' :x' :y)", {"y"}, R"('a\' :x' {0})"},
        {"double-quoted text", R"("b "" :x \" :z" :y)", {"y"}, R"("b "" :x \" :z" {0})"},
        {"quoted name", "`a:b``:c` :y", {"y"}, "`a:b``:c` {0}"},
        {"unclosed text runs to the end", "'abc :x", {}, "'abc :x"},
        {"line comment", "-- :x\n:y", {"y"}, "-- :x\n{0}"},
        {"line comment at the end", ":y --", {"y"}, "{0} --"},
        {"two dashes without blank are no comment", "1--:x", {"x"}, "1--{0}"},
        {"block comment", "/* :x\n:z */ :y", {"y"}, "/* :x\n:z */ {0}"},
        {"after a letter", "a:x", {}, "a:x"},
        {"after a digit", "12:30:00", {}, "12:30:00"},
        {"after _ # $", "_:x #:y $:z", {}, "_:x #:y $:z"},
        {"before a blank", "a = : x", {}, "a = : x"},
        {"before a tab or line break", ":\t:\n", {}, ":\t:\n"},
        {"before =", "@v :=1", {}, "@v :=1"},
        {"at the end", "select :", {}, "select :"},
        {"double colon is one colon", "a::b and '1'::x", {}, "a:b and '1':x"},
        {"triple colon", "(:::p)", {"p"}, "(:{0})"},
        {"after a parenthesis or comma", "f(:a,:b)", {"a", "b"}, "f({0},{1})"},
        {"colon before punctuation", ":(x)", {}, ":(x)"},
    };
    for (const MarkerCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ParsedSql parsed = ParseSqlParams(QString::fromUtf8(c.sql));
        EXPECT_EQ(parsed.paramNames, c.names);
        EXPECT_EQ(Render(parsed), QString::fromUtf8(c.rendered));
    }
}

TEST(QuerySql, EntriesReadBackWithCrLfAndRebuildParameters)
{
    Query query(nullptr, nullptr);
    query.AddSQL(QStringLiteral("select :a,\n :b"));
    // Set before the second entry is added, to see whether the value survives the rebuild.
    query.Params(0).SetAsInteger(7);
    query.AddSQL(QStringLiteral("from t where c = :A or d = :c"));

    // Each entry ends with CR LF, the last one too, while the bare line feed inside the first
    // entry stays as it was.
    EXPECT_EQ(query.SQLText(), QStringLiteral("select :a,\n :b\r\nfrom t where c = :A or d = :c\r\n"));
    // ":A" joins the existing "a", so the four markers give three parameters: a, b and c. The new
    // one has no type yet, and index 3 is out of range.
    ASSERT_EQ(query.ParamCount(), 3);
    EXPECT_EQ(query.Params(0).Name(), QStringLiteral("a"));
    EXPECT_EQ(query.Params(0).AsString(), QStringLiteral("7"));  // kept across the rebuild
    EXPECT_EQ(query.Params(2).Name(), QStringLiteral("c"));
    EXPECT_EQ(query.Params(2).DataType(), ftUnknown);
    EXPECT_THROW(query.Params(3), Exception);
}

TEST(QuerySql, LineCommentEndsWithItsEntry)
{
    Query query(nullptr, nullptr);
    query.AddSQL(QStringLiteral("select 1 -- :x"));
    query.AddSQL(QStringLiteral(", :y"));
    // The line break added after the first entry ends its comment, so ":x" is skipped and ":y"
    // counts.
    ASSERT_EQ(query.ParamCount(), 1);
    EXPECT_EQ(query.Params(0).Name(), QStringLiteral("y"));
}

}  // namespace
}  // namespace harvoln
