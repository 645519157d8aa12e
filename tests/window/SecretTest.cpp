// The password never shows: not in the log, a dialog, a failure's message,
// a Qt message or on standard output and error, whatever the outcome.
#include "RunFixture.h"

#include "dataaccess/Cp1250.h"
#include "support/CapturedOutput.h"
#include "support/ProgramTexts.h"
#include "window/LabeledEdit.h"

#include <QPushButton>
#include <QtGlobal>

#include <functional>

namespace harvoln::windowtest {
namespace {

using namespace test::texts;

// The letters Ł, ś and ż are encoded differently in CP1250 and UTF-8, so the test looks for both
// byte forms. The two quote marks need escaping wherever the password is written into SQL.
const QString kSecret = QStringLiteral("Sekret-Łoś'\"7ż");

// At file level because a Qt message handler is a plain function pointer and cannot capture a
// test's local list.
QStringList qtMessages;

void RecordQtMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    qtMessages << message;
}

struct SecretCase {
    const char* name;
    bool rightPassword;
    std::function<void(TForm1&)> act;
    const char* failAt;  // statement text to fail, or ""
    QString lastLine;
};

void PrintTo(const SecretCase& c, std::ostream* os)
{
    *os << c.name;
}

// A user of the two databases whose password is kSecret.
class SecretTest : public GeneratedWindowTest, public ::testing::WithParamInterface<SecretCase> {
protected:
    void SetUp() override
    {
        GeneratedWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // Set only once the base set-up has succeeded; an empty name tells TearDown that there is
        // no user to drop.
        user_ = test::UniqueDatabaseName("hw_u");
        db().Exec("CREATE USER " + db().Quote(user_) + "@'%' IDENTIFIED BY " + db().Quote(kSecret.toStdString()));
        for (const std::string& database : {source_, target_})
            db().Exec("GRANT ALL ON " + Name(database) + ".* TO " + db().Quote(user_) + "@'%'");
        // Replaces the server user that FillFields typed. The password field still holds that
        // user's password until the test body sets it.
        form().LabeledEdit4->setText(QString::fromStdString(user_));
    }

    void TearDown() override
    {
        if (!user_.empty())
            db().Exec("DROP USER IF EXISTS " + db().Quote(user_) + "@'%'");
        GeneratedWindowTest::TearDown();
    }

    std::string user_;
};

TEST_P(SecretTest, PasswordShowsNowhere)
{
    const SecretCase& c = GetParam();
    // Typed as the right password, or in a wrong one that contains it.
    form().LabeledEdit5->setText(c.rightPassword ? kSecret : kSecret + QStringLiteral("-nie"));
    test::StatementRecorder failing;
    FailFirstContaining(failing, c.failAt);
    // The observer is a local of this test, so it has to be removed again before it goes out of
    // scope; the connection lives on in the rig.
    Database1().AddObserver(&failing);

    // The list is shared by all the cases, so messages of an earlier one must go.
    qtMessages.clear();
    const QtMessageHandler former = qInstallMessageHandler(RecordQtMessage);
    test::CapturedOutput out(test::CapturedOutput::Stream::Output);
    test::CapturedOutput err(test::CapturedOutput::Stream::Error);
    c.act(form());
    // Both captures end before the first expectation, so that a failure's own report reaches the
    // real output and is not searched.
    const QByteArray printed = out.Stop() + err.Stop();
    qInstallMessageHandler(former);
    Database1().RemoveObserver(&failing);

    ASSERT_FALSE(LogLines().isEmpty());
    // Shows that the case ended in the outcome it is meant to cover.
    EXPECT_EQ(LogLines().last(), c.lastLine);
    QStringList seen = LogLines() + dialogs().Described() + qtMessages;
    // The bytes are decoded in two ways because their encoding is not known here.
    seen << QString::fromUtf8(printed) << QString::fromLocal8Bit(printed);
    for (const QString& text : seen) {
        EXPECT_FALSE(text.contains(kSecret)) << text.toStdString();
        // The plain ASCII start is searched too: a copy with its quote escaped, such as
        // Sekret-Łoś\'"7ż, does not contain kSecret but does contain this.
        EXPECT_FALSE(text.contains(QStringLiteral("Sekret"))) << text.toStdString();
    }
    // Raw bytes, as neither decoding above need bring back the letters of a CP1250 copy.
    EXPECT_FALSE(printed.contains(ToCp1250(kSecret)));
    EXPECT_FALSE(printed.contains(kSecret.toUtf8()));
}

void ClickMerge(TForm1& form)
{
    form.BitBtn3->click();
}

void ClickAccessTest(TForm1& form)
{
    form.BitBtn2->click();
}

// The failing text decides how far a merge with the right password gets: ".Userdb" stops it during
// set-up, ".Mac (" and "COMMIT" later in the run, which ends in kRunFailed instead of
// kSetUpFailed.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, SecretTest,
    ::testing::Values(SecretCase{"AccessTestWrongPassword", false, ClickAccessTest, "", kSetUpFailed},
                      SecretCase{"AccessTestRightPassword", true, ClickAccessTest, "", kTargetOk},
                      SecretCase{"MergeWrongPassword", false, ClickMerge, "", kSetUpFailed},
                      SecretCase{"MergeRightPassword", true, ClickMerge, "", kMerged},
                      SecretCase{"MergeFailingInTheCopy", true, ClickMerge, ".Mac (", kRunFailed},
                      SecretCase{"MergeFailingAtCommit", true, ClickMerge, "COMMIT", kRunFailed},
                      SecretCase{"MergeFailingTargetProbe", true, ClickMerge, ".Userdb", kSetUpFailed}),
    [](const ::testing::TestParamInfo<SecretCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace harvoln::windowtest
