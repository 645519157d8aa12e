#include "ConsoleMergeView.h"

#include <QStringList>

namespace harvoln {

namespace {

const QString kLineBreak = QStringLiteral("\r\n");
constexpr int kBarWidth = 40;

void Put(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
}

}  // namespace

ConsoleMergeView::ConsoleMergeView(ConnectionSettings settings, std::FILE* out, std::FILE* err, bool terminal)
    : settings_(std::move(settings)), out_(out), err_(err), terminal_(terminal)
{
}

void ConsoleMergeView::LogAddLine(const QString& line)
{
    // An added line starts on a line of its own, also after appended text.
    Write((pending_.isEmpty() ? QString() : kLineBreak) + line + kLineBreak);
}

void ConsoleMergeView::LogAppend(const QString& text)
{
    Write(text);
}

void ConsoleMergeView::Write(const QString& text)
{
    pending_ += text;
    qsizetype end = 0;
    while ((end = pending_.indexOf(kLineBreak)) >= 0) {
        PrintLine(pending_.left(end));
        pending_.remove(0, end + kLineBreak.size());
    }
}

void ConsoleMergeView::PrintLine(const QString& line)
{
    ClearBar();
    Put(out_, line + QLatin1Char('\n'));
    std::fflush(out_);
    DrawBar();
}

void ConsoleMergeView::ShowErrorDialog(const QString& text, const QString& details)
{
    ClearBar();
    Put(err_, QStringLiteral("Błąd: ") + text + QLatin1Char('\n'));
    // The details under the text, indented.
    for (const QString& line : details.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        Put(err_, QStringLiteral("  ") + line + QLatin1Char('\n'));
    std::fflush(err_);
    DrawBar();
}

void ConsoleMergeView::ReportProgress(long long done, long long total)
{
    done_ = done;
    total_ = total;
    if (terminal_) {
        DrawBar();
        return;
    }
    Put(out_, QStringLiteral("Klienci: %1 z %2\n").arg(done).arg(total));
    std::fflush(out_);
}

void ConsoleMergeView::ClearBar()
{
    if (!barShown_)
        return;
    Put(out_, QStringLiteral("\r\x1b[K"));
    barShown_ = false;
}

void ConsoleMergeView::DrawBar()
{
    if (!terminal_ || total_ < 0)
        return;
    const long long filled = total_ > 0 ? done_ * kBarWidth / total_ : kBarWidth;
    const QString bar = QString(static_cast<qsizetype>(filled), QLatin1Char('#'))
                        + QString(static_cast<qsizetype>(kBarWidth - filled), QLatin1Char('.'));
    Put(out_, QStringLiteral("\r[%1] %2 z %3 klientów").arg(bar).arg(done_).arg(total_));
    std::fflush(out_);
    barShown_ = true;
}

void ConsoleMergeView::Finish()
{
    if (!pending_.isEmpty()) {
        PrintLine(pending_);
        pending_.clear();
    }
    ClearBar();
    total_ = -1;
    std::fflush(out_);
}

}  // namespace harvoln
