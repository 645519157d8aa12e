/*
 * Turns benchmark figures into Markdown tables and lists, a JSON array and verdicts on fixed
 * goals. The tables are collected as rows of text cells, header first, and Render aligns them at
 * the end. CheckTargets describes each goal as wording plus functions, Judge applies it to the
 * results, and TargetsReport words the outcome. Optional figures arrive as negative numbers or an
 * empty optional, and these helpers turn them into "-", null or "not measured" instead of letting
 * them pass as values.
 */
#include "Report.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <utility>

namespace harvoln::bench {

namespace {

using Table = std::vector<std::vector<std::string>>;

// The format must consume exactly one double. snprintf bounds the write, so text beyond 63
// characters is cut.
std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// 1234567 -> "1,234,567"
std::string Count(long long value)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come form whole groups of three: 1234567 gets
        // one before the 2 and one before the 5. The check on i stops 123456 from starting with a
        // comma.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += ',';
        text += digits[i];
    }
    return (value < 0 ? "-" : "") + text;
}

std::string Seconds(double seconds)
{
    // Short times keep milliseconds and longer ones a tenth: 3.14159 becomes "3.142" and 42.57
    // becomes "42.6".
    return Format(seconds < 10 ? "%.3f" : "%.1f", seconds);
}

std::string Ratio(double a, double b)
{
    // Covers division by zero, so a run without a usable time shows a dash. Otherwise 3 against 2
    // gives "1.5x" and 0.0123 against 1 gives "0.012x".
    if (b <= 0)
        return "-";
    // Two significant digits below 1: the merge against the reference is a
    // small fraction.
    return Format(a / b < 1 ? "%.2g" : "%.1f", a / b) + "x";
}

std::string Bytes(long long bytes)
{
    // KiB is the smallest unit, so 512 bytes read "0.5 KiB"; from 1,048,576 bytes on the figure is
    // in MiB.
    if (bytes < 1024 * 1024)
        return Format("%.1f KiB", bytes / 1024.0);
    return Format("%.1f MiB", bytes / (1024.0 * 1024.0));
}

// Takes KiB, the unit of the peak RSS figures, whereas Bytes takes plain bytes.
std::string MiB(long long kib)
{
    return Format("%.1f MiB", kib / 1024.0);
}

// Only the first character counts, so cells with a unit such as "1.5 s" pass. The lone "-" of an
// unmeasured figure passes too and does not turn a number column into a text column.
bool LooksNumeric(const std::string& cell)
{
    return !cell.empty() && (std::isdigit(static_cast<unsigned char>(cell[0])) || cell[0] == '-');
}

// Columns padded to their widest cell; columns of numbers right-aligned.
std::string Render(const Table& table)
{
    const auto length = [](const std::string& text) {
        // Characters, not bytes.
        return static_cast<std::size_t>(std::count_if(
            text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    };
    std::vector<std::size_t> width;
    std::vector<bool> numeric;
    for (std::size_t r = 0; r < table.size(); ++r) {
        const auto& row = table[r];
        // Rows may differ in length; new columns start at width 3, which leaves room for at least
        // two dashes and a colon in the separator row.
        width.resize(std::max(width.size(), row.size()), 3);
        numeric.resize(width.size(), true);
        for (std::size_t i = 0; i < row.size(); ++i) {
            width[i] = std::max(width[i], length(row[i]));
            // The header is skipped because its titles are text and would make every column
            // left-aligned.
            if (r > 0 && !LooksNumeric(row[i]))
                numeric[i] = false;
        }
    }
    // The first column is a row label and stays left-aligned even when it holds customer counts.
    if (!numeric.empty())
        numeric[0] = false;
    std::string out;
    for (std::size_t r = 0; r < table.size(); ++r) {
        out += "|";
        for (std::size_t i = 0; i < table[r].size(); ++i) {
            const std::string& cell = table[r][i];
            // Cannot underflow, since the first pass set the width to at least the length of each
            // cell in the column.
            const std::string pad(width[i] - length(cell), ' ');
            out += " " + (r > 0 && numeric[i] ? pad + cell : cell + pad) + " |";
        }
        out += "\n";
        // Markdown needs a separator row below the header. The colon's side sets the alignment,
        // and width - 1 dashes plus the colon fill the column exactly.
        if (r == 0) {
            out += "|";
            for (std::size_t i = 0; i < table[r].size(); ++i)
                out += " " + (numeric[i] ? std::string(width[i] - 1, '-') + ":" : ":" + std::string(width[i] - 1, '-'))
                       + " |";
            out += "\n";
        }
    }
    return out;
}

// The goals, as TargetsReport words them.
constexpr double kMaxMergeOverFloor = 1.5;
constexpr double kMaxPeakRssMiB = 64;
constexpr double kMaxEventGapSeconds = 0.5;
// This round trip is also one of ProjectedRoundTrips, so the figure behind the goal can be found
// in the projection table.
constexpr int kProjectionRoundTripMs = 50;
// The goal's wording spells this out as "2 minutes" and does not follow a change here.
constexpr double kMaxProjectedSeconds = 120;

double PeakMiB(const RunFigures& run)
{
    return run.peakRssKiB / 1024.0;
}

std::string GapCell(const RunFigures& run)
{
    // A negative gap means it was not measured; zero is a real result.
    return run.longestEventGap < 0 ? "-" : Format("%.3f", run.longestEventGap);
}

std::string IndexesCell(const SizeResult& r)
{
    return r.bareKeys ? "primary keys only" : "all";
}

// Compares addresses, not contents, so `run` must point into this very `r`, as the pointers from
// Runs do. A pointer to a copy would be named "before".
std::string RunName(const SizeResult& r, const RunFigures* run)
{
    if (run == &r.merge)
        return "merge";
    if (run == &r.floor)
        return "floor";
    return "before";
}

// The pointers refer to members of `r` and are valid only while it lives unchanged. The merge and
// the floor are always present, the earlier run only if there was one.
std::vector<const RunFigures*> Runs(const SizeResult& r)
{
    std::vector<const RunFigures*> runs{&r.merge, &r.floor};
    if (r.before)
        runs.push_back(&*r.before);
    return runs;
}

// A JSON number; null for what was not measured.
std::string JsonNumber(double value, bool measured = true)
{
    return measured ? Format("%.6g", value) : "null";
}

struct Goal {
    std::string text;
    // The sizes (customers, bare keys) the goal names; empty: every size run.
    std::vector<std::pair<int, bool>> sizes;
    // Met at one size; nothing when the size lacks the figure.
    std::function<std::optional<bool>(const SizeResult&)> met;
    // Called only for a size at which `met` returned a value, so it need not deal with a missing
    // figure.
    std::function<std::string(const SizeResult&)> figure;
};

// Sizes end up as measured or missing. A goal that names 10,000 and 100,000 customers, run only at
// 10,000 and met there, is "met where measured" with 100,000 listed as missing.
TargetOutcome Judge(const Goal& goal, const std::vector<SizeResult>& results)
{
    TargetOutcome outcome;
    outcome.target = goal.text;
    const auto named = [&](const SizeResult& r) {
        return goal.sizes.empty()
               || std::find(goal.sizes.begin(), goal.sizes.end(), std::pair{r.customers, r.bareKeys})
                      != goal.sizes.end();
    };
    std::vector<std::string> missing;
    // Finds named sizes that were not run at all. The empty result serves only to get a label in
    // the same form as the others.
    for (const auto& [customers, bare] : goal.sizes) {
        const bool run = std::any_of(results.begin(), results.end(), [&](const SizeResult& r) {
            return r.customers == customers && r.bareKeys == bare;
        });
        if (!run) {
            SizeResult absent;
            absent.customers = customers;
            absent.bareKeys = bare;
            missing.push_back(SizeLabel(absent));
        }
    }
    int measured = 0;
    bool missed = false;
    for (const SizeResult& r : results) {
        if (!named(r))
            continue;
        const std::optional<bool> met = goal.met(r);
        // The size was run but lacks this figure: it is reported as missing and counts neither for
        // nor against the goal.
        if (!met) {
            missing.push_back(SizeLabel(r));
            continue;
        }
        ++measured;
        missed = missed || !*met;
        outcome.figures +=
            (outcome.figures.empty() ? "" : ", ") + SizeLabel(r) + ": " + goal.figure(r) + (*met ? "" : " (missed)");
    }
    for (const std::string& label : missing)
        outcome.missing += (outcome.missing.empty() ? "" : ", ") + label;
    // The order decides: one miss outweighs any number of missing sizes, and having no measurement
    // at all has to be told apart before missing sizes can qualify a success.
    if (missed)
        outcome.status = TargetStatus::Missed;
    else if (measured == 0)
        outcome.status = TargetStatus::NotMeasured;
    else if (!missing.empty())
        outcome.status = TargetStatus::MetWhereMeasured;
    else
        outcome.status = TargetStatus::Met;
    return outcome;
}

}  // namespace

long long MergeStatementLimit(int customers)
{
    // Integer division, so the limit grows by one per full 250 customers: 10,100 customers allow
    // 140 statements and 100,000 allow 500.
    return 100 + customers / 250;
}

const std::vector<int>& ProjectedRoundTrips()
{
    static const std::vector<int> rtt{1, 10, 50};
    return rtt;
}

double ProjectedSeconds(const RunFigures& run, int roundTripMs)
{
    // Each statement is charged one round trip on top of the measured time: 20 s with 500
    // statements at 50 ms gives 20 + 25 = 45 s. The cast makes the product a floating-point one,
    // which keeps fractions of a second.
    return run.seconds + static_cast<double>(run.statements) * roundTripMs / 1000.0;
}

std::string SizeLabel(const SizeResult& result)
{
    return Count(result.customers) + (result.bareKeys ? " bare keys" : "");
}

// Cells belong to their headings by position alone, so a new column has to go into the same place
// in the header and in the row. Figures of the earlier run show "-" where it was not made.
std::string MeasuredTable(const std::vector<SizeResult>& results)
{
    Table table{{"Customers", "Indexes", "Merge s", "Floor s", "Merge/floor", "Before s", "Merge/before",
                 "Merge statements", "Merge statement limit", "Floor statements", "Before statements",
                 "Merge bytes to/from server", "Floor bytes to/from server", "Merge peak RSS", "Floor peak RSS",
                 "Longest event gap s", "Targets"}};
    for (const SizeResult& r : results) {
        table.push_back({Count(r.customers), IndexesCell(r), Seconds(r.merge.seconds), Seconds(r.floor.seconds),
                         Ratio(r.merge.seconds, r.floor.seconds), r.before ? Seconds(r.before->seconds) : "-",
                         r.before ? Ratio(r.merge.seconds, r.before->seconds) : "-", Count(r.merge.statements),
                         Count(MergeStatementLimit(r.customers)), Count(r.floor.statements),
                         r.before ? Count(r.before->statements) : "-",
                         Bytes(r.merge.bytesToServer) + " / " + Bytes(r.merge.bytesFromServer),
                         Bytes(r.floor.bytesToServer) + " / " + Bytes(r.floor.bytesFromServer), MiB(r.merge.peakRssKiB),
                         MiB(r.floor.peakRssKiB), GapCell(r.merge), r.identical ? "identical" : "DIFFER"});
    }
    return Render(table);
}

std::string ProjectionTable(const std::vector<SizeResult>& results)
{
    Table table{{"Customers", "Indexes"}};
    // The header and the rows below loop over the same list in the same order, so a round trip
    // added there gains its three columns in both.
    for (int rtt : ProjectedRoundTrips()) {
        const std::string at = " @ " + std::to_string(rtt) + " ms";
        table[0].push_back("Merge" + at);
        table[0].push_back("Floor" + at);
        table[0].push_back("Merge/floor" + at);
    }
    for (const SizeResult& r : results) {
        std::vector<std::string> row{Count(r.customers), IndexesCell(r)};
        for (int rtt : ProjectedRoundTrips()) {
            const double merge = ProjectedSeconds(r.merge, rtt);
            const double floor = ProjectedSeconds(r.floor, rtt);
            row.push_back(Seconds(merge) + " s");
            row.push_back(Seconds(floor) + " s");
            row.push_back(Ratio(merge, floor));
        }
        table.push_back(row);
    }
    return Render(table);
}

std::string StatementMix(const std::vector<SizeResult>& results)
{
    std::string out;
    for (const SizeResult& r : results) {
        for (const RunFigures* run : Runs(r)) {
            out +=
                "- " + Count(r.customers) + " customers, " + (r.bareKeys ? "bare keys, " : "") + RunName(r, run) + ":";
            bool first = true;
            for (const auto& [command, count] : run->commands) {
                out += std::string(first ? " " : ", ") + command + " " + Count(count);
                first = false;
            }
            // A negative count means it was not taken, and the part is left out.
            if (run->clientStatements >= 0)
                out += "; sent through the data-access layer: " + Count(run->clientStatements);
            // The last branch is reached by the earlier run alone and splits its total: 1,200
            // statements with 1,000 for per-customer rules leave 200 for the rest.
            if (run == &r.merge)
                out += "; limit: " + Count(MergeStatementLimit(r.customers));
            else if (run != &r.floor)
                out += "; per-customer rules: " + Count(r.referenceStatementsForCustomers)
                       + ", the rest: " + Count(run->statements - r.referenceStatementsForCustomers);
            out += "\n";
        }
    }
    return out;
}

std::string MergeTimeTable(const std::vector<SizeResult>& results)
{
    Table table{{"Customers", "Indexes", "Merge s", "Waiting for statements s", "Share of merge",
                 "Event points after the bulk copy", "Longest event gap s", "Longest gap ended at point",
                 "Repeat check s", "Repeat check share", "Written rows check s", "Written rows check share"}};
    // A check's time and its share of the merge's; "-" when not timed.
    const auto check = [](double seconds, double merge) {
        // Time and share are guarded separately: a check that was timed still shows its seconds
        // when the merge time is zero, and only the percentage becomes "-".
        return std::make_pair(seconds >= 0 ? Seconds(seconds) : "-",
                              seconds >= 0 && merge > 0 ? Format("%.1f%%", 100.0 * seconds / merge) : "-");
    };
    for (const SizeResult& r : results) {
        const RunFigures& m = r.merge;
        // A negative waiting time means it was not recorded, which blanks both the time and its
        // share. 30 s of waiting in a 40 s merge reads "75%".
        const bool waited = m.waitedSeconds >= 0;
        const auto [repeat, repeatShare] = check(m.repeatCheckSeconds, m.seconds);
        const auto [written, writtenShare] = check(m.writtenRowsCheckSeconds, m.seconds);
        table.push_back({Count(r.customers), IndexesCell(r), Seconds(m.seconds),
                         waited ? Seconds(m.waitedSeconds) : "-",
                         waited && m.seconds > 0 ? Format("%.0f%%", 100.0 * m.waitedSeconds / m.seconds) : "-",
                         m.eventPoints >= 0 ? Count(m.eventPoints) : "-", GapCell(m),
                         m.longestGapEndPoint >= 0 ? Count(m.longestGapEndPoint) : "-", repeat, repeatShare, written,
                         writtenShare});
    }
    return Render(table);
}

std::string SlowestStatements(const std::vector<SizeResult>& results)
{
    Table table{
        {"Customers", "Indexes", "Statement (numbers #, texts ?)", "Count", "Client waited s", "Share of merge"}};
    for (const SizeResult& r : results) {
        for (const StatementTime& time : r.merge.slowest) {
            // Keeps at most 90 bytes: a longer shape is cut to 87 and gets three dots.
            std::string shape = time.shape.size() > 90 ? time.shape.substr(0, 87) + "..." : time.shape;
            // A pipe ends a cell in a Markdown table, even inside backquotes, and would shift the
            // rest of the row.
            for (char& c : shape) {
                if (c == '|')
                    c = '/';
            }
            table.push_back({Count(r.customers), IndexesCell(r), "`" + shape + "`", Count(time.count),
                             Seconds(time.seconds),
                             r.merge.seconds > 0 ? Format("%.0f%%", 100.0 * time.seconds / r.merge.seconds) : "-"});
        }
    }
    return Render(table);
}

std::vector<TargetOutcome> CheckTargets(const std::vector<SizeResult>& results)
{
    // The flag is `bareKeys`, so each pair names one run: 100,000 customers with all indexes, then
    // with primary keys only.
    const std::vector<std::pair<int, bool>> largeSizes{{100000, false}, {100000, true}};
    // Memory and the window's events are held at --huge's size too.
    const std::vector<std::pair<int, bool>> flatSizes{{100000, false}, {100000, true}, {1000000, false}};
    const std::vector<Goal> goals{
        {"merge/floor at most " + Format("%.1f", kMaxMergeOverFloor)
             + " at 10,000 and 100,000 customers, with and without secondary indexes",
         {{10000, false}, {10000, true}, {100000, false}, {100000, true}},
         [](const SizeResult& r) -> std::optional<bool> {
             // Compares by multiplication, so no division by zero can occur. Exactly 1.5 times
             // still meets the goal: 3 s against a floor of 2 s passes. Without a positive floor
             // time the goal is not met.
             return r.floor.seconds > 0 && r.merge.seconds <= kMaxMergeOverFloor * r.floor.seconds;
         },
         [](const SizeResult& r) { return Ratio(r.merge.seconds, r.floor.seconds); }},
        {"merge statements at most 100 + N/250 for N customers",
         {},
         [](const SizeResult& r) -> std::optional<bool> {
             return r.merge.statements <= MergeStatementLimit(r.customers);
         },
         [](const SizeResult& r) {
             return Count(r.merge.statements) + " of " + Count(MergeStatementLimit(r.customers));
         }},
        {"merge peak RSS at most " + Format("%.0f", kMaxPeakRssMiB) + " MiB at 100,000 and 1,000,000 customers",
         flatSizes, [](const SizeResult& r) -> std::optional<bool> { return PeakMiB(r.merge) <= kMaxPeakRssMiB; },
         [](const SizeResult& r) { return MiB(r.merge.peakRssKiB); }},
        {"longest event gap after the bulk copy at most " + Format("%.1f", kMaxEventGapSeconds)
             + " s at 100,000 and 1,000,000 customers",
         flatSizes,
         [](const SizeResult& r) -> std::optional<bool> {
             // Returning nothing makes Judge list the size as missing; comparing the negative
             // value instead would count it as met.
             if (r.merge.longestEventGap < 0)
                 return std::nullopt;
             return r.merge.longestEventGap <= kMaxEventGapSeconds;
         },
         [](const SizeResult& r) { return GapCell(r.merge) + " s"; }},
        {"projected time at " + std::to_string(kProjectionRoundTripMs) + " ms round trip (measured + statements x "
             + std::to_string(kProjectionRoundTripMs) + " ms) under 2 minutes at 100,000 customers",
         largeSizes,
         [](const SizeResult& r) -> std::optional<bool> {
             // Strictly below the limit: 95 s measured with 500 statements projects to exactly 120
             // s and misses.
             return ProjectedSeconds(r.merge, kProjectionRoundTripMs) < kMaxProjectedSeconds;
         },
         [](const SizeResult& r) { return Seconds(ProjectedSeconds(r.merge, kProjectionRoundTripMs)) + " s"; }},
        {"targets identical (the merge's against the floor's and, where run, the reference's)",
         {},
         [](const SizeResult& r) -> std::optional<bool> { return r.identical; },
         [](const SizeResult& r) { return std::string(r.identical ? "identical" : "DIFFER"); }},
    };
    std::vector<TargetOutcome> outcomes;
    for (const Goal& goal : goals)
        outcomes.push_back(Judge(goal, results));
    return outcomes;
}

// Writes one list line per outcome, in the order of the goals. The figures in brackets already
// carry their own "(missed)" marks from Judge.
std::string TargetsReport(const std::vector<TargetOutcome>& outcomes)
{
    std::string out;
    for (const TargetOutcome& o : outcomes) {
        std::string verdict;
        switch (o.status) {
            case TargetStatus::Met:
                verdict = "**met**";
                break;
            case TargetStatus::Missed:
                verdict = "**missed**";
                break;
            case TargetStatus::NotMeasured:
                verdict = "not measured in this run";
                break;
            case TargetStatus::MetWhereMeasured:
                verdict = "met where measured";
                break;
        }
        out += "- " + o.target + ": " + verdict;
        if (!o.figures.empty())
            out += " (" + o.figures + ")";
        // With nothing measured the verdict says so already, and listing the sizes would only
        // repeat it.
        if (!o.missing.empty() && o.status != TargetStatus::NotMeasured)
            out += "; not measured at " + o.missing;
        out += "\n";
    }
    return out;
}

std::string ResultsJson(const std::vector<SizeResult>& results)
{
    std::string out = "[";
    for (std::size_t i = 0; i < results.size(); ++i) {
        const SizeResult& r = results[i];
        // The separator comes before each entry except the first, so no trailing comma can make
        // the JSON invalid. Counts are written without thousands separators, unlike in the tables,
        // to remain JSON numbers.
        out += std::string(i == 0 ? "\n" : ",\n") + "  {\"customers\": " + std::to_string(r.customers)
               + ", \"bare_keys\": " + (r.bareKeys ? "true" : "false") + ", \"merge_s\": " + JsonNumber(r.merge.seconds)
               + ", \"floor_s\": " + JsonNumber(r.floor.seconds)
               + ", \"before_s\": " + JsonNumber(r.before ? r.before->seconds : 0, r.before.has_value())
               + ", \"merge_statements\": " + std::to_string(r.merge.statements) + ", \"floor_statements\": "
               + std::to_string(r.floor.statements) + ", \"merge_peak_rss_mib\": " + JsonNumber(PeakMiB(r.merge))
               + ", \"longest_event_gap_s\": " + JsonNumber(r.merge.longestEventGap, r.merge.longestEventGap >= 0)
               + ", \"repeat_check_s\": " + JsonNumber(r.merge.repeatCheckSeconds, r.merge.repeatCheckSeconds >= 0)
               + ", \"written_rows_check_s\": "
               + JsonNumber(r.merge.writtenRowsCheckSeconds, r.merge.writtenRowsCheckSeconds >= 0)
               + ", \"identical\": " + (r.identical ? "true" : "false") + "}";
    }
    // Without results this gives "[]" on one line; otherwise the bracket closes on a line of its
    // own.
    return out + (results.empty() ? "]\n" : "\n]\n");
}

}  // namespace harvoln::bench
