#pragma once
// A merge view without widgets: the log kept as text, the merge button as a
// flag, dialogs recorded. Tests and the benchmark drive the merge with it.
#include "merge/MergeView.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace harvoln {

class TextLogView : public MergeView {
public:
    explicit TextLogView(ConnectionSettings settings = {});

    ConnectionSettings Settings() const override { return settings_; }
    void SetSettings(const ConnectionSettings& settings) { settings_ = settings; }

    void LogClear() override;
    void LogAddLine(const QString& line) override;
    void LogAppend(const QString& text) override;
    void LogRepaint() override;
    void ProcessEvents() override;
    void SetMergeButtonEnabled(bool enabled) override;
    using MergeView::ShowErrorDialog;
    void ShowErrorDialog(const QString& text, const FailureDetails& details) override;
    // Records what it was asked and answers as set (a repeat refused unless
    // allowed).
    bool AllowRepeat(const QString& found) override
    {
        repeatQuestions_ << found;
        return repeatAllowed_;
    }
    void SetRepeatAllowed(bool allowed) { repeatAllowed_ = allowed; }
    const QStringList& RepeatQuestions() const { return repeatQuestions_; }

    // The whole log text; its lines split at line breaks ("\r\n"), without
    // the empty remainder after the last break.
    const QString& LogText() const { return log_; }
    QStringList LogLines() const;

    bool MergeButtonEnabled() const { return buttonEnabled_; }
    const QStringList& ErrorDialogs() const { return errorDialogs_; }
    // Each dialog's details (the whole message), in the same order ("" for
    // none).
    const QStringList& ErrorDetails() const { return errorDetails_; }
    int RepaintCount() const { return repaints_; }
    int ProcessEventsCount() const { return processEvents_; }

    // Runs at every ProcessEvents, standing for the events a window would
    // handle there (a click, a close request).
    void SetEventHandler(std::function<void()> handler) { eventHandler_ = std::move(handler); }

private:
    ConnectionSettings settings_;
    QString log_;
    bool buttonEnabled_ = true;  // as on a freshly shown window
    QStringList errorDialogs_;
    QStringList errorDetails_;
    int repaints_ = 0;
    int processEvents_ = 0;
    std::function<void()> eventHandler_;
    bool repeatAllowed_ = false;
    QStringList repeatQuestions_;
};

}  // namespace harvoln
