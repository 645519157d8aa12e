#pragma once
// What one run (the merge or the floor) cost: wall time, the statements and
// bytes the server counted for the run's session, and the client's memory.
// A run happens in a process of its own; it hands its figures to the parent
// as "name value" lines.
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace harvoln::bench {

// The session counters read by one SHOW SESSION STATUS.
struct SessionCounters {
    std::map<std::string, long long> values;  // Questions, Bytes_*, Com_*
    long long Get(const std::string& name) const;
};

// The statement that reads the session counters (it counts as a statement
// itself, which RunShare takes out again).
const std::string& SessionStatusQuery();
SessionCounters ParseSessionStatus(const std::vector<std::pair<std::string, std::string>>& rows);

// Time the client waited for the statements of one shape (the text with
// numbers and quoted texts blanked out).
struct StatementTime {
    std::string shape;
    long long count = 0;
    double seconds = 0;
};

// "insert `t`.Pz(...) values ( 501, '2024-01-02', ..." -> "insert `t`.Pz(...) values ( #, ?, ..."
std::string StatementShape(const std::string& sql);

struct RunFigures {
    double seconds = 0;
    long long statements = 0;                   // counted by the server
    long long bytesToServer = 0;                // the server's Bytes_received
    long long bytesFromServer = 0;              // the server's Bytes_sent
    std::map<std::string, long long> commands;  // Com_* that moved, by name
    long long clientStatements = -1;            // as our own code counted them (-1: not counted)
    long long rssBeforeKiB = 0;
    long long peakRssKiB = 0;
    std::string groupKey;                // key of the merge group the run created
    std::vector<StatementTime> slowest;  // by time, longest first (merge only)
    double waitedSeconds = -1;           // client's wait for all statements (-1: not timed)
    // Event-processing points after the bulk copy (-1: not measured): the
    // longest time between two consecutive ones, and the point it ended at
    // (1 is the first after the end of the bulk copy).
    double longestEventGap = -1;
    int eventPoints = -1;
    int longestGapEndPoint = -1;
    // The merge's own checks (-1: not timed): the search for an earlier
    // merge of the source, and the check of the written rows before the
    // commit.
    double repeatCheckSeconds = -1;
    double writtenRowsCheckSeconds = -1;

    std::string Serialize() const;
    static RunFigures Parse(const std::string& text);
};

// The run's share of the session counters, from two status reads made one
// right after the other at the end of the run: the second read shows what a
// read itself adds, which is taken out of the first.
void SetServerCounts(RunFigures& figures, const SessionCounters& first, const SessionCounters& second);

// The client's resident memory from /proc/self/status. ResetPeakMemory makes
// the peak start again from the present size.
long long ResidentKiB();
long long PeakResidentKiB();
void ResetPeakMemory();

}  // namespace harvoln::bench
