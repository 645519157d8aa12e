#pragma once
// The window against generated databases, and a failure put in the run's
// way.
#include "WindowFixture.h"

#include "billing/Generator.h"
#include "dataaccess/Exceptions.h"
#include "dataaccess/StatementObserver.h"

namespace harvoln::windowtest {

// Fails the first statement that contains the given text, as the server
// would with a lost connection.
class FailingStatement : public StatementObserver {
public:
    explicit FailingStatement(QByteArray part) : part_(std::move(part)) {}
    void BeforeStatement(Connection&, const QByteArray& statement) override
    {
        if (!failed && !part_.isEmpty() && statement.contains(part_)) {
            failed = true;
            throw EDatabaseError(QStringLiteral("wstrzyknięty błąd"), 2013);
        }
    }
    void AfterStatement(Connection&) override {}
    bool failed = false;

private:
    QByteArray part_;
};

// Source customers 1..25 (progress points at 10 and 20 before the shift),
// a target with six customers of its own.
class GeneratedWindowTest : public ServerWindowTest {
protected:
    void SetUp() override
    {
        ServerWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        billing::GeneratorOptions source;
        source.customers = 25;
        source.keyGaps = false;
        billing::GenerateBillingData(db(), source_, source);
        billing::GeneratorOptions target;
        target.seed = 4;
        target.customers = 6;
        billing::GenerateBillingData(db(), target_, target);
    }
};

}  // namespace harvoln::windowtest
