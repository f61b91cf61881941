// The reference customer-service library's exports, loaded with dlopen for its tests.
#pragma once

#include <dlfcn.h>

#include <cstdint>

namespace lumichat {

using Notice = int32_t (*)(const char*);
using Init = bool (*)(const char*, const char*, const char*, const char*, const char*, const char*,
                      const char*, const char*, const char*, const char*);
using SetAcc = bool (*)(const char*, const char*, const char*, const char*);
using OnGetLok = void (*)(Notice);
using SetLnk = const char* (*)(const char*, const char*, const char*, const char*, const char*);

// The pointers are null until Load fills them. Nothing here calls dlclose, so the library stays
// loaded until the process ends.
struct Api {
  void* handle = nullptr;
  Init init = nullptr;
  SetAcc setacc = nullptr;
  OnGetLok ongetlok = nullptr;
  SetLnk setlnk = nullptr;

  // RTLD_NOW makes an unresolved symbol fail here instead of at a later call; RTLD_LOCAL keeps the
  // library's symbols out of the lookups of others.
  bool Load(const char* path) {
    handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return false;
    init = reinterpret_cast<Init>(dlsym(handle, "init"));
    setacc = reinterpret_cast<SetAcc>(dlsym(handle, "setacc"));
    ongetlok = reinterpret_cast<OnGetLok>(dlsym(handle, "ongetlok"));
    setlnk = reinterpret_cast<SetLnk>(dlsym(handle, "setlnk"));
    // A missing export leaves its pointer null and gives false, with the handle still open.
    return init && setacc && ongetlok && setlnk;
  }
};

}  // namespace lumichat
