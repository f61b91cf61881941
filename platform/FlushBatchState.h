// Between the portable flush batches (platform/FlushBatch.cpp) and each system's ReplaceFile:
// what a batch on this thread holds, and how a folder's names reach the disk.
#pragma once

#include <string>

namespace platform::detail {

// How deep this thread's batches nest (0 outside a batch).
int BatchDepth();
// Leaves the flush of `folder`'s names to the end of this thread's batch.
void FlushAtBatchEnd(const std::string& folder);
// Puts the names in `folder` on the disk now (each system's own).
void FlushNames(const std::string& folder);

}  // namespace platform::detail
