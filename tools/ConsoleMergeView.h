#pragma once
// The merge view of the command line: the log goes to standard output as
// UTF-8 lines, dialogs to standard error, and on a terminal a progress bar
// of the customers done stands below the log.
#include "merge/MergeView.h"

#include <QString>
#include <cstdio>

namespace harvoln {

class ConsoleMergeView : public MergeView {
public:
    ConsoleMergeView(ConnectionSettings settings, std::FILE* out, std::FILE* err, bool terminal);

    ConnectionSettings Settings() const override { return settings_; }
    void LogClear() override {}
    void LogAddLine(const QString& line) override;
    void LogAppend(const QString& text) override;
    void LogRepaint() override {}
    void ProcessEvents() override {}
    void SetMergeButtonEnabled(bool) override {}
    using MergeView::ShowErrorDialog;
    void ShowErrorDialog(const QString& text, const QString& details) override;
    void ReportProgress(long long done, long long total) override;

    // Prints what is left of an unfinished line and clears the bar.
    void Finish();

private:
    void Write(const QString& text);
    void PrintLine(const QString& line);
    void ClearBar();
    void DrawBar();

    ConnectionSettings settings_;
    std::FILE* out_;
    std::FILE* err_;
    bool terminal_;
    QString pending_;  // the log's unfinished last line
    long long done_ = 0;
    long long total_ = -1;  // no bar yet
    bool barShown_ = false;
};

}  // namespace harvoln
