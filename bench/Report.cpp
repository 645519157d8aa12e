#include "Report.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace harvoln::bench {

namespace {

using Table = std::vector<std::vector<std::string>>;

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
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += ',';
        text += digits[i];
    }
    return (value < 0 ? "-" : "") + text;
}

std::string Seconds(double seconds)
{
    return Format(seconds < 10 ? "%.3f" : "%.1f", seconds);
}

std::string Ratio(double a, double b)
{
    return b > 0 ? Format("%.1f", a / b) + "x" : "-";
}

std::string Bytes(long long bytes)
{
    if (bytes < 1024 * 1024)
        return Format("%.1f KiB", bytes / 1024.0);
    return Format("%.1f MiB", bytes / (1024.0 * 1024.0));
}

std::string MiB(long long kib)
{
    return Format("%.1f MiB", kib / 1024.0);
}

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
        width.resize(std::max(width.size(), row.size()), 3);
        numeric.resize(width.size(), true);
        for (std::size_t i = 0; i < row.size(); ++i) {
            width[i] = std::max(width[i], length(row[i]));
            if (r > 0 && !LooksNumeric(row[i]))
                numeric[i] = false;
        }
    }
    if (!numeric.empty())
        numeric[0] = false;
    std::string out;
    for (std::size_t r = 0; r < table.size(); ++r) {
        out += "|";
        for (std::size_t i = 0; i < table[r].size(); ++i) {
            const std::string& cell = table[r][i];
            const std::string pad(width[i] - length(cell), ' ');
            out += " " + (r > 0 && numeric[i] ? pad + cell : cell + pad) + " |";
        }
        out += "\n";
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

}  // namespace

const std::vector<int>& ProjectedRoundTrips()
{
    static const std::vector<int> rtt{1, 10, 50};
    return rtt;
}

double ProjectedSeconds(const RunFigures& run, int roundTripMs)
{
    return run.seconds + static_cast<double>(run.statements) * roundTripMs / 1000.0;
}

std::string MeasuredTable(const std::vector<SizeResult>& results)
{
    Table table{{"Customers", "Merge s", "Floor s", "Merge/floor", "Merge statements", "Floor statements",
                 "Statements per customer", "Merge bytes to/from server", "Floor bytes to/from server",
                 "Merge peak RSS", "Floor peak RSS", "Targets"}};
    for (const SizeResult& r : results) {
        table.push_back({Count(r.customers), Seconds(r.merge.seconds), Seconds(r.floor.seconds),
                         Ratio(r.merge.seconds, r.floor.seconds), Count(r.merge.statements),
                         Count(r.floor.statements),
                         Format("%.2f", r.customers > 0 ? double(r.merge.statements) / r.customers : 0.0),
                         Bytes(r.merge.bytesToServer) + " / " + Bytes(r.merge.bytesFromServer),
                         Bytes(r.floor.bytesToServer) + " / " + Bytes(r.floor.bytesFromServer),
                         MiB(r.merge.peakRssKiB), MiB(r.floor.peakRssKiB), r.identical ? "identical" : "DIFFER"});
    }
    return Render(table);
}

std::string ProjectionTable(const std::vector<SizeResult>& results)
{
    Table table{{"Customers"}};
    for (int rtt : ProjectedRoundTrips()) {
        const std::string at = " @ " + std::to_string(rtt) + " ms";
        table[0].push_back("Merge" + at);
        table[0].push_back("Floor" + at);
        table[0].push_back("Merge/floor" + at);
    }
    for (const SizeResult& r : results) {
        std::vector<std::string> row{Count(r.customers)};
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
        for (const auto& [name, run] : {std::pair<const char*, const RunFigures*>{"merge", &r.merge},
                                        std::pair<const char*, const RunFigures*>{"floor", &r.floor}}) {
            out += "- " + Count(r.customers) + " customers, " + name + ":";
            bool first = true;
            for (const auto& [command, count] : run->commands) {
                out += std::string(first ? " " : ", ") + command + " " + Count(count);
                first = false;
            }
            if (run->clientStatements >= 0)
                out += "; sent through the data-access layer: " + Count(run->clientStatements);
            if (run == &r.merge)
                out += "; per-customer rules: " + Count(r.mergeStatementsForCustomers) + ", the rest: "
                    + Count(r.merge.statements - r.mergeStatementsForCustomers);
            out += "\n";
        }
    }
    return out;
}

std::string SlowestStatements(const std::vector<SizeResult>& results)
{
    Table table{{"Customers", "Statement (numbers #, texts ?)", "Count", "Client waited s", "Share of merge"}};
    for (const SizeResult& r : results) {
        for (const StatementTime& time : r.merge.slowest) {
            std::string shape = time.shape.size() > 90 ? time.shape.substr(0, 87) + "..." : time.shape;
            for (char& c : shape) {
                if (c == '|')
                    c = '/';
            }
            table.push_back({Count(r.customers), "`" + shape + "`", Count(time.count), Seconds(time.seconds),
                             r.merge.seconds > 0 ? Format("%.0f%%", 100.0 * time.seconds / r.merge.seconds) : "-"});
        }
    }
    return Render(table);
}

}  // namespace harvoln::bench
