// Clearing a cache folder of 50,000 files in 20 folders next to `rm -rf` of the same tree, both
// written to the disk first and timed in alternating pairs: the folder step walks the tree by
// descriptors and unlinks relative to them, as rm does, and should cost no more than a fifth
// over it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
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

// Deletes `folder` with `rm -rf`, as a shell script would.
void RmRf(std::string folder) {
  std::string rm = "rm", flags = "-rf";
  std::vector<char*> argv = {rm.data(), flags.data(), folder.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, "rm", nullptr, nullptr, argv.data(), environ) != 0) std::abort();
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
}

// Both trees are written to the disk before either is deleted (a cache folder has long been on
// the disk when the player clears it; deleting a tree still in the page cache costs a tenth).
void SyncToDisk(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0 || ::syncfs(fd) != 0) std::abort();
  ::close(fd);
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One pair an iteration: ours and `rm -rf`, each on a fresh tree of its own synced to the disk,
// the order swapped from one pair to the next so that a change of load hits both sides. The
// time is ours; the counters give each side's median, the median of the pairs' ratios
// (ours / rm) and their spread (lowest, quartiles, highest).
void BM_ClearCacheFolderVsRmRf50000Files(benchmark::State& state) {
  CacheTree tree;
  std::vector<double> ours, rm, ratios;
  for (auto _ : state) {
    const std::string a = tree.Make("cache");
    const std::string b = tree.Make("copy");
    SyncToDisk(a);
    const bool oursFirst = ours.size() % 2 == 0;
    double o = 0, r = 0;
    if (oursFirst) {
      o = Seconds([&] {
        if (!DeleteFolderContents(a)) std::abort();
      });
      r = Seconds([&] { RmRf(b); });
    } else {
      r = Seconds([&] { RmRf(b); });
      o = Seconds([&] {
        if (!DeleteFolderContents(a)) std::abort();
      });
    }
    state.SetIterationTime(o);
    ours.push_back(o);
    rm.push_back(r);
    ratios.push_back(o / r);
    std::printf("pair %zu (%s first): ours %.1f ms, rm -rf %.1f ms, ratio %.2f\n", ours.size(),
                oursFirst ? "ours" : "rm", o * 1e3, r * 1e3, o / r);
  }
  auto at = [](std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const double i = q * static_cast<double>(v.size() - 1);
    const auto lo = static_cast<size_t>(i);
    const size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (i - static_cast<double>(lo)) * (v[hi] - v[lo]);
  };
  state.counters["ours_ms"] = at(ours, 0.5) * 1e3;
  state.counters["rm_ms"] = at(rm, 0.5) * 1e3;
  state.counters["ratio"] = at(ratios, 0.5);
  state.counters["ratio_min"] = at(ratios, 0);
  state.counters["ratio_q1"] = at(ratios, 0.25);
  state.counters["ratio_q3"] = at(ratios, 0.75);
  state.counters["ratio_max"] = at(ratios, 1);
  double load[3] = {};
  if (::getloadavg(load, 3) > 0) state.counters["load1"] = load[0];
}
BENCHMARK(BM_ClearCacheFolderVsRmRf50000Files)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(8);

}  // namespace
