// Extracting an archive of 2 MB whose end record claims more entries than its central directory
// holds (a truncated central directory), next to its baseline: the same archive with an honest
// end record. The claimed entries that are not there must cost nothing worth measuring, so the
// two should take about the same time. Each extraction goes into an emptied folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "package/ZipExtract.h"
#include "tests/unit/ZipTestArchive.h"

namespace {

namespace fs = std::filesystem;

// 13,797 entries of 152 bytes: 2 MiB of archive.
constexpr size_t kEntries = 13797;

class HostileWorkspace {
 public:
  static HostileWorkspace& Get() {
    static HostileWorkspace w;
    return w;
  }
  std::string truncated, valid, output;

 private:
  HostileWorkspace() {
    std::string pattern = "/tmp/mrvq-ziphostile-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    truncated = folder_ + "/truncated.zip";
    valid = folder_ + "/valid.zip";
    output = folder_ + "/out";
    ziptest::WriteBytes(truncated, ziptest::TruncatedCentralDirectory(kEntries));
    ziptest::WriteBytes(valid, ziptest::MakeZip(ziptest::SmallFiles(kEntries)));
  }
  ~HostileWorkspace() {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  std::string folder_;
};

void Extract(benchmark::State& state, const std::string& archive) {
  const std::string& out = HostileWorkspace::Get().output;
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code ec;
    fs::remove_all(out, ec);
    state.ResumeTiming();
    if (!ExtractZipToFolder(out, archive)) {
      state.SkipWithError("extraction failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(archive)));
}

void BM_ZipExtractTruncatedCentral2MB(benchmark::State& state) {
  Extract(state, HostileWorkspace::Get().truncated);
}
BENCHMARK(BM_ZipExtractTruncatedCentral2MB)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_Baseline_ZipExtractValid2MB(benchmark::State& state) {
  Extract(state, HostileWorkspace::Get().valid);
}
BENCHMARK(BM_Baseline_ZipExtractValid2MB)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
