#include "ConsoleMergeView.h"

#include "Console.h"
#include "LogLines.h"
#include "ProgressText.h"
#include "sqlhelpers/VisibleText.h"

#include <QRegularExpression>
#include <QStringList>

namespace harvoln {

namespace {

const QString kLineBreak = QStringLiteral("\r\n");
constexpr int kBarWidth = 16;
// A stage shows its time once it has taken this long.
constexpr auto kShowStageAfter = std::chrono::seconds(1);

void Put(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    console::Write(stream, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// The " ." marks the log gets for every tenth customer.
bool OnlyProgressMarks(const QString& text)
{
    static const QRegularExpression marks(QStringLiteral("^( \\.)+$"));
    return marks.match(text).hasMatch();
}

QString Bar(long long done, long long total)
{
    const long long filled = total > 0 ? std::min(done, total) * kBarWidth / total : kBarWidth;
    return QStringLiteral("[") + QString(static_cast<qsizetype>(filled), QLatin1Char('#'))
           + QString(static_cast<qsizetype>(kBarWidth - filled), QLatin1Char('.')) + QStringLiteral("]");
}

}  // namespace

ConsoleMergeView::ConsoleMergeView(ConnectionSettings settings, std::FILE* out, std::FILE* err, bool terminal)
    : settings_(std::move(settings)), out_(out), err_(err), terminal_(terminal)
{
    // From the environment, an option file or the prompt, as mysql takes
    // it: a password may begin or end with a blank.
    settings_.passwordAsGiven = true;
    if (terminal_)
        ticker_ = std::thread([this] { Tick(); });
}

ConsoleMergeView::~ConsoleMergeView()
{
    StopTicker();
}

void ConsoleMergeView::LogAddLine(const QString& line)
{
    const std::lock_guard lock(mutex_);
    if (!terminal_) {
        PrintLines(lines_.AddLine(line));
        return;
    }
    // An added line starts on a line of its own, also after appended text.
    Write((pending_.isEmpty() ? QString() : kLineBreak) + ShowControlCharacters(line) + kLineBreak);
}

void ConsoleMergeView::LogAppend(const QString& text)
{
    const std::lock_guard lock(mutex_);
    if (!terminal_) {
        PrintLines(lines_.Append(text));
        return;
    }
    // On a terminal the bar counts the customers; thousands of marks would
    // push the log off the screen.
    if (OnlyProgressMarks(text))
        return;
    Write(ShowControlCharacters(text));
}

void ConsoleMergeView::PrintLines(const QStringList& lines)
{
    for (const QString& line : lines)
        PrintLine(line);
}

void ConsoleMergeView::Write(const QString& text)
{
    pending_ += text;
    qsizetype end = 0;
    while ((end = pending_.indexOf(kLineBreak)) >= 0) {
        if (shownOfPending_ == 0)
            PrintLine(pending_.left(end));
        else if (end > shownOfPending_)
            PrintLine(pending_.mid(shownOfPending_, end - shownOfPending_));
        shownOfPending_ = 0;
        pending_.remove(0, end + kLineBreak.size());
    }
    // A terminal shows a stage when it starts, not when its line is done;
    // through a pipe the line stays whole.
    if (terminal_ && pending_.size() > shownOfPending_) {
        PrintLine(pending_.mid(shownOfPending_));
        shownOfPending_ = pending_.size();
    }
}

void ConsoleMergeView::PrintLine(const QString& line)
{
    ClearStatus();
    // A bar that has reached its end stays in the log with its time; the
    // next stage gets a status line of its own.
    if (terminal_ && total_ >= 0 && done_ >= total_) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - barStart_);
        Put(out_,
            Bar(done_, total_) + QLatin1Char(' ') + console::ProgressText(done_, total_, elapsed) + QLatin1Char('\n'));
        total_ = -1;
    }
    Put(out_, line + QLatin1Char('\n'));
    std::fflush(out_);
    stageStart_ = Clock::now();
    stageStarted_ = true;
    DrawStatus();
}

void ConsoleMergeView::ShowErrorDialog(const QString& text, const FailureDetails& details)
{
    const std::lock_guard lock(mutex_);
    ClearStatus();
    Put(err_, QStringLiteral("Błąd: ") + ShowControlCharacters(text) + QLatin1Char('\n'));
    // The details under the text, indented.
    for (const QString& line : ShowControlCharacters(details.message).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        Put(err_, QStringLiteral("  ") + line + QLatin1Char('\n'));
    std::fflush(err_);
    DrawStatus();
}

bool ConsoleMergeView::AllowRepeat(const QString& found)
{
    const bool allowed = repeatAllowed_ || dryRun_;
    const QString text = allowed
                             ? QStringLiteral("Uwaga: ") + found
                                   + (repeatAllowed_ ? QStringLiteral(" Łączenie mimo to (--allow-repeat).")
                                                     : QStringLiteral(" Próba: nic nie zostanie zapisane; bez opcji "
                                                                      "--allow-repeat łączenie zostałoby odrzucone."))
                             : QStringLiteral("Błąd: ") + found
                                   + QStringLiteral(
                                       " Łączenie odrzucone, nic nie zostało zapisane. Aby mimo to połączyć bazy, "
                                       "uruchom program ponownie z opcją --allow-repeat.");
    const std::lock_guard lock(mutex_);
    ClearStatus();
    Put(err_, text + QLatin1Char('\n'));
    std::fflush(err_);
    DrawStatus();
    return allowed;
}

void ConsoleMergeView::ReportProgress(long long done, long long total)
{
    const std::lock_guard lock(mutex_);
    if (total_ < 0)
        barStart_ = stageStart_;  // the stage's time, its first batch included
    done_ = done;
    total_ = total;
    if (terminal_) {
        DrawStatus();
        return;
    }
    // After the line of the stage whose progress it is.
    PrintLines(lines_.BeforeProgress());
    Put(out_, QStringLiteral("Klienci: %1 z %2\n").arg(done).arg(total));
    std::fflush(out_);
}

void ConsoleMergeView::Interrupting()
{
    const std::lock_guard lock(mutex_);
    if (interrupted_)
        return;
    // The bar would go on counting and its estimate growing while the
    // rollback runs: it goes, and says why.
    ClearStatus();
    interrupted_ = true;
    std::fflush(out_);
    Put(err_, QStringLiteral("Przerywanie: wycofywanie transakcji…\n"));
    std::fflush(err_);
}

void ConsoleMergeView::ClearStatus()
{
    if (!statusShown_)
        return;
    Put(out_, QStringLiteral("\r\x1b[K"));
    statusShown_ = false;
}

void ConsoleMergeView::DrawStatus()
{
    if (!terminal_ || !stageStarted_ || interrupted_)
        return;
    const Clock::time_point now = Clock::now();
    QString status;
    if (total_ >= 0) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - barStart_);
        status = Bar(done_, total_) + QLatin1Char(' ') + console::ProgressText(done_, total_, elapsed);
    } else if (now - stageStart_ >= kShowStageAfter) {
        // A long statement (the bulk copy) says nothing for minutes.
        const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - stageStart_);
        status = QStringLiteral("  trwa… ") + console::DurationText(elapsed);
    } else {
        return;
    }
    Put(out_, QStringLiteral("\r") + console::FitToColumns(status, console::TerminalColumns(out_))
                  + QStringLiteral("\x1b[K"));
    std::fflush(out_);
    statusShown_ = true;
}

void ConsoleMergeView::Tick()
{
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_; }))
        DrawStatus();
}

void ConsoleMergeView::StopTicker()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (ticker_.joinable())
        ticker_.join();
}

void ConsoleMergeView::Finish()
{
    StopTicker();
    const std::lock_guard lock(mutex_);
    PrintLines(lines_.Finish());
    if (pending_.size() > shownOfPending_)
        PrintLine(pending_.mid(shownOfPending_));
    pending_.clear();
    shownOfPending_ = 0;
    ClearStatus();
    total_ = -1;
    stageStarted_ = false;
    std::fflush(out_);
}

}  // namespace harvoln
