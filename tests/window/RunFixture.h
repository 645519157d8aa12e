#pragma once
// The window against generated databases, and a failure put in the run's
// way.
#include "WindowFixture.h"

#include "billing/Generator.h"
#include "support/StatementRecorder.h"

#include <cstdint>
#include <optional>
#include <string>

namespace harvoln::windowtest {

// Fails the first statement that contains the given text, as the server
// would with a lost connection; an empty text fails none.
inline void FailFirstContaining(test::StatementRecorder& recorder, const QByteArray& part)
{
    if (!part.isEmpty())
        recorder.FailOn(test::StatementRecorder::Containing(part),
                        test::StatementRecorder::DatabaseError(QStringLiteral("wstrzyknięty błąd"), 2013));
}

// A generated source with keys 1..N and no gaps (progress points at every
// tenth key before the shift) and a target with customers of its own.
// Suites that need other sizes set them in their constructor.
class GeneratedWindowTest : public ServerWindowTest {
protected:
    void SetUp() override
    {
        ServerWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        billing::GeneratorOptions source;
        source.customers = sourceCustomers_;
        source.keyGaps = false;
        billing::GenerateBillingData(db(), source_, source);
        billing::GeneratorOptions target;
        target.seed = targetSeed_;
        target.customers = targetCustomers_;
        target.iniNumeracjaMiesieczna = targetIni_;
        billing::GenerateBillingData(db(), target_, target);
    }

    int sourceCustomers_ = 25;
    int targetCustomers_ = 6;
    std::uint64_t targetSeed_ = 4;
    std::optional<std::string> targetIni_;
};

}  // namespace harvoln::windowtest
