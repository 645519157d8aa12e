#pragma once
// How long the merge keeps the window from handling its events: the times
// between consecutive event-processing points from the end of the bulk copy
// (the log's "Budowanie bilansu otwarcia ..." append) to the commit (the
// "Zatwierdzenie transakcji" line). The bulk copy itself has none to offer.
#include "headless/TextLogView.h"

#include <functional>

namespace harvoln::bench {

// Times in seconds from any fixed origin.
class EventGaps {
public:
    void Start(double at);
    // An event-processing point; ignored before Start and after Finish.
    void Point(double at);
    void Finish(double at);

    bool Complete() const { return finished_; }
    // Points after the start, the finish included.
    int Points() const { return points_; }
    double Longest() const { return longest_; }
    // The point that ended the longest gap (1 is the first after the start).
    int LongestEndPoint() const { return longestEnd_; }

private:
    bool started_ = false;
    bool finished_ = false;
    double last_ = 0;
    double longest_ = 0;
    int points_ = 0;
    int longestEnd_ = 0;
};

// A TextLogView that feeds EventGaps from the merge's own calls.
class EventTimingView : public TextLogView {
public:
    using Clock = std::function<double()>;

    explicit EventTimingView(ConnectionSettings settings = {}, Clock now = SteadySeconds);

    void LogAddLine(const QString& line) override;
    void LogAppend(const QString& text) override;
    void ProcessEvents() override;

    const EventGaps& Gaps() const { return gaps_; }

    static double SteadySeconds();

private:
    Clock now_;
    EventGaps gaps_;
};

}  // namespace harvoln::bench
