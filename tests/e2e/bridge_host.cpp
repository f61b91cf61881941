// A page window for the end-to-end tests of the script bridge: it shows one address in a browser
// view with a script object and prints, one JSON line each, every owner call and browser event it
// receives, in order. A window ends when its page's title starts with "done" or after 30 seconds;
// the program ends with its last window.
//
//   mrvq_bridge_host URL [--no-script] [--trust HOST]... [URL [--no-script] [--trust HOST]...]...
//
// Each URL opens one window, in one process, with the options that follow it; the lines of the
// second and later windows carry "win": their number (1, 2, ...).
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/Origin.h"
#include "platform/Platform.h"
#include "platform/Wnd.h"
#include "platform/gtk/GtkBackend.h"
#include "web/CJSDispatch.h"
#include "web/CWebBrowser.h"

namespace {

std::string Json(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof(buf), "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// Raised in WM_CREATE and lowered in WM_DESTROY; reaching zero ends the message loop.
int gOpenWindows = 0;

// Writes one line, such as {"win":1,"op":"OnApiClose","args":[]}; a `win` of 0 leaves that field
// out. `kind` is not escaped, so it must be a plain word.
void Print(const std::string& kind, const std::string& name, std::vector<std::string> args,
           int win = 0) {
  std::string line = win > 0 ? "{\"win\":" + std::to_string(win) + ",\"" : "{\"";
  line += kind + "\":" + Json(name) + ",\"args\":[";
  for (size_t i = 0; i < args.size(); ++i) line += (i ? "," : "") + Json(args[i]);
  std::printf("%s]}\n", line.c_str());
  // Flushed per line so that a test reading through a pipe sees each call as it happens.
  std::fflush(stdout);
}

// One object plays three parts: the window, the receiver of the script object's calls and the
// receiver of browser events. Browser messages arrive in WindowProc and go to the view's
// OnBrowserEvent with this object as the event receiver; the overrides then print what reached
// them.
class HostWindow : public CWnd, public IJSDispatch, public CWebEvents {
 public:
  HostWindow(int index, std::string url, bool script, std::vector<std::string> trusted)
      : index_(index), url_(std::move(url)), script_(script), trusted_(std::move(trusted)) {}

  // Hides the global Print inside the class and adds the window's number; the first window has
  // index 0, so its lines carry none.
  void Print(const std::string& kind, const std::string& name, std::vector<std::string> args) {
    ::Print(kind, name, std::move(args), index_);
  }

  // The owner operations.
  void OnApiJihuo() override { Print("op", "OnApiJihuo", {}); }
  void OnApiSuccess() override { Print("op", "OnApiSuccess", {}); }
  void OnCloseRequest() override { Print("op", "OnCloseRequest", {}); }
  void OnOpenGameWindowNew(std::string a, std::string b, std::string c, int f) override {
    Print("op", "OnOpenGameWindowNew", {a, b, c, std::to_string(f)});
  }
  void OnOpenGame(std::string p) override { Print("op", "OnOpenGame", {p}); }
  void OnAccountRegisterSuccess(std::string p) override {
    Print("op", "OnAccountRegisterSuccess", {p});
  }
  void OnCloseBindPage(std::string p) override { Print("op", "OnCloseBindPage", {p}); }
  void OnAccountBindSuccess(std::string p) override { Print("op", "OnAccountBindSuccess", {p}); }
  void OnOpenBindPage(std::string p) override { Print("op", "OnOpenBindPage", {p}); }
  void OnShowIM(std::string p) override {
    if (p.rfind("t:", 0) == 0) return;  // a timed call of the benchmark page
    // A long argument is shown by its size to keep the line short: 1500 bytes print as "<1500
    // bytes>", while exactly 1000 are still printed whole.
    Print("op", "OnShowIM", {p.size() > 1000 ? "<" + std::to_string(p.size()) + " bytes>" : p});
  }
  void OnApiClose() override { Print("op", "OnApiClose", {}); }
  void OnDialogBoxTopInfo(std::string p) override { Print("op", "OnDialogBoxTopInfo", {p}); }
  void OnOpenPay(std::string p) override { Print("op", "OnOpenPay", {p}); }
  void OnClosedBox() override { Print("op", "OnClosedBox", {}); }

  // Events.
  void OnTitleChange(const std::string& title) override {
    Print("event", "TitleChange", {title});
    if (title.rfind("done", 0) == 0) {
      if (!latencies_.empty()) {
        // Sorting lets the median and the 90th percentile be read by index: 100 samples use
        // entries 50 and 90. Both indices stay in range even for a single sample.
        std::sort(latencies_.begin(), latencies_.end());
        Print("latency", "forwarded call, ms",
              {std::to_string(latencies_[latencies_.size() / 2]),
               std::to_string(latencies_[latencies_.size() * 9 / 10]),
               std::to_string(latencies_.size())});
      }
      DestroyWindow();
    }
  }
  void OnNewWindow3(const std::string& url, bool* cancel) override {
    Print("event", "NewWindow3", {url});
    *cancel = true;
  }
  void OnDocumentComplete(const std::string& url) override {
    Print("event", "DocumentComplete", {url});
  }
  void OnWindowClosing() override { Print("event", "WindowClosing", {}); }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_CREATE: {
        ++gOpenWindows;
        auto* site = new CWebCtrlInterFace(false);
        // With --no-script the site gets no script object.
        if (script_) site->SetScriptObject(new CJSDispatch(this));
        // Keeps the site alive through Create; the Release below gives this reference back.
        site->AddRef();
        RECT client;
        GetClientRect(&client);
        browser_.Create(this, client, 119, site, trusted_);
        site->Release();  // the view holds its own reference
        browser_.Navigate(url_);
        // The 30 second limit, in milliseconds, for a page that never sets a "done" title.
        SetTimer(1, 30000);
        return 0;
      }
      case WM_TIMER:
        // Printed before closing, so a test can tell a timeout from a page that finished.
        Print("event", "Timeout", {});
        DestroyWindow();
        return 0;
      case WM_DESTROY:
        browser_.DestroyWindow();
        // The other windows keep running; only the last one to go ends the program.
        if (--gOpenWindows == 0) platform::PostQuitMessage(0);
        return 0;
      case platform::WM_BROWSEREVENT: {
        // The benchmark page's timed calls: how long from the page's call to here.
        const auto* e = reinterpret_cast<const platform::BrowserEvent*>(lParam);
        if (e->kind == platform::BrowserEventKind::kScriptCall && e->sentUs > 0 &&
            !e->args.empty() && e->args[0].rfind("t:", 0) == 0) {
          // Taken before the event is handed on, so the work of dispatching it is not counted.
          // Both times are in microseconds and must come from the same monotonic clock; 1500
          // becomes 1.5 ms.
          latencies_.push_back(static_cast<double>(g_get_monotonic_time() - e->sentUs) / 1000.0);
        }
        // Events the view does not handle fall through to the default window procedure.
        if (browser_.OnBrowserEvent(wParam, lParam, this)) return 0;
        break;
      }
      default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  int index_;
  std::string url_;
  bool script_;
  std::vector<std::string> trusted_;
  CWebBrowser browser_;
  // Times of the benchmark calls in milliseconds, in order of arrival until the "done" title sorts
  // them.
  std::vector<double> latencies_;
};

}  // namespace

int main(int argc, char** argv) {
  struct Page {
    std::string url;
    bool script = true;
    std::vector<std::string> trusted;
  };
  std::vector<Page> pages;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option applies to the last URL before it. Before any URL there is no page to change, so
    // it is skipped, as are unknown options and a --trust without a host.
    if (a == "--no-script" && !pages.empty()) {
      pages.back().script = false;
    } else if (a == "--trust" && i + 1 < argc && !pages.empty()) {
      // Steps past the host as well, so the loop does not take it for another URL. One host can
      // add several origins.
      for (std::string& o : platform::OriginsOfHost(argv[++i])) pages.back().trusted.push_back(o);
    } else if (a.rfind("--", 0) != 0) {
      pages.push_back({a, true, {}});
    }
  }
  if (pages.empty()) {
    std::fprintf(stderr, "usage: %s URL [--no-script] [--trust HOST]... [URL ...]...\n", argv[0]);
    return 2;
  }
  auto backend = platform::gtk::CreateBackend(nullptr, nullptr);
  if (!backend) return 1;
  // Must come before the first CreateEx, as the windows are created on this backend.
  platform::SetBackend(backend.get());
  std::vector<std::unique_ptr<HostWindow>> windows;
  for (size_t i = 0; i < pages.size(); ++i) {
    windows.push_back(std::make_unique<HostWindow>(static_cast<int>(i), pages[i].url,
                                                   pages[i].script, pages[i].trusted));
    // Staggers the windows so that none fully covers another: the third starts at (80, 80) and
    // ends at (880, 680).
    const int at = static_cast<int>(i) * 40;
    windows.back()->CreateEx(0, "bridge-host", WS_POPUP | WS_VISIBLE,
                             RECT{at, at, at + 800, at + 600}, nullptr);
  }
  const int code = platform::RunMessageLoop();
  // Frees the window objects while the backend they were created on still exists.
  windows.clear();
  return code;
}
