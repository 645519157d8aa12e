// The progress line of a terminal run: percentage, time so far and the
// estimate of the time left.
#include "ProgressText.h"

#include <gtest/gtest.h>

namespace harvoln::console {
namespace {

using std::chrono::seconds;

TEST(ProgressTextTest, SaysHowFarHowLongAndHowLongStill)
{
    const struct {
        long long done;
        long long total;
        seconds elapsed;
        const char* text;
    } cases[] = {
        {0, 10000, seconds(0), "0% 0 z 10000 klientów, 0:00 minęło"},
        // Nothing done yet: nothing to estimate from.
        {0, 10000, seconds(9), "0% 0 z 10000 klientów, 0:09 minęło"},
        {4500, 10000, seconds(12), "45% 4500 z 10000 klientów, 0:12 minęło, ok. 0:15 zostało"},
        // The percentage rounds down: 100% only when all is done.
        {9999, 10000, seconds(100), "99% 9999 z 10000 klientów, 1:40 minęło, ok. 0:00 zostało"},
        {10000, 10000, seconds(75), "100% 10000 z 10000 klientów, 1:15 minęło"},
        {0, 0, seconds(3), "100% 0 z 0 klientów, 0:03 minęło"},
        // More done than counted at the start: never over 100%.
        {12, 10, seconds(3), "100% 12 z 10 klientów, 0:03 minęło"},
        {1, 3, seconds(3661), "33% 1 z 3 klientów, 1:01:01 minęło, ok. 2:02:02 zostało"},
        // Under a second gone: no estimate from that.
        {1, 1000000, seconds(0), "0% 1 z 1000000 klientów, 0:00 minęło"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ProgressText(c.done, c.total, c.elapsed).toStdString(), c.text);
    }
}

TEST(ProgressTextTest, DurationsAsAClockShowsThem)
{
    const struct {
        seconds duration;
        const char* text;
    } cases[] = {
        {seconds(0), "0:00"},       {seconds(7), "0:07"},       {seconds(59), "0:59"},
        {seconds(60), "1:00"},      {seconds(725), "12:05"},    {seconds(3599), "59:59"},
        {seconds(3600), "1:00:00"}, {seconds(3723), "1:02:03"}, {seconds(-5), "0:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DurationText(c.duration).toStdString(), c.text);
    }
}

TEST(ProgressTextTest, StatusLineFitsTheTerminal)
{
    const struct {
        const char* text;
        int columns;
        const char* fitted;
    } cases[] = {
        {"abcdef", 0, "abcdef"},  // width unknown
        {"abcdef", 7, "abcdef"},
        {"abcdef", 6, "abcde"},
        {"abcdef", 1, ""},
        {"zażółć gęślą", 5, "zażó"},  // a letter, not a byte, per column
        {"", 80, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SCOPED_TRACE(c.columns);
        EXPECT_EQ(FitToColumns(QString::fromUtf8(c.text), c.columns).toStdString(), c.fitted);
    }
}

}  // namespace
}  // namespace harvoln::console
