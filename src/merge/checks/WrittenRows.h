#pragma once
// What a merge wrote, compared in the server with what the source and the
// rules call for: rows per written table, every copied row byte for byte
// as the target stores it, the opening balances, the transferred contracts
// and the numbering of the new documents. No row travels to the client;
// only the first difference of each table does.
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace harvoln {

struct RunState;

// Where a merge's rows are in the target and what they came from.
struct MergedRows {
    int OffsetUser = 0;  // its customers: OffsetUser < U_INDEX <= highestCustomer
    long long highestCustomer = 0;
    int group = 0;  // its merge group
    QString groupName;
    QDate day;             // the day its documents were written on
    bool monthly = false;  // numbered per month
    // The numbers its new documents continue; -1 when no longer known (a
    // verification after the run): then they must only follow each other.
    long long latestRequestNumber = -1;
    long long latestPaymentNumber = -1;
};

// One written table's comparison: `difference` empty when it agrees.
struct TableVerdict {
    QString table;
    QString difference;
};

// Every written table, in the order the run writes them; `between`, when
// given, runs after each table (the window handles its events there).
std::vector<TableVerdict> CompareMergedRows(const MergedRows& merge, const std::function<void()>& between = {});

// The run's own rows before its commit. Throws Exception naming the first
// table that differs, its first differing key, what differs and the
// target's triggers on that table.
void CheckWrittenRows(const RunState& state, const QDate& today, long long latestRequestNumber,
                      long long latestPaymentNumber, const std::function<void()>& between = {});

// A committed merge, found by its group's key or name. Throws Exception
// when there is no such merge group.
MergedRows MergedRowsOfGroup(const QString& group);

// The target's triggers on a table, by name.
QStringList TriggersOf(const QString& table);

}  // namespace harvoln
