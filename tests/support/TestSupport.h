#pragma once
// Helpers for tests against the private MariaDB server that scripts/test
// starts (it exports HARVOLN_TEST_HOST, HARVOLN_TEST_PORT, HARVOLN_TEST_USER
// and HARVOLN_TEST_PASSWORD). A test that needs the server and cannot reach
// it FAILS with a message that says "test server unreachable"; it is never
// skipped.
//
// Typical use:
//     class MergeTest : public harvoln::test::DatabaseTest {};
//     TEST_F(MergeTest, Something) {
//         const std::string source = NewBillingDatabase("utf8mb4");
//         harvoln::billing::GenerateBillingData(db(), source, {});
//         ... db().Query("SELECT ... FROM " + Name(source) + ".Userdb") ...
//     }   // every database made by the fixture is dropped here
//
// Database names are unique per process and call (prefix, process id,
// counter), so suites and test cases can run in parallel (ctest -j).
#include "billing/RawDb.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace harvoln::test {

using billing::RawDb;

// The private server's options from the environment. Throws
// std::runtime_error("test server unreachable: environment variable ... is
// not set (scripts/test starts the private server and sets ...)") when a
// variable is missing.
RawDb::Options ServerOptions();

// A new connection to the private server (utf8mb4 unless charset says
// otherwise). Throws std::runtime_error("test server unreachable at
// host:port (set by scripts/test): <client error>") when it cannot connect.
std::unique_ptr<RawDb> Connect(const std::string& charset = "utf8mb4", const std::string& database = "");

// A database name nobody else uses: "<prefix>_<pid>_<n>" (at most 64
// characters; the prefix is cut when needed). Nothing is created.
std::string UniqueDatabaseName(const std::string& prefix = "hv");

// Owns a database on the private server and drops it when destroyed.
class ScopedDatabase {
public:
    // Makes a fresh billing database (schema loaded) in the given character
    // set, with a unique name from prefix. billingSchema false: an empty
    // database.
    explicit ScopedDatabase(const std::string& charset = "utf8mb4", const std::string& prefix = "hv",
                            bool billingSchema = true);
    ~ScopedDatabase();
    ScopedDatabase(const ScopedDatabase&) = delete;
    ScopedDatabase& operator=(const ScopedDatabase&) = delete;

    const std::string& name() const { return name_; }
    std::string quoted() const { return RawDb::QuoteName(name_); }

private:
    std::string name_;
};

// Fixture: one utf8mb4 connection to the private server (db()), made in
// SetUp; a failure to connect fails the test there. Databases made by
// NewBillingDatabase / NewEmptyDatabase are dropped in TearDown.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    RawDb& db() { return *db_; }
    const RawDb::Options& options() const { return db_->ConnectionOptions(); }

    // A new database with the billing schema in the given character set.
    std::string NewBillingDatabase(const std::string& charset = "utf8mb4", const std::string& prefix = "hv");
    // A new empty database.
    std::string NewEmptyDatabase(const std::string& prefix = "hv");
    // Drops this database in TearDown too (one made by other means).
    void DropAfterTest(const std::string& database) { made_.push_back(database); }

    static std::string Name(const std::string& database) { return RawDb::QuoteName(database); }

private:
    std::unique_ptr<RawDb> db_;
    std::vector<std::string> made_;
};

}  // namespace harvoln::test
