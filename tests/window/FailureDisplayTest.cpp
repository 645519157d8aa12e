// Failures that leave an event handler, the style at start-up, and closing
// the window.
#include "WindowFixture.h"

#include "dataaccess/Exceptions.h"
#include "support/ProgramTexts.h"
#include "window/Dialogs.h"
#include "window/FailureDisplay.h"
#include "window/LabeledEdit.h"
#include "window/Pictures.h"
#include "window/StartUp.h"
#include "window/Style.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <stdexcept>

namespace harvoln::windowtest {
namespace {

// Checks which dialog a failure leads to once it has left an event handler, and how the window
// starts and closes. The parametrised test takes a failure from the table, throws it inside the
// event loop and compares the recorded dialogs with the expected ones. Several other tests read
// the same recorder through dialogs(), while the notice test takes it out for a while to get real
// message boxes. The last test calls DialogHead directly and needs no window.
struct FailureCase {
    const char* name;
    std::function<void()> raise;
    QStringList dialogs;
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter. Without
// it a failing case would be reported as a dump of the struct's bytes.
void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class FailureDisplayTest : public WindowTest, public ::testing::WithParamInterface<FailureCase> {};

// A failure thrown by an event handler reaches the application object, which
// hands it to the data module's database error dialog; the loop goes on.
TEST_P(FailureDisplayTest, FailureLeavingAHandlerIsShown)
{
    const FailureCase& c = GetParam();
    form().show();
    bool after = false;
    // The throw is queued, not made here, so it leaves a callback run by the event loop instead of
    // the test body. The second callback is queued behind it and sets its flag if events are still
    // delivered after the failure.
    QTimer::singleShot(0, [&] { c.raise(); });
    QTimer::singleShot(0, [&] { after = true; });
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    EXPECT_EQ(dialogs().Described(), c.dialogs);
    EXPECT_TRUE(after) << "the event loop stopped taking events";
}

// The expected strings give kind, button, caption and text. Database errors carry the data
// module's caption and "(on top)", the other failures HARVOLN, and EAbort an empty list, so no
// dialog at all. In the long case 70000 characters less the 65536 kept leave the 4464 named in the
// cut notice. The case names become part of the test names, so they must be unique and without
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailureDisplayTest,
    ::testing::Values(FailureCase{"DatabaseError",
                                  [] { throw EDatabaseError(QStringLiteral("Table 'x.Userdb' doesn't exist"), 1146); },
                                  {QStringLiteral("error/OK [%1] Table 'x.Userdb' doesn't exist (on top)")
                                       .arg(test::texts::kDatabaseErrorCaption)}},
                      // A batch statement of a whole run's rows: the details keep 64 KiB of it.
                      FailureCase{"VeryLongDatabaseError",
                                  [] { throw EDatabaseError(QString(70000, QLatin1Char('x')), 1406); },
                                  {QStringLiteral("error/OK [%1] %2\r\n… (tekst ucięty: pominięto 4464 znaki) (on top)")
                                       .arg(test::texts::kDatabaseErrorCaption, QString(65536, QLatin1Char('x')))}},
                      FailureCase{"OtherFailure",
                                  [] { throw Exception(QStringLiteral("Nie można przeliczyć.")); },
                                  {QStringLiteral("error/OK [HARVOLN] Nie można przeliczyć.")}},
                      FailureCase{"StandardFailure",
                                  [] { throw std::runtime_error("bad_alloc, w przybliżeniu"); },
                                  {QStringLiteral("error/OK [HARVOLN] bad_alloc, w przybliżeniu")}},
                      FailureCase{"SilentAbort", [] { throw EAbort(QStringLiteral("przerwane")); }, {}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(WindowTest, WithoutTheDataModuleADatabaseErrorGoesToThePlainBox)
{
    // Both objects are gone before the failure is reported, the form first, so the data module's
    // own dialog cannot take it.
    rig_->form.reset();
    rig_->data.reset();
    ShowException(std::make_exception_ptr(EDatabaseError(QStringLiteral("Lost connection"), 2013)));
    EXPECT_EQ(dialogs().Described(), QStringList{QStringLiteral("error/OK [HARVOLN] Lost connection")});
}

TEST_F(WindowTest, ClosingWithTheConnectionNeverOpenedSaysNothing)
{
    form().show();
    EXPECT_TRUE(form().close());
    EXPECT_FALSE(form().isVisible());
    EXPECT_TRUE(dialogs().shown.empty());
    EXPECT_FALSE(rig_->data->Database1.Connected());
}

TEST_F(WindowTest, StartUpSettings)
{
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("HARVOLN"));
    EXPECT_EQ(QCoreApplication::applicationVersion(), QStringLiteral("1.0.0.0"));
    EXPECT_FALSE(qApp->styleSheet().isEmpty()) << "the carried style was not selected";

    // The order of availableSizes() is not promised, so the sizes are sorted by width before the
    // lists are compared.
    QList<QSize> sizes = QApplication::windowIcon().availableSizes();
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    EXPECT_EQ(sizes, (QList<QSize>{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {256, 256}}));
    EXPECT_EQ(form().windowIcon().availableSizes(), QList<QSize>{QSize(16, 16)});

    const QImage logo = pictures::MakerLogo();
    EXPECT_EQ(logo.size(), QSize(210, 89));
    EXPECT_EQ(logo.depth(), 24);
}

TEST_F(WindowTest, QtsOwnTextsArePolish)
{
    // The right-click menu of a field, as the operator sees it.
    std::unique_ptr<QMenu> menu(form().LabeledEdit1->createStandardContextMenu());
    // An action's text may hold a mnemonic ampersand and, after a tab, its shortcut. Both are
    // stripped, so "Wkl&ej\tCtrl+V" would be compared as "Wklej".
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
    EXPECT_TRUE(texts.contains(QStringLiteral("Wklej"))) << texts.join(QStringLiteral(", ")).toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Paste")));
}

TEST_F(WindowTest, MissingStyleIsNamedAndTheLookStays)
{
    // Kept to show that a failed selection leaves the active sheet untouched, and that selecting
    // the usual style again gives the same sheet.
    const QString sheet = qApp->styleSheet();
    EXPECT_FALSE(TrySetStyle(*qApp, QStringLiteral("Windows10 Dark")));
    EXPECT_EQ(dialogs().Described(),
              QStringList{QStringLiteral("error/Close [HARVOLN] Nie znaleziono stylu \"Windows10 Dark\".")});
    EXPECT_EQ(qApp->styleSheet(), sheet);

    // The recorder accumulates, so the error from the missing style must go before the next check
    // for silence.
    dialogs().shown.clear();
    EXPECT_TRUE(TrySetStyle(*qApp, kVisualStyle));
    EXPECT_TRUE(dialogs().shown.empty());
    EXPECT_EQ(qApp->styleSheet(), sheet);
}

TEST_F(WindowTest, NoticeWithoutWaitingReturnsAtOnceAndStaysUntilClosed)
{
    // The real message boxes, not the recorded ones.
    Dialogs* recording = SetDialogs(nullptr);
    const QString text = QStringLiteral("Trwa coś, co nie może czekać.");
    // A modal box would hold the test in its own loop, where this closes it.
    bool heldUp = false;
    // This callback can run during the two calls below if one of them enters an event loop of its
    // own. It then closes the modal box, so the test fails on heldUp instead of hanging.
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            heldUp = true;
            modal->close();
        }
    });

    MessageDlgWithoutWaiting(text, mtWarning, mbOK);
    MessageDlgWithoutWaiting(text, mtWarning, mbOK);  // the same notice again

    // The recorder is put back before the first ASSERT, which could leave the test early with the
    // real boxes still in use.
    SetDialogs(recording);
    EXPECT_FALSE(heldUp);
    // QPointer turns null when its box is destroyed, which the last check relies on.
    QList<QPointer<QMessageBox>> shown;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible() && box->text() == text)
            shown.append(box);
    ASSERT_EQ(shown.size(), 1) << "one box for the same notice";
    EXPECT_FALSE(shown.front()->isModal());
    EXPECT_EQ(shown.front()->windowTitle(), QStringLiteral("HARVOLN"));

    shown.front()->close();
    // Deferred deletions wait for control to return to an event loop, which does not happen inside
    // the test, so they are delivered here by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.front().isNull()) << "a closed box goes away";
}

// A message box shows the head of a long text; the rest stays behind its
// details button.
TEST(DialogHeadTest, LongTextsAreCutToTheirHead)
{
    QStringList lines;
    for (int i = 1; i <= 45; ++i)
        lines << QStringLiteral("v%1 [ftInteger] = \"%1\"").arg(i);
    // The limits are 40 lines and 3000 characters. Exactly 40 lines pass unchanged, 45 lines keep
    // v1 to v40, and 5000 characters on one line keep 3000. A cut text gets an ellipsis on a line
    // of its own.
    const struct {
        const char* name;
        QString text;
        QString shown;
    } cases[] = {
        {"short", QStringLiteral("Błąd MySQL 1146"), QStringLiteral("Błąd MySQL 1146")},
        {"forty lines", lines.mid(0, 40).join(QLatin1Char('\n')), lines.mid(0, 40).join(QLatin1Char('\n'))},
        {"forty-five lines", lines.join(QLatin1Char('\n')),
         lines.mid(0, 40).join(QLatin1Char('\n')) + QStringLiteral("\n…")},
        {"one long line", QString(5000, QLatin1Char('x')), QString(3000, QLatin1Char('x')) + QStringLiteral("\n…")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DialogHead(c.text), c.shown);
    }
}

}  // namespace
}  // namespace harvoln::windowtest
