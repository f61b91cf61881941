// Clearing a cache folder of 50,000 files in 20 folders next to `rm -rf` of the same tree: the
// folder step walks the tree by descriptors and unlinks relative to them, as rm does, and should
// cost no more than a fifth over it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ui/launcher/CacheClearing.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 20;
constexpr int kFiles = 50000;

class CacheTree {
 public:
  CacheTree() {
    std::string pattern = fs::temp_directory_path().string() + "/cache-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
  }
  ~CacheTree() { fs::remove_all(root_); }
  CacheTree(const CacheTree&) = delete;
  CacheTree& operator=(const CacheTree&) = delete;

  // A fresh tree at `name`: 20 folders of 2,500 small files each, like an engine's cache records.
  std::string Make(const std::string& name) {
    const std::string top = root_ + "/" + name;
    fs::remove_all(top);
    fs::create_directories(top);
    const char record[200] = {};
    for (int d = 0; d < kFolders; ++d) {
      const std::string folder = top + "/" + std::to_string(d);
      ::mkdir(folder.c_str(), 0700);
      for (int f = 0; f < kFiles / kFolders; ++f) {
        char file[32];
        std::snprintf(file, sizeof file, "/%08x", f * 2654435761u);
        const int fd = ::open((folder + file).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::write(fd, record, sizeof record) != static_cast<ssize_t>(sizeof record)) {
          std::abort();
        }
        ::close(fd);
      }
    }
    return top;
  }

 private:
  std::string root_;
};

void BM_ClearCacheFolder50000Files(benchmark::State& state) {
  CacheTree tree;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string folder = tree.Make("cache");
    state.ResumeTiming();
    if (!DeleteFolderContents(folder)) std::abort();
  }
}
BENCHMARK(BM_ClearCacheFolder50000Files)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

void BM_Baseline_RmRf50000Files(benchmark::State& state) {
  CacheTree tree;
  for (auto _ : state) {
    state.PauseTiming();
    std::string folder = tree.Make("copy");
    std::string rm = "rm", flags = "-rf";
    std::vector<char*> argv = {rm.data(), flags.data(), folder.data(), nullptr};
    state.ResumeTiming();
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "rm", nullptr, nullptr, argv.data(), environ) != 0) std::abort();
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  }
}
BENCHMARK(BM_Baseline_RmRf50000Files)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

}  // namespace
