// Installing a 20 MB program next to copying it with cp: the copy is the bulk of the work, and the
// rest of the installation (desktop entries, settings, the uninstall entry, the uninstaller and
// its manifest) should add little to it.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/CYxGameWeb.h"
#include "install/Installer.h"
#include "platform/Resources.h"
#include "platform/headless/HeadlessBackend.h"

// Times CheckAndInstall on a generated 20 MiB file and, as the yardstick, a cp process copying the
// same bytes. Each benchmark builds its own InstallFolder, a throwaway tree with a home folder and
// the program file. The install is pointed at that tree through the headless backend's HOME and
// module path, cp through its arguments. Iterations start by wiping the previous output with the
// timer paused.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr size_t kProgramBytes = 20u << 20;
// About the size of the real uninstaller, as a build with debugging information makes it.
constexpr size_t kUninstallerBytes = 6u << 20;

class InstallFolder {
 public:
  InstallFolder() : uninstaller_(kUninstallerBytes, 'u') {
    std::string pattern = fs::temp_directory_path().string() + "/install-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    home_ = root_ + "/home";
    fs::create_directories(home_ + "/Desktop");
    fs::create_directories(root_ + "/dl");
    program_ = root_ + "/dl/12345_678";
    std::vector<char> bytes(kProgramBytes);
    // Fixed pattern, the same on each run: the cast keeps the low 8 bits of the shifted product,
    // so i = 1 gives 2654435761 >> 13 = 324027, stored as byte 187.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 2654435761u >> 13);
    std::ofstream(program_, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    // The resource is registered by pointer into uninstaller_, so the destructor body unregisters
    // it before that member is destroyed.
    platform::RegisterResource(
        "UNISTS", 136,
        {reinterpret_cast<const unsigned char*>(uninstaller_.data()), uninstaller_.size()});
  }
  ~InstallFolder() {
    platform::UnregisterResource("UNISTS", 136);
    fs::remove_all(root_);
  }
  InstallFolder(const InstallFolder&) = delete;
  InstallFolder& operator=(const InstallFolder&) = delete;

  // Removes what an earlier iteration installed, so each one installs afresh.
  void Clean() {
    // Paths that don't exist yet are no error for these calls, so the first iteration can clean
    // too.
    fs::remove_all(home_ + "/.local");
    fs::remove_all(home_ + "/.config");
    fs::remove(home_ + "/Desktop/Aurvane.desktop");
    fs::remove(root_ + "/copy");
  }

  const std::string& root() const { return root_; }
  const std::string& home() const { return home_; }
  const std::string& program() const { return program_; }

 private:
  std::string root_;
  std::string home_;
  std::string program_;
  std::string uninstaller_;
};

void BM_InstallTwentyMegabytes(benchmark::State& state) {
  InstallFolder folder;
  platform::headless::HeadlessBackend backend;
  backend.env = {{"HOME", folder.home()}};
  backend.modulePath = folder.program();
  backend.Install();
  for (auto _ : state) {
    state.PauseTiming();
    folder.Clean();
    state.ResumeTiming();
    CYxGameWeb app;
    app.m_strCmdLine = "";
    benchmark::DoNotOptimize(CheckAndInstall(app));
  }
  // Detach the backend while it still exists; it is a local of this function.
  platform::SetBackend(nullptr);
}
BENCHMARK(BM_InstallTwentyMegabytes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

void BM_Baseline_CpTwentyMegabytes(benchmark::State& state) {
  InstallFolder folder;
  const std::string target = folder.root() + "/copy";
  std::string cp = "cp";
  // The array must end in a null pointer, and the strings it points into must outlive the loop.
  std::vector<char*> argv = {cp.data(), const_cast<char*>(folder.program().c_str()),
                             const_cast<char*>(target.c_str()), nullptr};
  for (auto _ : state) {
    state.PauseTiming();
    folder.Clean();
    state.ResumeTiming();
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0) std::abort();
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Waiting keeps the whole copy inside the timed region.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  }
}
// Wall-clock time is needed because the copying happens in a child process, outside this thread's
// CPU time.
BENCHMARK(BM_Baseline_CpTwentyMegabytes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

}  // namespace
