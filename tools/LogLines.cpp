#include "LogLines.h"

#include <QRegularExpression>

namespace harvoln {

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

// The number of " ." marks a text is made of; 0 when it holds anything else.
long long MarksIn(const QString& text)
{
    static const QRegularExpression marks(QStringLiteral("^( \\.)+$"));
    return marks.match(text).hasMatch() ? text.size() / 2 : 0;
}

}  // namespace

QString LogLines::MarksText(long long marks)
{
    const long long lastTwo = marks % 100;
    const long long last = marks % 10;
    const char* word = "punktów";
    if (marks == 1)
        word = "punkt";
    else if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        word = "punkty";
    return QStringLiteral("… (%1 %2 postępu)").arg(marks).arg(QString::fromUtf8(word));
}

QStringList LogLines::AddLine(const QString& line)
{
    // An added line starts on a line of its own, also after appended text.
    QStringList out = Finish();
    return out + Take(line + kLineBreak);
}

QStringList LogLines::Append(const QString& text)
{
    if (const long long marks = MarksIn(text); marks > 0) {
        marks_ += marks;
        return ShowPending();
    }
    return Take(text);
}

QStringList LogLines::BeforeProgress()
{
    return ShowPending();
}

QStringList LogLines::Finish()
{
    if (pending_.isEmpty() && marks_ == 0)
        return {};
    const QStringList out = EndLine(pending_.mid(shown_));
    pending_.clear();
    return out;
}

QStringList LogLines::Take(const QString& text)
{
    QStringList out;
    pending_ += text;
    qsizetype end = 0;
    while ((end = pending_.indexOf(kLineBreak)) >= 0) {
        // A line given out in part: only its rest, if any.
        out += EndLine(end > shown_ ? pending_.mid(shown_, end - shown_) : QString());
        pending_.remove(0, end + kLineBreak.size());
    }
    return out;
}

QStringList LogLines::ShowPending()
{
    if (pending_.size() <= shown_)
        return {};
    const QString part = pending_.mid(shown_);
    shown_ = pending_.size();
    return {part};
}

QStringList LogLines::EndLine(const QString& rest)
{
    QStringList out;
    // A line given out whole already has nothing more to say; marks alone
    // need no empty line before their count.
    if (!rest.isEmpty() || (shown_ == 0 && marks_ == 0))
        out << rest;
    if (marks_ > 0)
        out << MarksText(marks_);
    marks_ = 0;
    shown_ = 0;
    return out;
}

}  // namespace harvoln
