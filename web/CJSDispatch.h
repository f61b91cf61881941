// The script object pages reach as window.external: its names, its identifiers, the "WD_JAPI"
// command language, and the callback interface of the windows that own pages.
//
// The dispatch is plain code: the browser engine's side (in the web process) resolves names and
// runs calls with it, answering the two version queries at once; every call that reaches an
// owner operation is handed to the owning window as (operation, strings) and delivered there.
#pragma once

#include <atomic>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The callback interface of page-owning windows. Every operation does nothing unless a window
// overrides it.
class IJSDispatch {
 public:
  virtual ~IJSDispatch() = default;
  virtual void OnApiJihuo() {}
  virtual void OnApiSuccess() {}
  virtual void OnCloseRequest() {}
  virtual void OnOpenGameWindowNew(std::string, std::string, std::string, int) {}
  virtual void OnReserved1(std::string, std::string) {}
  virtual void OnOpenGame(std::string) {}
  virtual void OnAccountRegisterSuccess(std::string) {}
  virtual void OnCloseBindPage(std::string) {}
  virtual void OnAccountBindSuccess(std::string) {}
  virtual void OnOpenBindPage(std::string) {}
  virtual void OnReserved2(std::string) {}
  virtual void OnShowIM(std::string) {}
  virtual void OnApiClose() {}
  virtual void OnDialogBoxTopInfo(std::string) {}
  virtual void OnOpenPay(std::string) {}
  virtual void OnClosedBox() {}
};

// The owner operations, in interface order; the value travels between processes.
enum class JSOp : int {
  kApiJihuo = 0,
  kApiSuccess,
  kCloseRequest,
  kOpenGameWindowNew,
  kReserved1,
  kOpenGame,
  kAccountRegisterSuccess,
  kCloseBindPage,
  kAccountBindSuccess,
  kOpenBindPage,
  kReserved2,
  kShowIM,
  kApiClose,
  kDialogBoxTopInfo,
  kOpenPay,
  kClosedBox,
};
inline constexpr int kJSOpCount = 16;

// One owner operation with its string arguments.
struct JSCall {
  JSOp op;
  std::vector<std::string> args;
  bool operator==(const JSCall&) const = default;
};

// Dispatch identifiers.
inline constexpr int kDispApiJihuo = 1000;
inline constexpr int kDispApiSuccess = 1001;
inline constexpr int kDispCloseRequest = 1002;
inline constexpr int kDispOpenGameWindowNew = 1003;
inline constexpr int kDispWdJapi = 1004;
inline constexpr int kDispApiClose = 1005;

// Result codes of the classic automation calls.
inline constexpr int S_OK = 0;
inline constexpr int S_FALSE = 1;
inline constexpr int E_NOTIMPL = static_cast<int>(0x80004001u);
inline constexpr int E_NOINTERFACE = static_cast<int>(0x80004002u);
inline constexpr int E_FAIL = static_cast<int>(0x80004005u);
inline constexpr int E_INVALIDARG = static_cast<int>(0x80070057u);

class CJSDispatch {
 public:
  // `owner` is not owned; calls are ignored without one.
  explicit CJSDispatch(IJSDispatch* owner) : owner_(owner) {}
  virtual ~CJSDispatch() = default;
  CJSDispatch(const CJSDispatch&) = delete;
  CJSDispatch& operator=(const CJSDispatch&) = delete;

  int AddRef() { return ++refs_; }
  // Never frees the object: the browser site that holds it deletes it.
  int Release() { return --refs_; }
  int RefCount() const { return refs_; }
  IJSDispatch* Owner() const { return owner_; }

  // Resolves the first name only, ignoring letter case, and writes only ids[0]. S_OK or
  // E_NOTIMPL.
  static int GetIDsOfNames(std::span<const std::string_view> names, std::span<int> ids);
  // The identifier of one name, or nothing.
  static std::optional<int> IdOfName(std::string_view name);

  // Runs a call with its arguments in the classic reversed order (the last script argument
  // first). A missing argument reads as the empty string. `result` receives the answer of the
  // two version commands. S_OK, or E_NOTIMPL for an unknown identifier.
  int Invoke(int dispId, std::span<const std::string> reversedArgs,
             std::optional<std::string>* result);
  // The same with the arguments in script order.
  int InvokeScript(int dispId, std::span<const std::string> scriptArgs,
                   std::optional<std::string>* result);

  // Runs one owner operation that the engine's side has already resolved.
  void Deliver(const JSCall& call);

  // The whole of a call as the page made it, without an owner: the owner operations it would
  // run, in order, and the answer it gives. For the engine's side, which forwards the operations.
  static int Plan(int dispId, std::span<const std::string> scriptArgs,
                  std::optional<std::string>* result, std::vector<JSCall>* calls);

 private:
  std::atomic<int> refs_{0};
  IJSDispatch* owner_;
};
