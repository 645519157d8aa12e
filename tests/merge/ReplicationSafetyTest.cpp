// A server that feeds statement-based replicas replays every statement of a
// run there: none may be one whose outcome depends on the order the server
// happens to read rows in (selecting into a table with an auto-increment key,
// a LIMIT without a unique order). The server says so with note 1592.
#include "MergeFixture.h"

#include "dataaccess/Connection.h"
#include "merge/MergeRun.h"
#include "reference/ReferenceMerge.h"
#include "support/StatementRecorder.h"

namespace harvoln::mergetest {
namespace {

// After a statement, the server's note that it is unsafe to replay.
QString UnsafeNote(Connection& connection, const QByteArray&)
{
    if (!connection.Connected())
        return {};
    try {
        const auto warnings = connection.Execute("SHOW WARNINGS", true);
        for (const auto& row : warnings->rows) {
            if (row.size() > 1 && row[1] && *row[1] == "1592")
                return row.size() > 2 && row[2] ? QString::fromLatin1(*row[2]) : QStringLiteral("note 1592");
        }
    } catch (...) {
        // A statement that broke the connection has nothing to show.
    }
    return {};
}

class ReplicationSafetyTest : public MergeTest {
protected:
    void SetUp() override
    {
        MergeTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(FillForStatementLog());
        observer_.SetProbe(UnsafeNote);
        connection_->AddObserver(&observer_);
    }

    void TearDown() override
    {
        if (connection_)
            connection_->RemoveObserver(&observer_);
        MergeTest::TearDown();
    }

    test::StatementRecorder observer_;
};

TEST_F(ReplicationSafetyTest, NoStatementOfARunIsUnsafeToReplay)
{
    ASSERT_NO_FATAL_FAILURE(RunOk());
    EXPECT_TRUE(observer_.Noted().isEmpty()) << observer_.Noted().join(QLatin1Char('\n')).toStdString();
}

TEST_F(ReplicationSafetyTest, TheCheckSeesTheStatementsOfTheFirstMerge)
{
    // The per-customer merge copies names into the requests with a select
    // from another table: the check must catch that.
    const std::exception_ptr failure = [&]() -> std::exception_ptr {
        try {
            reference::RunReferenceMerge(*view_);
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }();
    ASSERT_FALSE(failure) << MessageOf(failure);
    EXPECT_FALSE(observer_.Noted().isEmpty());
}

}  // namespace
}  // namespace harvoln::mergetest
