// Flush batches and the folder part of a path: the part of platform/FileReplace.h that is the
// same on every system.
#include <set>
#include <utility>
#include <vector>

#include "platform/FileReplace.h"
#include "platform/FlushBatchState.h"

namespace platform {
namespace {

// The folders whose names wait for the flush at the end of this thread's batch.
struct BatchState {
  int depth = 0;
  std::set<std::string> folders;
  std::vector<std::function<bool()>> work;
};

// This thread's batch, on the heap from the outermost batch's start to its end, so no
// thread-local object is left with a destructor to run when the thread ends: MinGW's emulated
// thread-local storage can be freed before such destructors run, which then read freed memory.
thread_local BatchState* t_batch = nullptr;

BatchState& Batch() {
  if (t_batch == nullptr) t_batch = new BatchState;
  return *t_batch;
}

#ifdef _WIN32
// Windows takes both separators.
constexpr std::string_view kSeparators = "/\\";
#else
constexpr std::string_view kSeparators = "/";
#endif

}  // namespace

namespace detail {

int BatchDepth() {
  return t_batch != nullptr ? t_batch->depth : 0;
}

void FlushAtBatchEnd(const std::string& folder) {
  Batch().folders.insert(folder);
}

}  // namespace detail

std::string FolderOfPath(const std::string& path) {
  const size_t slash = path.find_last_of(kSeparators);
  if (slash == std::string::npos) return ".";
  if (slash == 0) return path.substr(0, 1);
#ifdef _WIN32
  // "C:" alone is the drive's current folder; its root is "C:/".
  if (slash == 2 && path[1] == ':') return path.substr(0, 3);
#endif
  return path.substr(0, slash);
}

FlushBatch::FlushBatch() {
  ++Batch().depth;
}

FlushBatch::~FlushBatch() {
  End();
}

bool FlushBatch::End() {
  if (ended_) return true;
  ended_ = true;
  BatchState& batch = Batch();
  if (batch.depth > 1) {
    --batch.depth;
    return true;
  }
  // The work runs while the batch still counts, so the files it replaces have their folders
  // flushed below with the rest; work that registers more work is run too.
  bool ok = true;
  while (!batch.work.empty()) {
    std::vector<std::function<bool()>> work = std::move(batch.work);
    batch.work.clear();
    for (const std::function<bool()>& step : work) ok = step() && ok;
  }
  batch.depth = 0;
  for (const std::string& folder : batch.folders) detail::FlushNames(folder);
  delete t_batch;
  t_batch = nullptr;
  return ok;
}

bool InFlushBatch() {
  return t_batch != nullptr && t_batch->depth > 0;
}

bool AtBatchEnd(std::function<bool()> work) {
  if (!InFlushBatch()) return work();
  Batch().work.push_back(std::move(work));
  return true;
}

}  // namespace platform
