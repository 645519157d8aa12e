/*
 * Checks, without a server, which type and text a Param holds after being set and which SQL
 * literal a Query makes of it. A table of cases feeds most checks: a lambda sets a fresh Param,
 * whose type and text are read directly, while its literal comes from copying it into a one-marker
 * Query and taking the statement text. The remaining tests cover copying, values that must be
 * refused with the parameter's name in the message, and how markers in a statement are found and
 * replaced.
 */
#include "dataaccess/Exceptions.h"
#include "dataaccess/Param.h"
#include "dataaccess/Query.h"

#include <QDate>
#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace harvoln {
namespace {

// One row of the setter table. Text and literal are kept apart because they differ for many types:
// a true boolean reads "True" but is sent as 1.
struct SetterCase {
    const char* what;
    std::function<void(Param&)> set;
    TFieldType type;
    QString text;    // Param::AsString
    QByteArray sql;  // the value as it reaches the server
};

// Literals are checked without a server: a query without connection
// escapes texts the way the client library does for cp1250.
QByteArray AsLiteral(const Param& source)
{
    Query query(nullptr, nullptr);
    query.AddSQL(QStringLiteral(":v"));
    // Assign brings the source's name along with its value and type, so callers name their Param
    // v, like the marker.
    query.Params(0).Assign(source);
    return query.StatementText().chopped(2);  // the entry's CR LF
}

TEST(Param, SettersStoreValueTypeTextAndLiteral)
{
    // Currency is given in ten-thousandths, so -123450 reads -12.3450. The smallest int is written
    // as a subtraction because 2147483648 alone does not fit an int. Doubles take as many digits
    // as they need: 0.1 stays short, a third takes 16, the largest takes 17. The expected text
    // literals are cp1250 bytes, in which ż is BF and ł is B3.
    const std::vector<SetterCase> cases = {
        {"integer", [](Param& p) { p.SetAsInteger(-2147483647 - 1); }, ftInteger, "-2147483648", "-2147483648"},
        {"boolean true", [](Param& p) { p.SetAsBoolean(true); }, ftBoolean, "True", "1"},
        {"boolean false", [](Param& p) { p.SetAsBoolean(false); }, ftBoolean, "False", "0"},
        {"floating", [](Param& p) { p.SetAsFloat(0.1); }, ftFloat, "0.1", "0.1"},
        {"floating at 16 digits", [](Param& p) { p.SetAsFloat(1.0 / 3); }, ftFloat, "0.3333333333333333",
         "0.3333333333333333"},
        {"large floating", [](Param& p) { p.SetAsFloat(2147483647.0); }, ftFloat, "2147483647", "2147483647"},
        {"tiny floating", [](Param& p) { p.SetAsFloat(-1.5e-300); }, ftFloat, "-1.5e-300", "-1.5e-300"},
        {"largest floating", [](Param& p) { p.SetAsFloat(std::numeric_limits<double>::max()); }, ftFloat,
         "1.7976931348623157e+308", "1.7976931348623157e+308"},
        {"floating from 1e16 on with an exponent", [](Param& p) { p.SetAsFloat(1e16); }, ftFloat, "1e+16", "1e+16"},
        {"currency", [](Param& p) { p.SetAsCurrency({-123450}); }, ftCurrency, "-12.3450", "-12.3450"},
        {"smallest currency", [](Param& p) { p.SetAsCurrency({std::numeric_limits<std::int64_t>::min()}); }, ftCurrency,
         "-922337203685477.5808", "-922337203685477.5808"},
        {"text", [](Param& p) { p.SetAsString(QStringLiteral("zażółć")); }, ftString, "zażółć", "'za\xBF\xF3\xB3\xE6'"},
        {"text with quotes and backslash", [](Param& p) { p.SetAsString(QStringLiteral("O'B\\\"\n\r")); }, ftString,
         "O'B\\\"\n\r", R"('O\'B\\\"\n\r')"},
        {"text with a zero and ctrl-Z", [](Param& p) { p.SetAsString(QString(QChar(0)) + QChar(0x1a)); }, ftString,
         QString(QChar(0)) + QChar(0x1a), R"('\0\Z')"},
        {"empty text is no NULL", [](Param& p) { p.SetAsString(QString()); }, ftString, "", "''"},
        {"text keeps a text type",
         [](Param& p) {
             // The type comes first here: a text type already set must survive SetAsString.
             p.SetDataType(ftFixedWideChar);
             p.SetAsString(QStringLiteral("x"));
         },
         ftFixedWideChar, "x", "'x'"},
        {"text replaces a non-text type",
         [](Param& p) {
             // An integer type cannot describe a text, so SetAsString has to replace it with
             // ftString.
             p.SetAsInteger(1);
             p.SetAsString(QStringLiteral("x"));
         },
         ftString, "x", "'x'"},
        {"clear keeps the type",
         [](Param& p) {
             // Clear drops only the value, and the remaining type is what allows NULL to be
             // written.
             p.SetAsInteger(5);
             p.Clear();
         },
         ftInteger, "", "NULL"},
        {"variant int", [](Param& p) { p.SetAsVariant(QVariant(42)); }, ftInteger, "42", "42"},
        {"variant 64-bit", [](Param& p) { p.SetAsVariant(QVariant(qint64(1) << 40)); }, ftLargeint, "1099511627776",
         "1099511627776"},
        {"variant double", [](Param& p) { p.SetAsVariant(QVariant(2.5)); }, ftFloat, "2.5", "2.5"},
        {"variant bool", [](Param& p) { p.SetAsVariant(QVariant(true)); }, ftBoolean, "True", "1"},
        {"variant text", [](Param& p) { p.SetAsVariant(QVariant(QStringLiteral("a"))); }, ftWideString, "a", "'a'"},
        {"variant date", [](Param& p) { p.SetAsVariant(QVariant(QDate(2024, 2, 29))); }, ftDate, "2024-02-29",
         "'2024-02-29'"},
        {"variant bytes", [](Param& p) { p.SetAsVariant(QVariant(QByteArray("\x00'", 2))); }, ftBlob,
         QString(QChar(0)) + u'\'', "X'0027'"},
        {"null variant keeps the type",
         [](Param& p) {
             p.SetAsInteger(1);
             p.SetAsVariant(QVariant());
         },
         ftInteger, "", "NULL"},
        {"decimal from a field stays exact",
         [](Param& p) {
             // Text first, type second: SetAsString on a type that is not a text type would turn
             // it into ftString. The digits then go out unquoted with their trailing zero, 12.50,
             // which a double would lose.
             p.SetAsString(QStringLiteral("12.50"));
             p.SetDataType(ftFMTBcd);
         },
         ftFMTBcd, "12.50", "12.50"},
        {"decimal type with a final line break is quoted",
         [](Param& p) {
             p.SetAsString(QStringLiteral("12\n"));
             p.SetDataType(ftFMTBcd);
         },
         ftFMTBcd, "12\n", R"('12\n')"},
        {"decimal type with other text is quoted",
         [](Param& p) {
             // Only a text that is a plain decimal may go out unquoted; this one would otherwise
             // become part of the condition.
             p.SetAsString(QStringLiteral("1 or 1=1"));
             p.SetDataType(ftFMTBcd);
         },
         ftFMTBcd, "1 or 1=1", "'1 or 1=1'"},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.what);
        Param param(QStringLiteral("v"));
        c.set(param);
        EXPECT_EQ(param.DataType(), c.type);
        EXPECT_EQ(param.AsString(), c.text);
        EXPECT_EQ(AsLiteral(param), c.sql);
    }
}

TEST(Param, AssignCopiesValueTypeAndName)
{
    Param source(QStringLiteral("src"));
    // 15000 ten-thousandths, hence "1.5000" below; the target's former text, type and name must
    // all give way.
    source.SetAsCurrency({15000});
    Param target(QStringLiteral("dst"));
    target.SetAsString(QStringLiteral("old"));
    target.Assign(source);
    EXPECT_EQ(target.Name(), QStringLiteral("src"));
    EXPECT_EQ(target.DataType(), ftCurrency);
    EXPECT_EQ(target.AsString(), QStringLiteral("1.5000"));
}

TEST(Param, ValuesThatCannotBeLiteralsFailNamingTheParameter)
{
    struct Case {
        const char* what;
        std::function<void(Param&)> set;
    };
    // A Param whose type was never set cannot be written even as NULL, and Clear does not change
    // that. NaN and infinity have a type but no SQL literal.
    const std::vector<Case> cases = {
        {"unknown type", [](Param&) {}},
        {"unknown type cleared", [](Param& p) { p.Clear(); }},
        {"not a number", [](Param& p) { p.SetAsFloat(std::numeric_limits<double>::quiet_NaN()); }},
        {"infinity", [](Param& p) { p.SetAsFloat(std::numeric_limits<double>::infinity()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Query query(nullptr, nullptr);
        query.AddSQL(QStringLiteral("select :kwota"));
        // Setting the value stands outside the try block: it must succeed, and the failure must
        // come only when the statement text is built.
        c.set(query.Params(0));
        try {
            query.StatementText();
            ADD_FAILURE() << "no failure";
        } catch (const Exception& e) {
            // The handler would also take a derived class, so the class name pins the exact one.
            EXPECT_EQ(e.ClassName(), QStringLiteral("Exception"));
            EXPECT_TRUE(e.Message().contains(QStringLiteral("kwota"))) << e.what();
        }
    }
}

TEST(Param, UnsupportedVariantFailsNamingTheParameter)
{
    Param param(QStringLiteral("lista"));
    try {
        // A list has no matching field type, so the setter itself throws, with no query involved.
        param.SetAsVariant(QVariant(QStringList{QStringLiteral("a")}));
        ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("lista"))) << e.what();
    }
}

TEST(QueryStatement, MarkersBecomeLiteralsAndRepeatsShareOneValue)
{
    Query query(nullptr, nullptr);
    // Names match regardless of case, so :a and :A are one parameter. Markers inside quotes and
    // comments stay as they are, and a doubled colon comes out as a single one.
    query.AddSQL(QStringLiteral("select :a, ':a', :A -- :a"));
    query.AddSQL(QStringLiteral("/* :a */ , a::b, :b"));
    query.Params(0).SetAsString(QStringLiteral("x'; drop table t; -- "));
    query.Params(1).Clear();
    // Without a type the cleared parameter would be refused instead of becoming NULL.
    query.Params(1).SetDataType(ftString);
    // The quote inside the value is written \' and so does not close the literal. Both AddSQL
    // entries end in CR LF, also the last one.
    EXPECT_EQ(query.StatementText(),
              QByteArray(R"(select 'x\'; drop table t; -- ', ':a', 'x\'; drop table t; -- ' -- :a)"
                         "\r\n/* :a */ , a:b, NULL\r\n"));
}

}  // namespace
}  // namespace harvoln
