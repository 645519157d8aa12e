// The same source merged again: the window asks before anything is
// written, and only "Tak" goes on.
#include "RunFixture.h"

#include "support/ProgramTexts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace harvoln::windowtest {
namespace {

using namespace test::texts;

constexpr int kSourceCustomers = 20;
constexpr int kTargetCustomers = 5;

class RepeatQuestionTest : public GeneratedWindowTest {
protected:
    RepeatQuestionTest()
    {
        sourceCustomers_ = kSourceCustomers;
        targetCustomers_ = kTargetCustomers;
    }

    long long TargetCustomers() { return db().ScalarInt("select count(*) from " + Name(target_) + ".Userdb"); }

    // The merge button pressed; after a run that went through, the button
    // is given back first, as a restart of the program would.
    void PressMerge()
    {
        form().BitBtn3->setEnabled(true);
        QTest::mouseClick(form().BitBtn3, Qt::LeftButton);
    }
};

TEST_F(RepeatQuestionTest, SecondMergeIsAskedAndOnlyTakGoesOn)
{
    PressMerge();
    ASSERT_EQ(LogLines().last(), kMerged);
    EXPECT_TRUE(dialogs().shown.empty()) << "a first merge is not questioned";
    const auto merged = billing::TableChecksums(db(), target_);

    // "Nie": a refusal, nothing written, the button back on.
    dialogs().answerYes = false;
    PressMerge();
    ASSERT_EQ(dialogs().shown.size(), 1u);
    const DialogRequest& question = dialogs().shown.front();
    EXPECT_EQ(question.type, mtWarning);
    EXPECT_EQ(question.caption, QStringLiteral("HARVOLN"));
    EXPECT_TRUE(question.text.startsWith(QStringLiteral("Ta baza źródłowa była już dołączona do bazy docelowej.")))
        << question.text.toStdString();
    EXPECT_TRUE(question.text.contains(QStringLiteral(": %1 klientów").arg(kSourceCustomers)));
    EXPECT_TRUE(question.text.endsWith(QStringLiteral("\n\nCzy mimo to połączyć bazy?")));
    EXPECT_EQ(LogLines().last(), kRunFailed);
    EXPECT_FALSE(LogLines().contains(kStartTransaction));
    EXPECT_TRUE(form().BitBtn3->isEnabled());
    EXPECT_EQ(billing::TableChecksums(db(), target_), merged);

    // "Tak": merged again.
    dialogs().answerYes = true;
    PressMerge();
    EXPECT_EQ(dialogs().shown.size(), 2u);
    EXPECT_EQ(LogLines().last(), kMerged);
    EXPECT_EQ(TargetCustomers(), kTargetCustomers + 2 * kSourceCustomers);
}

// The real question box: "Nie" is the default and the answer to Escape and
// to closing the box; only a press of "Tak" says yes.
TEST_F(WindowTest, QuestionBoxAnswersNieUnlessTakIsPressed)
{
    Dialogs* recording = SetDialogs(nullptr);
    const struct {
        const char* name;
        std::function<void(QMessageBox&)> answer;
        bool yes;
    } cases[] = {
        {"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, false},
        {"Enter", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, false},
        {"Close", [](QMessageBox& box) { box.close(); }, false},
        {"Tak",
         [](QMessageBox& box) {
             for (QAbstractButton* button : box.buttons())
                 if (button->text() == QStringLiteral("Tak"))
                     button->click();
         },
         true},
    };
    for (const auto& c : cases) {
        QStringList buttons;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            for (QAbstractButton* button : box->buttons())
                buttons << button->text();
            c.answer(*box);
        });
        EXPECT_EQ(MessageDlgYesNo(QStringLiteral("Czy mimo to połączyć bazy?"), mtWarning), c.yes) << c.name;
        buttons.sort();
        EXPECT_EQ(buttons, (QStringList{QStringLiteral("Nie"), QStringLiteral("Tak")})) << c.name;
    }
    SetDialogs(recording);
}

}  // namespace
}  // namespace harvoln::windowtest
