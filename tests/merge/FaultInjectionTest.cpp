// Every statement of a run made to fail in turn, once by a failure raised
// before it is sent and once by the connection killed from outside: the
// target stays as it was, the log and the merge button say so, and the next
// run works.
#include "MergeFixture.h"

#include "billing/Generator.h"
#include "dataaccess/Exceptions.h"
#include "merge/MergeRun.h"
#include "sqlhelpers/SqlHelpers.h"
#include "support/ProgramTexts.h"
#include "support/StatementRecorder.h"

#include <algorithm>
#include <iostream>

namespace harvoln::mergetest {
namespace {

using namespace test::texts;

const QString kInjected = QStringLiteral("wstrzyknięty błąd przed instrukcją %1");

enum class Fault { None, Throw, Kill };

using test::StatementRecorder;

// Where a statement stands in the run decides what its failure leaves.
enum class Phase { SetUp, EngineCheck, Begin, Transaction };

// A generated source of a dozen customers (every balance case, contracts,
// one progress point) and a target with documents of its own; the target is
// copied from a pristine database before every run.
class FaultInjectionTest : public MergeTest {
protected:
    void SetUp() override
    {
        MergeTest::SetUp();
        if (HasFatalFailure())
            return;
        billing::GeneratorOptions source;
        source.customers = 12;
        source.keyGaps = false;
        source.devicesPerCustomer = 1;
        billing::GenerateBillingData(db(), source_, source);

        pristine_ = NewBillingDatabase("utf8mb4", "hm_pri");
        billing::GeneratorOptions target;
        target.seed = 3;
        target.customers = 5;
        target.keyGaps = false;
        target.iniNumeracjaMiesieczna = "1";
        billing::GenerateBillingData(db(), pristine_, target);
        ResetTarget();

        connection_->AddObserver(&injector_);
    }

    void TearDown() override
    {
        if (connection_)
            connection_->RemoveObserver(&injector_);
        MergeTest::TearDown();
    }

    // Numbers the statements of the next run from 1; before statement `at`
    // it raises a failure or kills the connection over the test's own
    // connection.
    void Arm(Fault fault, int at)
    {
        injector_.Reset();
        if (fault == Fault::Throw)
            injector_.FailOn(StatementRecorder::Numbered(at),
                             StatementRecorder::DatabaseError(kInjected.arg(at), 2013));
        if (fault == Fault::Kill)
            injector_.FailOn(StatementRecorder::Numbered(at), StatementRecorder::KillFrom(db()));
    }

    void ResetTarget()
    {
        std::string sql;
        for (const std::string& table : billing::BillingTables())
            sql += "DELETE FROM " + Tgt(table) + "; INSERT INTO " + Tgt(table) + " SELECT * FROM "
                   + billing::RawDb::QuoteName(pristine_) + "." + table + "; ";
        Exec(sql);
    }

    // Rows that only a run writes.
    long long RowsOfARun()
    {
        return Int("select (select count(*) from " + Tgt("Grupy")
                   + " where GR_NAZWA like '#FUZJA%') + (select count(*) from " + Tgt("Pz")
                   + " where PZ_UWAGI = " + db().Quote(kBalanceNote) + ") + (select count(*) from " + Tgt("Oplaty")
                   + " where O_UWAGI = " + db().Quote(kBalanceNote) + ") + (select count(*) from " + Tgt("Umowy")
                   + " where UM_OPIS like 'Przeniesiona%')");
    }

    // Runs once with the fault before statement k and checks what is left.
    void RunWithFault(Fault fault, int k, Phase phase)
    {
        SCOPED_TRACE(std::string(fault == Fault::Throw ? "raised" : "killed") + " before statement " + std::to_string(k)
                     + ": " + statements_[k - 1].left(120).toStdString());
        const auto before = Checksums(target_);
        view_ = std::make_unique<TextLogView>(view_->Settings());
        Arm(fault, k);

        const std::exception_ptr failure = Run();

        EXPECT_EQ(Checksums(target_), before);
        EXPECT_EQ(RowsOfARun(), 0);
        EXPECT_FALSE(InTransaction());
        EXPECT_FALSE(MergeInProgress()) << "the next click would be refused";
        // A connection that lives on holds no transaction on the server.
        if (fault == Fault::Throw && connection_->Connected()) {
            EXPECT_EQ(Int("select count(*) from information_schema.INNODB_TRX where trx_mysql_thread_id = "
                          + std::to_string(connection_->ThreadId())),
                      0);
        }
        const QStringList log = view_->LogLines();
        switch (phase) {
            case Phase::SetUp:
                // The set-up reports its failure itself and keeps the button off.
                EXPECT_FALSE(failure) << MessageOf(failure);
                EXPECT_EQ(log.value(log.size() - 1), kSetUpFailed);
                EXPECT_FALSE(view_->ErrorDialogs().isEmpty());
                EXPECT_FALSE(view_->MergeButtonEnabled());
                return;
            case Phase::Begin:
                // No transaction to roll back: no error line, the button stays off.
                EXPECT_TRUE(failure);
                EXPECT_EQ(log, (QStringList{kSourceOk, kTargetOk}));
                EXPECT_FALSE(view_->MergeButtonEnabled());
                break;
            case Phase::EngineCheck:
            case Phase::Transaction:
                EXPECT_TRUE(failure);
                EXPECT_EQ(log.mid(log.size() - 2), (QStringList{QString(), kRunFailed}));
                EXPECT_TRUE(view_->MergeButtonEnabled());
                break;
        }
        ExpectOriginalFailure(failure, fault, k);
    }

    // The operator sees what broke the run, never the failed rollback after
    // it: a statement run by the query helpers carries its rewritten message.
    void ExpectOriginalFailure(const std::exception_ptr& failure, Fault fault, int k)
    {
        const QByteArray& statement = statements_[k - 1];
        const bool helperStatement = statement != "BEGIN" && statement != "COMMIT";
        try {
            std::rethrow_exception(failure);
        } catch (const EDatabaseError& e) {
            if (fault == Fault::Throw) {
                EXPECT_TRUE(e.Message().contains(kInjected.arg(k))) << e.Message().toStdString();
            }
            if (helperStatement) {
                EXPECT_EQ(e.HelpContext(), kRewrittenHelpContext) << e.Message().toStdString();
                EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Error in \"SqlHelpers -> Database1.")))
                    << e.Message().toStdString();
            }
        } catch (...) {
            ADD_FAILURE() << "not a database error: " << MessageOf(failure);
        }
    }

    static Phase PhaseOf(const QByteArray& statement, bool beforeBegin)
    {
        if (statement == "BEGIN")
            return Phase::Begin;
        if (beforeBegin
            && (statement.contains("information_schema.TABLES") || statement.contains("information_schema.TRIGGERS")
                || statement.contains("@@wsrep_on") || statement.contains("information_schema.COLUMNS")
                || statement.contains("md5(concat(")))
            return Phase::EngineCheck;
        return beforeBegin ? Phase::SetUp : Phase::Transaction;
    }

    std::string pristine_;
    StatementRecorder injector_;
    QList<QByteArray> statements_;  // of the run without a fault
};

TEST_F(FaultInjectionTest, EveryStatementOfTheRunFailsCleanly)
{
    // The run without a fault: its statements are the injection points.
    Arm(Fault::None, 0);
    RunOk();
    ASSERT_EQ(view_->LogLines().last(), kMerged);
    ASSERT_TRUE(view_->LogText().contains(QStringLiteral(" ."))) << "no progress mark in the run";
    ASSERT_GT(view_->ProcessEventsCount(), 0) << "no event point in the run";
    statements_ = injector_.Sent();
    ASSERT_EQ(statements_.last(), QByteArray("COMMIT"));
    const int points = static_cast<int>(statements_.size());
    std::cout << "injection points: " << points << std::endl;
    RecordProperty("injection_points", points);

    std::vector<Phase> phases;
    bool beforeBegin = true;
    for (const QByteArray& statement : statements_) {
        phases.push_back(PhaseOf(statement, beforeBegin));
        beforeBegin = beforeBegin && statement != "BEGIN";
    }
    ASSERT_EQ(std::count(phases.begin(), phases.end(), Phase::SetUp), 2);
    // Tables without transactions, tables that are not tables, triggers,
    // whether the server is a cluster node; the search for an earlier merge
    // of the source (the target's and the source's customer columns, the
    // search itself).
    ASSERT_EQ(std::count(phases.begin(), phases.end(), Phase::EngineCheck), 7);
    ASSERT_EQ(std::count(phases.begin(), phases.end(), Phase::Begin), 1);

    for (const Fault fault : {Fault::Throw, Fault::Kill}) {
        for (int k = 1; k <= points; ++k) {
            ResetTarget();
            RunWithFault(fault, k, phases[static_cast<std::size_t>(k - 1)]);
            if (HasFailure())
                return;  // one broken point tells enough
        }
    }

    // And the program goes on: the next run merges.
    ResetTarget();
    Arm(Fault::None, 0);
    view_ = std::make_unique<TextLogView>(view_->Settings());
    RunOk();
    EXPECT_EQ(injector_.Sent().size(), points);
    EXPECT_GT(RowsOfARun(), 0);
}

}  // namespace
}  // namespace harvoln::mergetest
