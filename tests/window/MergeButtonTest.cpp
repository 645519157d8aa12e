// The merge button, and what the window does while a run is in progress.
#include "RunFixture.h"

#include "billing/Generator.h"
#include "dataaccess/StatementObserver.h"
#include "merge/MergeRun.h"
#include "merge/RunValues.h"
#include "sqlhelpers/SqlHelpers.h"
#include "support/ProgramTexts.h"
#include "window/LabeledEdit.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace harvoln::windowtest {
namespace {

using billing::RawDb;
using namespace test::texts;

// Shown without waiting: a modal box would hold the run, and its
// transaction, until the operator pressed OK.
const QString kCloseRefusedDialog =
    QStringLiteral("warning/OK [HARVOLN] ") + kCloseRefused + QStringLiteral(" (without waiting)");

constexpr int kSourceCustomers = 30;  // keys 1..30 give progress points
constexpr int kTargetCustomers = 12;

class MergeButtonTest : public GeneratedWindowTest {
protected:
    MergeButtonTest()
    {
        sourceCustomers_ = kSourceCustomers;
        targetCustomers_ = kTargetCustomers;
        targetSeed_ = 2;
        targetIni_ = "1";
    }

    long long TargetCustomers() { return db().ScalarInt("select count(*) from " + Name(target_) + ".Userdb"); }
};

TEST_F(MergeButtonTest, MergeButtonRunsTheMerge)
{
    form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
    form().BitBtn3->setFocus();
    QTest::mouseClick(form().BitBtn3, Qt::LeftButton);

    EXPECT_TRUE(dialogs().shown.empty()) << dialogs().Described().join(QLatin1Char('\n')).toStdString();
    ASSERT_FALSE(LogLines().isEmpty());
    EXPECT_EQ(LogLines().first(), kSourceOk);
    EXPECT_EQ(LogLines().last(), kMerged);
    EXPECT_EQ(TargetCustomers(), kTargetCustomers + kSourceCustomers);
    // A second run needs a restart; the access test is there again.
    EXPECT_FALSE(form().BitBtn3->isEnabled());
    EXPECT_TRUE(form().BitBtn2->isEnabled());
    EXPECT_FALSE(form().RunInProgress());
    // The disabled button passed its focus to the log, not to a field whose
    // selected text the next keystroke would replace.
    EXPECT_EQ(QApplication::focusWidget(), form().Memo1);
}

TEST_F(MergeButtonTest, DuringTheRunTheAccessTestAndClosingLeaveTheConnectionAlone)
{
    // Runs at the first progress point, where the window takes events.
    bool reached = false;
    bool accessTestEnabled = true;
    bool closed = true;
    bool inTransaction = false;
    unsigned long threadBefore = 0;
    unsigned long threadAfter = 0;
    QTimer::singleShot(0, &form(), [&] {
        reached = true;
        inTransaction = Dc1 != nullptr && Dc1->InTransaction();
        threadBefore = Database1().ThreadId();
        accessTestEnabled = form().BitBtn2->isEnabled();
        form().BitBtn2->click();
        form().BitBtn2->clicked();  // even a click that gets through
        closed = form().close();
        threadAfter = Database1().ThreadId();
    });

    form().BitBtn3->click();

    ASSERT_TRUE(reached) << "the run let the window take no events";
    EXPECT_TRUE(inTransaction);
    EXPECT_FALSE(accessTestEnabled);
    EXPECT_FALSE(closed);
    EXPECT_EQ(threadAfter, threadBefore) << "the connection was reopened during the run";
    EXPECT_EQ(dialogs().Described(), QStringList{kCloseRefusedDialog});
    // The run went on to its own commit.
    EXPECT_EQ(LogLines().last(), kMerged);
    EXPECT_EQ(LogLines().filter(QStringLiteral("Podłączenie do")).size(), 2);
    EXPECT_EQ(TargetCustomers(), kTargetCustomers + kSourceCustomers);
    EXPECT_TRUE(form().isVisible());

    // Once the run has ended the access test answers and the window closes.
    EXPECT_TRUE(form().BitBtn2->isEnabled());
    EXPECT_TRUE(form().close());
    EXPECT_FALSE(Database1().Connected());
}

// Notes what the operator sees at the moment the connection is being made:
// the log and the merge button as last painted, and the cursor.
class ConnectMoment : public QObject, public StatementObserver {
public:
    explicit ConnectMoment(TForm1& form) : form_(form)
    {
        form.Memo1->viewport()->installEventFilter(this);
        form.BitBtn3->installEventFilter(this);
    }

    void BeforeStatement(Connection&, const QByteArray&) override {}
    void AfterStatement(Connection&) override {}
    void BeforeConnect(Connection&) override
    {
        ++connects;
        logShownEmpty = paintedLogEmpty_;
        buttonShownDisabled = paintedButtonDisabled_;
        const QCursor* cursor = QGuiApplication::overrideCursor();
        waitCursor = cursor != nullptr && cursor->shape() == Qt::WaitCursor;
    }

    int connects = 0;
    bool logShownEmpty = false;
    bool buttonShownDisabled = false;
    bool waitCursor = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            if (watched == form_.BitBtn3)
                paintedButtonDisabled_ = !form_.BitBtn3->isEnabled();
            else
                paintedLogEmpty_ = form_.Memo1->document()->isEmpty();
        }
        return false;
    }

private:
    TForm1& form_;
    bool paintedLogEmpty_ = false;
    bool paintedButtonDisabled_ = false;
};

TEST_F(MergeButtonTest, TheRunStartingIsOnTheScreenBeforeTheConnectionIsMade)
{
    // Making the connection blocks the window (up to the connect timeout
    // per try), so what it shows then is what the operator sees meanwhile.
    form().LogAddLine(QStringLiteral("wcześniejsza linia"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
    QCoreApplication::processEvents();
    ConnectMoment moment(form());
    Database1().AddObserver(&moment);

    form().BitBtn3->click();

    Database1().RemoveObserver(&moment);
    ASSERT_EQ(moment.connects, 1);
    EXPECT_TRUE(moment.logShownEmpty);
    EXPECT_TRUE(moment.buttonShownDisabled);
    EXPECT_TRUE(moment.waitCursor);
    EXPECT_EQ(LogLines().last(), kMerged);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(MergeButtonTest, FailedRunGoesToTheDatabaseErrorDialog)
{
    // A target constraint that the copied devices break fails the copy.
    const long long maxUser = db().ScalarInt("select max(U_INDEX) from " + Name(target_) + ".Userdb");
    db().Exec("ALTER TABLE " + Name(target_)
              + ".Mac ADD CONSTRAINT brak CHECK (M_INDEXUSER <= " + std::to_string(maxUser) + ")");
    const long long before = TargetCustomers();

    form().BitBtn3->click();

    ASSERT_EQ(dialogs().shown.size(), 1u) << dialogs().Described().join(QLatin1Char('\n')).toStdString();
    const DialogRequest& shown = dialogs().shown.front();
    EXPECT_EQ(shown.caption, kDatabaseErrorCaption);
    EXPECT_TRUE(shown.stayOnTop);
    EXPECT_EQ(shown.button, mbOK);
    EXPECT_TRUE(shown.text.contains(QStringLiteral("from Mac order by M_INDEX"))) << shown.text.toStdString();
    EXPECT_EQ(LogLines().mid(LogLines().size() - 2), (QStringList{QString(), kRunFailed}));
    EXPECT_TRUE(form().BitBtn3->isEnabled());
    EXPECT_TRUE(form().BitBtn2->isEnabled());
    EXPECT_EQ(TargetCustomers(), before);
}

TEST_F(MergeButtonTest, FailedSetUpLeavesTheMergeButtonDisabled)
{
    form().LabeledEdit5->setText(QStringLiteral("zle-haslo"));
    form().BitBtn3->click();
    EXPECT_EQ(LogLines(), QStringList{kSetUpFailed});
    EXPECT_EQ(dialogs().shown.size(), 2u);
    EXPECT_FALSE(form().BitBtn3->isEnabled());
    EXPECT_TRUE(form().BitBtn2->isEnabled());
}

}  // namespace
}  // namespace harvoln::windowtest
