// A stand-in customer-service library for the tests (built from fakes/FakeLumichat.cpp in
// several variants), copied where the binding will load it, with the stand-in's controls.
#pragma once

#include <sys/types.h>

#ifndef _WIN32
#include <dlfcn.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "platform/FileNames.h"
#ifdef _WIN32
#include "platform/SharedLibrary.h"
#endif

// One stand-in library copied to a folder of its own (a fresh file is a fresh library for the
// loader), with its test controls.
class FakeLibrary {
 public:
  FakeLibrary(const char* built, const std::string& folder) {
    path = folder + "/" + platform::kServiceLibraryName;
    // A new file, never one written over: a library loaded from the old one stays mapped.
    std::filesystem::remove(path);
    std::filesystem::copy_file(built, path);
  }
#ifndef _WIN32
  ~FakeLibrary() {
    if (handle_ != nullptr) ::dlclose(handle_);
  }
#endif
  // The controls of the copy the binding loaded (the loader hands out the same library again;
  // on Windows the binding never frees it, so neither does the test).
  template <class Fn>
  Fn Control(const char* name) {
#ifdef _WIN32
    if (handle_ == nullptr) handle_ = platform::OpenLibrary(path);
    return reinterpret_cast<Fn>(platform::LibraryExport(handle_, name));
#else
    if (handle_ == nullptr) handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    return handle_ != nullptr ? reinterpret_cast<Fn>(::dlsym(handle_, name)) : nullptr;
#endif
  }
  std::vector<std::vector<std::string>> Calls() {
    std::vector<std::vector<std::string>> out;
    auto count = Control<int (*)()>("fake_call_count");
    auto call = Control<const char* (*)(int)>("fake_call");
    for (int i = 0; i < count(); ++i) {
      std::vector<std::string> parts;
      std::string line = call(i);
      size_t start = 0;
      for (size_t sep; (sep = line.find('\x1F', start)) != std::string::npos; start = sep + 1) {
        parts.push_back(line.substr(start, sep - start));
      }
      parts.push_back(line.substr(start));
      out.push_back(parts);
    }
    return out;
  }
  // The library's thread calls the registered callback with `text`; answers its result (-1:
  // none registered).
  int Notify(const char* text) {
    return Control<int (*)(const char*)>("fake_notify")(text);
  }
  // The names of the calls so far.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& call : Calls()) names.push_back(call[0]);
    return names;
  }
  // The system thread ids the calls were made on, in order (gettid on Linux, GetCurrentThreadId on
  // Windows).
  std::vector<pid_t> CallThreads() {
    std::vector<pid_t> threads;
    auto count = Control<int (*)()>("fake_call_count");
    auto thread = Control<pid_t (*)(int)>("fake_call_thread");
    for (int i = 0; i < count(); ++i) threads.push_back(thread(i));
    return threads;
  }
  // "setacc" answers only once Release() is called, or after `ms` at the latest.
  void HoldSetAccount(int ms) {
    Control<void (*)(int)>("fake_hold_setacc")(ms);
  }
  void Release() {
    Control<void (*)()>("fake_release")();
  }
  void Answer(bool init, bool setacc, const char* link) {
    Control<void (*)(bool, bool, const char*)>("fake_answer")(init, setacc, link);
  }

  // "setlnk" answers `size` bytes of `fill`.
  void AnswerFill(size_t size, char fill) {
    Control<void (*)(size_t, char)>("fake_answer_fill")(size, fill);
  }
  // `threads` library threads call back `each` times with `size` bytes of `fill`; answers the
  // calls taken.
  int Flood(int threads, int each, size_t size, char fill) {
    return Control<int (*)(int, int, size_t, char)>("fake_flood")(threads, each, size, fill);
  }

  std::string path;

 private:
  void* handle_ = nullptr;
};
