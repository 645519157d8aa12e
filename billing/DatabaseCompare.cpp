/*
 * Compares two databases over one connection: it reads table and column names from
 * information_schema, then loads each table found on both sides in full and compares the rows in
 * memory. CompareDatabases drives this, and the helpers build one SELECT per side, ordered and
 * digested alike, so that equal tables give equal results. Only when the results differ does a
 * walk over both row lists pick out rows to show. Findings gather in one CompareOutcome, whose
 * identical flag starts true and is only ever cleared.
 */
#include "billing/DatabaseCompare.h"

#include "billing/RawDb.h"

#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>

namespace harvoln::billing {

namespace {

using billing::RawDb;

// The BASE TABLE filter leaves views out, so a view that exists on one side only is not reported.
std::vector<std::string> Tables(RawDb& db, const std::string& database)
{
    std::vector<std::string> tables;
    for (const RawDb::Row& row : db.Query("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                                          + db.Quote(database) + " AND TABLE_TYPE = 'BASE TABLE' ORDER BY TABLE_NAME"))
        tables.push_back(row.at(0).value_or(std::string()));
    return tables;
}

std::vector<std::string> Columns(RawDb& db, const std::string& database, const std::string& table)
{
    std::vector<std::string> columns;
    // ORDINAL_POSITION keeps the table's own column order, so the same columns in another order
    // count as a difference.
    for (const RawDb::Row& row :
         db.Query("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = " + db.Quote(database)
                  + " AND TABLE_NAME = " + db.Quote(table) + " ORDER BY ORDINAL_POSITION"))
        columns.push_back(row.at(0).value_or(std::string()));
    return columns;
}

std::string Join(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

// Every column, the masked one replaced by a marker when it starts as it
// should, ordered by all columns so both sides line up; then the digest of
// the row's bytes.
std::string SelectAll(RawDb& db, const std::string& database, const std::string& table,
                      const std::vector<std::string>& columns, const std::vector<MaskedValue>& masks)
{
    std::vector<std::string> list;
    for (const std::string& column : columns) {
        std::string expression = RawDb::QuoteName(column);
        for (const MaskedValue& mask : masks) {
            if (mask.table != table || mask.column != column)
                continue;
            // With key '7' and prefix 'Run ' the column becomes IF(key = '7' AND LEFT(col, 4) =
            // 'Run ', 'Run ...', col). Other rows, and a value with another start, keep the real
            // value and are compared in full. The expression is built anew on each match, so of
            // several masks on one column the last counts.
            expression = "IF(" + RawDb::QuoteName(mask.keyColumn) + " = " + db.Quote(mask.key) + " AND LEFT("
                         + RawDb::QuoteName(column) + ", " + std::to_string(mask.prefix.size())
                         + ") = " + db.Quote(mask.prefix) + ", " + db.Quote(mask.prefix + "...") + ", "
                         + RawDb::QuoteName(column) + ")";
        }
        list.push_back(expression);
    }
    // Sorting is by position in the select list ("1, 2, 3" for three columns), so a masked column
    // sorts by its marker and not by the value it hides. The digest, appended later, is not a sort
    // key.
    std::string order;
    for (std::size_t i = 1; i <= columns.size(); ++i)
        order += (i > 1 ? ", " : "") + std::to_string(i);
    // Last, a digest of the row's bytes: the values above come through the
    // connection's character set, which may show two different bytes alike
    // (as '?').
    std::vector<std::string> bytes;
    // CONCAT_WS skips NULL arguments, which would let NULL vanish from the digest. 'N' and the
    // separator '|' are not hex digits, so neither can be mistaken for data: 'ab' followed by NULL
    // gives "6162|N", while an empty string adds nothing between its separators.
    for (const std::string& expression : list)
        bytes.push_back("COALESCE(HEX(CAST(" + expression + " AS BINARY)), 'N')");
    list.push_back("SHA2(CONCAT_WS('|', " + Join(bytes) + "), 256)");
    return "SELECT " + Join(list) + " FROM " + RawDb::QuoteName(database) + "." + RawDb::QuoteName(table) + " ORDER BY "
           + order;
}

std::string RowText(const std::vector<std::string>& columns, const RawDb::Row& row, const RawDb::Row* other)
{
    std::string text;
    // The row has one value more than there are columns, the digest, and this bound keeps it out
    // of the text. A row that differs in its digest alone is therefore shown without a star.
    for (std::size_t i = 0; i < columns.size() && i < row.size(); ++i) {
        const bool differs = other != nullptr && (i >= other->size() || (*other)[i] != row[i]);
        text += (i > 0 ? ", " : "") + std::string(differs ? "*" : "") + columns[i] + "="
                + (row[i] ? "'" + *row[i] + "'" : std::string("NULL"));
    }
    return "(" + text + ")";
}

// Order of the first column as the server sorts it: numbers by value, texts
// by their bytes (close enough to show which side lacks a row).
bool FirstColumnLess(const RawDb::Row& a, const RawDb::Row& b)
{
    const std::optional<std::string>& x = a.at(0);
    const std::optional<std::string>& y = b.at(0);
    if (!x || !y)
        return !x && y;  // NULL first
    try {
        // Both texts must parse to their last character to count as numbers, so 9 sorts before 10,
        // but "12a" falls through to the byte comparison. stold throws on text without a number or
        // out of range, which leads there too.
        std::size_t xEnd = 0;
        std::size_t yEnd = 0;
        const long double xv = std::stold(*x, &xEnd);
        const long double yv = std::stold(*y, &yEnd);
        if (xEnd == x->size() && yEnd == y->size())
            return xv < yv;
    } catch (const std::exception&) {
    }
    return *x < *y;
}

}  // namespace

CompareOutcome CompareDatabases(RawDb& db, const std::string& left, const std::string& right,
                                const std::string& leftName, const std::string& rightName,
                                const std::vector<MaskedValue>& masks, int shownRowsPerTable)
{
    CompareOutcome outcome;
    const std::vector<std::string> leftTables = Tables(db, left);
    const std::vector<std::string> rightTables = Tables(db, right);
    std::set<std::string> all(leftTables.begin(), leftTables.end());
    all.insert(rightTables.begin(), rightTables.end());

    for (const std::string& table : all) {
        const bool inLeft = std::find(leftTables.begin(), leftTables.end(), table) != leftTables.end();
        const bool inRight = std::find(rightTables.begin(), rightTables.end(), table) != rightTables.end();
        if (!inLeft || !inRight) {
            outcome.identical = false;
            outcome.differences.push_back("table " + table + " exists only in " + (inLeft ? leftName : rightName));
            continue;
        }
        ++outcome.tables;
        const std::vector<std::string> columns = Columns(db, left, table);
        const std::vector<std::string> rightColumns = Columns(db, right, table);
        if (columns != rightColumns) {
            outcome.identical = false;
            outcome.differences.push_back("table " + table + " has other columns: " + leftName + " (" + Join(columns)
                                          + "), " + rightName + " (" + Join(rightColumns) + ")");
            continue;
        }
        // The column lists were found equal above, so one list serves both queries and the results
        // line up value by value.
        const std::vector<RawDb::Row> a = db.Query(SelectAll(db, left, table, columns, masks));
        const std::vector<RawDb::Row> b = db.Query(SelectAll(db, right, table, columns, masks));
        outcome.rows += static_cast<long long>(a.size());
        if (a == b)
            continue;

        outcome.identical = false;
        outcome.differences.push_back("table " + table + ": " + leftName + " has " + std::to_string(a.size())
                                      + " rows, " + rightName + " has " + std::to_string(b.size()));
        // Both sides are in the order of all columns, key first: walk them
        // together and show the first rows that do not match.
        std::size_t i = 0;
        std::size_t j = 0;
        int shown = 0;
        while ((i < a.size() || j < b.size()) && shown < shownRowsPerTable) {
            if (i < a.size() && j < b.size() && a[i] == b[j]) {
                ++i;
                ++j;
                continue;
            }
            // The limit counts differences and not lines: a pair with the same key takes two lines
            // but counts once.
            ++shown;
            const bool sameKey = i < a.size() && j < b.size() && a[i].at(0) == b[j].at(0);
            if (sameKey) {
                outcome.differences.push_back("  " + leftName + ":  " + RowText(columns, a[i], &b[j]));
                outcome.differences.push_back("  " + rightName + ": " + RowText(columns, b[j], &a[i]));
                ++i;
                ++j;
            } else if (j >= b.size() || (i < a.size() && FirstColumnLess(a[i], b[j]))) {
                // With keys 1, 2, 4 on the left and 1, 3, 4 on the right, 2 is reported as only
                // left, then 3 as only right, and the two 4s meet again. Advancing just the side
                // with the smaller key is what brings the lists back in step.
                outcome.differences.push_back("  only in " + leftName + ":  " + RowText(columns, a[i], nullptr));
                ++i;
            } else {
                outcome.differences.push_back("  only in " + rightName + ": " + RowText(columns, b[j], nullptr));
                ++j;
            }
        }
    }
    return outcome;
}

}  // namespace harvoln::billing
