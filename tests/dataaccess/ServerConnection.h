#pragma once
// Our own connection to the private test server, configured the way the
// program configures it. Use inside a DatabaseTest, whose SetUp already
// fails with "test server unreachable" when there is no server.
#include "dataaccess/Connection.h"
#include "support/TestSupport.h"

#include <QString>
#include <memory>
#include <string>

namespace harvoln::test {

inline QStringList ServerParams(const std::string& database, const std::string& password)
{
    const RawDb::Options server = ServerOptions();
    return {QStringLiteral("DriverID=MySQL"),
            QStringLiteral("CharacterSet=cp1250"),
            QStringLiteral("Server=") + QString::fromStdString(server.host),
            QStringLiteral("Port=") + QString::number(server.port),
            QStringLiteral("Database=") + QString::fromStdString(database),
            QStringLiteral("User_Name=") + QString::fromStdString(server.user),
            QStringLiteral("Password=") + QString::fromStdString(password)};
}

inline QStringList ServerParams(const std::string& database)
{
    return ServerParams(database, ServerOptions().password);
}

inline std::unique_ptr<Connection> OpenConnection(const std::string& database,
                                                  const QString& name = QStringLiteral("Database1"))
{
    auto connection = std::make_unique<Connection>(name);
    connection->Params() = ServerParams(database);
    connection->Open();
    return connection;
}

// A DatabaseTest with an empty database of its own and our connection to it
// (the connection's default database).
class ConnectedTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (HasFatalFailure())  // no server: already failed, saying so
            return;
        database_ = NewEmptyDatabase("hv_da");
        connection_ = OpenConnection(database_);
    }

    // A table of that database, for the direct connection db().
    std::string Table(const std::string& table) const { return Name(database_) + "." + table; }

    std::string database_;
    std::unique_ptr<Connection> connection_;
};

// A ConnectedTest whose database holds a table t (id INT, InnoDB).
class ConnectedTableTest : public ConnectedTest {
protected:
    void SetUp() override
    {
        ConnectedTest::SetUp();
        if (!HasFatalFailure())
            db().Exec("CREATE TABLE " + Table("t") + " (id INT) ENGINE=InnoDB");
    }

    std::int64_t Rows() { return db().ScalarInt("SELECT COUNT(*) FROM " + Table("t")); }
};

}  // namespace harvoln::test
