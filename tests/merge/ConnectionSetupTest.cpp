// The set-up's refusals before any connection: a database name that the
// cp1250 connection cannot carry would reach the server with '?' in place
// of the letter and name another database.
#include "MergeFixture.h"
#include "merge/ConnectionSetup.h"
#include "merge/RunValues.h"
#include "support/ProgramTexts.h"

namespace harvoln::mergetest {
namespace {

using namespace test::texts;

class ConnectionSetupTest : public MergeTest {};

TEST_F(ConnectionSetupTest, NameOutsideCp1250IsRefusedNotTakenForItsLookalike)
{
    struct Case {
        const char* field;
        QString ConnectionSettings::*setting;
    };
    const std::vector<Case> cases = {
        {"Baza źródłowa", &ConnectionSettings::source},
        {"Baza docelowa", &ConnectionSettings::target},
    };
    // A billing database whose name is what the server would be sent.
    const std::string stem = test::UniqueDatabaseName("hm_cp");
    const std::string lookalike = stem + "_?";
    billing::CreateBillingDatabase(db(), lookalike, "utf8mb4");
    extraDatabases_.push_back(lookalike);
    AddCustomer(lookalike, 1, 1);
    AddCustomer(source_, 1, 1);
    const auto before = Checksums(lookalike);
    const auto targetBefore = Checksums(target_);
    const ConnectionSettings original = view_->Settings();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        ConnectionSettings settings = original;
        settings.*c.setting = QString::fromStdString(stem) + QStringLiteral("_ж");
        view_ = std::make_unique<TextLogView>(settings);

        const std::exception_ptr failure = Run();
        EXPECT_FALSE(failure) << MessageOf(failure);
        EXPECT_EQ(view_->LogLines(), QStringList{kSetUpFailed});
        EXPECT_EQ(view_->ErrorDialogs(),
                  QStringList{QStringLiteral("Pole „%1” zawiera znak, którego nie obsługuje kodowanie cp1250: ж")
                                  .arg(QString::fromUtf8(c.field))});
        EXPECT_FALSE(Dc1->Connected());
    }
    EXPECT_EQ(Checksums(lookalike), before);
    EXPECT_EQ(Checksums(target_), targetBefore);
}

}  // namespace
}  // namespace harvoln::mergetest
