// The launcher's settings load and one settings write on a 20-key static.ini, each next to its
// baseline: reading the same file once, and writing its bytes in place with one flush.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/CIniSettings.h"

namespace {

class StaticIni {
 public:
  StaticIni() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/mrvq-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    path_ = folder_ + "/static.ini";
    // The installation's keys, the user's settings, the date and the host overrides: 20 keys.
    text_ =
        "[mrvq]\ninner=1\nkey=\nuid=12345\nstart=1\ngid=317\nInstall=\nDName=\nhotkey=121\n"
        "hotName=F10\nfilename=678\nCloseType=1\nAutoStart=0\nnYear=2026\nnMouth=12\nnDay=18\n"
        "PortalHost=127.0.0.1:18650\nGameHost=127.0.0.1:18650\nPayHost=127.0.0.1:18650\n"
        "ForumHost=127.0.0.1:18650\nServiceSite=10000001\n";
    std::ofstream(path_, std::ios::binary) << text_;
  }
  ~StaticIni() { std::filesystem::remove_all(folder_); }
  const std::string& path() const { return path_; }
  const std::string& text() const { return text_; }

 private:
  std::string folder_;
  std::string path_;
  std::string text_;
};

void BM_LoadLauncherSettings(benchmark::State& state) {
  StaticIni ini;
  CIniSettings settings;
  settings.SetPath(ini.path());
  for (auto _ : state) {
    LauncherSettings s;
    settings.LoadLauncherSettings(s);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_LoadLauncherSettings)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Baseline_ReadStaticIniOnce(benchmark::State& state) {
  StaticIni ini;
  std::string buffer(4096, '\0');
  for (auto _ : state) {
    const int fd = ::open(ini.path().c_str(), O_RDONLY | O_CLOEXEC);
    benchmark::DoNotOptimize(::read(fd, buffer.data(), buffer.size()));
    ::close(fd);
  }
}
BENCHMARK(BM_Baseline_ReadStaticIniOnce)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SettingsWriteString(benchmark::State& state) {
  StaticIni ini;
  CIniSettings settings;
  settings.SetPath(ini.path());
  int i = 0;
  for (auto _ : state) {
    // Alternate values so every write really changes the file.
    benchmark::DoNotOptimize(settings.WriteString("hotName", (i++ & 1) != 0 ? "F9" : "F10"));
  }
}
BENCHMARK(BM_SettingsWriteString)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_Baseline_StaticIniInPlaceFsync(benchmark::State& state) {
  StaticIni ini;
  for (auto _ : state) {
    const int fd = ::open(ini.path().c_str(), O_WRONLY | O_CLOEXEC);
    benchmark::DoNotOptimize(::pwrite(fd, ini.text().data(), ini.text().size(), 0));
    ::fsync(fd);
    ::close(fd);
  }
}
BENCHMARK(BM_Baseline_StaticIniInPlaceFsync)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
