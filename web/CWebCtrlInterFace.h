// The site between a browser view and its window: it owns the window's script object and decides
// the view's border and scroll style. The view itself refuses the context menu.
#pragma once

#include <atomic>
#include <cstdint>

#include "web/CJSDispatch.h"

inline constexpr uint32_t DOCHOSTUIFLAG_NO3DBORDER = 0x4;
inline constexpr uint32_t DOCHOSTUIFLAG_SCROLL_NO = 0x8;

struct DOCHOSTUIINFO {
  uint32_t cbSize = 0;
  uint32_t dwFlags = 0;
  uint32_t dwDoubleClick = 0;
};

class CWebCtrlInterFace {
 public:
  explicit CWebCtrlInterFace(bool noScroll) : noScroll_(noScroll) {}
  CWebCtrlInterFace(const CWebCtrlInterFace&) = delete;
  CWebCtrlInterFace& operator=(const CWebCtrlInterFace&) = delete;

  // Takes ownership of the window's script object.
  void SetScriptObject(CJSDispatch* script) { script_ = script; }
  CJSDispatch* ScriptObject() const { return script_; }

  int AddRef() { return ++refs_; }
  // At zero the site deletes itself and its script object.
  int Release();
  int RefCount() const { return refs_; }

  // No border; no scroll bars when the site says so.
  int GetHostInfo(DOCHOSTUIINFO* info) const;

 private:
  ~CWebCtrlInterFace() { delete script_; }

  CJSDispatch* script_ = nullptr;
  std::atomic<int> refs_{0};
  bool noScroll_;
};
