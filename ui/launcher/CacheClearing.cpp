#include "ui/launcher/CacheClearing.h"

#include <optional>
#include <thread>

#include "platform/Folders.h"
#include "platform/Platform.h"
#include "ui/game/GameAnimations.h"

CacheClearingJob CurrentCacheClearingJob() {
  CacheClearingJob job;
  job.folder = platform::GetSpecialFolderPath(platform::SpecialFolder::kInternetCache);
  job.home = platform::CurrentBackend().GetEnv("HOME").value_or("");
  return job;
}

void ClearCaches(const CacheClearingJob& job) {
  TrimWorkingSets();
  ClearUrlCache();
  if (const std::optional<std::string> folder = CacheFolderToClear(job.folder, job.home)) {
    DeleteFolderContents(*folder);
  }
}

namespace {

void ReportCleared() {
  platform::MessageBoxModeless("清除缓存成功", "清除提示", MB_OK);
}

// A worker holds nothing of a window; its report is the last thing it does.
template <class Body>
void StartWorker(Body body) {
  std::thread(std::move(body)).detach();
}

}  // namespace

void StartClearCacheWorker() {
  StartWorker([job = CurrentCacheClearingJob()] {
    ClearCaches(job);
    ReportCleared();
  });
}

void StartGameClearCacheWorker(std::shared_ptr<GameWorkerState> state) {
  StartWorker([job = CurrentCacheClearingJob(), state = std::move(state)] {
    ClearCaches(job);
    platform::Sleep(kClearedFlagDelayMs);
    // The busy indicator sees this at the end of its round and stops.
    state->clearingCache = 0;
    ReportCleared();
  });
}
