// The set-up's refusals before any connection: a database name that the
// cp1250 connection cannot carry would reach the server with '?' in place
// of the letter and name another database. And what a failure may show.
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

// A server's message that holds the whole password is withheld, saying why;
// never patched with "***", which would tell the password wherever it is
// also the user's name or a part of a word.
TEST_F(ConnectionSetupTest, MessageHoldingThePasswordIsWithheldNeverPatched)
{
    const ConnectionSettings original = view_->Settings();
    const struct {
        const char* name;
        QString password;  // a wrong one
        bool withheld;
    } cases[] = {
        {"password equal to the user name", original.user, true},
        {"one letter found inside words", QStringLiteral("s"), true},
        {"password not in the message", QStringLiteral("Zle-Haslo-9"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionSettings settings = original;
        settings.password = c.password;
        view_ = std::make_unique<TextLogView>(settings);

        EXPECT_FALSE(NawiazPolaczenie(*view_));

        ASSERT_FALSE(view_->ErrorDetails().isEmpty());
        const QString source = view_->ErrorDetails().front();
        EXPECT_EQ(source.contains(QStringLiteral("pominięta, bo zawiera hasło")), c.withheld) << source.toStdString();
        EXPECT_EQ(source.contains(QStringLiteral("1045")), !c.withheld) << source.toStdString();
        for (const QString& details : view_->ErrorDetails())
            EXPECT_FALSE(details.contains(QStringLiteral("***"))) << details.toStdString();
    }
}

// The window's field is trimmed like the other four; harvoln-merge takes
// the password as the mysql client does, blanks around it included.
TEST_F(ConnectionSetupTest, PasswordWithBlanksAroundIsTakenAsGivenOnlyWhenAskedTo)
{
    const std::string user = test::UniqueDatabaseName("hv_u");
    Exec("CREATE USER '" + user + "'@'%' IDENTIFIED BY ' spaced '");
    Exec("GRANT SELECT ON *.* TO '" + user + "'@'%'");
    ConnectionSettings settings = view_->Settings();
    settings.user = QString::fromStdString(user);
    settings.password = QStringLiteral(" spaced ");
    for (const bool asGiven : {true, false}) {
        SCOPED_TRACE(asGiven ? "as given" : "trimmed");
        settings.passwordAsGiven = asGiven;
        view_ = std::make_unique<TextLogView>(settings);
        EXPECT_EQ(NawiazPolaczenie(*view_), asGiven) << view_->ErrorDetails().join(QLatin1Char('\n')).toStdString();
    }
    Dc1->Close();
    Exec("DROP USER '" + user + "'@'%'");
}

}  // namespace
}  // namespace harvoln::mergetest
