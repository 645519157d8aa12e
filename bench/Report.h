#pragma once
// The benchmark's tables: measured figures of the merge and the floor per
// size, and the time projected at a given round-trip time.
#include "RunFigures.h"

#include <string>
#include <vector>

namespace harvoln::bench {

struct SizeResult {
    int customers = 0;
    RunFigures merge;
    RunFigures floor;
    bool identical = false;  // both targets compared equal, row counts as expected
    // The merge's statements that its rules tie to the customers: the
    // contract probe for each, three per request, one per payment, four per
    // transferred contract.
    long long mergeStatementsForCustomers = 0;
};

// Round-trip times of the projection, in milliseconds.
const std::vector<int>& ProjectedRoundTrips();

// Measured time plus one round trip per statement.
double ProjectedSeconds(const RunFigures& run, int roundTripMs);

// Both tables, aligned, as Markdown (readable on a terminal as well).
std::string MeasuredTable(const std::vector<SizeResult>& results);
std::string ProjectionTable(const std::vector<SizeResult>& results);

// Per size, the statements each run sent by kind (the server's Com_ counters).
std::string StatementMix(const std::vector<SizeResult>& results);

// Per size, the statement shapes the merge waited longest for.
std::string SlowestStatements(const std::vector<SizeResult>& results);

}  // namespace harvoln::bench
