// The bare-keys variant of the benchmark's databases: every secondary index
// gone, primary keys and rows as they were.
#include "BenchData.h"

#include "billing/Generator.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace harvoln::bench {
namespace {

using billing::RawDb;

class BenchDataTest : public test::DatabaseTest {
protected:
    long long PrimaryKeys(const std::string& database)
    {
        return db().ScalarInt(
            "SELECT COUNT(DISTINCT TABLE_NAME) FROM information_schema.STATISTICS"
            " WHERE TABLE_SCHEMA = "
            + db().Quote(database) + " AND INDEX_NAME = 'PRIMARY'");
    }
};

TEST_F(BenchDataTest, DropsEverySecondaryIndexAndKeepsKeysAndRows)
{
    // A name and an index that need quoting, and a unique index: all go.
    const std::string database = NewBillingDatabase("cp1250", "hv-bare`q");
    const std::string other = NewBillingDatabase("cp1250", "hvbare");
    billing::GeneratorOptions options;
    options.customers = 30;
    billing::GenerateBillingData(db(), database, options);
    db().Exec("CREATE INDEX `Mac by `` name` ON " + Name(database) + ".Mac (M_MAC)");
    db().Exec("CREATE UNIQUE INDEX Userdb_Numer ON " + Name(database) + ".Userdb (U_INDEX, U_NRKLIENTA)");

    const std::vector<std::string> before = SecondaryIndexes(db(), database);
    ASSERT_GE(before.size(), 3u);
    EXPECT_NE(std::find(before.begin(), before.end(), "Mac.Mac by ` name"), before.end());
    const auto rows = billing::TableChecksums(db(), database);
    const long long keys = PrimaryKeys(database);
    ASSERT_EQ(keys, static_cast<long long>(billing::BillingTables().size()));

    EXPECT_EQ(DropSecondaryIndexes(db(), database), static_cast<int>(before.size()));

    EXPECT_EQ(SecondaryIndexes(db(), database), std::vector<std::string>{});
    EXPECT_EQ(PrimaryKeys(database), keys);
    EXPECT_EQ(billing::TableChecksums(db(), database), rows);
    // Another database keeps its indexes; a second drop finds nothing.
    EXPECT_FALSE(SecondaryIndexes(db(), other).empty());
    EXPECT_EQ(DropSecondaryIndexes(db(), database), 0);
}

}  // namespace
}  // namespace harvoln::bench
