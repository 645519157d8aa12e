// What a run makes of the server's Galera settings where no cluster runs
// (the test server: wsrep_on OFF) or the variable is unknown (MySQL). A
// cluster itself cannot be run here; what a node is told is decided by
// WriteSetRefusal and FailureHead (FailureHeadTest).
#include "MergeFixture.h"

#include "billing/Generator.h"
#include "merge/checks/Galera.h"
#include "support/StatementRecorder.h"

namespace harvoln::mergetest {
namespace {

using test::StatementRecorder;

class LoneServerTest : public MergeTest {
protected:
    void SetUp() override
    {
        MergeTest::SetUp();
        if (HasFatalFailure())
            return;
        AddCustomer(source_, 1, 1, "-5.00", "0.00");
        AddCustomer(source_, 2, 2, "5.00", "0.00");
        connection_->AddObserver(&recorder_);
    }

    void TearDown() override
    {
        if (connection_)
            connection_->RemoveObserver(&recorder_);
        MergeTest::TearDown();
    }

    StatementRecorder recorder_;
};

// MySQL has no wsrep_on: no cluster, nothing to check.
TEST_F(LoneServerTest, UnknownWsrepVariableMeansNoCluster)
{
    recorder_.FailOn(StatementRecorder::Containing("@@wsrep_on"),
                     StatementRecorder::DatabaseError(QStringLiteral("Unknown system variable 'wsrep_on'"), 1193));

    RunOk();

    EXPECT_EQ(recorder_.Faults(), 1) << "the run never asked for wsrep_on";
    EXPECT_EQ(Int("select count(*) from " + Tgt("Userdb")), 2);
    EXPECT_TRUE(view_->ErrorDialogs().isEmpty());
}

// A deadlock on a server that is no cluster node is an ordinary one: no
// word of another node.
TEST_F(LoneServerTest, DeadlockKeepsTheServersWords)
{
    const auto before = Checksums(target_);
    recorder_.FailOn(StatementRecorder::Containing(".Pz("),
                     StatementRecorder::DatabaseError(
                         QStringLiteral("Deadlock found when trying to get lock; try restarting transaction"), 1213));

    const std::string message = MessageOf(Run());

    EXPECT_EQ(recorder_.Faults(), 1);
    EXPECT_EQ(message.rfind("Error in \"SqlHelpers -> Database1.ExecQuery\"", 0), 0u) << message;
    EXPECT_NE(message.find("Deadlock found"), std::string::npos) << message;
    EXPECT_EQ(Checksums(target_), before);
}

// The estimate a cluster node's run is checked with, made here on the source
// that a run then merges: it counts the rows the run writes. (Its payments
// twice: written, then numbered.)
class RunWritesTest : public MergeTest {};

TEST_F(RunWritesTest, EstimateCountsTheRowsTheRunWrites)
{
    billing::GeneratorOptions source;
    source.customers = 30;
    billing::GenerateBillingData(db(), source_, source);
    billing::GeneratorOptions target;
    target.seed = 5;
    target.customers = 10;
    billing::GenerateBillingData(db(), target_, target);
    const char* const tables[] = {"Grupy", "Userdb",    "Mac",    "UserFvPozycje", "UserUwagi",
                                  "Pz",    "PzPozycje", "Oplaty", "Umowy"};
    // The average row lengths as the server keeps them once its statistics
    // have caught up.
    for (const std::string& database : {source_, target_}) {
        for (const char* table : tables)
            Exec("analyze table " + billing::RawDb::QuoteName(database) + "." + table);
    }
    long long before = 0;
    for (const char* table : tables)
        before += Int(std::string("select count(*) from ") + Tgt(table));
    const long long paymentsBefore = Int("select count(*) from " + Tgt("Oplaty"));

    RunOk();

    // The run's connection still points at the source.
    const RunWrites writes = EstimateRunWrites();
    long long after = 0;
    for (const char* table : tables)
        after += Int(std::string("select count(*) from ") + Tgt(table));
    const long long payments = Int("select count(*) from " + Tgt("Oplaty")) - paymentsBefore;
    ASSERT_GT(payments, 0);
    EXPECT_EQ(writes.rows, after - before + payments);
    EXPECT_GE(writes.bytes, writes.rows);
}

// Sets a global variable of the server; its cases run alone.
class ServerWideWriteSetLimitTest : public MergeTest {
protected:
    void TearDown() override
    {
        if (!rowsBefore_.empty())
            Exec("set global wsrep_max_ws_rows = " + rowsBefore_);
        MergeTest::TearDown();
    }

    std::string rowsBefore_;
};

// No cluster node keeps write-set limits, whatever its wsrep settings say.
TEST_F(ServerWideWriteSetLimitTest, LoneServerMergesWhateverItsClusterLimits)
{
    ASSERT_EQ(Int("select @@wsrep_on"), 0) << "the test server is no cluster node";
    rowsBefore_ = Query("select @@global.wsrep_max_ws_rows")[0][0];
    // The only limit a server without a cluster lets us set.
    Exec("set global wsrep_max_ws_rows = 1");
    AddCustomer(source_, 1, 1, "-5.00", "0.00");
    AddCustomer(source_, 2, 2, "5.00", "0.00");

    RunOk();

    EXPECT_EQ(Int("select count(*) from " + Tgt("Userdb")), 2);
    EXPECT_TRUE(view_->ErrorDialogs().isEmpty());
    // What the check read, through the run's connection.
    const GaleraSettings read = ReadGaleraSettings();
    EXPECT_FALSE(read.on);
    EXPECT_EQ(read.maxRows, 1);
    EXPECT_EQ(read.maxSize, Int("select @@wsrep_max_ws_size"));
}

}  // namespace
}  // namespace harvoln::mergetest
