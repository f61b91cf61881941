// Extraction of the plug-in package the build makes, and of a generated archive of about 200 MB
// in 2,000 files, each next to two baselines: the floor, a bare minizip loop in this process
// (every entry read and written to its path, no checks, no name rules), and Info-ZIP's
// "unzip -o -q" extracting the same archive to the same disk (a process of its own, and Debian's
// build inflates without zlib, so it is slower than the floor on large archives). Every
// extraction goes into an emptied folder, after a sync, so no side pays for another's writes.
//
// The generated archive is made once, deterministically (fixed content, names and times), in a
// folder under /tmp that is removed when the benchmark ends.
#include <benchmark/benchmark.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

constexpr int kFolders = 20;
constexpr int kFilesPerFolder = 100;
// Bytes drawn from 64 symbols compress to about three quarters: 128 KiB a file gives about
// 100 KB in the archive, 200 MB for the 2,000 files.
constexpr size_t kFileSize = 128 * 1024;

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
    if (big_.empty()) MakeBigArchive(folder_ + "/big.zip");
    return big_;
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

  void MakeBigArchive(const std::string& path) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) std::abort();
    static const char kSymbols[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 \n";
    uint64_t state = 0x9E3779B97F4A7C15u;
    std::string content(kFileSize, '\0');
    for (int d = 0; d < kFolders; ++d) {
      for (int f = 0; f < kFilesPerFolder; ++f) {
        for (char& c : content) {
          state ^= state << 13;
          state ^= state >> 7;
          state ^= state << 17;
          c = kSymbols[state & 63];
        }
        char name[32];
        std::snprintf(name, sizeof(name), "d%02d/f%04d.bin", d, d * kFilesPerFolder + f);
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
    big_ = path;
  }

  std::string folder_;
  std::string big_;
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
    std::error_code ec;
    fs::remove_all(out, ec);
    ::sync();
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

void BM_ZipExtractPluginPackage(benchmark::State& state) {
  Measure(state, PluginPackage(), Ours);
}
BENCHMARK(BM_ZipExtractPluginPackage)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Iterations(200)
    ->UseRealTime()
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

void BM_Floor_MinizipPluginPackage(benchmark::State& state) {
  Measure(state, PluginPackage(), BareMinizip);
}
BENCHMARK(BM_Floor_MinizipPluginPackage)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Iterations(200)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void BM_ZipExtract200MB(benchmark::State& state) {
  Measure(state, Workspace::Get().BigArchive(), Ours);
}
BENCHMARK(BM_ZipExtract200MB)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_Floor_Minizip200MB(benchmark::State& state) {
  Measure(state, Workspace::Get().BigArchive(), BareMinizip);
}
BENCHMARK(BM_Floor_Minizip200MB)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Iterations(1)
    ->UseRealTime()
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
