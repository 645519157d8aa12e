// The log through a pipe and in the report: whole lines, the stage's line
// before its progress, the window's marks counted.
#include "LogLines.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace harvoln::tooltest {
namespace {

// What a run does to the log, step by step; "P" stands for a progress
// report, told as "[progress]".
struct Step {
    // AddLine and Append go to the LogLines methods of the same name; Progress carries no text and
    // calls BeforeProgress.
    enum Kind { AddLine, Append, Progress } kind;
    QString text;
};

// Replays the steps on one LogLines and collects the lines in the order in which its calls release
// them. Finish comes last and gives what is still held, such as the count of marks when a run ends
// on its stage's line.
QStringList Feed(const std::vector<Step>& steps)
{
    LogLines log;
    QStringList out;
    for (const Step& step : steps) {
        switch (step.kind) {
            case Step::AddLine:
                out += log.AddLine(step.text);
                break;
            case Step::Append:
                out += log.Append(step.text);
                break;
            case Step::Progress:
                // Asked before the marker is added, so a stage's line that is still open comes out
                // ahead of its progress.
                out += log.BeforeProgress();
                out << QStringLiteral("[progress]");
                break;
        }
    }
    return out + log.Finish();
}

// In the first case the stage's line is released by the first progress report. The three marks and
// the later one are then held back and come out as one line, 3 + 1 = 4, when the next AddLine ends
// the stage.
TEST(LogLinesTest, StageComesBeforeItsProgressAndItsMarksAreCounted)
{
    const QString stage = QStringLiteral("Budowanie bilansu otwarcia i zapis aktywnych umów");
    const QString marks3 = QStringLiteral(" . . .");
    const struct {
        const char* name;
        std::vector<Step> steps;
        // The expected output, with one entry for each printed line and "" for a blank one.
        QStringList lines;
    } cases[] = {
        {"stage, progress and marks, next stage",
         {{Step::AddLine, "Start transakcji"},
          {Step::Append, stage},
          {Step::Progress, {}},
          {Step::Append, marks3},
          {Step::Progress, {}},
          {Step::Append, QStringLiteral(" .")},
          {Step::AddLine, "Uzgadnianie numeracji dokumentów"}},
         {"Start transakcji", stage, "[progress]", "[progress]", "… (4 punkty postępu)",
          "Uzgadnianie numeracji dokumentów"}},
        {"run ends on the stage's line",
         {{Step::Append, stage}, {Step::Progress, {}}, {Step::Append, marks3}},
         {stage, "[progress]", "… (3 punkty postępu)"}},
        {"marks before any progress",
         {{Step::Append, stage}, {Step::Append, marks3}, {Step::AddLine, "dalej"}},
         {stage, "… (3 punkty postępu)", "dalej"}},
        {"stage without marks", {{Step::Append, stage}, {Step::AddLine, "dalej"}}, {stage, "dalej"}},
        {"text after the marks goes on its own line",
         {{Step::Append, stage}, {Step::Append, marks3}, {Step::Append, QStringLiteral(" koniec\r\n")}},
         {stage, " koniec", "… (3 punkty postępu)"}},
        {"line breaks inside a line",
         {{Step::AddLine, "\r\nBazy zostały połączone poprawnie. Dane zapisane."}},
         {"", "Bazy zostały połączone poprawnie. Dane zapisane."}},
        {"empty line", {{Step::AddLine, ""}, {Step::AddLine, "a"}}, {"", "a"}},
        {"dots inside a text are no marks", {{Step::Append, "a . b"}, {Step::AddLine, "c"}}, {"a . b", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Joined so that a failure shows both sequences whole. The separator keeps blank lines
        // visible: {"", "a"} becomes "|a".
        EXPECT_EQ(Feed(c.steps).join(QLatin1Char('|')).toStdString(), c.lines.join(QLatin1Char('|')).toStdString());
    }
}

// Polish has three forms: 1 takes "punkt", numbers ending in 2 to 4 take "punkty" and the rest
// "punktów". The teens are the exception, so 12 and 14 take "punktów" while 22 and 1002 take
// "punkty"; 111 shows that a final 1 is not enough for the singular.
TEST(LogLinesTest, CountsAreSaidInPolish)
{
    const struct {
        long long marks;
        const char* text;
    } cases[] = {
        {1, "… (1 punkt postępu)"},        {2, "… (2 punkty postępu)"},      {4, "… (4 punkty postępu)"},
        {5, "… (5 punktów postępu)"},      {12, "… (12 punktów postępu)"},   {14, "… (14 punktów postępu)"},
        {22, "… (22 punkty postępu)"},     {111, "… (111 punktów postępu)"}, {1000, "… (1000 punktów postępu)"},
        {1002, "… (1002 punkty postępu)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogLines::MarksText(c.marks).toStdString(), c.text);
}

}  // namespace
}  // namespace harvoln::tooltest
