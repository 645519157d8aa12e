#pragma once
// The three stages of a merge run. They run inside the run's transaction,
// catch nothing and leave every failure to the frame in MergeRun.cpp.
#include "merge/MergeView.h"

namespace harvoln {

// Copies customers, devices, subscription positions and notes into the
// target with shifted keys, all customers into a new merge group.
void PrzepiszDane(MergeView& view);

// Records the numbering baselines, then writes each copied customer's
// opening balance and transfers its latest contract.
void BilansOtwarciaIUmowy(MergeView& view);

// Numbers the new payments and payment requests in the target's style,
// copies names and addresses into the requests and commits.
void UzgodnijNumeracjeIZatwierdz(MergeView& view);

}  // namespace harvoln
