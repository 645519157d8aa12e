#pragma once
// A Galera cluster certifies a transaction's writes as one write set when it
// commits: a write set over the cluster's limits is refused only then, after
// the whole run's work, and so is one that a writer on another node got in
// the way of. The limits are checked before anything is written.
#include <QString>

namespace harvoln {

struct GaleraSettings {
    bool on = false;        // @@wsrep_on: the server is a cluster node
    long long maxRows = 0;  // wsrep_max_ws_rows; 0: no limit
    long long maxSize = 0;  // wsrep_max_ws_size, bytes; 0: no limit
};

// What a run will write in its one transaction.
struct RunWrites {
    long long rows = 0;
    long long bytes = 0;  // an estimate
};

// The refusal naming each limit the run would go over; empty when the run
// fits, or the server is no cluster node.
QString WriteSetRefusal(const GaleraSettings& settings, const RunWrites& writes);

// The server's settings through the shared connection. A server without
// wsrep_on (MySQL) is no cluster node.
GaleraSettings ReadGaleraSettings();

// The rows the run will write, counted on the source (the connection's
// default database), and their bytes estimated from the tables' average row
// lengths.
RunWrites EstimateRunWrites();

}  // namespace harvoln
