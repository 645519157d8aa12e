// Statements cut to the server's packet limit: the longest statement a
// limit lets through, measured against the server, and the refusal of a
// row that no statement can hold, in words an operator can act on.
#include "dataaccess/Connection.h"
#include "dataaccess/Exceptions.h"
#include "dataaccess/ServerConnection.h"
#include "merge/stages/BatchInsert.h"

#include <gtest/gtest.h>

#include <string>

namespace harvoln {
namespace {

// "select 'xx...x'" of exactly `bytes` bytes.
QByteArray StatementOf(int bytes)
{
    return "select '" + QByteArray(bytes - 9, 'x') + "'";
}

// Named ServerWide: it changes the packet limit of every new session.
class ServerWidePacketLimitTest : public test::DatabaseTest {};

// Puts the server's packet limit back however the test ends.
class PacketLimitGuard {
public:
    explicit PacketLimitGuard(test::RawDb& db)
        : db_(db), former_(db.Scalar("select @@global.max_allowed_packet").value())
    {
    }
    ~PacketLimitGuard() { db_.Exec("set global max_allowed_packet = " + former_); }
    PacketLimitGuard(const PacketLimitGuard&) = delete;
    PacketLimitGuard& operator=(const PacketLimitGuard&) = delete;

private:
    test::RawDb& db_;
    std::string former_;
};

TEST_F(ServerWidePacketLimitTest, StatementOfTheLimitsLengthGoesThrough)
{
    const PacketLimitGuard guard(db());
    const std::string database = NewEmptyDatabase("hv_pk");
    // The server reads a statement into its network buffer first: only a
    // limit above the buffer refuses one byte more.
    const long long buffer = std::stoll(db().Scalar("select @@global.net_buffer_length").value());
    for (const long long packet : {1024LL, 2048LL, 65536LL, 1048576LL}) {
        SCOPED_TRACE(packet);
        db().Exec("set global max_allowed_packet = " + std::to_string(packet));
        std::unique_ptr<Connection> connection = test::OpenConnection(database);
        const int limit = StatementLimit(packet);
        // The command byte before the statement, and the byte the server's
        // buffer keeps beyond what it reads.
        EXPECT_EQ(limit, packet - 2);
        ASSERT_GE(limit, 10);
        EXPECT_NO_THROW(connection->Execute(StatementOf(limit), true));
        if (packet > buffer) {
            EXPECT_THROW(connection->Execute(StatementOf(limit + 1), true), EDatabaseError);
        }
    }
}

TEST(BatchInsertTest, RowThatNoStatementHoldsNamesTheSettingToMake)
{
    const QString head = QStringLiteral("insert into t values ");
    const QString row = QLatin1Char('(') + QString(400, QLatin1Char('1')) + QLatin1Char(')');
    BatchInsert insert(head, QStringLiteral("Pz"), StatementLimit(300));
    try {
        insert.Add(row);
        FAIL() << "a row longer than the limit was taken";
    } catch (const Exception& e) {
        const QString text = e.Message();
        SCOPED_TRACE(text.toStdString());
        // How long the statement is, what the server takes now, and the
        // setting that would take it.
        EXPECT_TRUE(text.contains(QString::number(head.size() + row.size()))) << "the statement's length";
        EXPECT_TRUE(text.contains(QStringLiteral("max_allowed_packet = 300")));
        const int framing = 300 - StatementLimit(300);
        EXPECT_TRUE(text.contains(QStringLiteral("max_allowed_packet = %1").arg(head.size() + row.size() + framing)));
        EXPECT_TRUE(text.contains(QStringLiteral("Pz")));
    }
}

}  // namespace
}  // namespace harvoln
