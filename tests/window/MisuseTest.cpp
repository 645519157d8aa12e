// The operator doing what a run does not expect: clicking the merge button
// twice or while it runs, closing the window, and what a failed run leaves.
#include "RunFixture.h"

#include "merge/RunValues.h"
#include "support/ProgramTexts.h"
#include "window/LabeledEdit.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace harvoln::windowtest {
namespace {

using namespace test::texts;

// Shown without waiting: a modal box would hold the run, and its
// transaction, until the operator pressed OK.
const QString kCloseRefusedDialog =
    QStringLiteral("warning/OK [HARVOLN] ") + kCloseRefused + QStringLiteral(" (without waiting)");

// As the window system delivers a double click: a click, then a second
// press marked as a double click, then its release.
void DoubleClick(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
    QTest::mouseDClick(widget, Qt::LeftButton);
    QTest::mouseRelease(widget, Qt::LeftButton);
}

class MisuseTest : public GeneratedWindowTest {
protected:
    long long MergeGroups()
    {
        return db().ScalarInt("select count(*) from " + Name(target_) + ".Grupy where GR_NAZWA like '#FUZJA%'");
    }
};

TEST_F(MisuseTest, DoubleClickRunsOneMerge)
{
    DoubleClick(form().BitBtn3);

    ASSERT_FALSE(LogLines().isEmpty());
    EXPECT_EQ(LogLines().last(), kMerged);
    EXPECT_EQ(MergeGroups(), 1);
    EXPECT_TRUE(dialogs().shown.empty()) << dialogs().Described().join('\n').toStdString();
    EXPECT_FALSE(form().BitBtn3->isEnabled());
}

TEST_F(MisuseTest, MergeClicksAtAProgressPointStartNothing)
{
    int progressPoints = 0;
    bool buttonEnabled = true;
    QTimer::singleShot(0, &form(), [&] {
        ++progressPoints;
        buttonEnabled = form().BitBtn3->isEnabled();
        DoubleClick(form().BitBtn3);
        QTest::keyClick(form().BitBtn3, Qt::Key_Space);
        form().BitBtn3->clicked();  // even a click that gets through
    });

    form().BitBtn3->click();

    ASSERT_EQ(progressPoints, 1) << "the run let the window take no events";
    EXPECT_FALSE(buttonEnabled);
    ASSERT_FALSE(LogLines().isEmpty());
    EXPECT_EQ(LogLines().first(), kSourceOk);
    EXPECT_EQ(LogLines().filter(kStartTransaction).size(), 1);
    EXPECT_EQ(LogLines().last(), kMerged);
    EXPECT_EQ(MergeGroups(), 1);
    EXPECT_FALSE(form().RunInProgress());
}

TEST_F(MisuseTest, RunFailingAfterARefusedCloseLeavesAUsableWindow)
{
    // The operator tries to close at a progress point; later a statement of
    // the run fails.
    test::StatementRecorder failing;
    FailFirstContaining(failing, ".Oplaty set");
    Database1().AddObserver(&failing);
    bool closed = true;
    QTimer::singleShot(0, &form(), [&] { closed = form().close(); });

    form().BitBtn3->click();

    Database1().RemoveObserver(&failing);
    ASSERT_EQ(failing.Faults(), 1);
    EXPECT_FALSE(closed);
    // The refusal, then the failure in the database error dialog.
    ASSERT_EQ(dialogs().shown.size(), 2u) << dialogs().Described().join('\n').toStdString();
    EXPECT_EQ(Describe(dialogs().shown[0]), kCloseRefusedDialog);
    EXPECT_EQ(dialogs().shown[1].caption, kDatabaseErrorCaption);
    EXPECT_TRUE(dialogs().shown[1].text.contains(QStringLiteral("wstrzyknięty błąd")))
        << dialogs().shown[1].text.toStdString();
    EXPECT_EQ(LogLines().mid(LogLines().size() - 2), (QStringList{QString(), kRunFailed}));
    EXPECT_EQ(MergeGroups(), 0);
    EXPECT_FALSE(Dc1->InTransaction());

    // The window goes on taking events, both buttons answer, and it closes.
    bool later = false;
    QTimer::singleShot(0, &form(), [&] { later = true; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(later);
    EXPECT_TRUE(form().BitBtn3->isEnabled());
    EXPECT_TRUE(form().BitBtn2->isEnabled());
    EXPECT_TRUE(form().close());
    EXPECT_FALSE(Database1().Connected());
}

TEST_F(MisuseTest, ColumnMismatchGoesToThePlainErrorBox)
{
    db().Exec("ALTER TABLE " + Name(target_) + ".UserUwagi ADD COLUMN UU_NOWA int");

    form().BitBtn3->click();

    EXPECT_EQ(dialogs().Described(),
              QStringList{QStringLiteral("error/OK [HARVOLN] Tabela UserUwagi ma różne kolumny w bazie źródłowej i "
                                         "docelowej: kolumny 5 nie ma w źródłowej, a w docelowej to UU_NOWA.")});
    EXPECT_EQ(LogLines().last(), kRunFailed);
    EXPECT_TRUE(form().BitBtn3->isEnabled());
}

TEST_F(MisuseTest, TargetWithoutTransactionsIsRefusedInADialog)
{
    db().Exec("ALTER TABLE " + Name(target_) + ".Pz ENGINE=MyISAM");

    form().BitBtn3->click();

    ASSERT_EQ(dialogs().shown.size(), 1u);
    EXPECT_EQ(dialogs().shown[0].type, mtError);
    EXPECT_TRUE(dialogs().shown[0].text.contains(QStringLiteral("Pz (MyISAM)")))
        << dialogs().shown[0].text.toStdString();
    EXPECT_EQ(LogLines().last(), kRunFailed);
    EXPECT_TRUE(form().BitBtn3->isEnabled());
    EXPECT_EQ(MergeGroups(), 0);
}

// A database merged into itself would copy every customer again: refused
// before any connection, whatever the letter case (servers on Windows do
// not tell it apart) and the blanks around the source.
TEST_F(MisuseTest, SourceNamedAsTargetIsRefusedBeforeConnecting)
{
    const QString source = QString::fromStdString(source_);
    const struct {
        const char* name;
        QString sourceField;
        QString targetField;
    } cases[] = {
        {"same name", source, source},
        {"other letter case", source, source.toUpper()},
        {"blanks around the source", QStringLiteral("  ") + source + QStringLiteral(" "), source},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs().shown.clear();
        form().LabeledEdit3->setText(c.sourceField);
        form().LabeledEdit6->setText(c.targetField);

        form().BitBtn3->click();

        ASSERT_EQ(dialogs().shown.size(), 1u) << dialogs().Described().join('\n').toStdString();
        EXPECT_EQ(dialogs().shown[0].type, mtError);
        EXPECT_TRUE(dialogs().shown[0].text.contains(c.targetField)) << dialogs().shown[0].text.toStdString();
        EXPECT_EQ(LogLines().join(QStringLiteral(" | ")).toStdString(),
                  (QStringLiteral(" | ") + kRunFailed).toStdString());
        EXPECT_TRUE(form().BitBtn3->isEnabled());
        EXPECT_FALSE(Database1().Connected());
        EXPECT_EQ(db().ScalarInt("select count(*) from " + Name(source_) + ".Grupy where GR_NAZWA like '#FUZJA%'"), 0);
    }
}

}  // namespace
}  // namespace harvoln::windowtest
