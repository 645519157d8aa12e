#pragma once
// The benchmark's tables: measured figures of the merge, the floor and the
// per-customer reference ("before") per size, the time projected at a given
// round-trip time, the targets the run met or missed, and the figures as JSON.
#include "RunFigures.h"

#include <optional>
#include <string>
#include <vector>

namespace harvoln::bench {

struct SizeResult {
    int customers = 0;
    bool bareKeys = false;  // every secondary index dropped, primary keys only
    RunFigures merge;
    RunFigures floor;
    std::optional<RunFigures> before;  // the per-customer reference, when run
    // Every target compared equal to the merge's, row counts as expected.
    bool identical = false;
    // The statements the reference's rules tie to the customers.
    long long referenceStatementsForCustomers = 0;
};

// The most statements the merge may send for a number of customers: a fixed
// set-up and a few per batch, never per customer.
long long MergeStatementLimit(int customers);

// Round-trip times of the projection, in milliseconds.
const std::vector<int>& ProjectedRoundTrips();

// Measured time plus one round trip per statement.
double ProjectedSeconds(const RunFigures& run, int roundTripMs);

// "10,000" or "10,000 bare keys".
std::string SizeLabel(const SizeResult& result);

// Both tables, aligned, as Markdown (readable on a terminal as well).
std::string MeasuredTable(const std::vector<SizeResult>& results);
std::string ProjectionTable(const std::vector<SizeResult>& results);

// Per size, the statements each run sent by kind (the server's Com_ counters).
std::string StatementMix(const std::vector<SizeResult>& results);

// Per size, how much of the merge's time went waiting for statements, the
// event points after the bulk copy, and the statement shapes the merge waited
// longest for.
std::string MergeTimeTable(const std::vector<SizeResult>& results);
std::string SlowestStatements(const std::vector<SizeResult>& results);

// The goals the merge is held to, and whether this run met each.
enum class TargetStatus { Met, Missed, NotMeasured, MetWhereMeasured };

struct TargetOutcome {
    std::string target;  // what is asked, in words
    TargetStatus status = TargetStatus::NotMeasured;
    std::string figures;  // the run's figures behind the verdict
    std::string missing;  // sizes the target names that the run did not measure
};

std::vector<TargetOutcome> CheckTargets(const std::vector<SizeResult>& results);
std::string TargetsReport(const std::vector<TargetOutcome>& outcomes);

// One object per size, in an array.
std::string ResultsJson(const std::vector<SizeResult>& results);

}  // namespace harvoln::bench
