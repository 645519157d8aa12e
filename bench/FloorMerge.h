#pragma once
// The merge written as the fewest set-based statements: whole tables moved
// with INSERT ... SELECT, keys, balances and document numbers computed by the
// server. It writes the same rows as the merge run, so the two targets can be
// compared row for row, and its time and statement count are the yardstick of
// what the server itself needs for a merge.
#include <QDate>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace harvoln::billing {
class RawDb;
}

namespace harvoln::bench {

// The source tables copied whole by position, in copy order.
const std::vector<std::string>& CopiedTables();

struct FloorInput {
    std::string source;  // database names, unquoted
    std::string target;
    // Columns of each copied source table, in their order in the table.
    std::map<std::string, std::vector<std::string>> columns;
    QDate today;
    std::string groupName;  // name of the merge group
};

// Reads the column lists of the copied tables of `source`.
std::map<std::string, std::vector<std::string>> ReadCopiedColumns(billing::RawDb& db, const std::string& source);

// The statements of the floor, transaction included, in order. `quote` turns
// a text into an escaped SQL literal for the connection that will run them.
std::vector<std::string> FloorStatements(const FloorInput& input,
                                         const std::function<std::string(const std::string&)>& quote);

// What the floor reads back after its run, on the same connection: the key of
// the merge group it created.
std::string FloorGroupKeyQuery();

}  // namespace harvoln::bench
