#pragma once
// The databases of one benchmark size: a source and a target of the same
// number of customers, generated from a seed, and the rows a merge of them
// must add to the target.
#include "billing/Generator.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace harvoln::billing {
class RawDb;
}

namespace harvoln::bench {

struct BenchPair {
    std::string source;
    std::string target;
};

struct PairData {
    billing::GenerationSummary source;
    billing::GenerationSummary target;
};

// Source: on average 2 devices, 2 subscription positions, 1 note and 1.5
// contracts per customer, balances cycling through every opening-balance
// case. Target: as many customers of its own with their own documents,
// numbered per month, or per year (no setting) when not monthly.
billing::GeneratorOptions SourceOptions(int customers, std::uint64_t seed);
billing::GeneratorOptions TargetOptions(int customers, std::uint64_t seed, bool monthly = true);

// (Re)creates both databases and fills them. The same arguments give the
// same rows.
PairData CreatePair(billing::RawDb& db, const BenchPair& pair, int customers, std::uint64_t seed, bool monthly = true);

// Drops every index but the primary key of every table of `database`, so a
// run can be measured without the schema's secondary indexes. Returns the
// number of indexes dropped.
int DropSecondaryIndexes(billing::RawDb& db, const std::string& database);

// The indexes of `database` other than the primary keys, as "table.index".
std::vector<std::string> SecondaryIndexes(billing::RawDb& db, const std::string& database);

// Rows a merge must add to each target table.
struct ExpectedRows {
    std::map<std::string, long long> added;
    long long customers = 0;
    long long requests = 0;  // payment requests, one position each
    long long payments = 0;
    long long contracts = 0;  // customers with a contract in the source

    // The statements the per-customer reference spends on the customers: a
    // contract probe for each, three per request, one per payment, four per
    // transferred contract.
    long long ReferenceStatementsForCustomers() const;
    std::string Describe() const;
};

// From the generated source: its row counts, and the opening balances its
// customers' balance cases call for.
ExpectedRows ExpectedNewRows(billing::RawDb& db, const std::string& source, const PairData& data);

std::map<std::string, long long> RowCounts(billing::RawDb& db, const std::string& database);

// What does not match: one line per table whose growth differs from the
// expected one (empty when all match).
std::vector<std::string> CheckNewRows(billing::RawDb& db, const std::string& target,
                                      const std::map<std::string, long long>& before, const ExpectedRows& expected);

}  // namespace harvoln::bench
