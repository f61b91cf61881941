#include "platform/SystemBackend.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "platform/Posix.h"

namespace platform {
namespace {

class SystemBackend : public Backend {
 public:
  std::unique_ptr<NativeWindow> CreateNativeWindow(HWND, const WindowParams&) override {
    // A programmer error: the program switches to its display's backend before any window.
    std::fprintf(stderr, "platform: a window was made before the display was opened\n");
    std::abort();
  }
  std::unique_ptr<NativeBrowser> CreateBrowser(HWND, const BrowserParams&) override {
    return nullptr;
  }
  // Nothing can post to a loop without windows; a loop that ran would have nothing to wait for.
  int RunLoop() override { return exitCode_; }
  void QuitLoop(int exitCode) override { exitCode_ = exitCode; }
  void Wake() override {}
  void RunModalLoop(const std::function<bool()>&) override {}

  int64_t NowMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  LocalTime LocalNow() override { return posix::LocalNow(); }
  void Sleep(int64_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

  SIZE PrimaryScreenSize() override { return {0, 0}; }
  RECT WorkArea() override { return {0, 0, 0, 0}; }
  // No one to ask: the answer a closed box gives.
  int MessageBox(const MessageBoxRequest&) override { return IDCANCEL; }
  void MessageBoxModeless(const MessageBoxRequest&) override {}
  // No browser engine runs without a display: nothing to clear or trim.
  bool ClearWebsiteData(uint32_t) override { return false; }
  void TrimWebProcesses() override {}

  bool OpenUrl(const std::string&) override { return false; }
  bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                     const std::string& workingFolder) override {
    return posix::StartDetached(program, args, workingFolder);
  }
  bool IsNetworkAlive() override { return false; }
  std::optional<std::vector<ProcessEntry>> ListProcesses(size_t max) override {
    return posix::ListProcesses(max);
  }
  bool AddTrayIcon(HWND, UINT, UINT, std::span<const unsigned char>, const std::string&,
                   const std::vector<MenuItem>&) override {
    return false;
  }
  bool RemoveTrayIcon(HWND, UINT) override { return false; }
  void TrackPopupMenu(HWND, const std::vector<MenuItem>&, POINT) override {}
  POINT CursorPos() override { return {0, 0}; }
  HotKeyResult RegisterHotKey(HWND, int, UINT, UINT, const std::string&) override {
    return HotKeyResult::kRefused;
  }
  bool UnregisterHotKey(HWND, int) override { return false; }
  std::string HotKeyTrigger(HWND, int) override { return ""; }
  std::optional<std::string> GetEnv(const char* name) override { return posix::GetEnv(name); }
  std::string ModulePath() override { return posix::ExecutablePath(); }

 private:
  int exitCode_ = 0;
};

}  // namespace

std::unique_ptr<Backend> CreateSystemBackend() {
  return std::make_unique<SystemBackend>();
}

}  // namespace platform
