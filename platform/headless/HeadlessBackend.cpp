/*
 * Stands in for a desktop in tests: native windows become records with image surfaces, and time is
 * a counter that the test moves. HeadlessWindow keeps only a handle and changes the matching
 * record in windows_, which the test reads back through Window. Injected input, Advance and the
 * modal loop all go through RunPending, which alternates message dispatch with painting until
 * nothing is left. Worker threads reach the clock and the page engine's counters, so clockMutex_
 * and engineMutex_ guard those; the other records have no lock.
 */
#include "platform/headless/HeadlessBackend.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/Dispatch.h"
#include "platform/Platform.h"
#include "platform/Wnd.h"

namespace platform::headless {

namespace {

// An empty or inverted rectangle still gets a 1x1 surface, so a window can be painted before it
// has a real size; cairo answers a negative size with a surface in an error state.
cairo_surface_t* MakeSurface(const RECT& r) {
  return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, r.Width()),
                                    std::max(1, r.Height()));
}

}  // namespace

class HeadlessWindow : public NativeWindow {
 public:
  HeadlessWindow(HeadlessBackend* backend, HWND hwnd) : backend_(backend), hwnd_(hwnd) {}
  ~HeadlessWindow() override {
    // Looked up with find rather than rec(), because at() would throw from a destructor if the
    // record were gone. Erasing the record ends every pointer that Window gave out for this
    // handle.
    auto it = backend_->windows_.find(hwnd_);
    if (it != backend_->windows_.end()) {
      if (it->second.surface != nullptr) cairo_surface_destroy(it->second.surface);
      backend_->windows_.erase(it);
    }
  }

  // Throws std::out_of_range once the record is erased. The reference survives other windows being
  // created or destroyed, since std::map does not move its entries.
  WindowRecord& rec() { return backend_->windows_.at(hwnd_); }
  // An empty damage list together with dirty means the whole window, so the list must be cleared
  // here; leftover parts would shrink the next paint to themselves.
  static void MarkAll(WindowRecord& w) {
    w.dirty = true;
    w.damage.clear();
  }

  void SetTitle(std::string_view title) override { rec().title = std::string(title); }
  void SetGeometry(const RECT& r) override {
    WindowRecord& w = rec();
    // A pure move keeps the surface and its pixels. Only a new size replaces the surface, which
    // starts out transparent and therefore needs a full repaint.
    const bool resized = w.rect.Width() != r.Width() || w.rect.Height() != r.Height();
    w.rect = r;
    if (resized) {
      cairo_surface_destroy(w.surface);
      w.surface = MakeSurface(r);
      MarkAll(w);
    }
  }
  void Show(int cmd) override {
    WindowRecord& w = rec();
    w.shown = cmd != SW_HIDE;
    w.lastShowCommand = cmd;
    if (w.shown) MarkAll(w);
  }
  void Invalidate() override { MarkAll(rec()); }
  void InvalidateRect(const RECT& r) override {
    WindowRecord& w = rec();
    // Parts only add up while the whole window is not marked already.
    if (w.dirty && w.damage.empty()) return;
    w.dirty = true;
    w.damage.push_back(r);
  }
  void UpdateNow() override {
    WindowRecord& w = rec();
    // A hidden window keeps its dirty mark and is not painted.
    if (!w.dirty || !w.shown) return;
    Paint();
  }
  void Paint() {
    WindowRecord& w = rec();
    // The marks are taken off before the handler runs, so whatever it invalidates while painting
    // stays marked for the next round instead of being wiped afterwards.
    w.dirty = false;
    const std::vector<RECT> damage = std::move(w.damage);
    w.damage.clear();
    // Once an image has been pushed, the surface belongs to that image, and an ordinary paint
    // would draw over it. The marks are already cleared by now, so the window does not stay dirty.
    if ((w.params.exStyle & WS_EX_LAYERED) != 0 && w.layeredPushes > 0) return;
    cairo_t* cr = cairo_create(w.surface);
    // The paint is clipped to the marked parts, as a desktop clips it to its damage.
    for (const RECT& r : damage) cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
    // All rectangles form one path, so the clip is their union. With no parts there is no clip at
    // all, as clipping to an empty path would hide everything.
    if (!damage.empty()) cairo_clip(cr);
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    // This is the bounding box of the union: parts (0,0,10,10) and (20,20,30,30) are recorded as
    // (0,0,30,30), though the gap between them is not painted.
    w.lastPaintBox = {static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2),
                      static_cast<int>(y2)};
    ++w.paints;
    // The record is not touched after this call, because the handler may destroy or resize the
    // window. The cairo context holds its own reference to the surface, so it remains valid until
    // cairo_destroy.
    dispatch::Paint(hwnd_, cr);
    cairo_destroy(cr);
  }
  void PushLayered(cairo_surface_t* image) override {
    WindowRecord& w = rec();
    w.params.exStyle |= WS_EX_LAYERED;
    ++w.layeredPushes;
    cairo_t* cr = cairo_create(w.surface);
    // SOURCE replaces the old pixels, alpha included; the default operator would blend the new
    // image over the previous one.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(w.surface);
  }
  void SetIcon(std::span<const unsigned char>) override { rec().hasIcon = true; }
  void SetCursor(Cursor c) override { rec().cursor = c; }
  void BeginMoveDrag() override { ++rec().moveDrags; }
  void BeginResizeDrag(int hit) override { rec().resizeDrags.push_back(hit); }
  void SetCapture(bool on) override { rec().captured = on; }
  void Activate() override { ++rec().activations; }
  void SetTooltip(std::string_view text) override { rec().tooltip = std::string(text); }
  void SetMinSize(SIZE size) override { rec().minSize = size; }

 private:
  // Not owned. The destructor and every setter go through it, so the backend must outlive its
  // windows.
  HeadlessBackend* backend_;
  HWND hwnd_;
};

HeadlessBackend::HeadlessBackend() {
  env["HOME"] = "/home/player";
}

HeadlessBackend::~HeadlessBackend() {
  for (auto& [h, w] : windows_) {
    if (w.surface != nullptr) cairo_surface_destroy(w.surface);
  }
}

void HeadlessBackend::Install() {
  SetBackend(this);
}

std::unique_ptr<NativeWindow> HeadlessBackend::CreateNativeWindow(HWND hwnd,
                                                                  const WindowParams& params) {
  WindowRecord w;
  w.hwnd = hwnd;
  w.params = params;
  w.rect = params.rect;
  w.title = params.title;
  w.surface = MakeSurface(params.rect);
  // The copy shares the surface pointer, and from here the map's entry is the one that owns it;
  // the local record has no destructor that would release it.
  windows_[hwnd] = w;
  return std::make_unique<HeadlessWindow>(this, hwnd);
}

void HeadlessBackend::PaintDirty() {
  // Handles are collected first because painting runs window code that may create or destroy
  // windows, which would upset a walk over windows_. Each handle is then looked up again in case
  // an earlier paint destroyed its window.
  std::vector<HWND> dirty;
  for (auto& [h, w] : windows_) {
    if (w.dirty && w.shown) dirty.push_back(h);
  }
  for (HWND h : dirty) {
    if (CWnd* wnd = CWnd::FromHandle(h)) wnd->UpdateWindow();
  }
}

void HeadlessBackend::RunPending() {
  // Bounded, so a window that keeps posting to itself shows up as a failing test, not a hang.
  for (int round = 0; round < 10000; ++round) {
    dispatch::RunPending();
    PaintDirty();
    // Checked after painting, since a paint handler may post messages of its own, which then get
    // another round.
    if (!dispatch::HasPending()) return;
  }
  std::fprintf(stderr, "headless: messages keep coming after 10000 rounds\n");
  std::abort();
}

// With a timer repeating every 30 ms, Advance(100) from 0 stops the clock at 30, 60 and 90, firing
// at each; the next would be 120, past the target, so the clock then goes straight to 100.
void HeadlessBackend::Advance(int64_t ms) {
  const int64_t target = NowMs() + ms;
  RunPending();
  while (true) {
    // Step to the next timer due no later than the target, fire it, repeat.
    std::optional<int64_t> next = dispatch::RunPending();
    PaintDirty();
    const int64_t now = NowMs();
    if (!next || now + *next > target) break;
    {
      std::lock_guard lock(clockMutex_);
      // An overdue timer may report a negative wait, which must not turn the clock back. The lock
      // ends with this block because handlers run by RunPending call NowMs, and the mutex is not
      // recursive.
      nowMs_ = now + std::max<int64_t>(*next, 0);
    }
    clockChanged_.notify_all();
    RunPending();
  }
  {
    std::lock_guard lock(clockMutex_);
    nowMs_ = target;
  }
  clockChanged_.notify_all();
  RunPending();
}

int HeadlessBackend::RunLoop() {
  quit_ = false;
  // Nothing blocks here: the loop ends as soon as the pending work is done, with 0 if no exit code
  // was set.
  RunPending();
  return quitCode.value_or(0);
}

void HeadlessBackend::QuitLoop(int exitCode) {
  quit_ = true;
  quitCode = exitCode;
}

void HeadlessBackend::RunModalLoop(const std::function<bool()>& done) {
  for (int i = 0; i < 1000 && !done(); ++i) {
    RunPending();
    if (done()) return;
    // With nobody to answer the dialog, the loop gives up even though done() is still false. The
    // bound of 1000 rounds does the same when the answers never finish it.
    if (!onModal) return;
    // The test plays the user: it answers the dialog that waits.
    HWND top = kNoWindow;
    for (auto& [h, w] : windows_) {
      // The map is ordered by handle, so the last match is the shown window with the greatest
      // handle; with none shown, onModal gets kNoWindow.
      if (w.shown) top = h;
    }
    onModal(top);
  }
}

int64_t HeadlessBackend::NowMs() {
  std::lock_guard lock(clockMutex_);
  return nowMs_;
}

LocalTime HeadlessBackend::LocalNow() {
  // Virtual time counted on from the scripted start, in whole seconds.
  std::tm tm{};
  tm.tm_year = startTime.year - 1900;
  tm.tm_mon = startTime.month - 1;
  tm.tm_mday = startTime.day;
  tm.tm_hour = startTime.hour;
  tm.tm_min = startTime.minute;
  // Seconds may run past 59 and are carried over by the conversion below: a start of 9:00:00 and a
  // clock at 90500 ms give second 90, which becomes 9:01:30.
  tm.tm_sec = startTime.second + static_cast<int>(NowMs() / 1000);
  // The fields are normalised in UTC, where no day has a missing or doubled hour.
  std::tm out{};
#ifdef _WIN32
  const time_t t = _mkgmtime(&tm);
  gmtime_s(&out, &t);
#else
  const time_t t = timegm(&tm);
  gmtime_r(&t, &out);
#endif
  return {out.tm_year + 1900, out.tm_mon + 1, out.tm_mday, out.tm_hour, out.tm_min, out.tm_sec};
}

void HeadlessBackend::Sleep(int64_t ms) {
  if (IsUiThread()) {
    // The user-interface thread sleeping moves time on by itself; nothing fires meanwhile.
    uiSleeps.push_back(ms);
    std::lock_guard lock(clockMutex_);
    nowMs_ += ms;
    return;
  }
  // Workers sleep until the test moves time past their deadline.
  std::unique_lock lock(clockMutex_);
  const int64_t deadline = nowMs_ + ms;
  // Counted under the same lock that wait releases. A test that sees the count therefore knows the
  // deadline is already fixed, so a following Advance(50) is sure to cover a Sleep(50).
  ++sleepingWorkers_;
  clockChanged_.wait(lock, [&] { return nowMs_ >= deadline; });
  --sleepingWorkers_;
}

bool HeadlessBackend::SleepUnlessStopped(int64_t ms, const std::atomic<bool>& stop) {
  if (IsUiThread()) {
    if (stop) return false;
    Sleep(ms);
    return true;
  }
  std::unique_lock lock(clockMutex_);
  const int64_t deadline = nowMs_ + std::max<int64_t>(ms, 0);
  ++sleepingWorkers_;
  // Setting stop does not wake this wait by itself; the stopping thread has to call WakeSleepers
  // afterwards. The result is false whenever stop is set, even if the deadline has passed too.
  clockChanged_.wait(lock, [&] { return nowMs_ >= deadline || stop.load(); });
  --sleepingWorkers_;
  return !stop.load();
}

void HeadlessBackend::WakeSleepers() {
  { std::lock_guard lock(clockMutex_); }
  clockChanged_.notify_all();
}

void HeadlessBackend::Wake() {
  // The platform wakes the loop once for every posted message.
  if (!IsUiThread()) ++workerPosts_;
}

int HeadlessBackend::SleepingWorkers() const {
  std::lock_guard lock(clockMutex_);
  return sleepingWorkers_;
}

int HeadlessBackend::MessageBox(const MessageBoxRequest& request) {
  messageBoxes.push_back(request);
  // Each box uses up one scripted answer, so answers must be queued in the order the boxes appear.
  if (!messageBoxAnswers.empty()) {
    const int answer = messageBoxAnswers.front();
    messageBoxAnswers.pop_front();
    return answer;
  }
  switch (request.type & MB_TYPEMASK) {
    case MB_YESNO:
      return IDYES;
    default:
      return IDOK;
  }
}

void HeadlessBackend::MessageBoxModeless(const MessageBoxRequest& request) {
  messageBoxes.push_back(request);
}

bool HeadlessBackend::ClearWebsiteData(uint32_t kinds) {
  std::lock_guard lock(engineMutex_);
  websiteDataClears_.push_back(kinds);
  return websiteDataClearSucceeds_;
}

void HeadlessBackend::TrimWebProcesses() {
  std::lock_guard lock(engineMutex_);
  ++webTrims_;
}

std::vector<uint32_t> HeadlessBackend::WebsiteDataClears() const {
  // The list is copied under the lock, so the caller can read it while workers add to it.
  std::lock_guard lock(engineMutex_);
  return websiteDataClears_;
}

int HeadlessBackend::WebTrims() const {
  std::lock_guard lock(engineMutex_);
  return webTrims_;
}

bool HeadlessBackend::OpenUrl(const std::string& url) {
  openedUrls.push_back(url);
  return true;
}

bool HeadlessBackend::StartDetached(const std::string& program,
                                    const std::vector<std::string>& args,
                                    const std::string& workingFolder) {
  // Recorded even when the script makes the start fail, so a test can check the attempt.
  started.push_back({program, args, workingFolder});
  return startSucceeds;
}

std::optional<std::vector<ProcessEntry>> HeadlessBackend::ListProcesses(size_t max) {
  // An unset list means that listing failed, which differs from an empty list of processes.
  if (!processes) return std::nullopt;
  std::vector<ProcessEntry> out = *processes;
  if (out.size() > max) out.resize(max);
  return out;
}

HotKeyResult HeadlessBackend::RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk,
                                             const std::string& description) {
  for (auto& [m, v] : refusedHotKeys) {
    if (m == modifiers && v == vk) return HotKeyResult::kRefused;
  }
  for (const HotKeyRecord& k : hotKeys) {
    // Ids are unique per window, but a key combination is unique across all windows. A
    // registration still awaiting its answer already occupies both.
    if (k.hwnd == hwnd && k.id == id) return HotKeyResult::kRefused;
    if (k.modifiers == modifiers && k.vk == vk) return HotKeyResult::kRefused;
  }
  hotKeys.push_back({hwnd, id, modifiers, vk, description, "", askHotKeys});
  return askHotKeys ? HotKeyResult::kAsked : HotKeyResult::kRegistered;
}

bool HeadlessBackend::AnswerHotKey(int id, bool bound, const std::string& trigger) {
  auto it = std::find_if(hotKeys.begin(), hotKeys.end(),
                         [&](const HotKeyRecord& k) { return k.id == id; });
  if (it == hotKeys.end()) return false;
  // Copied before the erase below invalidates the iterator. The search goes by id alone, so if two
  // windows share an id, the earlier registration is answered.
  const HWND hwnd = it->hwnd;
  if (bound) {
    it->asked = false;
    it->trigger = trigger;
  } else {
    hotKeys.erase(it);
  }
  return platform::PostMessage(hwnd, kMsgHotKeyAnswer, static_cast<WPARAM>(id), bound ? 1 : 0);
}

std::string HeadlessBackend::HotKeyTrigger(HWND hwnd, int id) {
  for (const HotKeyRecord& k : hotKeys) {
    if (k.hwnd == hwnd && k.id == id) return k.trigger;
  }
  return "";
}

bool HeadlessBackend::UnregisterHotKey(HWND hwnd, int id) {
  return std::erase_if(hotKeys,
                       [&](const HotKeyRecord& k) { return k.hwnd == hwnd && k.id == id; }) > 0;
}

std::optional<std::string> HeadlessBackend::GetEnv(const char* name) {
  auto it = env.find(name);
  if (it == env.end()) return std::nullopt;
  return it->second;
}

// Null for an unknown handle; otherwise the pointer follows the live record until the window is
// destroyed.
const WindowRecord* HeadlessBackend::Window(HWND hwnd) const {
  auto it = windows_.find(hwnd);
  return it == windows_.end() ? nullptr : &it->second;
}

HWND HeadlessBackend::FindWindow(const std::string& title) const {
  for (auto& [h, w] : windows_) {
    if (w.title == title) return h;
  }
  return kNoWindow;
}

void HeadlessBackend::MouseMove(HWND hwnd, POINT p) {
  dispatch::Input({hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y)});
  RunPending();
}

void HeadlessBackend::MouseDown(HWND hwnd, POINT p) {
  dispatch::LeftButtonDown(hwnd, p, 0, false);
  RunPending();
}

void HeadlessBackend::MouseUp(HWND hwnd, POINT p) {
  dispatch::Input({hwnd, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y)});
  RunPending();
}

void HeadlessBackend::Click(HWND hwnd, POINT p) {
  MouseDown(hwnd, p);
  MouseUp(hwnd, p);
}

// Sends the full sequence of press, release, press marked as double, release, so the window sees
// an ordinary click first.
void HeadlessBackend::DoubleClick(HWND hwnd, POINT p) {
  Click(hwnd, p);
  dispatch::LeftButtonDown(hwnd, p, 0, true);
  RunPending();
  MouseUp(hwnd, p);
}

bool HeadlessBackend::Key(HWND hwnd, UINT vk, bool sys, UINT modifiers) {
  dispatch::SetKeyModifiers(modifiers);
  const bool consumed = dispatch::Input({hwnd, sys ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, 1});
  RunPending();
  // The press may have closed the window, in which case no release is sent. The result speaks of
  // the press only.
  if (CWnd::IsWindow(hwnd)) dispatch::Input({hwnd, sys ? WM_SYSKEYUP : WM_KEYUP, vk, 1});
  RunPending();
  return consumed;
}

bool HeadlessBackend::FireHotKey(int id) {
  for (const HotKeyRecord& k : hotKeys) {
    if (k.id == id) {
      PostMessage(k.hwnd, WM_HOTKEY, static_cast<WPARAM>(id),
                  MAKELPARAM(static_cast<int>(k.modifiers), static_cast<int>(k.vk)));
      RunPending();
      return true;
    }
  }
  return false;
}

void HeadlessBackend::RequestClose(HWND hwnd) {
  dispatch::CloseRequest(hwnd);
  RunPending();
}

}  // namespace platform::headless
