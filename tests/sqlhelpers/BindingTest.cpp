/*
 * Checks how MakeTempTQuery turns arguments into query parameters: the type, text and null state
 * of each kind, the kinds it refuses, the pairing by position, and who owns the query. The fixture
 * points the global Database at a connection that is not opened and clears it afterwards. The last
 * test runs without the fixture and relies on that clearing.
 */
#include "dataaccess/Exceptions.h"
#include "sqlhelpers/SqlHelpers.h"

#include <gtest/gtest.h>

#include <limits>

namespace harvoln {
namespace {

// Expected for a non-null pointer; the other refused kinds share the text below.
const QString kAssignedPointer = QStringLiteral(
    "function MakeTempTQuery(const sql: string; const Args: array of const): TQuery; >> Assigned Pointer!");
const QString kInvalidType = QStringLiteral(
    "function TDedicatedSession.MakeTempTQuery(const sql: string; const Args: array of const): TQuery; >> "
    "INVALID TYPE!");

// Binding needs no server: the shared connection is a closed one.
class Binding : public ::testing::Test {
protected:
    void SetUp() override { Database = &connection_; }
    // connection_ dies with the fixture, so a pointer left here would dangle in later tests.
    void TearDown() override { Database = nullptr; }

    Connection connection_{QStringLiteral("Database1")};
};

// One argument and what it must become. Null is checked apart from the text, because an empty text
// and a null value both read as "".
struct BindCase {
    const char* what;
    TVarRec arg;
    TFieldType type;
    const char* text;  // the value as text
    bool isNull;
};

TEST_F(Binding, EachKindBindsByItsRule)
{
    Param source(QStringLiteral("zrodlo"));
    // Currency counts ten-thousandths: 25000 reads back as "2.5000", and -12345 further down as
    // "-1.2345".
    source.SetAsCurrency({25000});
    // Some rows differ only in detail. An empty PChar is an empty text while an empty PWideChar is
    // null, and "abc\0def" ends at its zero byte. Int64 values bind as integers from -2147483647
    // to 2147483646; the two ends of the 32-bit range already bind as floating values. 2^53 + 1
    // reads back as 9007199254740992, since a double cannot hold the odd number.
    const std::vector<BindCase> cases = {
        {"integer", 42, ftInteger, "42", false},
        {"boolean", true, ftBoolean, "True", false},
        {"8-bit character", TVarRec::Char('A'), ftString, "A", false},
        {"floating rounded to double", TVarRec(static_cast<long double>(0.1)), ftFloat, "0.1", false},
        {"short string read as UTF-8", TVarRec::ShortString("za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87"), ftString, "zażółć",
         false},
        {"empty pointer", TVarRec::Pointer(nullptr), ftString, "", true},
        {"zero-terminated 8-bit text", TVarRec::PChar("abc\0def"), ftString, "abc", false},
        {"empty zero-terminated 8-bit text", TVarRec::PChar(nullptr), ftString, "", false},
        {"empty object", TVarRec::Object(nullptr), ftString, "", true},
        {"parameter object", TVarRec::Object(&source), ftCurrency, "2.5000", false},
        {"empty class reference", TVarRec::ClassRef(nullptr), ftString, "", true},
        {"zero wide character", TVarRec::WideChar(0), ftString, "", true},
        {"empty wide zero-terminated text", TVarRec::PWideChar(nullptr), ftString, "", true},
        {"8-bit string", TVarRec::AnsiString("xyz"), ftString, "xyz", false},
        {"currency", TVarRec::CurrencyValue({-12345}), ftCurrency, "-1.2345", false},
        {"variant integer", TVarRec::Variant(QVariant(7)), ftInteger, "7", false},
        {"variant text", TVarRec::Variant(QVariant(QStringLiteral("t"))), ftWideString, "t", false},
        {"null variant", TVarRec::Variant(QVariant()), ftUnknown, "", true},
        {"empty interface", TVarRec::Interface(nullptr), ftString, "", true},
        {"empty wide string", TVarRec::WideString(nullptr), ftString, "", true},
        {"64-bit 2147483646", TVarRec::Int64(2147483646), ftInteger, "2147483646", false},
        {"64-bit -2147483647", TVarRec::Int64(-2147483647), ftInteger, "-2147483647", false},
        {"64-bit 2147483647", TVarRec::Int64(2147483647), ftFloat, "2147483647", false},
        {"64-bit -2147483648", TVarRec::Int64(-2147483648LL), ftFloat, "-2147483648", false},
        {"64-bit beyond double", TVarRec::Int64((std::int64_t{1} << 53) + 1), ftFloat, "9007199254740992", false},
        {"Unicode text", QStringLiteral("ąę'"), ftString, "ąę'", false},
        {"empty Unicode text", QString(), ftString, "", false},
    };
    for (const BindCase& c : cases) {
        // Names the row in failure output, since all rows share the same checks.
        SCOPED_TRACE(c.what);
        const QueryPtr query = MakeTempTQuery(QStringLiteral("select :p"), {c.arg});
        // A reference into the query, so the query must stay alive through the checks.
        const Param& param = query->Params(0);
        EXPECT_EQ(param.DataType(), c.type) << FieldTypeName(param.DataType()).toStdString();
        EXPECT_EQ(param.AsString(), QString::fromUtf8(c.text));
        EXPECT_EQ(param.IsNull(), c.isNull);
    }
}

// A refused argument throws, yet the query made for it stays with the connection. The SQL has two
// parameters and the bad value is the second, so the failure comes after one successful binding.
TEST_F(Binding, RefusedKindsFailWithTheirTextsAndLeaveTheQueryToTheConnection)
{
    // These objects supply real addresses. A null of the same pointer kinds would bind as an empty
    // value and not be refused.
    static const int something = 1;
    static const char16_t wide[] = u"ab";
    // A plain TObject: only a parameter object is accepted as an object argument, as the
    // "parameter object" row above shows.
    struct Refused : TObject {
    } refused;
    struct Case {
        const char* what;
        TVarRec arg;
        QString message;
    };
    const std::vector<Case> cases = {
        {"assigned pointer", TVarRec::Pointer(&something), kAssignedPointer},
        {"other object", TVarRec::Object(&refused), kInvalidType},
        {"class reference", TVarRec::ClassRef(&something), kInvalidType},
        {"wide character", TVarRec::WideChar(u'x'), kInvalidType},
        {"wide zero-terminated text", TVarRec::PWideChar(wide), kInvalidType},
        {"interface", TVarRec::Interface(&something), kInvalidType},
        {"wide string", TVarRec::WideString(wide), kInvalidType},
    };
    // Counted from the present value, so the checks below measure growth only.
    std::size_t owned = connection_.OwnedQueryCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            MakeTempTQuery(QStringLiteral("select :a, :b"), {1, c.arg});
            // Reached only if the call returned, which means the value was accepted.
            ADD_FAILURE() << "bound";
        } catch (const Exception& e) {
            // Compares the exact class name, so a derived exception class would not pass.
            EXPECT_EQ(e.ClassName(), QStringLiteral("Exception"));
            EXPECT_EQ(e.Message(), c.message);
            EXPECT_EQ(e.HelpContext(), 0);
        }
        // Grows by one per refused row, which shows the query was created before the binding
        // failed.
        EXPECT_EQ(connection_.OwnedQueryCount(), ++owned);
    }
}

// Names play no part in choosing an argument. Parameters without one stay ftUnknown, and surplus
// arguments are ignored.
TEST_F(Binding, ArgumentsBindByPositionUpToTheShorterList)
{
    struct Case {
        const char* what;
        const char* sql;
        ArgList args;
        std::vector<std::pair<const char*, TFieldType>> params;  // name, type after binding
    };
    // In "select :a, :b, :A" the last name repeats the first regardless of case, so there are two
    // parameters and the second argument goes to b. In "select :p2" the only parameter takes the
    // first argument.
    const std::vector<Case> cases = {
        {"fewer arguments", "select :a, :b, :c", {1}, {{"a", ftInteger}, {"b", ftUnknown}, {"c", ftUnknown}}},
        {"more arguments", "select :a", {1, 2.5, QStringLiteral("x")}, {{"a", ftInteger}}},
        {"by position, not by name", "select :p2", {7, 8, 9}, {{"p2", ftInteger}}},
        {"repeated name binds once",
         "select :a, :b, :A",
         {QStringLiteral("x"), 2},
         {{"a", ftString}, {"b", ftInteger}}},
        {"no parameters", "select 1", {1}, {}},
        {"empty list", "select :a", {}, {{"a", ftUnknown}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QueryPtr query = MakeTempTQuery(QString::fromUtf8(c.sql), c.args);
        // Must stop the test on a mismatch, because the loop indexes c.params up to the query's
        // own count.
        ASSERT_EQ(query->ParamCount(), static_cast<int>(c.params.size()));
        for (int i = 0; i < query->ParamCount(); ++i) {
            EXPECT_EQ(query->Params(i).Name(), QString::fromUtf8(c.params[i].first));
            EXPECT_EQ(query->Params(i).DataType(), c.params[i].second);
        }
    }
    // The table compares types, and 7, 8 and 9 are all integers; only the value tells that the
    // first one was bound.
    EXPECT_EQ(MakeTempTQuery(QStringLiteral("select :p2"), {7, 8, 9})->Params(0).AsString(), QStringLiteral("7"));
}

TEST_F(Binding, QueriesBelongToTheConnectionUntilReleased)
{
    QueryPtr bare = MakeTempTQuery();
    EXPECT_TRUE(bare->SQL().isEmpty());
    EXPECT_EQ(bare->GetConnection(), &connection_);
    QueryPtr withSql = MakeTempTQuery(QStringLiteral("select :x"));
    // The SQL is kept as lines, and its text form ends each with a line break even when one line
    // was given.
    EXPECT_EQ(withSql->SQLText(), QStringLiteral("select :x\r\n"));
    EXPECT_EQ(withSql->Params(0).DataType(), ftUnknown);
    EXPECT_EQ(connection_.OwnedQueryCount(), 2u);
    // Releasing the pointer takes the query off the connection's count, so nothing has to be
    // removed by hand.
    bare.reset();
    withSql.reset();
    EXPECT_EQ(connection_.OwnedQueryCount(), 0u);
}

// A plain TEST, so no SetUp assigns a connection.
TEST(BindingWithoutDatabase, QueryHasNoConnectionAndFailsToRun)
{
    ASSERT_EQ(Database, nullptr);
    // Binding itself works without a connection; it is Open that fails.
    const QueryPtr query = MakeTempTQuery(QStringLiteral("select :a"), {1});
    EXPECT_EQ(query->GetConnection(), nullptr);
    EXPECT_THROW(query->Open(), Exception);
    // With no connection to leave the query to, a refused argument must still end in an exception.
    EXPECT_THROW(MakeTempTQuery(QStringLiteral("select :a"), {TVarRec::Pointer(&query)}), Exception);
    // Asking about a transaction is allowed without a connection and answers no, while starting
    // one throws.
    EXPECT_FALSE(InTransaction());
    EXPECT_THROW(StartTransaction(), Exception);
}

}  // namespace
}  // namespace harvoln
