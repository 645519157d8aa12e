// The equality check behind the benchmark: it must see every kind of
// difference between two databases, and ignore only the time in the merge
// group's name.
#include "billing/DatabaseCompare.h"

#include "billing/Generator.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace harvoln::billing {
namespace {

// One change that makes two equal databases differ, with the text by which the comparison has to
// report it.
struct Mutation {
    const char* name;
    std::string sql;       // run on the right database; "R." stands for its name
    const char* expected;  // a text the account of differences must hold
};

// Puts the quoted database name in place of the R and leaves the dot. The search resumes at that
// dot, past the name and its two quotes: in "DELETE FROM R.Mac" the R is at 12, and with a name of
// 7 letters the search goes on at 21. A statement must not hold "R." in another sense.
std::string OnRight(const std::string& sql, const std::string& right)
{
    std::string out = sql;
    for (std::size_t at = out.find("R."); at != std::string::npos; at = out.find("R.", at))
        out.replace(at, 1, billing::RawDb::QuoteName(right)), at += right.size() + 2;
    return out;
}

std::string Joined(const CompareOutcome& outcome)
{
    std::string text;
    for (const std::string& line : outcome.differences)
        text += line + "\n";
    return text;
}

class DatabaseCompareTest : public test::DatabaseTest {
protected:
    // Two databases with the same generated rows.
    std::pair<std::string, std::string> SamePair()
    {
        // Both databases are filled from the same options, seed included, so any later difference
        // comes from the test itself.
        const std::string left = NewBillingDatabase("cp1250", "hvcmp");
        const std::string right = NewBillingDatabase("cp1250", "hvcmp");
        billing::GeneratorOptions options;
        options.customers = 12;
        billing::GenerateBillingData(db(), left, options);
        billing::GenerateBillingData(db(), right, options);
        return {left, right};
    }
};

TEST_F(DatabaseCompareTest, SameRowsAreIdentical)
{
    const auto [left, right] = SamePair();
    const CompareOutcome outcome = CompareDatabases(db(), left, right, "merge", "floor");
    EXPECT_TRUE(outcome.identical) << Joined(outcome);
    // Guards the verdict above: a comparison that read too few tables or rows could also find no
    // difference.
    EXPECT_EQ(outcome.tables, 10);
    EXPECT_GT(outcome.rows, 12);
}

TEST_F(DatabaseCompareTest, EveryKindOfDifferenceIsReported)
{
    // The left database is labelled merge and the right one floor, so a row deleted on the right
    // is "only in merge" and an added one "only in floor". ORDER BY with LIMIT 1 keeps each update
    // or delete to one predictable row. The key change takes the highest key, so the shifted one
    // cannot collide.
    const Mutation mutations[] = {
        {"changed amount", "UPDATE R.Pz SET PZ_KWOTADOZAPLATY = PZ_KWOTADOZAPLATY + 0.01 ORDER BY PZ_INDEX LIMIT 1",
         "*PZ_KWOTADOZAPLATY="},
        {"text to NULL", "UPDATE R.Userdb SET U_EMAIL = NULL WHERE U_EMAIL IS NOT NULL ORDER BY U_INDEX LIMIT 1",
         "*U_EMAIL=NULL"},
        {"changed key", "UPDATE R.Umowy SET UM_INDEX = UM_INDEX + 100000 ORDER BY UM_INDEX DESC LIMIT 1",
         "only in floor: (UM_INDEX="},
        {"missing row", "DELETE FROM R.Mac ORDER BY M_INDEX DESC LIMIT 1", "only in merge:  (M_INDEX="},
        {"extra row", "INSERT INTO R.UserUwagi (UU_INDEX, UU_INDEXUSER) VALUES (999999, 1)",
         "only in floor: (UU_INDEX='999999'"},
        {"letter case", "UPDATE R.Userdb SET U_NAZWISKO = UPPER(U_NAZWISKO) ORDER BY U_INDEX LIMIT 1", "*U_NAZWISKO="},
        {"other group's name", "UPDATE R.Grupy SET GR_NAZWA = CONCAT(GR_NAZWA, 'x') ORDER BY GR_INDEX LIMIT 1",
         "*GR_NAZWA="},
        {"extra table", "CREATE TABLE R.Extra (a INT)", "table Extra exists only in floor"},
        {"extra column", "ALTER TABLE R.INI ADD COLUMN I_EXTRA INT", "table INI has other columns"},
    };
    for (const Mutation& mutation : mutations) {
        SCOPED_TRACE(mutation.name);
        // A fresh pair each time, because the changes stay in the database, some of them in its
        // table layout.
        const auto [left, right] = SamePair();
        db().Exec(OnRight(mutation.sql, right));
        const CompareOutcome outcome = CompareDatabases(db(), left, right, "merge", "floor");
        EXPECT_FALSE(outcome.identical);
        // Looks for the expected text among the differences; others may stand beside it.
        EXPECT_NE(Joined(outcome).find(mutation.expected), std::string::npos) << Joined(outcome);
    }
}

TEST_F(DatabaseCompareTest, MergeGroupNameIsComparedByItsStartOnly)
{
    const auto [left, right] = SamePair();
    for (const auto& [database, name] :
         {std::pair{left, "#FUZJA2024-01-02 10:00:00"}, std::pair{right, "#FUZJA2024-01-02 10:00:07"}})
        db().Exec("INSERT INTO " + billing::RawDb::QuoteName(database) + ".Grupy (GR_INDEX, GR_NAZWA) VALUES (500, "
                  + db().Quote(name) + ")");
    // Picks out GR_NAZWA in the Grupy row with GR_INDEX 500, where "#FUZJA" at the start is
    // enough; the times 10:00:00 and 10:00:07 after it may differ.
    const MaskedValue mask{"Grupy", "GR_NAZWA", "GR_INDEX", "500", "#FUZJA"};
    const CompareOutcome masked = CompareDatabases(db(), left, right, "merge", "floor", {mask});
    EXPECT_TRUE(masked.identical) << Joined(masked);

    // Without the mask, or with the mask on another row, the times differ.
    EXPECT_FALSE(CompareDatabases(db(), left, right, "merge", "floor").identical);
    // Aimed at key 1, the mask leaves row 500 to be compared in full.
    MaskedValue otherRow = mask;
    otherRow.key = "1";
    EXPECT_FALSE(CompareDatabases(db(), left, right, "merge", "floor", {otherRow}).identical);

    // A merge group whose name lacks the prefix is a difference.
    db().Exec("UPDATE " + billing::RawDb::QuoteName(right) + ".Grupy SET GR_NAZWA = 'FUZJA' WHERE GR_INDEX = 500");
    // The right name is now "FUZJA" without the "#", so the mask must not hide it.
    const CompareOutcome unprefixed = CompareDatabases(db(), left, right, "merge", "floor", {mask});
    EXPECT_FALSE(unprefixed.identical);
    EXPECT_NE(Joined(unprefixed).find("*GR_NAZWA='FUZJA'"), std::string::npos) << Joined(unprefixed);
}

}  // namespace
}  // namespace harvoln::billing
