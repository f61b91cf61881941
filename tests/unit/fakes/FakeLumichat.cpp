// A stand-in for the customer-service library, loaded by the binding like the real one. It
// records every call with its arguments (the raw 8-bit texts), answers as the test sets it, and
// calls the registered callback from a thread of its own when the test asks. It notes the thread
// of each call, and can hold "setacc" as a slow service would. Built several times
// with some exports left out (FAKE_NO_INIT, FAKE_NO_SETACC, FAKE_NO_ONGETLOK, FAKE_NO_SETLNK).
#ifdef _WIN32
// The stand-in includes nothing of the program's, so <windows.h> may come in.
#include "platform/win32/api/WinApi.h"
#else
#include <unistd.h>
#endif
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#define FAKE_EXPORT extern "C" __declspec(dllexport)
#else
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

pid_t ThreadId() {
#ifdef _WIN32
  return static_cast<pid_t>(GetCurrentThreadId());
#else
  return gettid();
#endif
}

using Notice = int32_t (*)(const char*);

std::mutex gMutex;
std::vector<std::string> gCalls;
bool gInitResult = true;
bool gSetAccResult = true;
std::string gLink = "http://127.0.0.1/chat/";
bool gLinkNull = false;  // "setlnk" answers a null pointer
std::string gLinkBuffer;
std::atomic<Notice> gCallback{nullptr};
std::atomic<int> gInside{0};
std::atomic<int> gOverlaps{0};
std::vector<pid_t> gThreads;  // the thread of each call
// "setacc" waits while held, at most the time set.
std::condition_variable gReleased;
bool gHeld = false;
int gHoldMs = 0;

// Notes one call; the short pause inside makes calls that are not serialised overlap.
void Record(std::initializer_list<const char*> parts) {
  if (gInside.fetch_add(1) != 0) ++gOverlaps;
  std::this_thread::sleep_for(std::chrono::microseconds(200));
  std::string line;
  for (const char* p : parts) {
    if (!line.empty()) line += '\x1F';
    line += p != nullptr ? p : "(null)";
  }
  {
    std::lock_guard lock(gMutex);
    gCalls.push_back(line);
    gThreads.push_back(ThreadId());
  }
  --gInside;
}

}  // namespace

#ifndef FAKE_NO_INIT
FAKE_EXPORT bool init(const char* a, const char* b, const char* c, const char* d, const char* e,
                      const char* f, const char* g, const char* h, const char* i, const char* j) {
  Record({"init", a, b, c, d, e, f, g, h, i, j});
  std::lock_guard lock(gMutex);
  return gInitResult;
}
#endif

#ifndef FAKE_NO_SETACC
FAKE_EXPORT bool setacc(const char* a, const char* b, const char* c, const char* d) {
  Record({"setacc", a, b, c, d});
  std::unique_lock lock(gMutex);
  gReleased.wait_for(lock, std::chrono::milliseconds(gHoldMs), [] { return !gHeld; });
  return gSetAccResult;
}
#endif

#ifndef FAKE_NO_ONGETLOK
FAKE_EXPORT void ongetlok(Notice callback) {
  Record({"ongetlok"});
  gCallback = callback;
}
#endif

#ifndef FAKE_NO_SETLNK
FAKE_EXPORT const char* setlnk(const char* a, const char* b, const char* c, const char* d,
                               const char* e) {
  Record({"setlnk", a, b, c, d, e});
  std::lock_guard lock(gMutex);
  gLinkBuffer = gLink;
  return gLinkNull ? nullptr : gLinkBuffer.c_str();
}
#endif

// The test's controls.
FAKE_EXPORT void fake_answer(bool initResult, bool setAccResult, const char* link) {
  std::lock_guard lock(gMutex);
  gInitResult = initResult;
  gSetAccResult = setAccResult;
  gLinkNull = link == nullptr;
  gLink = link != nullptr ? link : "";
}

// "setlnk" answers `size` bytes of `fill`, as a hostile or broken library might.
FAKE_EXPORT void fake_answer_fill(size_t size, char fill) {
  std::lock_guard lock(gMutex);
  gLinkNull = false;
  gLink.assign(size, fill);
}

FAKE_EXPORT int fake_call_count() {
  std::lock_guard lock(gMutex);
  return static_cast<int>(gCalls.size());
}

// Call `i` as "name\x1Farg\x1Farg...", valid until the next call of a fake function. Only the
// test's own thread asks. The copy is a plain static: a thread_local in a library loaded with
// dlopen crashes LeakSanitizer's scan at exit when several such libraries are loaded.
FAKE_EXPORT const char* fake_call(int i) {
  static std::string copy;
  std::lock_guard lock(gMutex);
  copy = i >= 0 && i < static_cast<int>(gCalls.size()) ? gCalls[static_cast<size_t>(i)] : "";
  return copy.c_str();
}

// From now on "setacc" answers only once released, or after `ms` at the latest.
FAKE_EXPORT void fake_hold_setacc(int ms) {
  std::lock_guard lock(gMutex);
  gHeld = true;
  gHoldMs = ms;
}

FAKE_EXPORT void fake_release() {
  {
    std::lock_guard lock(gMutex);
    gHeld = false;
  }
  gReleased.notify_all();
}

// The thread (its system id) call `i` was made on, or 0.
FAKE_EXPORT pid_t fake_call_thread(int i) {
  std::lock_guard lock(gMutex);
  return i >= 0 && i < static_cast<int>(gThreads.size()) ? gThreads[static_cast<size_t>(i)] : 0;
}

FAKE_EXPORT int fake_overlaps() {
  return gOverlaps.load();
}

// Calls the registered callback with `text` from a new thread, as the library's own thread
// would, and answers what it returned (-1: no callback registered).
FAKE_EXPORT int fake_notify(const char* text) {
  Notice callback = gCallback.load();
  if (callback == nullptr) return -1;
  int32_t result = 0;
  std::string copy = text;
  std::thread([&] {
    // The buffer goes away right after the call: the program must have copied it.
    std::string buffer = copy;
    result = callback(buffer.c_str());
    buffer.assign(buffer.size(), 'X');
  }).join();
  return result;
}

// `threads` threads of the library call the registered callback `each` times at once, each time
// with `size` bytes of `fill`; answers how many calls were taken (-1: no callback registered).
FAKE_EXPORT int fake_flood(int threads, int each, size_t size, char fill) {
  Notice callback = gCallback.load();
  if (callback == nullptr) return -1;
  const std::string text(size, fill);
  std::atomic<int> taken{0};
  std::vector<std::thread> all;
  for (int t = 0; t < threads; ++t) {
    all.emplace_back([&] {
      for (int i = 0; i < each; ++i) taken += callback(text.c_str()) != 0 ? 1 : 0;
    });
  }
  for (std::thread& thread : all) thread.join();
  return taken.load();
}
