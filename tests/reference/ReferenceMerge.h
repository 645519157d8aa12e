#pragma once
// The merge written statement by statement, customer by customer, as the
// program first did it. Kept as the oracle of the differential tests and as
// the benchmark's "before": the set-based engine must leave the same rows.
//
// It differs from the first program in one point only: where it picks one row
// among several (a customer's latest contract, the latest payment request and
// payment of the numbering baselines) it orders by the date and then by the
// highest key, the rule the set-based engine documents.
#include "merge/MergeFrame.h"

namespace harvoln::reference {

// The whole run, frame included, with the per-customer stages.
void RunReferenceMerge(MergeView& view, const MergeOptions& options = {});

// The stages alone.
void PrzepiszDane(RunContext& run);
void BilansOtwarciaIUmowy(RunContext& run);
void UzgodnijNumeracje(RunContext& run);

}  // namespace harvoln::reference
