// The window as the operator first sees it, its layout and its log.
#include "WindowFixture.h"

#include "merge/RunValues.h"
#include "support/ProgramTexts.h"
#include "window/LabeledEdit.h"
#include "window/Style.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGroupBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QScreen>
#include <QTest>

namespace harvoln::windowtest {
namespace {

// Compares the window with a fixed table of control positions and texts, then tries its size
// limits, tab order, password field and log. ExpectPlaces walks the table from Layout(), finds the
// controls by object name and reads their captions through TextOf. It serves both the first size
// and the maximised window, where the panel and the log are checked separately. The tests show the
// form themselves, since visibility, focus and the emptied log depend on that.
struct Place {
    const char* name;
    const char* parent;
    QRect geometry;
    QString text;  // caption, title or label
};

// Every control of the window at its place in its parent, as laid out.
const std::vector<Place>& Layout()
{
    // Built on the first call and shared afterwards. Positions are relative to the named parent:
    // LabeledEdit1 at (20, 44) in GroupBox1, itself at (20, 16), lies at (40, 60) in Panel2.
    static const std::vector<Place> places = {
        {"Panel2", "Form1", QRect(0, 0, 579, 592), QString()},
        {"Image2", "Panel2", QRect(291, 204, 210, 89), QString()},
        {"BitBtn3", "Panel2", QRect(264, 24, 277, 25), QStringLiteral("Połącz bazę żródłową z docelową")},
        {"GroupBox1", "Panel2", QRect(20, 16, 217, 293), QStringLiteral("Serwer z bazami danych")},
        {"LabeledEdit1", "GroupBox1", QRect(20, 44, 180, 21), QStringLiteral("Adres IP serwera")},
        {"LabeledEdit2", "GroupBox1", QRect(20, 85, 180, 21), QStringLiteral("Port")},
        {"LabeledEdit3", "GroupBox1", QRect(20, 126, 180, 21), QStringLiteral("Baza źródłowa")},
        {"LabeledEdit4", "GroupBox1", QRect(20, 211, 180, 21), QStringLiteral("Nazwa użytkownika")},
        {"LabeledEdit5", "GroupBox1", QRect(20, 256, 180, 21), QStringLiteral("Hasło")},
        {"LabeledEdit6", "GroupBox1", QRect(20, 166, 180, 21), QStringLiteral("Baza docelowa")},
        {"Memo1", "Panel2", QRect(11, 332, 557, 249), QString()},
        {"BitBtn2", "Panel2", QRect(264, 58, 93, 25), QStringLiteral("Test dostępu")},
    };
    return places;
}

// Returns the fixed text that belongs to a control, not what was typed into it: for a labeled
// field that is its label. Other kinds, such as the log or the picture, give an empty string,
// matching the QString() in their table rows.
QString TextOf(QWidget* widget)
{
    if (auto* field = qobject_cast<TLabeledEdit*>(widget))
        return field->EditLabel()->text();
    if (auto* button = qobject_cast<QPushButton*>(widget))
        return button->text();
    if (auto* box = qobject_cast<QGroupBox*>(widget))
        return box->title();
    return QString();
}

// Checks the places of the controls. Away from the first size the panel
// and the log grow with the window; the caller checks those.
void ExpectPlaces(TForm1& form, bool atFirstSize)
{
    // An ASSERT in this helper ends the helper but not the calling test, so a missing control
    // stops the walk through the table and the caller carries on.
    for (const Place& place : Layout()) {
        SCOPED_TRACE(place.name);
        const QString name = QString::fromLatin1(place.name);
        // The remaining controls must keep their table positions at any size, so they are still
        // compared.
        if (!atFirstSize && (name == QStringLiteral("Panel2") || name == QStringLiteral("Memo1")))
            continue;
        auto* widget = form.findChild<QWidget*>(QString::fromLatin1(place.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(place.parent));
        EXPECT_EQ(widget->geometry(), place.geometry);
        EXPECT_EQ(TextOf(widget), place.text);
        if (auto* field = qobject_cast<TLabeledEdit*>(widget)) {
            // The label above the field: left-aligned, 13 high, 2 apart.
            const QRect label = field->EditLabel()->geometry();
            EXPECT_EQ(field->EditLabel()->parentWidget(), field->parentWidget());
            EXPECT_EQ(label.left(), place.geometry.left());
            EXPECT_EQ(label.height(), 13);
            // QRect::bottom() is the last row inside the rectangle, hence the 1 before the gap of
            // 2. For LabeledEdit1 the label covers rows 29 to 41, and 41 + 1 + 2 gives the field's
            // top of 44.
            EXPECT_EQ(label.bottom() + 1 + 2, place.geometry.top());
            // isVisible() is true only when the ancestors are visible too, so the form has to be
            // shown before this helper is called.
            EXPECT_TRUE(field->EditLabel()->isVisible());
        }
    }
}

TEST_F(WindowTest, FirstSight)
{
    EXPECT_EQ(form().Memo1->toPlainText(), QStringLiteral("Memo1"));  // until shown

    form().show();

    EXPECT_EQ(form().windowTitle(), QStringLiteral("HARVOLN(Quendrinx) v0.90"));
    EXPECT_EQ(form().size(), QSize(579, 592));  // client area
    EXPECT_TRUE(form().Memo1->toPlainText().isEmpty());
    // The form's own focusWidget() names the child that holds or would get the focus, so this
    // check does not need the window to be active.
    EXPECT_EQ(form().focusWidget(), form().BitBtn3);
    EXPECT_EQ(form().LabeledEdit2->text(), QStringLiteral("3306"));
    for (TLabeledEdit* field :
         {form().LabeledEdit1, form().LabeledEdit3, form().LabeledEdit4, form().LabeledEdit5, form().LabeledEdit6})
        EXPECT_TRUE(field->text().isEmpty()) << field->objectName().toStdString();
    EXPECT_EQ(Dc1, &rig_->data->Database1);
    EXPECT_FALSE(rig_->data->Database1.Connected());
    EXPECT_TRUE(dialogs().shown.empty());

    // Centred on the screen.
    const QRect screen = form().screen()->availableGeometry();
    // A distance of one pixel is allowed because the centre of a rectangle is rounded to whole
    // pixels.
    EXPECT_LE((form().frameGeometry().center() - screen.center()).manhattanLength(), 1);

    // Tahoma where installed, else the fallback; 11 pixels high either way.
    const bool hasTahoma = QFontDatabase::families().contains(QStringLiteral("Tahoma"));
    EXPECT_EQ(form().LabeledEdit1->font().family(), hasTahoma ? QStringLiteral("Tahoma") : UiFontFamily());
    EXPECT_EQ(form().BitBtn2->font().pixelSize(), 11);
}

TEST_F(WindowTest, ControlsStandAtTheirPlaces)
{
    form().show();
    ExpectPlaces(form(), true);
    EXPECT_EQ(form().Image2->pixmap().size(), QSize(210, 89));
    EXPECT_EQ(form().Image2->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(form().BitBtn3->iconSize(), QSize(16, 16));
    EXPECT_FALSE(form().BitBtn3->icon().isNull());
}

TEST_F(WindowTest, MaximisedKeepsTheLogDockedAtTheBottom)
{
    form().showMaximized();
    QCoreApplication::processEvents();

    const QSize grown = form().size();
    // Without real growth the checks below would hold trivially at the first size, so the test
    // stops here.
    ASSERT_TRUE(grown.width() > 579 || grown.height() > 592) << "the window did not grow";
    EXPECT_EQ(form().Panel2->geometry(), form().rect());
    // The log keeps its height of 249 and margins of 11 at the left, right and bottom. At the
    // first size the same formula gives the table's values: 592 - 11 - 249 = 332 for the top and
    // 579 - 22 = 557 for the width.
    EXPECT_EQ(form().Memo1->geometry(), QRect(11, grown.height() - 11 - 249, grown.width() - 22, 249));
    ExpectPlaces(form(), false);
}

TEST_F(WindowTest, SizeStaysWithinTheLimits)
{
    form().show();
    form().resize(1000, 1000);
    // The limits apply to the outer frame, title bar and borders included, so the client area can
    // be smaller than these figures.
    EXPECT_EQ(form().frameGeometry().size(), QSize(700, 700));
    form().resize(100, 100);
    EXPECT_EQ(form().frameGeometry().size(), QSize(570, 580));
}

TEST_F(WindowTest, TabVisitsTheTargetAfterThePassword)
{
    form().show();
    form().activateWindow();
    // QApplication::focusWidget() is null while no window of the program is active. The two
    // ASSERTs keep the loop below from sending keys to a null widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
    ASSERT_EQ(QApplication::focusWidget(), form().BitBtn3);

    QStringList visited;
    // Nine presses make one full round, starting from BitBtn3 and ending on it again. LabeledEdit6
    // stands between the third and fourth fields on screen but is reached after the fifth.
    for (int i = 0; i < 9; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(visited, (QStringList{"LabeledEdit1", "LabeledEdit2", "LabeledEdit3", "LabeledEdit4", "LabeledEdit5",
                                    "LabeledEdit6", "Memo1", "BitBtn2", "BitBtn3"}));
    // The log let the Tab key go: nothing was typed into it.
    EXPECT_TRUE(form().Memo1->toPlainText().isEmpty());
}

TEST_F(WindowTest, PasswordShowsOneHashPerCharacter)
{
    form().show();
    const QString typed = QStringLiteral("tajne Haslo!1");
    QTest::keyClicks(form().LabeledEdit5, typed);
    EXPECT_EQ(form().LabeledEdit5->text(), typed);
    // The 13 typed characters, with a space, a capital and punctuation among them, must show as 13
    // hashes, while text() and Settings() still give the real password.
    EXPECT_EQ(form().LabeledEdit5->displayText(), QString(typed.size(), QLatin1Char('#')));
    EXPECT_EQ(form().Settings().password, typed);
    // The other fields show what is typed.
    QTest::keyClicks(form().LabeledEdit4, QStringLiteral("jan"));
    EXPECT_EQ(form().LabeledEdit4->displayText(), QStringLiteral("jan"));
}

TEST_F(WindowTest, LogLinesAndAppendedMarks)
{
    using namespace test::texts;
    form().show();
    // LogAddLine ends its line and LogAppend leaves it open, so the two marks join the text before
    // them. The next LogAddLine must first close that open line, or kNumbering would follow the
    // dots. The leading "\r\n" before kMerged yields the empty entry in the expected list.
    form().LogAddLine(kStartTransaction);
    form().LogAddLine(kCopySubscriptions);
    form().LogAppend(kBalancesAndContracts);
    form().LogAppend(QStringLiteral(" ."));
    form().LogAppend(QStringLiteral(" ."));
    form().LogAddLine(kNumbering);
    form().LogAddLine(QStringLiteral("\r\n") + kMerged);

    EXPECT_EQ(LogLines(), (QStringList{kStartTransaction, kCopySubscriptions, kBalancesAndContracts + " . .",
                                       kNumbering, "", kMerged}));
    // Every added line ends with a line break.
    EXPECT_TRUE(form().Memo1->toPlainText().endsWith(QLatin1Char('\n')));

    form().LogClear();
    EXPECT_TRUE(form().Memo1->toPlainText().isEmpty());
}

TEST_F(WindowTest, LogWrapsScrollsAndStaysEditable)
{
    form().show();
    QPlainTextEdit& memo = *form().Memo1;
    // The scroll bar is there even for an empty log.
    EXPECT_TRUE(memo.verticalScrollBar()->isVisible());

    // A long line wraps instead of scrolling sideways.
    form().LogAddLine(QString(400, QLatin1Char('x')));
    // Lets pending layout and scroll bar updates happen before they are measured.
    QCoreApplication::processEvents();
    // The 400 characters are a single text block, so a line count above 1 means that the layout
    // wrapped it.
    EXPECT_GT(memo.document()->firstBlock().layout()->lineCount(), 1);
    EXPECT_FALSE(memo.horizontalScrollBar()->isVisible());

    // The operator may write into it.
    memo.setFocus();
    QTest::keyClicks(&memo, QStringLiteral("uwaga"));
    EXPECT_TRUE(memo.toPlainText().contains(QStringLiteral("uwaga")));
}

}  // namespace
}  // namespace harvoln::windowtest
