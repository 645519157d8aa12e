/*
 * Gives tests their connections and short-lived databases. Connect() takes the server from
 * ServerOptions() and sets charset and database on top; ScopedDatabase and DatabaseTest both build
 * on it. ScopedDatabase connects once to create and again to drop, holding no connection in
 * between, while the fixture keeps one in db_ and lists in made_ what TearDown() has to drop.
 */
#include "support/TestSupport.h"

#include <QCoreApplication>

#include <atomic>
#include <stdexcept>

namespace harvoln::test {

RawDb::Options ServerOptions()
{
    // Its message says "test server unreachable" and names scripts/test.
    return RawDb::Options::FromEnvironment();
}

std::unique_ptr<RawDb> Connect(const std::string& charset, const std::string& database)
{
    RawDb::Options options = ServerOptions();
    options.charset = charset;
    options.database = database;
    try {
        return std::make_unique<RawDb>(options);
    } catch (const std::exception& e) {
        // RawDb's message names the address and the client's error.
        throw std::runtime_error(std::string(e.what()) + " (server set by scripts/test)");
    }
}

std::string UniqueDatabaseName(const std::string& prefix)
{
    static std::atomic<int> counter{0};
    const std::string tail = "_" + std::to_string(QCoreApplication::applicationPid()) + "_" + std::to_string(++counter);
    std::string head = prefix.empty() ? std::string("hv") : prefix;
    // In process 4321 the third call gets the tail _4321_3, 7 characters, so a prefix longer than
    // 57 is cut. The tail stays whole because it makes the name unique.
    if (head.size() + tail.size() > 64) {
        head.resize(64 - tail.size());
    }
    return head + tail;
}

ScopedDatabase::ScopedDatabase(const std::string& charset, const std::string& prefix, bool billingSchema)
    : name_(UniqueDatabaseName(prefix))
{
    auto db = Connect();
    if (billingSchema) {
        billing::CreateBillingDatabase(*db, name_, charset);
    } else {
        db->Exec("CREATE DATABASE " + RawDb::QuoteName(name_) + " CHARACTER SET " + charset);
    }
}

ScopedDatabase::~ScopedDatabase()
{
    try {
        auto db = Connect();
        billing::DropDatabase(*db, name_);
    } catch (const std::exception& e) {
        // An exception leaving a destructor would end the program, so a failed drop is recorded as
        // a test failure.
        ADD_FAILURE() << "could not drop test database " << name_ << ": " << e.what();
    }
}

void DatabaseTest::SetUp()
{
    try {
        db_ = Connect();
    } catch (const std::exception& e) {
        GTEST_FAIL() << e.what();
    }
}

void DatabaseTest::TearDown()
{
    // GoogleTest calls TearDown() even after a fatal failure in SetUp(), when db_ is still null.
    if (!db_) {
        return;
    }
    for (const std::string& name : made_) {
        // Caught for each database, so one failed drop does not keep the others.
        try {
            billing::DropDatabase(*db_, name);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "could not drop test database " << name << ": " << e.what();
        }
    }
    made_.clear();
}

std::string DatabaseTest::NewBillingDatabase(const std::string& charset, const std::string& prefix)
{
    const std::string name = UniqueDatabaseName(prefix);
    // Noted before the creation, so that TearDown() also tries to drop a database whose creation
    // broke off halfway.
    made_.push_back(name);
    billing::CreateBillingDatabase(*db_, name, charset);
    return name;
}

std::string DatabaseTest::NewEmptyDatabase(const std::string& prefix)
{
    const std::string name = UniqueDatabaseName(prefix);
    made_.push_back(name);
    db_->Exec("CREATE DATABASE " + Name(name) + " CHARACTER SET utf8mb4");
    return name;
}

}  // namespace harvoln::test
