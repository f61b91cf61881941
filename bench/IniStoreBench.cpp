// What a settings load and a settings save cost, next to the bare file operations they are built
// on: the baselines show how much the parsing and the temporary-file dance add.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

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

}  // namespace

BENCHMARK_MAIN();
