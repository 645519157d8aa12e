// Reads on a session of their own while our connection goes on: their rows,
// their snapshot, and what happens when that session cannot do them.
#include "HelpersFixture.h"
#include "dataaccess/Exceptions.h"
#include "sqlhelpers/ConcurrentReads.h"

#include <gtest/gtest.h>

#include <chrono>

namespace harvoln {
namespace {

using ConcurrentReadsTest = test::HelpersTest;

TEST_F(ConcurrentReadsTest, EachReadsFirstRowFromAnotherSessionWhileOursWorks)
{
    ConcurrentReads aside(connection_->Params(), {QStringLiteral("select connection_id(), null, 'zł'"),
                                                  QStringLiteral("select 1 from dual where 1 = 0"),
                                                  QStringLiteral("select 2 union all select 3")});
    // Our own session stays free for statements meanwhile.
    const QString ours = GetAsString(QStringLiteral("select connection_id()"));
    int waited = 0;
    const auto results = aside.Results([&waited] { ++waited; });
    ASSERT_TRUE(results.has_value());
    ASSERT_EQ(results->size(), 3u);
    const QStringList first = results->at(0);
    ASSERT_EQ(first.size(), 3);
    EXPECT_NE(first[0], ours);
    EXPECT_TRUE(first[1].isNull());
    EXPECT_EQ(first[2], QStringLiteral("zł"));
    EXPECT_TRUE(results->at(1).isEmpty());
    EXPECT_EQ(results->at(2), QStringList{QStringLiteral("2")});
    EXPECT_EQ(aside.Failure(), nullptr);
}

// The reads see what was committed when they started, never what our open
// transaction wrote, nor what others commit after they have started.
TEST_F(ConcurrentReadsTest, ReadsOneSnapshotWithoutOurUncommittedRows)
{
    db().Exec("CREATE TABLE " + Table("t") + " (id INT PRIMARY KEY) ENGINE=InnoDB");
    db().Exec("INSERT INTO " + Table("t") + " VALUES (1), (2)");
    StartTransaction();
    ExecQuery(QStringLiteral("insert into t values (3)"));
    const QString count = QStringLiteral("select count(*) from t");
    ConcurrentReads aside(connection_->Params(), {count, QStringLiteral("select sleep(1) from dual"), count});
    const auto start = std::chrono::steady_clock::now();
    while (db().ScalarInt("select count(*) from information_schema.PROCESSLIST where INFO like 'select sleep(1)%'")
           == 0)
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    db().Exec("INSERT INTO " + Table("t") + " VALUES (10)");
    const auto results = aside.Results({});
    Rollback();
    ASSERT_TRUE(results.has_value());
    EXPECT_EQ(results->at(0), QStringList{QStringLiteral("2")});
    EXPECT_EQ(results->at(2), QStringList{QStringLiteral("2")});
    EXPECT_EQ(db().ScalarInt("SELECT COUNT(*) FROM " + Table("t")), 3);
}

TEST_F(ConcurrentReadsTest, NoResultsWhereTheSessionCannotDoItsReads)
{
    QStringList wrongPassword = connection_->Params();
    for (QString& param : wrongPassword)
        if (param.startsWith(QLatin1String("Password=")))
            param = QStringLiteral("Password=not-the-password");
    struct Case {
        const char* name;
        QStringList params;
        QString read;
    };
    const std::vector<Case> cases = {
        {"login refused", wrongPassword, QStringLiteral("select 1")},
        {"read fails", connection_->Params(), QStringLiteral("select * from no_such_table")},
        {"read draws a warning", connection_->Params(), QStringLiteral("select 'x' + 1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConcurrentReads aside(c.params, {QStringLiteral("select 1"), c.read});
        EXPECT_FALSE(aside.Results({}).has_value());
        EXPECT_NE(aside.Failure(), nullptr);
    }
}

// Left before its reads have ended (the run failed meanwhile): the read in
// flight is broken off rather than waited for.
TEST_F(ConcurrentReadsTest, LeftWhileReadingDoesNotWaitForTheRead)
{
    const auto start = std::chrono::steady_clock::now();
    {
        ConcurrentReads aside(connection_->Params(), {QStringLiteral("select sleep(30)")});
        // Its session is in the read before it is left.
        while (db().ScalarInt("select count(*) from information_schema.PROCESSLIST where INFO = 'select sleep(30)'")
               == 0)
            ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

}  // namespace
}  // namespace harvoln
