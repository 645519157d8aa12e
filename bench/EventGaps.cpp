/*
 * Measures the longest stretch between event-processing calls during a merge. The view hooks the
 * log calls: the append that ends the bulk copy starts the measurement, ProcessEvents adds points
 * after it, and the commit line closes it as a last point.
 */
#include "EventGaps.h"

#include <algorithm>
#include <chrono>

namespace harvoln::bench {

namespace {

const QString kBulkCopyDone = QStringLiteral("Budowanie bilansu otwarcia i zapis aktywnych umów");
const QString kCommitting = QStringLiteral("Zatwierdzenie transakcji");

}  // namespace

void EventGaps::Start(double at)
{
    if (started_)
        return;
    started_ = true;
    last_ = at;
}

void EventGaps::Point(double at)
{
    if (!started_ || finished_)
        return;
    ++points_;
    // The first point is recorded even with a zero gap, and a tie keeps the earlier point. Start
    // at 2.0, then points at 2.0, 2.1 and 2.9 give 0.8, ended by point 3.
    if (at - last_ > longest_ || points_ == 1) {
        longest_ = std::max(0.0, at - last_);
        longestEnd_ = points_;
    }
    last_ = at;
}

void EventGaps::Finish(double at)
{
    if (!started_ || finished_)
        return;
    Point(at);
    finished_ = true;
}

EventTimingView::EventTimingView(ConnectionSettings settings, Clock now)
    : TextLogView(std::move(settings)), now_(std::move(now))
{
}

void EventTimingView::LogAddLine(const QString& line)
{
    // Taken before the line is logged: what follows belongs to the commit.
    if (line == kCommitting)
        gaps_.Finish(now_());
    TextLogView::LogAddLine(line);
}

void EventTimingView::LogAppend(const QString& text)
{
    TextLogView::LogAppend(text);
    if (text == kBulkCopyDone)
        gaps_.Start(now_());
}

void EventTimingView::ProcessEvents()
{
    TextLogView::ProcessEvents();
    gaps_.Point(now_());
}

double EventTimingView::SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace harvoln::bench
