#pragma once
// The query helpers over our own connection "Database1" to the private test
// server, with a fresh database as the default one.
#include "dataaccess/ServerConnection.h"
#include "sqlhelpers/SqlHelpers.h"

namespace harvoln::test {

class HelpersTest : public ConnectedTest {
protected:
    void SetUp() override
    {
        ConnectedTest::SetUp();
        Database = connection_.get();
    }
    void TearDown() override
    {
        Database = nullptr;
        ConnectedTest::TearDown();
    }
};

}  // namespace harvoln::test
