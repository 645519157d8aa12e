#pragma once
// The query helpers over our own connection "Database1" to the private test
// server, with a fresh database as the default one.
#include "dataaccess/ServerConnection.h"
#include "sqlhelpers/SqlHelpers.h"

namespace harvoln::test {

class HelpersTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        if (HasFatalFailure())  // no server: already failed, saying so
            return;
        database_ = NewEmptyDatabase("hv_help");
        connection_ = OpenConnection(database_);
        Database = connection_.get();
    }
    void TearDown() override {
        Database = nullptr;
        connection_.reset();
        DatabaseTest::TearDown();
    }

    std::string Table(const std::string& table) const { return Name(database_) + "." + table; }

    std::string database_;
    std::unique_ptr<Connection> connection_;
};

}  // namespace harvoln::test
