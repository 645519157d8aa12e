// The access-test button against the private server.
#include "WindowFixture.h"

#include "merge/RunValues.h"
#include "sqlhelpers/SqlHelpers.h"
#include "support/ProgramTexts.h"
#include "support/FakeServer.h"
#include "support/StatementRecorder.h"
#include "window/LabeledEdit.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>

namespace harvoln::windowtest {
namespace {

using billing::RawDb;
using test::StatementRecorder;
using namespace test::texts;

// Presses the access-test button, or calls NawiazPolaczenie directly, and checks what the operator
// sees and what the server receives. A set-up connects Database1 with the values of the form's
// fields, probes Userdb in the source and then in the target, and writes an OK line for a probe
// that succeeds. A probe that fails shows its own dialog, and the set-up then ends with a single
// error line, however many failed. The tests change fields first, run the set-up, then compare the
// log lines, the recorded dialogs and the state of the connection; a StatementRecorder shows the
// SQL where that matters.
const QString kSourceDialog = QStringLiteral("error/OK [HARVOLN] ") + kSourceUnreachable;
const QString kTargetDialog = QStringLiteral("error/OK [HARVOLN] ") + kTargetUnreachable;

// Notes a statement sent while no wait cursor shows.
QString WithoutWaitCursor(Connection&, const QByteArray&)
{
    // No override cursor at all counts as no wait cursor. The empty string means there is nothing
    // to note.
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor == nullptr || cursor->shape() != Qt::WaitCursor ? QStringLiteral("no wait cursor") : QString();
}

using AccessTest = ServerWindowTest;

TEST_F(AccessTest, CorrectFieldsGiveBothOkLines)
{
    StatementRecorder log;
    // The cursor is looked at before a statement goes out, while the operator would be about to
    // wait for it.
    log.SetProbe(WithoutWaitCursor, StatementRecorder::Moment::BeforeSending);
    Database1().AddObserver(&log);

    QTest::mouseClick(form().BitBtn2, Qt::LeftButton);

    // The recorder is a local object, so it must be taken off the connection before the test
    // returns.
    Database1().RemoveObserver(&log);
    EXPECT_EQ(LogLines(), (QStringList{kSourceOk, kTargetOk}));
    EXPECT_TRUE(dialogs().shown.empty());
    EXPECT_TRUE(Database1().Connected());
    EXPECT_EQ(Database, &Database1());
    EXPECT_EQ(BazaDocelowa, QString::fromStdString(target_));
    // The source is the connection's own database, so its probe needs no prefix; the target is
    // reached over the same connection by its quoted name.
    EXPECT_EQ(log.SentTexts().filter(QStringLiteral("Userdb")),
              (QStringList{QStringLiteral("select 1 from Userdb"),
                           QStringLiteral("select 1 from `%1`.Userdb").arg(QString::fromStdString(target_))}));
    // The wait cursor stood while the statements ran and went away after.
    EXPECT_FALSE(log.Sent().isEmpty());
    // An empty list proves something only because the line above makes sure that statements were
    // sent at all.
    EXPECT_TRUE(log.Noted().isEmpty()) << log.Noted().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(AccessTest, EnterAndSpacePressTheFocusedButton)
{
    // As on Windows: Enter, the keypad's Enter and Space alike.
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Enter", Qt::Key_Return, Qt::NoModifier},
                {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
                {"Space", Qt::Key_Space, Qt::NoModifier}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        // Without this the lines of the previous key would remain and the comparison would fail
        // from the second key on.
        form().LogClear();
        form().BitBtn2->setFocus();
        // Sends both the press and the release; Space triggers a button only on the release.
        QTest::keyClick(form().BitBtn2, k.key, k.modifiers);
        EXPECT_EQ(LogLines(), (QStringList{kSourceOk, kTargetOk}));
    }
    // Enter on a field presses nothing.
    form().LogClear();
    QTest::keyClick(form().LabeledEdit1, Qt::Key_Return);
    EXPECT_TRUE(LogLines().isEmpty());
}

TEST_F(AccessTest, ParametersAreTrimmedButTheTargetIsTakenAsTyped)
{
    const auto& o = options();
    // Blanks, and a tab after the port, surround the values of the connection's fields, the
    // password included. The expected parameters below hold the bare values.
    form().LabeledEdit1->setText(QStringLiteral("  %1 ").arg(QString::fromStdString(o.host)));
    form().LabeledEdit2->setText(QStringLiteral(" %1\t").arg(o.port));
    form().LabeledEdit3->setText(QStringLiteral(" %1 ").arg(QString::fromStdString(source_)));
    form().LabeledEdit4->setText(QStringLiteral("%1 ").arg(QString::fromStdString(o.user)));
    form().LabeledEdit5->setText(QStringLiteral(" %1 ").arg(QString::fromStdString(o.password)));
    form().LabeledEdit6->setText(QStringLiteral(" %1").arg(QString::fromStdString(target_)));

    form().BitBtn2->click();

    EXPECT_EQ(Database1().Params(),
              (QStringList{QStringLiteral("DriverID=MySQL"), QStringLiteral("CharacterSet=cp1250"),
                           QStringLiteral("Server=") + QString::fromStdString(o.host),
                           QStringLiteral("Port=") + QString::number(o.port),
                           QStringLiteral("Database=") + QString::fromStdString(source_),
                           QStringLiteral("User_Name=") + QString::fromStdString(o.user),
                           QStringLiteral("Password=") + QString::fromStdString(o.password)}));
    // The target with its leading blank names no database.
    EXPECT_EQ(BazaDocelowa, QStringLiteral(" ") + QString::fromStdString(target_));
    // The source line shows that the trimmed values were good enough to connect, so the failure
    // comes from the target's name alone.
    EXPECT_EQ(LogLines(), (QStringList{kSourceOk, kSetUpFailed}));
    EXPECT_EQ(dialogs().Described(), QStringList{kTargetDialog});
}

TEST_F(AccessTest, WrongPasswordGivesBothDialogsAndOneErrorLine)
{
    // A line from before the set-up must survive it: the set-up adds to the log and does not clear
    // it.
    form().LogAddLine(QStringLiteral("wcześniejsza linia"));
    form().LabeledEdit5->setText(QStringLiteral("zle-haslo"));

    form().BitBtn2->click();

    // With the login refused there is no connection for the target's probe either, so both dialogs
    // appear, but the log gets one error line and not two.
    EXPECT_EQ(dialogs().Described(), (QStringList{kSourceDialog, kTargetDialog}));
    EXPECT_EQ(LogLines(), (QStringList{QStringLiteral("wcześniejsza linia"), kSetUpFailed}));
    EXPECT_FALSE(Database1().Connected());
}

TEST_F(AccessTest, FailedLoginShowsWhyInTheDialogsDetailsWithoutThePassword)
{
    // The dialogs' texts stay as they are; the server's or the client
    // library's message is one click away.
    const QString password = QStringLiteral("Zle-Haslo-77");
    test::FakeServer plainTextServer({test::FakeServer::Answer::SwitchPlugin, "mysql_clear_password", {}, false});
    // The first case copies the private server's address from the fields while the table is built,
    // before the loop overwrites them.
    const struct {
        const char* name;
        QString server;
        QString port;
        const char* reason;
    } cases[] = {
        {"wrong password", form().LabeledEdit1->text(), form().LabeledEdit2->text(), "Access denied for user"},
        {"plugin that sends the password readable", QStringLiteral("127.0.0.1"),
         QString::number(plainTextServer.Port()), "mysql_clear_password, który wysyła hasło czytelnie"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Recorded dialogs pile up, and the checks below expect just the two of this case.
        dialogs().shown.clear();
        form().LabeledEdit1->setText(c.server);
        form().LabeledEdit2->setText(c.port);
        form().LabeledEdit5->setText(password);

        form().BitBtn2->click();

        EXPECT_EQ(dialogs().Described(), (QStringList{kSourceDialog, kTargetDialog}));
        // Stops the test here if a dialog is missing, since the next check reads the first one by
        // its index.
        ASSERT_EQ(dialogs().shown.size(), 2u);
        EXPECT_TRUE(dialogs().shown[0].details.contains(QString::fromUtf8(c.reason)))
            << dialogs().shown[0].details.toStdString();
        // The reason is looked for in the first dialog only, but the password must be absent from
        // the text and details of both.
        for (const DialogRequest& shown : dialogs().shown)
            EXPECT_FALSE(shown.text.contains(password) || shown.details.contains(password));
    }
}

TEST_F(AccessTest, CertificateCheckFromTheEnvironmentLeavesAnotherServerBeforeTheLogin)
{
    // The window's fields stay as they are: the check is set up where the
    // program starts.
    test::FakeServer server({test::FakeServer::Answer::DenyAccess, {}, {}, true});
    // The fingerprint belongs to another certificate, so the comparison with the server's own must
    // fail.
    qputenv("HARVOLN_SSL_FINGERPRINT", test::OtherCertificate().Sha1Hex());
    form().LabeledEdit1->setText(QStringLiteral("127.0.0.1"));
    form().LabeledEdit2->setText(QString::number(server.Port()));

    form().BitBtn2->click();

    // Removed before the checks, because the variable belongs to the whole process and a failed
    // ASSERT would return early and leave it set for later tests.
    qunsetenv("HARVOLN_SSL_FINGERPRINT");
    server.Finish();
    EXPECT_EQ(dialogs().Described(), (QStringList{kSourceDialog, kTargetDialog}));
    ASSERT_FALSE(dialogs().shown.empty());
    EXPECT_TRUE(dialogs().shown[0].details.contains(QStringLiteral("Fingerprint verification")))
        << dialogs().shown[0].details.toStdString();
    // The login carries the user's name, so its absence from what the server received shows that
    // the client left before logging in.
    EXPECT_FALSE(server.ReceivedInsideTls().contains(form().LabeledEdit4->text().toUtf8()));
}

TEST_F(AccessTest, FieldOutsideCp1250IsRefusedBeforeConnectingByItsCaption)
{
    // The connection speaks cp1250: such a name would reach the server with
    // '?' in place of the letter. The password is not refused: it goes as
    // UTF-8.
    TLabeledEdit* const fields[] = {form().LabeledEdit1, form().LabeledEdit2, form().LabeledEdit3, form().LabeledEdit6,
                                    form().LabeledEdit4};
    for (TLabeledEdit* field : fields) {
        SCOPED_TRACE(field->objectName().toStdString());
        // Puts all the fields back, so that only the one under test holds a letter that cp1250
        // lacks.
        FillFields(source_, target_);
        form().LogClear();
        dialogs().shown.clear();
        field->setText(field->text() + QStringLiteral("ж"));

        form().BitBtn2->click();

        // This is the only dialog: the source's and the target's do not appear, as the set-up
        // stops before either probe. The caption is read from the field's own label, so it follows
        // the form.
        EXPECT_EQ(dialogs().Described(),
                  QStringList{QStringLiteral("error/OK [HARVOLN] Pole „%1” zawiera znak, którego nie obsługuje "
                                             "kodowanie cp1250: ж")
                                  .arg(field->EditLabel()->text())});
        EXPECT_EQ(LogLines(), QStringList{kSetUpFailed});
        EXPECT_FALSE(Database1().Connected());
    }
}

TEST_F(AccessTest, UnreachableServerOnTheFirstSetUpFailsBothProbes)
{
    // Nothing listens on port 1: the connection never opens, so the target
    // probe has no connection to run on.
    form().LabeledEdit2->setText(QStringLiteral("1"));
    // The set-up is called directly here to see its result as well, false when a probe fails.
    EXPECT_FALSE(form().NawiazPolaczenie());
    EXPECT_EQ(dialogs().Described(), (QStringList{kSourceDialog, kTargetDialog}));
    EXPECT_EQ(LogLines(), QStringList{kSetUpFailed});
}

class MissingTargetTest : public AccessTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MissingTargetTest, SourceLineTargetDialogErrorLine)
{
    const std::string suffix = GetParam();
    // An empty parameter clears the field altogether; otherwise the suffix makes a name that no
    // database has.
    form().LabeledEdit6->setText(suffix.empty() ? QString() : QString::fromStdString(target_ + suffix));

    EXPECT_FALSE(form().NawiazPolaczenie());

    // The source's OK line shows that the connection itself worked, so an empty target is reported
    // like one that does not exist.
    EXPECT_EQ(LogLines(), (QStringList{kSourceOk, kSetUpFailed}));
    EXPECT_EQ(dialogs().Described(), QStringList{kTargetDialog});
}

INSTANTIATE_TEST_SUITE_P(Targets, MissingTargetTest, ::testing::Values("", "_nie_ma"));

// Target names that need quoting reach the server as one quoted name.
class QuotedTargetTest : public AccessTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(QuotedTargetTest, NameWithQuotingCharactersIsProbed)
{
    const std::string name = target_ + GetParam();
    db().Exec("CREATE DATABASE " + RawDb::QuoteName(name));
    // The probe selects the constant 1, so a table of the right name with any column is enough.
    db().Exec("CREATE TABLE " + RawDb::QuoteName(name) + ".Userdb (U_INDEX int)");
    StatementRecorder log;
    Database1().AddObserver(&log);
    form().LabeledEdit6->setText(QString::fromStdString(name));

    // The result is kept and checked only after the clean-up, so that the extra database is gone
    // from the server before anything is compared.
    const bool result = form().NawiazPolaczenie();

    Database1().RemoveObserver(&log);
    db().Exec("DROP DATABASE " + RawDb::QuoteName(name));
    EXPECT_TRUE(result);
    EXPECT_EQ(LogLines(), (QStringList{kSourceOk, kTargetOk}));
    EXPECT_TRUE(dialogs().shown.empty());
    // Checks the statement as sent. For a target t and the suffix `q the name must arrive as
    // `t``q`, with the inner backquote doubled.
    EXPECT_TRUE(log.SentTexts().contains(QStringLiteral("select 1 from ")
                                         + QString::fromStdString(RawDb::QuoteName(name)) + QStringLiteral(".Userdb")))
        << log.SentTexts().join(QLatin1Char('\n')).toStdString();
}

// The suffixes bring in a backquote, a colon that could be taken for a named parameter, a blank
// inside the name, and all of these mixed.
INSTANTIATE_TEST_SUITE_P(Names, QuotedTargetTest, ::testing::Values("`q", ":p1", " x", "`: :a `b"));

TEST_F(AccessTest, TargetNameCannotChangeTheStatement)
{
    // Unquoted, or quoted without doubling the backquote, this name would
    // turn the probe into one that reads the source and comments the rest
    // out.
    form().LabeledEdit6->setText(QString::fromStdString(source_ + "`.Userdb #"));
    // For a source s, plain backquotes would give select 1 from `s`.Userdb #`.Userdb, which
    // succeeds on the source. With the backquote doubled it is one long name that matches no
    // database, so the probe has to fail.
    EXPECT_FALSE(form().NawiazPolaczenie());
    EXPECT_EQ(LogLines(), (QStringList{kSourceOk, kSetUpFailed}));
    EXPECT_EQ(dialogs().Described(), QStringList{kTargetDialog});
}

TEST_F(AccessTest, PressingTwiceRunsTheSetUpTwice)
{
    form().BitBtn2->click();
    // Must be read before the second press. The server numbers its connections, so a different
    // number afterwards proves a new connection and not a reused one.
    const unsigned long firstThread = Database1().ThreadId();
    form().BitBtn2->click();

    EXPECT_EQ(LogLines(), (QStringList{kSourceOk, kTargetOk, kSourceOk, kTargetOk}));
    EXPECT_TRUE(dialogs().shown.empty());
    EXPECT_NE(Database1().ThreadId(), firstThread) << "the second set-up did not reconnect";
}

TEST_F(AccessTest, ClosingTheWindowClosesTheConnectionQuietly)
{
    form().BitBtn2->click();
    // Without an open connection the check after closing would pass without proving anything.
    ASSERT_TRUE(Database1().Connected());
    // close() returns true only when the window accepts being closed.
    EXPECT_TRUE(form().close());
    EXPECT_FALSE(Database1().Connected());
    EXPECT_TRUE(dialogs().shown.empty());
}

}  // namespace
}  // namespace harvoln::windowtest
