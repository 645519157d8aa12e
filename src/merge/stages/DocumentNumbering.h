#pragma once
// The last stage: the new documents numbered in the target's style, then the
// commit.
#include "merge/MergeFrame.h"
#include "merge/stages/OpeningBalances.h"

#include <QDate>

namespace harvoln {

// Document keys per numbering update.
inline constexpr int kNumberingBatchKeys = 5000;

// "/month/year" for monthly numbering, else "/year".
QString NumberSuffix(bool monthly, const QDate& today);

// Numbers the new payments and payment requests in the target's style and
// commits.
void NumberDocumentsAndCommit(RunContext& run, const DocumentKeysBefore& before);

}  // namespace harvoln
