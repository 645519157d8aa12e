/*
 * Keeps the whole merge log in one string, where only "\r\n" ends a line, and counts or records
 * the other view calls for reading back later.
 */
#include "headless/TextLogView.h"

namespace harvoln {

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

}  // namespace

TextLogView::TextLogView(ConnectionSettings settings) : settings_(std::move(settings)) {}

void TextLogView::LogClear()
{
    log_.clear();
}

void TextLogView::LogAddLine(const QString& line)
{
    // An added line starts on a line of its own, also after appended text.
    if (!log_.isEmpty() && !log_.endsWith(kLineBreak))
        log_ += kLineBreak;
    // Appended "a", then added "b", gives "a\r\nb\r\n".
    log_ += line + kLineBreak;
}

void TextLogView::LogAppend(const QString& text)
{
    log_ += text;
}

void TextLogView::LogRepaint()
{
    ++repaints_;
}

void TextLogView::ProcessEvents()
{
    ++processEvents_;
    // Calling an empty std::function would throw std::bad_function_call.
    if (eventHandler_)
        eventHandler_();
}

void TextLogView::SetMergeButtonEnabled(bool enabled)
{
    buttonEnabled_ = enabled;
}

void TextLogView::ShowErrorDialog(const QString& text, const FailureDetails& details)
{
    errorDialogs_.append(text);
    errorDetails_.append(details.message);
}

QStringList TextLogView::LogLines() const
{
    QStringList lines = log_.split(kLineBreak);
    // "a\r\n\r\n" splits into "a", "" and "": one goes, the logged blank line stays. An empty log
    // gives no lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

}  // namespace harvoln
