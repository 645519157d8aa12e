// The run as a whole: its log, the merge button, the one transaction and
// what a failure anywhere leaves behind.
#include "MergeFixture.h"

#include "dataaccess/Exceptions.h"
#include "merge/MergeRun.h"
#include "sqlhelpers/SqlHelpers.h"
#include "support/ProgramTexts.h"
#include "support/StatementRecorder.h"

namespace harvoln::mergetest {
namespace {

using namespace test::texts;
using test::StatementRecorder;

// Refuses every statement that starts with the given text.
void Refuse(StatementRecorder& recorder, const char* start)
{
    recorder.FailOn(StatementRecorder::StartingWith(start),
                    StatementRecorder::PlainFailure(QStringLiteral("refused: ") + QString::fromLatin1(start)),
                    StatementRecorder::Times::Always);
}

// Target customers 1..3 with documents of their own; source customers
// 1..25 (keys 4..28 in the target) with balances and a contract.
class MergeRunTest : public MergeTest {
protected:
    static constexpr int kTargetCustomers = 3;
    static constexpr int kSourceCustomers = 25;

    void SetUp() override
    {
        MergeTest::SetUp();
        if (HasFatalFailure())
            return;
        for (int i = 1; i <= kTargetCustomers; ++i)
            AddCustomer(target_, i, 100 + i);
        Exec("insert into " + Tgt("Pz") + " (PZ_INDEX, PZ_INDEXUSER, PZ_DATAWYSTAWIENIA, PZ_NUMER) values "
             "(5, 1, '2020-01-01', 5)");
        Exec("insert into " + Tgt("Oplaty") + " (O_INDEX, O_INDEXUSER, O_DATADODANIA, O_NUMER) values "
             "(8, 2, '2020-01-01', 8)");
        Exec("insert into " + Tgt("Umowy") + " (UM_INDEX, UM_INDEXUSER) values (3, 3)");
        Exec("insert into " + Tgt("INI") + " values ('NumeracjaMiesieczna', 0, '1')");
        for (int i = 1; i <= kSourceCustomers; ++i) {
            const char* saldo = i % 3 == 0 ? "-20.00" : i % 3 == 1 ? "15.00" : "0.00";
            AddCustomer(source_, i, i, saldo, i % 5 == 0 ? "5.00" : "0.00");
        }
        Exec("insert into " + Src("Mac") + " (M_INDEX, M_INDEXUSER) values (1, 1), (2, 7)");
        Exec("insert into " + Src("Umowy") + " (UM_INDEX, UM_INDEXUSER, UM_DATAZAWARCIA, UM_NUMERTXT) values "
             "(1, 1, '2020-02-02', 'U/1'), (2, 17, '2021-02-02', 'U/2')");
    }

    // Progress marks: one per copied customer whose target key is
    // divisible by 10.
    static int ExpectedMarks()
    {
        int marks = 0;
        for (int i = 1; i <= kSourceCustomers; ++i)
            marks += (i + kTargetCustomers) % 10 == 0 ? 1 : 0;
        return marks;
    }

    // The window handles its events at least once per batch of customers
    // (here one).
    static constexpr int kBatches = (kSourceCustomers + kBatchCustomers - 1) / kBatchCustomers;

    static QStringList SuccessLog()
    {
        return {kSourceOk,
                kTargetOk,
                kStartTransaction,
                kAssignGroup,
                kCopyCustomers.arg(kTargetCustomers),
                kCopyDevices,
                kCopySubscriptions,
                kCopyNotes,
                kBalancesAndContracts + QString(" .").repeated(ExpectedMarks()),
                kNumbering,
                kCommitTransaction,
                QString(),
                kMerged};
    }

    // Runs a merge that must fail and checks what every failure leaves:
    // target and source as before, the log up to the failing stage followed
    // by the error line, the button enabled again, no transaction open.
    std::exception_ptr ExpectFailedRun(const QString& lastLine)
    {
        const auto targetBefore = Checksums(target_);
        const auto sourceBefore = Checksums(source_);
        const std::exception_ptr failure = Run();
        EXPECT_TRUE(failure) << "the merge did not fail\n" << view_->LogText().toStdString();

        QStringList expected;
        for (const QString& line : SuccessLog()) {
            if (line.startsWith(lastLine))
                break;
            expected << line;
        }
        expected << lastLine << QString() << kRunFailed;
        EXPECT_EQ(view_->LogLines(), expected);
        EXPECT_TRUE(view_->MergeButtonEnabled());
        EXPECT_FALSE(InTransaction());
        EXPECT_FALSE(MergeInProgress());
        EXPECT_EQ(Checksums(target_), targetBefore);
        EXPECT_EQ(Checksums(source_), sourceBefore);
        return failure;
    }
};

TEST_F(MergeRunTest, SuccessfulRunLogsEveryStageAndCommits)
{
    ASSERT_NO_FATAL_FAILURE(RunOk());

    EXPECT_EQ(view_->LogLines(), SuccessLog());
    EXPECT_EQ(view_->RepaintCount(), 1);
    EXPECT_GE(view_->ProcessEventsCount(), kBatches);
    EXPECT_TRUE(view_->ErrorDialogs().isEmpty());
    // Another run needs a restart of the program.
    EXPECT_FALSE(view_->MergeButtonEnabled());
    EXPECT_FALSE(InTransaction());
    EXPECT_FALSE(MergeInProgress());
    // Committed: visible over another connection.
    EXPECT_EQ(Int("select count(*) from " + Tgt("Userdb")), kTargetCustomers + kSourceCustomers);
}

enum class Side { Source, Target };

struct StageFailure {
    const char* name;
    Side side;
    const char* table;
    const char* change;   // breaks the run; %1 stands for the table
    QString lastLine;     // the last line before the error line
    QString messageHead;  // how the failure's message starts
};

// Failure messages name the case, not its bytes.
void PrintTo(const StageFailure& c, std::ostream* os)
{
    *os << c.name;
}

class StageFailureTest : public MergeRunTest, public ::testing::WithParamInterface<StageFailure> {};

TEST_P(StageFailureTest, FailureRollsEverythingBack)
{
    const StageFailure& stage = GetParam();
    const std::string table = stage.side == Side::Source ? Src(stage.table) : Tgt(stage.table);
    Exec(QString::fromUtf8(stage.change).arg(QString::fromStdString(table)).toStdString());

    const std::exception_ptr failure = ExpectFailedRun(stage.lastLine);

    // The failure goes on to the failure display, its message rewritten.
    try {
        std::rethrow_exception(failure);
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(stage.messageHead)) << e.Message().toStdString();
        EXPECT_EQ(e.HelpContext(), kRewrittenHelpContext);
    } catch (...) {
        ADD_FAILURE() << "unexpected failure: " << MessageOf(failure);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stages, StageFailureTest,
    ::testing::Values(
        // Target tables whose constraint the copied rows break.
        StageFailure{"BulkCopy", Side::Target, "Mac", "alter table %1 add constraint brak check (M_INDEX < 0)",
                     kCopyDevices, QStringLiteral("Error in \"SqlHelpers -> Database1.ExecQuery\":")},
        StageFailure{"Contracts", Side::Target, "Umowy",
                     "alter table %1 add constraint brak check (UM_NUMER < 2000000000)", kBalancesAndContracts,
                     QStringLiteral("Error in \"SqlHelpers -> Database1.ExecQuery\":")},
        // An INI value that is not a number.
        StageFailure{"Numbering", Side::Target, "INI", "update %1 set I_VALUE = 'tak'", kNumbering,
                     QStringLiteral("Error in \"SqlHelpers -> Database1.GetAsInteger\":")}),
    [](const ::testing::TestParamInfo<StageFailure>& info) { return info.param.name; });

TEST_F(MergeRunTest, FailingCommitRollsBack)
{
    StatementRecorder commit;
    Refuse(commit, "COMMIT");
    connection_->AddObserver(&commit);
    const std::exception_ptr failure = ExpectFailedRun(kCommitTransaction);
    connection_->RemoveObserver(&commit);
    EXPECT_EQ(MessageOf(failure), "refused: COMMIT");
    EXPECT_EQ(commit.Sent().last(), QByteArray("ROLLBACK"));
}

TEST_F(MergeRunTest, FailingStartTransactionLeavesTheButtonDisabled)
{
    const auto targetBefore = Checksums(target_);
    StatementRecorder begin;
    Refuse(begin, "BEGIN");
    connection_->AddObserver(&begin);
    const std::exception_ptr failure = Run();
    connection_->RemoveObserver(&begin);

    EXPECT_EQ(MessageOf(failure), "refused: BEGIN");
    // No error line, nothing rolled back.
    EXPECT_EQ(view_->LogLines(), SuccessLog().mid(0, 2));
    EXPECT_FALSE(begin.Sent().contains(QByteArray("ROLLBACK")));
    EXPECT_FALSE(view_->MergeButtonEnabled());
    EXPECT_FALSE(MergeInProgress());
    EXPECT_EQ(Checksums(target_), targetBefore);
}

TEST_F(MergeRunTest, LostConnectionKeepsTheOriginalFailure)
{
    // At the first progress point the connection dies; the rollback then
    // fails too, but the operator must see what broke the run.
    bool killed = false;
    view_->SetEventHandler([&] {
        if (!killed) {
            killed = true;
            Exec("KILL " + std::to_string(connection_->ThreadId()));
        }
    });
    const auto targetBefore = Checksums(target_);
    const std::exception_ptr failure = Run();

    ASSERT_TRUE(killed);
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const Exception& e) {
        EXPECT_EQ(e.HelpContext(), kRewrittenHelpContext) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Error in \"SqlHelpers -> Database1.")))
            << e.Message().toStdString();
    } catch (...) {
        ADD_FAILURE() << "unexpected failure: " << MessageOf(failure);
    }
    EXPECT_EQ(view_->LogLines().mid(view_->LogLines().size() - 2), (QStringList{QString(), kRunFailed}));
    EXPECT_TRUE(view_->MergeButtonEnabled());
    EXPECT_FALSE(InTransaction());
    EXPECT_FALSE(MergeInProgress());
    EXPECT_EQ(Checksums(target_), targetBefore);
}

// A statement the server takes its time over (here a trigger on the new
// group's row sleeps) does not hold the window: its events are handled
// while the statement waits, not only between statements.
TEST_F(MergeRunTest, WindowHandlesEventsWhileAStatementWaits)
{
    Exec("create trigger " + Tgt("slow_group") + " before insert on " + Tgt("Grupy")
         + " for each row set @waited = sleep(0.5)");
    StatementRecorder statements;
    connection_->AddObserver(&statements);
    int duringStatements = 0;
    view_->SetEventHandler([&] {
        if (statements.Sent().size() > statements.Ended())
            ++duringStatements;
    });

    ASSERT_NO_FATAL_FAILURE(RunOk());
    connection_->RemoveObserver(&statements);

    EXPECT_GE(duringStatements, 3);
    EXPECT_EQ(view_->LogLines(), SuccessLog());
}

TEST_F(MergeRunTest, ClickDuringTheRunDoesNothing)
{
    // The merge button's click reaching the core through the event pump.
    int clicks = 0;
    view_->SetEventHandler([&] {
        EXPECT_TRUE(MergeInProgress());
        ++clicks;
        RunMerge(*view_);
    });

    ASSERT_NO_FATAL_FAILURE(RunOk());

    EXPECT_GE(clicks, kBatches);
    EXPECT_EQ(clicks, view_->ProcessEventsCount());
    EXPECT_EQ(view_->LogLines(), SuccessLog());
    EXPECT_EQ(Int("select count(*) from " + Tgt("Grupy")), 1);
    EXPECT_EQ(Int("select count(*) from " + Tgt("Userdb")), kTargetCustomers + kSourceCustomers);
    EXPECT_FALSE(MergeInProgress());
}

TEST_F(MergeRunTest, FailedSetUpEndsTheRunBeforeTheTransaction)
{
    SetTargetName(target_ + "_brak");
    const auto targetBefore = Checksums(target_);
    const std::exception_ptr failure = Run();

    EXPECT_FALSE(failure) << MessageOf(failure);
    EXPECT_FALSE(view_->LogLines().contains(kStartTransaction));
    EXPECT_EQ(view_->LogLines().last(), kSetUpFailed);
    EXPECT_FALSE(view_->MergeButtonEnabled());
    EXPECT_FALSE(InTransaction());
    EXPECT_FALSE(MergeInProgress());
    EXPECT_EQ(Checksums(target_), targetBefore);
}

}  // namespace
}  // namespace harvoln::mergetest
