/*
 * Collects what a run cost and carries it between processes as text. On the server side, the rows
 * of two status reads go through ParseSessionStatus, and SetServerCounts subtracts the cost of the
 * reading itself. On the client side, memory comes from the process's own entries under /proc.
 * Serialize writes the figures one per line and Parse reads them back by the word that starts each
 * line, so a figure added to one has to be added to the other. StatementShape reduces statements
 * to a common text, so that waiting time can be summed per kind.
 */
#include "RunFigures.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace harvoln::bench {

namespace {

// Returns the number on the first line that begins with the field's name and a colon, or 0 when
// the file can't be opened or has no such line. Callers therefore can't tell a missing field from
// a real zero.
long long StatusField(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // With a start position of 0, rfind tests for a prefix only. The colon keeps a field from
        // matching a longer name that begins the same way.
        if (line.rfind(field + ":", 0) == 0)
            return std::stoll(line.substr(field.size() + 1));  // "VmHWM:   1234 kB"
    }
    return 0;
}

}  // namespace

// Works in one pass from left to right: "select 12.5, 'it\'s' from t1" becomes "select #, ? from
// t1". The 1 of t1 stays, because a digit that follows a letter, digit or underscore belongs to a
// name.
std::string StatementShape(const std::string& sql)
{
    std::string shape;
    // Each pass adds exactly one character, so the limit holds for the shape and not for the
    // statement. Statements that differ only after 110 shape characters count as the same shape.
    for (std::size_t i = 0; i < sql.size() && shape.size() < 110; ++i) {
        const char c = sql[i];
        if (c == '\'') {
            // A quoted text, its escaped quotes included.
            for (++i; i < sql.size() && sql[i] != '\''; ++i) {
                // Steps over the character after a backslash, so that an escaped quote doesn't end
                // the text early.
                if (sql[i] == '\\')
                    ++i;
            }
            shape += '?';
        } else if (std::isdigit(static_cast<unsigned char>(c))
                   && (shape.empty()
                       || (!std::isalnum(static_cast<unsigned char>(shape.back())) && shape.back() != '_'))) {
            // Takes in the rest of the number with its decimal point, so 7 and 1234.50 both leave
            // a single #.
            while (i + 1 < sql.size() && (std::isdigit(static_cast<unsigned char>(sql[i + 1])) || sql[i + 1] == '.'))
                ++i;
            shape += '#';
        } else if (c == '\n' || c == '\r' || c == '\t') {
            // Line breaks must not survive here, since Serialize writes each shape on one line and
            // Parse reads line by line.
            shape += ' ';
        } else {
            shape += c;
        }
    }
    while (!shape.empty() && shape.back() == ' ')
        shape.pop_back();
    return shape;
}

long long SessionCounters::Get(const std::string& name) const
{
    // Looks the name up without inserting it; a counter the server didn't report reads as 0.
    const auto it = values.find(name);
    return it == values.end() ? 0 : it->second;
}

const std::string& SessionStatusQuery()
{
    // The doubled backslash reaches the server as a single one, which makes LIKE take the
    // underscore literally instead of as any character.
    static const std::string sql =
        "SHOW SESSION STATUS WHERE Variable_name IN ('Questions', 'Bytes_received', "
        "'Bytes_sent') OR Variable_name LIKE 'Com\\_%'";
    return sql;
}

SessionCounters ParseSessionStatus(const std::vector<std::pair<std::string, std::string>>& rows)
{
    SessionCounters counters;
    for (const auto& [name, value] : rows) {
        try {
            // stoll throws both for text that isn't a number and for a number out of range; either
            // way the row is skipped and the rest still count.
            counters.values[name] = std::stoll(value);
        } catch (const std::exception&) {
            // Not a counter.
        }
    }
    // Get would turn a missing Questions into 0 and the run would seem to have sent no statements,
    // so its absence is an error here.
    if (counters.values.count("Questions") == 0)
        throw std::runtime_error("the server did not report the session's Questions counter");
    return counters;
}

// For a run of 50 statements the first read reports 51 and the second 52, and 2 * 51 - 52 gives 50
// again. This holds only if nothing else is sent on the session between the two reads.
void SetServerCounts(RunFigures& figures, const SessionCounters& first, const SessionCounters& second)
{
    // A status read counts itself and its own text among the received bytes
    // before it reads the counters; what it sends back shows only in the
    // next read. So: run = first - (second - first), and for the bytes sent
    // the first read alone.
    const auto runShare = [&](const std::string& name) { return 2 * first.Get(name) - second.Get(name); };
    figures.statements = runShare("Questions");
    figures.bytesToServer = runShare("Bytes_received");
    figures.bytesFromServer = first.Get("Bytes_sent");
    figures.commands.clear();
    for (const auto& [name, value] : first.values) {
        if (name.rfind("Com_", 0) != 0)
            continue;
        const long long share = runShare(name);
        // Kinds that come out at zero are left out. The status reads drop out this way too: their
        // own counter shows 1, then 2, and 2 * 1 - 2 is 0. The name is stored without its Com_
        // prefix.
        if (share != 0)
            figures.commands[name.substr(4)] = share;
    }
}

std::string RunFigures::Serialize() const
{
    std::ostringstream out;
    // Nine significant digits keep microseconds for times below 1000 seconds; the stream's default
    // of six would round 123.456789 to 123.457.
    out.precision(9);
    out << "seconds " << seconds << "\n"
        << "statements " << statements << "\n"
        << "bytes_to_server " << bytesToServer << "\n"
        << "bytes_from_server " << bytesFromServer << "\n"
        << "client_statements " << clientStatements << "\n"
        << "rss_before_kib " << rssBeforeKiB << "\n"
        << "peak_rss_kib " << peakRssKiB << "\n"
        << "group_key " << groupKey << "\n"
        << "waited_seconds " << waitedSeconds << "\n"
        << "longest_event_gap " << longestEventGap << "\n"
        << "event_points " << eventPoints << "\n"
        << "longest_gap_end_point " << longestGapEndPoint << "\n"
        << "repeat_check_seconds " << repeatCheckSeconds << "\n"
        << "written_rows_check_seconds " << writtenRowsCheckSeconds << "\n";
    for (const auto& [name, count] : commands)
        out << "com " << name << " " << count << "\n";
    // The shape goes last on its line because it contains blanks; Parse takes everything after the
    // count as the shape.
    for (const StatementTime& time : slowest)
        out << "shape " << time.seconds << " " << time.count << " " << time.shape << "\n";
    return out.str();
}

// Lines with an unknown name are skipped, and a figure without a line keeps its default, which is
// -1 for those that may go unmeasured. The slowest shapes keep the order in which they were
// written.
RunFigures RunFigures::Parse(const std::string& text)
{
    RunFigures figures;
    std::istringstream in(text);
    std::string line;
    bool any = false;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        if (name == "seconds")
            fields >> figures.seconds;
        else if (name == "statements")
            fields >> figures.statements;
        else if (name == "bytes_to_server")
            fields >> figures.bytesToServer;
        else if (name == "bytes_from_server")
            fields >> figures.bytesFromServer;
        else if (name == "client_statements")
            fields >> figures.clientStatements;
        else if (name == "rss_before_kib")
            fields >> figures.rssBeforeKiB;
        else if (name == "peak_rss_kib")
            fields >> figures.peakRssKiB;
        else if (name == "group_key")
            fields >> figures.groupKey;
        else if (name == "waited_seconds")
            fields >> figures.waitedSeconds;
        else if (name == "longest_event_gap")
            fields >> figures.longestEventGap;
        else if (name == "event_points")
            fields >> figures.eventPoints;
        else if (name == "longest_gap_end_point")
            fields >> figures.longestGapEndPoint;
        else if (name == "repeat_check_seconds")
            fields >> figures.repeatCheckSeconds;
        else if (name == "written_rows_check_seconds")
            fields >> figures.writtenRowsCheckSeconds;
        else if (name == "com") {
            std::string command;
            long long count = 0;
            fields >> command >> count;
            figures.commands[command] = count;
        } else if (name == "shape") {
            StatementTime time;
            fields >> time.seconds >> time.count;
            // Skips the blank after the count, then reads to the end of the line, since >> would
            // stop at the shape's first blank.
            std::getline(fields >> std::ws, time.shape);
            figures.slowest.push_back(time);
        } else
            continue;
        any = true;
    }
    // Without this, the output of a run that reported nothing would pass for a run of zero
    // seconds.
    if (!any)
        throw std::runtime_error("a run reported no figures");
    return figures;
}

long long ResidentKiB()
{
    return StatusField("VmRSS");
}

// Covers the time since the process started or since the last ResetPeakMemory, so the reset has to
// come before the work to be measured.
long long PeakResidentKiB()
{
    return StatusField("VmHWM");
}

void ResetPeakMemory()
{
    // "5" resets the peak resident size to the present one (Linux 4.0+).
    std::ofstream clear("/proc/self/clear_refs");
    // The text is buffered and reaches the kernel when the stream closes at the end of this
    // function. A failure isn't reported; the peak then still includes the earlier use.
    clear << "5";
}

}  // namespace harvoln::bench
