// The session the connection sets up: its own sql_mode and character set
// whatever the server's, and lock waits that end.
#include "ServerConnection.h"
#include "dataaccess/Connection.h"
#include "dataaccess/Exceptions.h"
#include "support/FakeServer.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace harvoln {
namespace {

// Suites named "ServerWide" change what every new session of the server
// gets; CTest runs them alone.
class ServerWideSqlModeTest : public test::ConnectedTest {};

// Puts the server's global sql_mode back however the test ends.
class GlobalSqlModeGuard {
public:
    explicit GlobalSqlModeGuard(test::RawDb& db) : db_(db), former_(db.Scalar("SELECT @@GLOBAL.sql_mode").value()) {}
    ~GlobalSqlModeGuard() { db_.Exec("SET GLOBAL sql_mode = " + db_.Quote(former_)); }
    GlobalSqlModeGuard(const GlobalSqlModeGuard&) = delete;
    GlobalSqlModeGuard& operator=(const GlobalSqlModeGuard&) = delete;

private:
    test::RawDb& db_;
    std::string former_;
};

TEST_F(ServerWideSqlModeTest, StatementsMeanTheSameWhateverTheServersMode)
{
    db().Exec("CREATE TABLE " + Table("t") + " (id INT PRIMARY KEY, d DATE, s VARCHAR(10), a INT, b INT)");
    db().Exec("CREATE TABLE " + Table("m") + " (n TINYINT) ENGINE=MyISAM");
    std::unique_ptr<Connection> session;
    {
        GlobalSqlModeGuard guard(db());
        db().Exec(
            "SET GLOBAL sql_mode = 'ORACLE,SIMULTANEOUS_ASSIGNMENT,NO_ZERO_DATE,NO_ZERO_IN_DATE,"
            "NO_BACKSLASH_ESCAPES,ONLY_FULL_GROUP_BY'");
        session = test::OpenConnection(database_);
    }

    struct Case {
        const char* what;
        const char* statement;
        bool succeeds;
    };
    const std::vector<Case> cases = {
        {"a transaction, not an ORACLE block", "BEGIN", true},
        {"zero dates copied as they are", "INSERT INTO t (id, d) VALUES (1, '0000-00-00')", true},
        {"dates with a zero month and day too", "INSERT INTO t (id, d) VALUES (2, '2020-00-00')", true},
        {"backslash escapes, as our quoting writes them", "INSERT INTO t (id, s) VALUES (3, 'a\\'b')", true},
        {"double quotes enclose a text, not a name", "INSERT INTO t (id, s) VALUES (4, \"x\")", true},
        {"assignments one after another", "UPDATE t SET a = 7, b = a + 1 WHERE id = 1", true},
        {"a number out of range fails, also without transactions", "INSERT INTO m VALUES (300)", false},
        {"", "COMMIT", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(c.statement);
        if (c.succeeds)
            EXPECT_NO_THROW(session->Execute(c.statement, false));
        else
            EXPECT_THROW(session->Execute(c.statement, false), EDatabaseError);
    }
    EXPECT_EQ(db().Query("SELECT CONCAT_WS('|', id, d, s, a, b) FROM " + Table("t") + " ORDER BY id"),
              (std::vector<test::RawDb::Row>{{"1|0000-00-00|7|8"}, {"2|2020-00-00"}, {"3|a'b"}, {"4|x"}}));
}

// An account without SUPER gets the server's init_connect at every login:
// one of its own, with the global put back however the test ends.
class ServerWideInitConnectTest : public test::ConnectedTest {
protected:
    void SetUp() override
    {
        test::ConnectedTest::SetUp();
        if (HasFatalFailure())
            return;
        former_ = db().Scalar("SELECT @@GLOBAL.init_connect").value();
        user_ = test::UniqueDatabaseName("hv_ic");
        db().Exec("CREATE USER " + db().Quote(user_) + "@'%' IDENTIFIED BY " + db().Quote(kPassword));
        db().Exec("GRANT ALL ON " + Name(database_) + ".* TO " + db().Quote(user_) + "@'%'");
    }
    void TearDown() override
    {
        if (!user_.empty()) {
            db().Exec("SET GLOBAL init_connect = " + db().Quote(former_));
            db().Exec("DROP USER IF EXISTS " + db().Quote(user_) + "@'%'");
        }
        test::ConnectedTest::TearDown();
    }

    std::unique_ptr<Connection> OpenAsAccount()
    {
        auto connection = std::make_unique<Connection>(QStringLiteral("Database1"));
        connection->Params() = test::ServerParams(database_, kPassword);
        connection->Params().replaceInStrings(QRegularExpression("^User_Name=.*$"),
                                              "User_Name=" + QString::fromStdString(user_));
        connection->Open();
        return connection;
    }

    static constexpr const char* kPassword = "Init-Connect-7";
    std::string former_;
    std::string user_;
};

TEST_F(ServerWideInitConnectTest, SessionSpeaksCp1250WhateverTheServerSetAtLogin)
{
    // latin1 would store cp1250's letters as others; under gbk the byte
    // before an escaped quote joins the backslash into one character, and
    // the quote ends the literal.
    db().Exec("CREATE TABLE " + Table("t") + " (id INT PRIMARY KEY, s VARCHAR(100)) CHARACTER SET utf8mb4");
    const char* const texts[] = {"Szymański", "Białystok", "Bież' OR 'a'='a", "ż\\' , 1) -- ", "Łódź \"ż\""};
    for (const char* setNames : {"SET NAMES latin1", "SET NAMES gbk", "SET NAMES big5", "SET NAMES sjis"}) {
        SCOPED_TRACE(setNames);
        db().Exec(std::string("SET GLOBAL init_connect = ") + db().Quote(setNames));
        std::unique_ptr<Connection> session;
        ASSERT_NO_THROW(session = OpenAsAccount());
        const auto charsets = session->Execute(
            "SELECT @@character_set_client, @@character_set_connection, @@character_set_results", true);
        ASSERT_EQ(charsets->rows.size(), 1u);
        for (const auto& value : charsets->rows[0])
            EXPECT_EQ(value ? value->toStdString() : "NULL", "cp1250");
        int id = 0;
        for (const char* text : texts) {
            SCOPED_TRACE(text);
            ++id;
            EXPECT_NO_THROW(session->Execute("INSERT INTO t VALUES (" + QByteArray::number(id) + ", "
                                                 + session->QuoteString(QString::fromUtf8(text)) + ")",
                                             false));
            EXPECT_EQ(db().Scalar("SELECT s FROM " + Table("t") + " WHERE id = " + std::to_string(id)), text);
        }
        db().Exec("DELETE FROM " + Table("t"));
    }
}

TEST(SessionCharsetTest, SessionThatDoesNotSpeakCp1250AfterAllIsRefusedInPolish)
{
    // A server (or something in front of one) that keeps another character
    // set whatever the client asks for.
    const struct {
        const char* reported;
        bool opens;
    } cases[] = {{"cp1250", true}, {"latin1", false}, {"gbk", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reported);
        test::FakeServer server(
            {test::FakeServer::Answer::AcceptLogin, {}, {}, false, false, &test::ServerCertificate(), c.reported});
        Connection connection(QStringLiteral("Database1"));
        connection.Params() = {QStringLiteral("DriverID=MySQL"),         QStringLiteral("CharacterSet=cp1250"),
                               QStringLiteral("Server=127.0.0.1"),       QStringLiteral("Port=%1").arg(server.Port()),
                               QStringLiteral("Database=billing"),       QStringLiteral("User_Name=harvoln"),
                               QStringLiteral("Password=Tajne-Haslo-42")};
        try {
            connection.Open();
            EXPECT_TRUE(c.opens);
        } catch (const EDatabaseError& e) {
            EXPECT_FALSE(c.opens) << e.what();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("zestawu znaków cp1250"))) << e.what();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("character_set_client = ") + QLatin1String(c.reported)))
                << e.what();
        }
        EXPECT_EQ(connection.Connected(), c.opens);
        connection.Close();
        server.Finish();
        ASSERT_FALSE(server.Statements().isEmpty());
        EXPECT_TRUE(server.Statements().last().startsWith("SELECT @@character_set_client"));
    }
}

class SessionTest : public test::ConnectedTest {};

TEST_F(SessionTest, LockWaitsEndWithinAMinute)
{
    // The server's own default waits a day for a table lock.
    const auto result =
        connection_->Execute("SELECT @@SESSION.lock_wait_timeout, @@SESSION.innodb_lock_wait_timeout", true);
    ASSERT_EQ(result->rows.size(), 1u);
    for (const auto& value : result->rows[0]) {
        ASSERT_TRUE(value);
        EXPECT_LE(value->toInt(), 60) << value->toStdString();
    }
}

TEST_F(SessionTest, ReadThatDrawsAWarningFails)
{
    // The server answers with a value it made up (here 1 for "1x"; hex() of
    // a text over the packet limit gives NULL) and only warns.
    try {
        connection_->Execute("SELECT CAST('1x' AS SIGNED)", true);
        FAIL() << "the read went through";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("1292"))) << e.what();
    }
    // The session goes on.
    EXPECT_NO_THROW(connection_->Execute("SELECT 1", true));
}

// The server's settings that change what a read returns or which rows a
// transaction sees: the session has its own, whatever the server's.
class ServerWideSessionSettingsTest : public test::ConnectedTest {};

TEST_F(ServerWideSessionSettingsTest, SessionHasItsOwnReadSettingsAndIsolation)
{
    const struct {
        const char* variable;
        const char* global;   // set for new sessions
        const char* session;  // what ours has
    } cases[] = {
        {"sql_select_limit", "100", "18446744073709551615"},
        {"max_join_size", "1000", "18446744073709551615"},
        {"tx_isolation", "'READ-COMMITTED'", "REPEATABLE-READ"},
        {"tx_isolation", "'SERIALIZABLE'", "REPEATABLE-READ"},
        // Hash joins, and long IN lists read as lists (MariaDB only).
        {"join_cache_level", "2", "4"},
        {"in_predicate_conversion_threshold", "1000", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        SCOPED_TRACE(c.global);
        const std::string name = c.variable;
        const std::string former = db().Scalar("SELECT @@GLOBAL." + name).value();
        db().Exec("SET GLOBAL " + name + " = " + c.global);
        std::unique_ptr<Connection> session;
        try {
            session = test::OpenConnection(database_);
        } catch (...) {
        }
        // Put back as the server showed it: a number, or a word in quotes.
        db().Exec("SET GLOBAL " + name + " = " + (*c.global == '\'' ? db().Quote(former) : former));
        ASSERT_TRUE(session);
        const auto value = session->Execute(QByteArray("SELECT @@SESSION.") + c.variable, true);
        ASSERT_EQ(value->rows.size(), 1u);
        ASSERT_TRUE(value->rows[0][0]);
        EXPECT_EQ(value->rows[0][0]->toStdString(), c.session);
    }
}

}  // namespace
}  // namespace harvoln
