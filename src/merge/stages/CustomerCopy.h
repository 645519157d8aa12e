#pragma once
// The first stage: the customer tables copied whole.
#include "merge/MergeFrame.h"
#include "merge/stages/ContractTransfer.h"

namespace harvoln {

// Customers, devices, subscription positions and notes into the target with
// shifted keys, every customer into a new merge group; last, where the
// contract transfer finds the latest contracts.
ContractCandidates CopyCustomers(RunContext& run);

}  // namespace harvoln
