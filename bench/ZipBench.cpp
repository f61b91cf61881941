// Extraction of the plug-in package the build makes, and of a generated archive of about 200 MB
// in 2,000 files, each next to two baselines: the floor, a bare minizip loop in this process
// (every entry read and written to its path, no checks, no name rules), timed in turns with ours
// in the same row, and Info-ZIP's "unzip -o -q" extracting the same archive to the same disk in
// a row of its own (a process of its own, and Debian's build inflates without zlib, so it is
// slower than the floor on large archives). Every extraction goes into an emptied folder, after a
// sync, so no side pays for another's writes.
//
// The generated archive is made once, deterministically (fixed content, names and times), in a
// folder under /tmp that is removed when the benchmark ends.
#include <benchmark/benchmark.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "package/ZipExtract.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The shape of a generated archive: `folders` folders of `files` files of `size` bytes each.
struct Shape {
  int folders;
  int files;
  size_t size;
};
// Bytes drawn from 64 symbols compress to about three quarters: 128 KiB a file gives about
// 100 KB in the archive, 200 MB for the 2,000 files.
constexpr Shape kBig = {20, 100, 128 * 1024};
// Many small files, where what each file costs beside its bytes shows: 10,000 files of 1 KiB.
constexpr Shape kMany = {100, 100, 1024};

class Workspace {
 public:
  static Workspace& Get() {
    static Workspace w;
    return w;
  }
  const std::string& folder() const { return folder_; }
  std::string Output() const { return folder_ + "/out"; }

  // The generated archive, made on first use.
  const std::string& BigArchive() {
    if (big_.empty()) big_ = MakeArchive(folder_ + "/big.zip", kBig);
    return big_;
  }
  const std::string& ManyFilesArchive() {
    if (many_.empty()) many_ = MakeArchive(folder_ + "/many.zip", kMany);
    return many_;
  }

 private:
  Workspace() {
    std::string pattern = "/tmp/mrvq-zipbench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
  }
  ~Workspace() {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  static std::string MakeArchive(const std::string& path, const Shape& shape) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) std::abort();
    static const char kSymbols[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 \n";
    uint64_t state = 0x9E3779B97F4A7C15u;
    std::string content(shape.size, '\0');
    for (int d = 0; d < shape.folders; ++d) {
      for (int f = 0; f < shape.files; ++f) {
        for (char& c : content) {
          state ^= state << 13;
          state ^= state >> 7;
          state ^= state << 17;
          c = kSymbols[state & 63];
        }
        char name[32];
        std::snprintf(name, sizeof(name), "d%02d/f%04d.bin", d, d * shape.files + f);
        zip_fileinfo info{};
        info.dosDate = (((2024 - 1980) << 9 | 5 << 5 | 6) << 16) | (7 << 11 | 8 << 5 | 5);
        info.external_fa = 0100644u << 16;
        if (zipOpenNewFileInZip4_64(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                    Z_DEFAULT_STRATEGY, nullptr, 0, (3 << 8) | 20, 0,
                                    0) != ZIP_OK ||
            zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size())) !=
                ZIP_OK ||
            zipCloseFileInZip(zip) != ZIP_OK) {
          std::abort();
        }
      }
    }
    if (zipClose(zip, nullptr) != ZIP_OK) std::abort();
    return path;
  }

  std::string folder_;
  std::string big_;
  std::string many_;
};

// The plug-in package the build made, beside this benchmark's build folder.
std::string PluginPackage() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  const fs::path package = exe.parent_path().parent_path() / "plugins/lumichat/PluginPackage.zip";
  return fs::exists(package) ? package.string() : "";
}

bool RunUnzip(const std::string& archive, const std::string& folder) {
  std::vector<std::string> args = {"unzip", "-o", "-q", archive, "-d", folder};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, "unzip", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The floor: minizip's reader in a loop, each entry's bytes written to its path under `folder`.
bool BareMinizip(const std::string& archive, const std::string& folder) {
  unzFile zip = unzOpen64(archive.c_str());
  if (zip == nullptr) return false;
  std::vector<char> buffer(64 * 1024);
  bool ok = true;
  for (int status = unzGoToFirstFile(zip); ok && status == UNZ_OK; status = unzGoToNextFile(zip)) {
    char name[1024];
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK) {
      ok = false;
      break;
    }
    const fs::path path = fs::path(folder) / name;
    std::error_code ec;
    if (name[0] != '\0' && name[std::strlen(name) - 1] == '/') {
      fs::create_directories(path, ec);
      continue;
    }
    fs::create_directories(path.parent_path(), ec);
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
      ok = false;
      break;
    }
    FILE* out = std::fopen(path.c_str(), "wb");
    ok = out != nullptr;
    for (int n; ok && (n = unzReadCurrentFile(zip, buffer.data(),
                                              static_cast<unsigned>(buffer.size()))) != 0;) {
      ok = n > 0 &&
           std::fwrite(buffer.data(), 1, static_cast<size_t>(n), out) == static_cast<size_t>(n);
    }
    if (out != nullptr && std::fclose(out) != 0) ok = false;
    if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
  }
  unzClose(zip);
  return ok;
}

// Empties the output folder and syncs, so no extraction pays for the writes of another.
void ClearOutput(const std::string& out) {
  std::error_code ec;
  fs::remove_all(out, ec);
  ::sync();
}

// Times `extract` (archive, folder) into an emptied output folder, after a sync.
template <typename Extract>
void Measure(benchmark::State& state, const std::string& archive, Extract extract) {
  if (archive.empty()) {
    state.SkipWithError("no archive");
    return;
  }
  const std::string out = Workspace::Get().Output();
  int64_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ClearOutput(out);
    state.ResumeTiming();
    if (!extract(archive, out)) {
      state.SkipWithError("extraction failed");
      break;
    }
    bytes += static_cast<int64_t>(fs::file_size(archive));
  }
  state.SetBytesProcessed(bytes);
}

bool Ours(const std::string& archive, const std::string& folder) {
  return ExtractZipToFolder(folder, archive) == TRUE;
}

// Our extraction and the floor in turns: each iteration extracts the archive once with each,
// the order swapped every other iteration, so a load that comes and goes on a shared machine
// (builds, other programs' disk writes) falls on both alike instead of on whichever side ran
// during it. The time reported is ours; the counters are the floor's time per extraction
// ("floor_ms" or "floor_us", in the row's unit) and ours over the floor's ("vs_floor").
void MeasureAgainstFloor(benchmark::State& state, const std::string& archive, bool inMs) {
  if (archive.empty()) {
    state.SkipWithError("no archive");
    return;
  }
  const std::string out = Workspace::Get().Output();
  double oursTotal = 0;
  double floorTotal = 0;
  // Kept across repetitions: a row of one iteration a repetition still alternates.
  static int64_t turn = 0;
  for (auto _ : state) {
    double seconds[2] = {0, 0};  // ours, the floor
    for (int k = 0; k < 2; ++k) {
      const int side = (k + turn) % 2;
      ClearOutput(out);
      const auto start = std::chrono::steady_clock::now();
      const bool ok = side == 0 ? Ours(archive, out) : BareMinizip(archive, out);
      seconds[side] =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (!ok) {
        state.SkipWithError(side == 0 ? "extraction failed" : "floor extraction failed");
        return;
      }
    }
    ++turn;
    state.SetIterationTime(seconds[0]);
    oursTotal += seconds[0];
    floorTotal += seconds[1];
  }
  const double n = static_cast<double>(state.iterations());
  state.counters[inMs ? "floor_ms" : "floor_us"] =
      benchmark::Counter(floorTotal / n * (inMs ? 1e3 : 1e6));
  state.counters["vs_floor"] = benchmark::Counter(floorTotal > 0 ? oursTotal / floorTotal : 0);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(archive)));
}

void BM_ZipExtractPluginPackage(benchmark::State& state) {
  MeasureAgainstFloor(state, PluginPackage(), false);
}
BENCHMARK(BM_ZipExtractPluginPackage)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_Baseline_UnzipPluginPackage(benchmark::State& state) {
  Measure(state, PluginPackage(), RunUnzip);
}
BENCHMARK(BM_Baseline_UnzipPluginPackage)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Iterations(200)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void BM_ZipExtract200MB(benchmark::State& state) {
  MeasureAgainstFloor(state, Workspace::Get().BigArchive(), true);
}
BENCHMARK(BM_ZipExtract200MB)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ZipExtract10000Files(benchmark::State& state) {
  MeasureAgainstFloor(state, Workspace::Get().ManyFilesArchive(), true);
}
BENCHMARK(BM_ZipExtract10000Files)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_Baseline_Unzip200MB(benchmark::State& state) {
  Measure(state, Workspace::Get().BigArchive(), RunUnzip);
}
BENCHMARK(BM_Baseline_Unzip200MB)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
