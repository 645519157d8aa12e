// The benchmark's own bookkeeping: the statement limit, the event gaps, the
// figures a run hands to its parent, the targets and the JSON.
#include "EventGaps.h"
#include "Report.h"
#include "RunFigures.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace harvoln::bench {
namespace {

// The limit is 100 plus the customers divided by 250, rounded down. The cases sit on both sides of
// a step: 249 still gives 100 and 250 gives 101, while 1200 gives 104 although the quotient is
// 4.8.
TEST(ReportTest, StatementLimitGrowsPer250Customers)
{
    const struct {
        int customers;
        long long limit;
    } cases[] = {{0, 100},    {24, 100},    {249, 100},    {250, 101},
                 {1200, 104}, {10000, 140}, {100000, 500}, {1000000, 4100}};
    for (const auto& c : cases)
        EXPECT_EQ(MergeStatementLimit(c.customers), c.limit) << c.customers << " customers";
}

// --- event gaps, on a clock the test sets -------------------------------------

class EventGapsTest : public ::testing::Test {
protected:
    // The view gets a clock that reads now_ at each call, so time moves only when a test calls At.
    // now_ is declared before view_ and so already has its value while the view is being
    // constructed.
    EventGapsTest() : view_({}, [this] { return now_; }) {}

    // Sets an absolute time in seconds; it doesn't add to the present one.
    void At(double now) { now_ = now; }
    // The view knows the end of the bulk copy and the commit only by these log texts, so the
    // literals here and in Commit have to change together with the ones it looks for.
    void BulkCopyDone() { view_.LogAppend(QStringLiteral("Budowanie bilansu otwarcia i zapis aktywnych umów")); }
    void Commit() { view_.LogAddLine(QStringLiteral("Zatwierdzenie transakcji")); }
    void Events() { view_.ProcessEvents(); }

    double now_ = 0;
    EventTimingView view_;
};

// The stretch runs from 5.0 to 6.4 with points at 5.2, 5.3, 6.0, 6.1 and the commit at 6.4. The
// gaps are 0.2, 0.1, 0.7, 0.1 and 0.3, so the longest is 0.7 and ends at the third point.
TEST_F(EventGapsTest, LongestGapBetweenBulkCopyAndCommit)
{
    // If this early call counted, the 4 seconds up to the end of the bulk copy would be the
    // longest gap.
    At(1.0);
    Events();  // during the bulk copy: not counted
    At(5.0);
    BulkCopyDone();
    for (double at : {5.2, 5.3, 6.0, 6.1}) {
        At(at);
        view_.LogAppend(QStringLiteral(" ."));
        Events();
    }
    At(6.4);
    // An ordinary log line inside the stretch is neither a point nor an end; the point at 6.4
    // comes from the commit line alone.
    view_.LogAddLine(QStringLiteral("Uzgadnianie numeracji dokumentów"));
    Commit();
    // Counting this call would add a gap of 13.6 seconds and a sixth point.
    At(20.0);
    Events();  // after the commit line: not counted

    const EventGaps& gaps = view_.Gaps();
    EXPECT_TRUE(gaps.Complete());
    EXPECT_EQ(gaps.Points(), 5);
    EXPECT_DOUBLE_EQ(gaps.Longest(), 0.7);
    EXPECT_EQ(gaps.LongestEndPoint(), 3);
    // The view still logs as a TextLogView does.
    EXPECT_EQ(view_.LogLines().last(), QStringLiteral("Zatwierdzenie transakcji"));
    // The view's own count covers all calls, those outside the stretch included: one before, four
    // within and one after.
    EXPECT_EQ(view_.ProcessEventsCount(), 6);
}

// The commit line closes the last gap and counts as a point itself, so a stretch without any event
// call still reports 3.5 - 2.0 = 1.5 seconds, ending at point 1.
TEST_F(EventGapsTest, EndsCountAsPoints)
{
    // No event point at all: the gap is the whole stretch.
    At(2.0);
    BulkCopyDone();
    At(3.5);
    Commit();
    EXPECT_TRUE(view_.Gaps().Complete());
    EXPECT_EQ(view_.Gaps().Points(), 1);
    EXPECT_DOUBLE_EQ(view_.Gaps().Longest(), 1.5);
    EXPECT_EQ(view_.Gaps().LongestEndPoint(), 1);
}

// Both ends are needed, in the right order. A commit line seen first must not be remembered, or
// the stretch would look complete as soon as the bulk copy ends.
TEST_F(EventGapsTest, IncompleteWithoutEitherEnd)
{
    Events();
    Commit();  // before the bulk copy ended: not an end
    EXPECT_FALSE(view_.Gaps().Complete());
    BulkCopyDone();
    Events();
    EXPECT_FALSE(view_.Gaps().Complete());
}

// --- figures and results -------------------------------------------------------

TEST(ReportTest, RunFiguresTravelThroughText)
{
    RunFigures figures;
    // The fractions here are exact in binary and short enough for the text form, so the values
    // read back can be compared with plain equality.
    figures.seconds = 1.25;
    figures.statements = 51;
    figures.peakRssKiB = 20480;
    figures.groupKey = "6";
    figures.waitedSeconds = 0.75;
    figures.longestEventGap = 0.125;
    figures.eventPoints = 14;
    figures.longestGapEndPoint = 3;
    const RunFigures back = RunFigures::Parse(figures.Serialize());
    EXPECT_EQ(back.seconds, 1.25);
    EXPECT_EQ(back.statements, 51);
    EXPECT_EQ(back.groupKey, "6");
    EXPECT_EQ(back.waitedSeconds, 0.75);
    EXPECT_EQ(back.longestEventGap, 0.125);
    EXPECT_EQ(back.eventPoints, 14);
    EXPECT_EQ(back.longestGapEndPoint, 3);

    // A run that timed no gaps says so.
    EXPECT_LT(RunFigures::Parse(RunFigures{}.Serialize()).longestEventGap, 0);
}

// Builds a result from the few figures the targets look at. The defaults for statements, memory,
// gap and identity all meet their targets, so a test only has to state what should differ. A
// negative gap stands for one that wasn't timed.
SizeResult Size(int customers, bool bare, double merge, double floor, long long statements = 50, double peakMiB = 30,
                double gap = 0.1, bool identical = true)
{
    SizeResult r;
    r.customers = customers;
    r.bareKeys = bare;
    r.merge.seconds = merge;
    r.floor.seconds = floor;
    r.merge.statements = statements;
    r.floor.statements = 14;
    // Callers give MiB while the figure is kept in KiB: 60.5 becomes 61952.
    r.merge.peakRssKiB = static_cast<long long>(peakMiB * 1024);
    r.merge.longestEventGap = gap;
    r.identical = identical;
    return r;
}

// Compares the whole text, so the order of the fields, the spacing and the final line break are
// fixed too. The first row has every optional figure; the second lacks them, and each must appear
// as null, not as -1 or be left out.
TEST(ReportTest, ResultsAsJson)
{
    SizeResult indexed = Size(1000, false, 0.5, 0.25, 45, 20, 0.0625);
    // Makes the optional reference run present; without it before_s would be null.
    indexed.before.emplace();
    indexed.before->seconds = 8;
    indexed.merge.repeatCheckSeconds = 0.125;
    indexed.merge.writtenRowsCheckSeconds = 0.25;
    SizeResult bare = Size(100000, true, 30, 20, 1000, 60.5, -1, false);

    EXPECT_EQ(ResultsJson({}), "[]\n");
    EXPECT_EQ(ResultsJson({indexed, bare}),
              "[\n"
              "  {\"customers\": 1000, \"bare_keys\": false, \"merge_s\": 0.5, \"floor_s\": 0.25, \"before_s\": 8, "
              "\"merge_statements\": 45, \"floor_statements\": 14, \"merge_peak_rss_mib\": 20, "
              "\"longest_event_gap_s\": 0.0625, \"repeat_check_s\": 0.125, \"written_rows_check_s\": 0.25, "
              "\"identical\": true},\n"
              "  {\"customers\": 100000, \"bare_keys\": true, \"merge_s\": 30, \"floor_s\": 20, \"before_s\": null, "
              "\"merge_statements\": 1000, \"floor_statements\": 14, \"merge_peak_rss_mib\": 60.5, "
              "\"longest_event_gap_s\": null, \"repeat_check_s\": null, \"written_rows_check_s\": null, "
              "\"identical\": false}\n"
              "]\n");
}

// The statuses of the six targets, in CheckTargets' order: merge/floor,
// statements, peak RSS, event gap, projection at 50 ms, identical targets.
std::vector<TargetStatus> Statuses(const std::vector<SizeResult>& results)
{
    std::vector<TargetStatus> statuses;
    for (const TargetOutcome& o : CheckTargets(results))
        statuses.push_back(o.status);
    return statuses;
}

// Starts from results that meet every target and changes one figure per case, so a status that
// turns shows which figure decides it.
TEST(ReportTest, TargetsMetMissedOrNotMeasured)
{
    using S = TargetStatus;
    // The cases below pick rows by position, so the order matters. The 10,000 bare keys row sits
    // exactly at the ratio of 1.5 and must still pass. The 1,000 and 1,000,000 rows have ratios of
    // 10 and 2, which must not count against the ratio target.
    const std::vector<SizeResult> large{Size(1000, false, 1, 0.1),     Size(1000, true, 1, 0.1),
                                        Size(10000, false, 1.4, 1),    Size(10000, true, 1.5, 1),
                                        Size(100000, false, 10, 9),    Size(100000, true, 12, 10),
                                        Size(1000000, false, 200, 100)};
    // Works on a copy, so one case's change doesn't leak into the next.
    const auto with = [&](std::size_t row, auto change) {
        std::vector<SizeResult> results = large;
        change(results[row]);
        return results;
    };
    // The failing values lie past their limits: 64 * 1024 + 1 KiB is one KiB over 64 MiB, and 111
    // statements exceed the 100 + 1000/250 = 104 allowed. The 3,000 statements miss two targets at
    // once: they are over the limit of 500 for 100,000 customers, and at 50 ms each they add 150
    // seconds.
    const struct {
        const char* what;
        std::vector<SizeResult> results;
        std::vector<TargetStatus> statuses;
    } cases[] = {
        // 1,000 is not held to the ratio.
        {"all met", large, {S::Met, S::Met, S::Met, S::Met, S::Met, S::Met}},
        {"default sizes",
         {large[0], large[2]},
         {S::MetWhereMeasured, S::Met, S::NotMeasured, S::NotMeasured, S::NotMeasured, S::Met}},
        // --large and --huge each measure a part of the memory and gap targets.
        {"--large",
         {large.begin(), large.end() - 1},
         {S::Met, S::Met, S::MetWhereMeasured, S::MetWhereMeasured, S::Met, S::Met}},
        {"--huge",
         {large.back()},
         {S::NotMeasured, S::Met, S::MetWhereMeasured, S::MetWhereMeasured, S::NotMeasured, S::Met}},
        {"memory at 1,000,000",
         with(6, [](SizeResult& r) { r.merge.peakRssKiB = 64 * 1024 + 1; }),
         {S::Met, S::Met, S::Missed, S::Met, S::Met, S::Met}},
        {"a long gap at 1,000,000",
         with(6, [](SizeResult& r) { r.merge.longestEventGap = 0.6; }),
         {S::Met, S::Met, S::Met, S::Missed, S::Met, S::Met}},
        {"slow bare keys at 10,000",
         with(3, [](SizeResult& r) { r.merge.seconds = 1.6; }),
         {S::Missed, S::Met, S::Met, S::Met, S::Met, S::Met}},
        {"a statement over the limit",
         with(0, [](SizeResult& r) { r.merge.statements = 111; }),
         {S::Met, S::Missed, S::Met, S::Met, S::Met, S::Met}},
        {"memory at 100,000",
         with(5, [](SizeResult& r) { r.merge.peakRssKiB = 64 * 1024 + 1; }),
         {S::Met, S::Met, S::Missed, S::Met, S::Met, S::Met}},
        {"a long gap at 100,000",
         with(4, [](SizeResult& r) { r.merge.longestEventGap = 0.6; }),
         {S::Met, S::Met, S::Met, S::Missed, S::Met, S::Met}},
        {"no gap timed at 100,000",
         with(4, [](SizeResult& r) { r.merge.longestEventGap = -1; }),
         {S::Met, S::Met, S::Met, S::MetWhereMeasured, S::Met, S::Met}},
        {"3,000 statements at 50 ms",
         with(4, [](SizeResult& r) { r.merge.statements = 3000; }),
         {S::Met, S::Missed, S::Met, S::Met, S::Missed, S::Met}},
        {"targets differ",
         with(1, [](SizeResult& r) { r.identical = false; }),
         {S::Met, S::Met, S::Met, S::Met, S::Met, S::Missed}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Statuses(c.results), c.statuses) << c.what;
}

// A miss at one measured size decides the verdict even when other sizes weren't measured; those
// are still listed behind it. The ratios are 3/1 and 1/1, shown with one decimal.
TEST(ReportTest, TargetsReportNamesTheVerdictAndTheFigures)
{
    const std::string report = TargetsReport(CheckTargets({Size(10000, false, 3, 1), Size(10000, true, 1, 1)}));
    EXPECT_NE(report.find("merge/floor at most 1.5 at 10,000 and 100,000 customers, with and without secondary "
                          "indexes: **missed** (10,000: 3.0x (missed), 10,000 bare keys: 1.0x); not measured at "
                          "100,000, 100,000 bare keys\n"),
              std::string::npos)
        << report;
    // Neither size of the memory target was run, so the line has no figures and no list of missing
    // sizes.
    EXPECT_NE(report.find("merge peak RSS at most 64 MiB at 100,000 and 1,000,000 customers: not measured in this "
                          "run\n"),
              std::string::npos)
        << report;
    // Both rows have the default 50 statements, against 100 + 10000/250 = 140.
    EXPECT_NE(report.find("merge statements at most 100 + N/250 for N customers: **met** (10,000: 50 of 140, "
                          "10,000 bare keys: 50 of 140)\n"),
              std::string::npos)
        << report;
}

}  // namespace
}  // namespace harvoln::bench
