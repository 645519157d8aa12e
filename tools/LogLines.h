#pragma once
// The run's log as whole lines, for a pipe and for the report. The window
// shows a mark (" .") after a stage's line for every tenth customer: here
// they are counted instead, on a line of their own when the stage ends
// ("… (1000 punktów postępu)"), and the stage's line comes out as soon as
// its progress does, so that what is told of the progress follows it.
#include <QString>
#include <QStringList>

namespace harvoln {

class LogLines {
public:
    // Each returns the lines now complete, in order.
    QStringList AddLine(const QString& line);
    QStringList Append(const QString& text);
    // Before the progress of the stage on the unfinished line is told: that
    // line so far.
    QStringList BeforeProgress();
    // The unfinished line, and its count of marks.
    QStringList Finish();

    // "… (1000 punktów postępu)".
    static QString MarksText(long long marks);

private:
    QStringList Take(const QString& text);
    QStringList ShowPending();
    QStringList EndLine(const QString& rest);

    QString pending_;      // the unfinished last line
    qsizetype shown_ = 0;  // of it, given out already
    long long marks_ = 0;  // counted since the last line ended
};

}  // namespace harvoln
