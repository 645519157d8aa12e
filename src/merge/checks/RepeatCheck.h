#pragma once
// A source merged again would give every customer a second time: before
// anything is written, the run looks for source customers that an earlier
// merge already copied into the target.
#include "merge/RunSummary.h"

#include <QString>

#include <vector>

namespace harvoln {

// The target's earlier merge groups (#FUZJA...) holding copies of the
// source's customers, by group key, with how many each holds. A copy is a
// customer of such a group whose copied columns hold, byte for byte as the
// target stores them, what a run would write for a source customer: every
// column of Userdb but the key, the customer number and the group, which a
// run shifts. One statement, in the server.
std::vector<EarlierMerge> FindEarlierCopies();

// What the operator is told of them: the groups, their dates and how many
// of the source's customers each holds.
QString RepeatText(const std::vector<EarlierMerge>& copies);

}  // namespace harvoln
