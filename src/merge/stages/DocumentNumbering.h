#pragma once
// The last stage: the new documents numbered in the target's style.
#include "merge/MergeFrame.h"
#include "merge/WrittenTables.h"
#include "merge/stages/OpeningBalances.h"

#include <QDate>

namespace harvoln {

// Document keys per numbering update.
inline constexpr int kNumberingBatchKeys = 5000;

// The update that numbers the documents of `table` (qualified) with keys
// :p0, :p0 + :p1, ... up to :p4 owned by customers above :p5 up to :p6
// from number :p2 on, the number text ending in :p3. `everyKey`: the step
// is 1, so every key between is one of them.
QString NumberingUpdate(const QString& table, const NumberedDocuments& kind, bool everyKey);

// The target `T`'s numbering setting (INI NumeracjaMiesieczna of operator
// 0): true for monthly numbering; a missing row reads as 0, yearly. A value
// that is no whole number fails, named as the reading helper names its
// failures; with `guess` it reads as yearly instead (the opening balances
// only expect numbers, the numbering applies them).
bool ReadMonthlyNumbering(const QString& T, bool guess = false);

// "/month/year" for monthly numbering, else "/year".
QString NumberSuffix(bool monthly, const QDate& today);

// Numbers the new payments and payment requests in the target's style.
void NumberDocuments(RunContext& run, const DocumentKeysBefore& before);

}  // namespace harvoln
