#pragma once
// Row-for-row comparison of two databases on one server: same tables, same
// columns in the same order, same rows. Used to prove that the merge and the
// set-based floor left identical targets.
#include <string>
#include <vector>

namespace harvoln::billing {
class RawDb;
}

namespace harvoln::billing {

// A column whose value is compared only by its start in one row: the merge
// group's name ends with the time of its run, which differs between runs.
struct MaskedValue {
    std::string table;
    std::string column;
    std::string keyColumn;
    std::string key;     // the row whose value is masked
    std::string prefix;  // what both values must start with
};

struct CompareOutcome {
    bool identical = true;
    int tables = 0;
    long long rows = 0;  // rows compared (of the left side)
    // Human-readable account of every difference found (the first rows that
    // differ in each table, limited).
    std::vector<std::string> differences;
};

// Compares database `left` with database `right`; `leftName` and `rightName`
// label the sides in the account of differences.
CompareOutcome CompareDatabases(billing::RawDb& db, const std::string& left, const std::string& right,
                                const std::string& leftName, const std::string& rightName,
                                const std::vector<MaskedValue>& masks = {}, int shownRowsPerTable = 3);

}  // namespace harvoln::billing
