#pragma once
// The merge view of the command line: the log goes to standard output as
// UTF-8 lines, dialogs to standard error. On a terminal a status line stands
// below the log: how long the current stage has run, then the bar of the
// customers done; the log's progress marks stay out of it. Through a pipe,
// plain lines, the marks counted (LogLines).
#include "LogLines.h"

#include "merge/MergeView.h"

#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace harvoln {

class ConsoleMergeView : public MergeView {
public:
    ConsoleMergeView(ConnectionSettings settings, std::FILE* out, std::FILE* err, bool terminal);
    ~ConsoleMergeView() override;
    ConsoleMergeView(const ConsoleMergeView&) = delete;
    ConsoleMergeView& operator=(const ConsoleMergeView&) = delete;

    ConnectionSettings Settings() const override { return settings_; }
    void LogClear() override {}
    void LogAddLine(const QString& line) override;
    void LogAppend(const QString& text) override;
    void LogRepaint() override {}
    void ProcessEvents() override {}
    void SetMergeButtonEnabled(bool) override {}
    using MergeView::ShowErrorDialog;
    void ShowErrorDialog(const QString& text, const FailureDetails& details) override;
    void ReportProgress(long long done, long long total) override;
    // Told on standard error; allowed with --allow-repeat and in a dry run.
    bool AllowRepeat(const QString& found) override;
    void SetRepeatAnswer(bool allowed, bool dryRun)
    {
        repeatAllowed_ = allowed;
        dryRun_ = dryRun;
    }

    // Prints what is left of an unfinished line and clears the status line.
    void Finish();

    // The run is being stopped (Ctrl-C): from any thread. The status line
    // goes at once and is not drawn again; a line says the transaction is
    // being rolled back.
    void Interrupting();

private:
    using Clock = std::chrono::steady_clock;

    void Write(const QString& text);
    void PrintLine(const QString& line);
    void PrintLines(const QStringList& lines);
    void ClearStatus();
    void DrawStatus();
    void Tick();
    void StopTicker();

    ConnectionSettings settings_;
    std::FILE* out_;
    std::FILE* err_;
    bool terminal_;
    bool repeatAllowed_ = false;
    bool dryRun_ = false;
    QString pending_;               // the log's unfinished last line
    qsizetype shownOfPending_ = 0;  // on a terminal: printed already
    long long done_ = 0;
    long long total_ = -1;            // no bar yet
    Clock::time_point stageStart_{};  // of the last line printed
    Clock::time_point barStart_{};
    bool stageStarted_ = false;
    bool statusShown_ = false;
    bool interrupted_ = false;
    LogLines lines_;  // through a pipe

    // The status line is redrawn every second, also while the run waits
    // for a long statement; the run's output and the redraw take turns.
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread ticker_;
};

}  // namespace harvoln
