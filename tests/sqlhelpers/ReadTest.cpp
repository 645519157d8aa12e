/*
 * Runs the SQL helper functions against the fixture's database and compares the results with
 * literal values or with what db(), a second way to the same tables, reads back. Single reads
 * cover missing rows, nulls and text that is no number; the writing tests cover quoting, fields
 * and parameters bound as objects, and transactions. Tables are created through db() under the
 * name that Table() gives, while statements passed to the helpers use the bare name, such as t.
 */
#include "HelpersFixture.h"
#include "dataaccess/Exceptions.h"

#include <gtest/gtest.h>

#include <optional>

namespace harvoln {
namespace {

using Helpers = test::HelpersTest;

TEST_F(Helpers, SingleValueReadsOnEmptyNullAndTextResults)
{
    struct Case {
        const char* sql;
        const char* text;
        std::optional<int> integer;  // nullopt: GetAsInteger fails
        bool empty;
    };
    // No row and a numeric null both read as "" and 0, so QueryIsEmpty is what tells them apart.
    // The type of a null matters: `null + 0` gives 0, a null cast to char makes GetAsInteger
    // throw. The lowest int is written as a subtraction because 2147483648 does not fit an int
    // before the minus applies.
    const std::vector<Case> cases = {
        {"select 1 from dual where 1 = 0", "", 0, true},
        {"select null + 0", "", 0, false},
        {"select '12'", "12", 12, false},
        {"select ''", "", std::nullopt, false},
        {"select cast(null as char)", "", std::nullopt, false},
        {"select 'zł', 2", "zł", std::nullopt, false},
        {"select -2147483648", "-2147483648", -2147483647 - 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromUtf8(c.sql);
        EXPECT_EQ(GetAsString(sql), QString::fromUtf8(c.text));
        if (c.integer)
            EXPECT_EQ(GetAsInteger(sql), *c.integer);
        else
            EXPECT_THROW(GetAsInteger(sql), Exception);
        EXPECT_EQ(QueryIsEmpty(sql, {}), c.empty);
        const QueryPtr query = OpenQuery(sql);
        EXPECT_TRUE(query->Active());
        EXPECT_EQ(query->IsEmpty(), c.empty);
    }
    // The loop's own queries went out of scope with each pass, so a count above zero would mean a
    // helper left its query behind.
    EXPECT_EQ(connection_->OwnedQueryCount(), 0u);
}

TEST_F(Helpers, ArgumentsOfTheCallersKindsReachTheServer)
{
    // 0.125 is an exact binary fraction (1/8), so its text cannot differ by rounding.
    EXPECT_EQ(GetAsString(QStringLiteral("select concat(:a, '|', :b, '|', :c)"), {-5, 0.125, QStringLiteral("ż")}),
              QStringLiteral("-5|0.125|ż"));
    // Values go by position, not by the digit in the name: :p2 is the first placeholder and takes
    // 7, and the surplus 8 and 9 are ignored.
    EXPECT_EQ(GetAsInteger(QStringLiteral("select :p2"), {7, 8, 9}), 7);
    EXPECT_EQ(GetAsInteger(QStringLiteral("select :a + 1"), {1, 2, 3}), 2);
    // One value serves both places where :a stands, giving the rows 41 and 42.
    const QueryPtr query = OpenQuery(QStringLiteral("select :a union all select :a + 1"), {41});
    EXPECT_EQ(query->RecordCount(), 2);
    EXPECT_EQ(query->Fields(0).AsInteger(), 41);
}

// A value never becomes SQL: whatever it holds, it arrives as one text.
TEST_F(Helpers, TextsGoInAndComeBackUnchanged)
{
    db().Exec("CREATE TABLE " + Table("t") + " (n INT, s VARCHAR(200)) CHARACTER SET latin2");
    // All letters here exist in latin2, the table's character set. ":n ::n" looks like
    // placeholders and must not be substituted once it is a value.
    const QString texts[] = {
        QStringLiteral("ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ ' \\ : ; \" `"),
        QStringLiteral("x'); DROP TABLE t; -- "),
        QStringLiteral("\\'; DELETE FROM t; /*"),
        QStringLiteral(":n ::n"),
        QString(),
    };
    int n = 0;
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        ExecQuery(QStringLiteral("insert into t (n, s) values (:n, :s)"), {++n, text});
        EXPECT_EQ(GetAsString(QStringLiteral("select s from t where n = :n"), {n}), text);
        EXPECT_EQ(GetAsInteger(QStringLiteral("select n from t where s = :s"), {text}), n);
        // A null QString equals an empty one, so the comparison above could not notice a stored
        // SQL null; this condition does.
        EXPECT_FALSE(QueryIsEmpty(QStringLiteral("select 1 from t where s = :s and s is not null"), {text}));
    }
    // The count reaches 5 only if neither the DROP nor the DELETE in the texts ever ran.
    EXPECT_EQ(db().ScalarInt("select count(*) from " + Table("t")), n);
}

TEST_F(Helpers, FieldsAndParametersBindAsObjects)
{
    db().Exec("CREATE TABLE " + Table("w") + " (d DECIMAL(12,4), dt DATE, c DECIMAL(12,4), s VARCHAR(10))");
    const QueryPtr source =
        OpenQuery(QStringLiteral("select cast(1234567.8912 as decimal(12,4)) as kwota,"
                                 " date'2024-02-29' as dzien"));
    Param currency(QStringLiteral("waluta"));
    // The braces hold a count of ten-thousandths: -15 stands for -0.0015, which the third column
    // must show.
    currency.SetAsCurrency({-15});
    // The objects are passed by address, so `source` and `currency` have to live until the insert
    // has run. A null object becomes SQL null.
    ExecQuery(QStringLiteral("insert into w (d, dt, c, s) values (:a, :b, :c, :d)"),
              {TVarRec::Object(&source->Fields(0)), TVarRec::Object(&source->Fields(1)), TVarRec::Object(&currency),
               TVarRec::Object(nullptr)});
    const auto rows = db().Query("select d, dt, c, s from " + Table("w"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "1234567.8912");
    EXPECT_EQ(rows[0][1], "2024-02-29");
    EXPECT_EQ(rows[0][2], "-0.0015");
    EXPECT_EQ(rows[0][3], std::nullopt);
}

TEST_F(Helpers, CommitIsSeenByAnotherConnectionRollbackIsNot)
{
    // The engine is named because a rollback needs a transactional one.
    db().Exec("CREATE TABLE " + Table("t") + " (n INT) ENGINE=InnoDB");
    // Counts over db()'s connection, which sees the helpers' rows only after their commit.
    const auto rows = [&] { return db().ScalarInt("select count(*) from " + Table("t")); };

    EXPECT_FALSE(InTransaction());
    StartTransaction();
    EXPECT_TRUE(InTransaction());
    ExecQuery(QStringLiteral("insert into t values (:n)"), {1});
    EXPECT_EQ(rows(), 0);
    Commit();
    EXPECT_FALSE(InTransaction());
    EXPECT_EQ(rows(), 1);

    StartTransaction();
    ExecQuery(QStringLiteral("insert into t values (:n)"), {2});
    EXPECT_EQ(GetAsInteger(QStringLiteral("select count(*) from t")), 2);  // our own session sees it
    Rollback();
    EXPECT_FALSE(InTransaction());
    EXPECT_EQ(rows(), 1);
}

}  // namespace
}  // namespace harvoln
