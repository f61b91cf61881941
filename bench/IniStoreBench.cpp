// What a settings load and a settings save cost, next to the bare file operations they are built
// on: the baselines show how much the parsing and the temporary-file dance add.
//
// BM_DurableWrite/loaded:1 runs while another thread keeps the disk busy (4 MiB written and
// flushed again and again in the same file system), the way a shared machine or a desktop with a
// backup running is: there every flush waits for the disk, and what counts is how many a write
// needs. BM_DurableWrite/loaded:0 is the same on a quiet disk, where the fixed cost of each step
// shows. The folder is made under the temporary folder ($TMPDIR): it must lie on a real disk.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "platform/FileReplace.h"
#include "platform/IniStore.h"

namespace {

// A folder with a 20-key settings file in it, like the shell's own, removed afterwards.
class SettingsFolder {
 public:
  SettingsFolder() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/ini-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    path_ = folder_ + "/settings.ini";
    for (int section = 0; section < 4; ++section) {
      text_ += "[Section" + std::to_string(section) + "]\n";
      for (int key = 0; key < 5; ++key) {
        text_ += "Key" + std::to_string(key) + " = " + std::to_string(section * 100 + key) + "\n";
      }
      text_ += "\n";
    }
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    if (file == nullptr || std::fwrite(text_.data(), 1, text_.size(), file) != text_.size() ||
        std::fclose(file) != 0) {
      std::abort();
    }
  }
  ~SettingsFolder() { std::filesystem::remove_all(folder_); }
  SettingsFolder(const SettingsFolder&) = delete;
  SettingsFolder& operator=(const SettingsFolder&) = delete;

  const std::string& folder() const { return folder_; }
  const std::string& path() const { return path_; }
  const std::string& text() const { return text_; }

 private:
  std::string folder_;
  std::string path_;
  std::string text_;
};

void BM_ReadTenKeys(benchmark::State& state) {
  SettingsFolder folder;
  // Ten different keys spread over the sections, half read as text and half as numbers, the
  // way a window reads its settings when it opens.
  std::vector<std::pair<std::string, std::string>> names;
  for (int i = 0; i < 10; ++i) {
    names.emplace_back("Section" + std::to_string(i % 4), "Key" + std::to_string(i % 5));
  }
  for (auto _ : state) {
    for (size_t i = 0; i < names.size(); ++i) {
      const auto& [section, key] = names[i];
      if (i % 2 == 0) {
        benchmark::DoNotOptimize(platform::ReadProfileString(folder.path(), section, key, ""));
      } else {
        benchmark::DoNotOptimize(platform::ReadProfileInt(folder.path(), section, key, -1));
      }
    }
  }
}
BENCHMARK(BM_ReadTenKeys)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_Baseline_ReadFileOnce(benchmark::State& state) {
  SettingsFolder folder;
  char buffer[4096];
  for (auto _ : state) {
    const int fd = open(folder.path().c_str(), O_RDONLY | O_CLOEXEC);
    benchmark::DoNotOptimize(read(fd, buffer, sizeof buffer));
    close(fd);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Baseline_ReadFileOnce)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_WriteString(benchmark::State& state) {
  SettingsFolder folder;
  // Alternating values, so every call really changes the file and goes to disk.
  const char* const values[] = {"1024", "2048"};
  int turn = 0;
  for (auto _ : state) {
    if (!platform::WriteProfileString(folder.path(), "Section2", "Key3", values[turn ^= 1])) {
      state.SkipWithError("WriteProfileString failed");
      break;
    }
  }
}
BENCHMARK(BM_WriteString)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The cheapest write that still reaches the disk, without the temporary file that makes a save
// safe against a crash half way.
void BM_Baseline_WriteInPlaceFsync(benchmark::State& state) {
  SettingsFolder folder;
  for (auto _ : state) {
    const int fd = open(folder.path().c_str(), O_WRONLY | O_CLOEXEC);
    benchmark::DoNotOptimize(pwrite(fd, folder.text().data(), folder.text().size(), 0));
    benchmark::DoNotOptimize(fsync(fd));
    close(fd);
  }
}
BENCHMARK(BM_Baseline_WriteInPlaceFsync)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Keeps the disk busy while it lives: a thread writes 4 MiB to a file beside the settings and
// flushes it, over and over.
class DiskLoad {
 public:
  explicit DiskLoad(const std::string& folder) : path_(folder + "/load.bin") {
    thread_ = std::thread([this] {
      const std::string chunk(4u << 20, 'x');
      const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0) return;
      while (!stop_) {
        if (pwrite(fd, chunk.data(), chunk.size(), 0) < 0) break;
        fdatasync(fd);
      }
      close(fd);
      unlink(path_.c_str());
    });
  }
  ~DiskLoad() {
    stop_ = true;
    thread_.join();
  }
  DiskLoad(const DiskLoad&) = delete;
  DiskLoad& operator=(const DiskLoad&) = delete;

 private:
  std::string path_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// The file system the settings folder lies on, for the label: on tmpfs a flush costs nothing and
// the figures say nothing about a disk.
std::string FileSystemOf(const std::string& folder) {
  struct statfs info {};
  if (statfs(folder.c_str(), &info) != 0) return "unknown file system";
  switch (static_cast<unsigned long>(info.f_type)) {
    case 0xEF53:
      return "ext2/3/4";
    case 0x01021994:
      return "tmpfs (flushes cost nothing here)";
    case 0x58465342:
      return "xfs";
    case 0x9123683E:
      return "btrfs";
    default:
      return "file system 0x" + std::to_string(static_cast<unsigned long>(info.f_type));
  }
}

// The durable write, next to its baseline in the same iteration, so a load that changes over the
// run (other programs on the machine) weighs on both alike; with argument 1 another thread keeps
// the disk busy meanwhile. Each iteration times, in an order that turns with the iteration:
//   write_ms        one WriteProfileString on its own (content flushed and renamed before it
//                   returns; its folder is flushed by a background thread right after)
//   batch_write_ms  a write in a batch of four, as the settings are saved at exit, per write
//                   (the four go out in one replace at the batch's end)
//   inplace_ms      the baseline: the same bytes written over the file in place, then fsync
// and then the three steps of a durable replace done by hand, to show where a write's time goes:
//   new_file_flushed_ms, rename_ms, folder_flushed_ms
// The counters are the medians over the iterations; write_x and batch_write_x are the medians'
// ratios to inplace_ms.
void BM_DurableWrite(benchmark::State& state) {
  SettingsFolder folder;
  std::optional<DiskLoad> load;
  if (state.range(0) != 0) load.emplace(folder.folder());
  const std::string temp = folder.folder() + "/.settings.ini.new";
  std::vector<double> lone, batched, inPlace, newFile, renamed, folderFlushed;
  int turn = 0;
  const auto loneWrite = [&](const char* value) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = platform::WriteProfileString(folder.path(), "Section2", "Key3", value);
    lone.push_back(MsSince(start));
    return ok;
  };
  const auto batchWrite = [&](const char* value) {
    const auto start = std::chrono::steady_clock::now();
    platform::FlushBatch batch;
    for (int key = 0; key < 4; ++key) {
      platform::WriteProfileString(folder.path(), "Section1", "Key" + std::to_string(key), value);
    }
    const bool ok = batch.End();
    batched.push_back(MsSince(start) / 4);
    return ok;
  };
  const auto inPlaceWrite = [&] {
    std::string text(4096, '\0');
    const int fd = open(folder.path().c_str(), O_RDWR | O_CLOEXEC);
    text.resize(static_cast<size_t>(std::max<ssize_t>(0, pread(fd, text.data(), text.size(), 0))));
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(pwrite(fd, text.data(), text.size(), 0));
    benchmark::DoNotOptimize(fsync(fd));
    inPlace.push_back(MsSince(start));
    close(fd);
  };
  for (auto _ : state) {
    const char* value = (++turn % 2) ? "1024" : "2048";
    bool ok = true;
    switch (turn % 3) {
      case 0:
        ok = loneWrite(value) && batchWrite(value);
        inPlaceWrite();
        break;
      case 1:
        inPlaceWrite();
        ok = loneWrite(value) && batchWrite(value);
        break;
      default:
        ok = batchWrite(value);
        inPlaceWrite();
        ok = loneWrite(value) && ok;
        break;
    }
    if (!ok) {
      state.SkipWithError("WriteProfileString failed");
      break;
    }

    const std::string text = folder.text();
    auto start = std::chrono::steady_clock::now();
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    benchmark::DoNotOptimize(write(fd, text.data(), text.size()));
    benchmark::DoNotOptimize(fsync(fd));
    close(fd);
    newFile.push_back(MsSince(start));
    start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(rename(temp.c_str(), folder.path().c_str()));
    renamed.push_back(MsSince(start));
    start = std::chrono::steady_clock::now();
    fd = open(folder.folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    benchmark::DoNotOptimize(fsync(fd));
    close(fd);
    folderFlushed.push_back(MsSince(start));
  }
  const double baseline = Median(inPlace);
  state.counters["write_ms"] = Median(lone);
  state.counters["batch_write_ms"] = Median(batched);
  state.counters["inplace_ms"] = baseline;
  state.counters["write_x"] = baseline > 0 ? Median(lone) / baseline : 0;
  state.counters["batch_write_x"] = baseline > 0 ? Median(batched) / baseline : 0;
  state.counters["new_file_flushed_ms"] = Median(newFile);
  state.counters["rename_ms"] = Median(renamed);
  state.counters["folder_flushed_ms"] = Median(folderFlushed);
  state.SetLabel(FileSystemOf(folder.folder()));
}
BENCHMARK(BM_DurableWrite)
    ->ArgName("loaded")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(150)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
