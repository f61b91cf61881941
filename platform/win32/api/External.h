// The page's script object (window.external) as an automation object: names and calls arrive
// through IDispatch on the user-interface thread and are answered by a ScriptObject in plain C++.
// Plain C++ (no <windows.h>): text is UTF-8; the COM object crosses as an opaque pointer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace w32 {

// Automation result codes the script object answers with.
inline constexpr int32_t kOk = 0;
inline constexpr int32_t kNotImplemented = static_cast<int32_t>(0x80004001u);  // E_NOTIMPL

class ScriptObject {
 public:
  virtual ~ScriptObject() = default;
  // The identifier of a script name, or nothing (the name is unknown to the page).
  virtual std::optional<int32_t> IdOfName(const std::string& name) = 0;
  // One call, synchronously, with its arguments in script order, each in its string form
  // (missing, empty and null arguments are ""). `result` receives a string answer for the page.
  // Answers the call's result code (kOk, kNotImplemented, ...).
  virtual int32_t Invoke(int32_t id, const std::vector<std::string>& args,
                         std::optional<std::string>* result) = 0;
};

// A new automation object (an IDispatch with one reference, for the caller) over `object`,
// which must outlive every use of it or be cut off first with CutExternal.
void* NewExternal(ScriptObject* object);
// After this the object answers every name as unknown and every call as not implemented: the
// script object behind it is going away while a page may still hold the automation object.
void CutExternal(void* external);
// Releases the caller's reference.
void ReleaseExternal(void* external);

}  // namespace w32
