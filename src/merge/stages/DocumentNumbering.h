#pragma once
// The last stage: the new documents numbered in the target's style.
#include "merge/MergeFrame.h"
#include "merge/stages/OpeningBalances.h"

#include <QDate>

namespace harvoln {

// Document keys per numbering update.
inline constexpr int kNumberingBatchKeys = 5000;

// The documents of one kind the run wrote, and how they are numbered.
struct NumberedDocuments {
    const char* table;
    const char* key;
    const char* owner;
    const char* number;
    const char* numberText;
    const char* alsoSet;  // further assignments of the same update
};

inline constexpr NumberedDocuments kNumberedPayments{"Oplaty",  "O_INDEX",    "O_INDEXUSER",
                                                     "O_NUMER", "O_NUMERTXT", "O_KWOTADOROZLICZENIA = O_KWOTA"};
inline constexpr NumberedDocuments kNumberedRequests{
    "Pz", "PZ_INDEX", "PZ_INDEXUSER", "PZ_NUMER", "PZ_NUMERTXT", "PZ_SUMABRUTTO = PZ_KWOTADOROZLICZENIA"};

// The update that numbers the documents of `table` (qualified) with keys
// :p0, :p0 + :p1, ... up to :p4 owned by customers above :p5 up to :p6
// from number :p2 on, the number text ending in :p3. `everyKey`: the step
// is 1, so every key between is one of them.
QString NumberingUpdate(const QString& table, const NumberedDocuments& kind, bool everyKey);

// Reads the target's numbering setting (INI NumeracjaMiesieczna of operator
// 0) once into run.state.NumeracjaMiesieczna; a missing row reads as 0,
// yearly numbering. A value that is no whole number lets the opening
// balances go on expecting yearly numbers and is kept for the numbering to
// fail with (run.numberingUnreadable).
void ReadNumberingSetting(RunContext& run);

// "/month/year" for monthly numbering, else "/year".
QString NumberSuffix(bool monthly, const QDate& today);

// Numbers the new payments and payment requests in the target's style.
void NumberDocuments(RunContext& run, const DocumentKeysBefore& before);

}  // namespace harvoln
