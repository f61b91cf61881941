/*
 * Lets a test play both sides of an embedded browser control. One half supplies surroundings: a
 * hidden parent window, a message pump and a throwaway JScript engine whose site hands out the
 * `external` object. The other half starts from the control's IUnknown and reaches, through its
 * client site or its event connection point, the code that hosts it, then calls that code as the
 * control would. COM pointers cross the interface as void*, so callers must pass the right kind.
 */
#include "tests/support/win32/PageHost.h"

#include "platform/win32/api/WinApi.h"

#include <activscp.h>
#include <exdisp.h>
#include <exdispid.h>
#include <mshtmhst.h>
#include <ole2.h>
#include <oleauto.h>

#include <chrono>

#include "platform/win32/api/Wide.h"

namespace wintest {
namespace {

constexpr wchar_t kHostClass[] = L"mrvq-test-page-host";

// Takes the length from the BSTR itself rather than from a terminator; the string stays the
// caller's to free.
std::string Text(BSTR s) {
  return s != nullptr ? w32::Narrow({s, SysStringLen(s)}) : "";
}

// The script engine's site: `external` is the one named item, errors are kept.
class ScriptSite final : public IActiveScriptSite {
 public:
  // The pointer is borrowed without a reference, so the object must outlive the site.
  explicit ScriptSite(IDispatch* external) : external_(external) {}
  // Empty means no error was reported; RunJScript relies on that to decide success.
  std::string error;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == __uuidof(IActiveScriptSite)) {
      *out = static_cast<IActiveScriptSite*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  // Reaching zero deletes nothing, so the engine must have let go of the site before RunJScript
  // returns.
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }  // lives on the test's stack

  HRESULT STDMETHODCALLTYPE GetLCID(LCID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item,
                                        ITypeInfo** type) override {
    if (item != nullptr) *item = nullptr;
    if (type != nullptr) *type = nullptr;
    if (name == nullptr || external_ == nullptr || lstrcmpW(name, L"external") != 0) {
      return TYPE_E_ELEMENTNOTFOUND;
    }
    if ((mask & SCRIPTINFO_IUNKNOWN) != 0) {
      if (item == nullptr) return E_POINTER;
      // The engine releases what it receives, so the borrowed pointer gets a reference for it
      // here.
      external_->AddRef();
      *item = external_;
    }
    if ((mask & SCRIPTINFO_ITYPEINFO) != 0) return TYPE_E_ELEMENTNOTFOUND;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDocVersionString(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnStateChange(SCRIPTSTATE) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnScriptError(IActiveScriptError* e) override {
    EXCEPINFO info{};
    if (e != nullptr && SUCCEEDED(e->GetExceptionInfo(&info))) {
      error = info.bstrDescription != nullptr ? Text(info.bstrDescription) : "error";
      // An empty description falls back to the code as a signed number: 0x800A01A8 becomes "error
      // -2146827864".
      if (error.empty()) error = "error " + std::to_string(static_cast<long>(info.scode));
      // GetExceptionInfo hands these strings over to the caller, which has to free them.
      SysFreeString(info.bstrSource);
      SysFreeString(info.bstrDescription);
      SysFreeString(info.bstrHelpFile);
    } else {
      error = "error";
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnEnterScript() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnLeaveScript() override { return S_OK; }

 private:
  ULONG refs_ = 1;
  IDispatch* external_;
};

}  // namespace

intptr_t MakeHostWindow(int width, int height) {
  // The class is registered once, on the first call; a failure is remembered too, and later calls
  // then answer 0.
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kHostClass;
    return RegisterClassW(&wc) != 0;
  }();
  if (!registered) return 0;
  // Without WS_VISIBLE the window stays hidden; the size includes the frame, so the client area is
  // smaller.
  HWND window =
      CreateWindowExW(0, kHostClass, L"page host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                      width, height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  return reinterpret_cast<intptr_t>(window);
}

void DestroyHostWindow(intptr_t window) {
  if (window != 0) DestroyWindow(reinterpret_cast<HWND>(window));
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // A remainder under one millisecond truncates to 0 and ends the loop here.
    if (left.count() <= 0) return done();
    // The wait is cut into slices of at most 20 ms so that a condition changed without a message,
    // by another thread for instance, is still noticed soon.
    MsgWaitForMultipleObjects(
        0, nullptr, FALSE, static_cast<DWORD>(std::min<long long>(left.count(), 20)), QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return true;
}

ScriptRun RunJScript(const std::string& code, void* external) {
  ScriptRun run;
  // S_FALSE (COM was already set up on this thread) passes as success and is balanced by
  // CoUninitialize below; a thread in another apartment mode fails here and leaves `engine` false.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(com)) return run;
  CLSID jscript{};
  IActiveScript* engine = nullptr;
  IActiveScriptParse* parse = nullptr;
  ScriptSite site(static_cast<IDispatch*>(external));
  // The chain stops at the first failure, and the clean-up below checks which pointers were set.
  // The site goes in before the named item, because the engine asks the site for the object behind
  // `external`.
  if (SUCCEEDED(CLSIDFromProgID(L"JScript", &jscript)) &&
      SUCCEEDED(CoCreateInstance(jscript, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IActiveScript),
                                 reinterpret_cast<void**>(&engine))) &&
      SUCCEEDED(
          engine->QueryInterface(__uuidof(IActiveScriptParse), reinterpret_cast<void**>(&parse))) &&
      SUCCEEDED(engine->SetScriptSite(&site)) && SUCCEEDED(parse->InitNew()) &&
      (external == nullptr || SUCCEEDED(engine->AddNamedItem(L"external", SCRIPTITEM_ISVISIBLE))) &&
      SUCCEEDED(engine->SetScriptState(SCRIPTSTATE_STARTED))) {
    run.engine = true;
    const std::wstring text = w32::Widen(code);
    VARIANT value;
    VariantInit(&value);
    EXCEPINFO info{};
    // The expression flag makes the engine return the value of the code: "6*7" yields a numeric
    // variant, which VariantChangeType turns into "42".
    const HRESULT hr = parse->ParseScriptText(text.c_str(), nullptr, nullptr, nullptr, 0, 0,
                                              SCRIPTTEXT_ISEXPRESSION, &value, &info);
    run.ok = SUCCEEDED(hr) && site.error.empty();
    run.error = site.error;
    if (run.ok && V_VT(&value) != VT_EMPTY) {
      VARIANT text2;
      VariantInit(&text2);
      if (SUCCEEDED(VariantChangeType(&text2, &value, 0, VT_BSTR)))
        run.value = Text(V_BSTR(&text2));
      VariantClear(&text2);
    }
    VariantClear(&value);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
  }
  // Close makes the engine drop its site and named items, which must happen while `site` is still
  // alive on this stack.
  if (engine != nullptr) engine->Close();
  if (parse != nullptr) parse->Release();
  if (engine != nullptr) engine->Release();
  CoUninitialize();
  return run;
}

namespace {

// Walks from the control to its IOleObject, to the client site set on it, to that site's
// IDocHostUIHandler. The answer carries one reference that callers release, or is null when a step
// fails.
IDocHostUIHandler* UiHandlerOf(void* control) {
  if (control == nullptr) return nullptr;
  IOleObject* ole = nullptr;
  if (FAILED(static_cast<IUnknown*>(control)->QueryInterface(IID_IOleObject,
                                                             reinterpret_cast<void**>(&ole)))) {
    return nullptr;
  }
  IOleClientSite* site = nullptr;
  IDocHostUIHandler* handler = nullptr;
  if (SUCCEEDED(ole->GetClientSite(&site)) && site != nullptr) {
    site->QueryInterface(IID_IDocHostUIHandler, reinterpret_cast<void**>(&handler));
    site->Release();
  }
  ole->Release();
  return handler;
}

}  // namespace

void* ExternalOf(void* control) {
  IDocHostUIHandler* handler = UiHandlerOf(control);
  if (handler == nullptr) return nullptr;
  IDispatch* external = nullptr;
  if (FAILED(handler->GetExternal(&external))) external = nullptr;
  handler->Release();
  return external;
}

int64_t HostInfoFlags(void* control) {
  IDocHostUIHandler* handler = UiHandlerOf(control);
  if (handler == nullptr) return -1;
  DOCHOSTUIINFO info{};
  info.cbSize = sizeof info;
  const HRESULT hr = handler->GetHostInfo(&info);
  handler->Release();
  // Sixty-four bits keep the error value apart from the flags: 0xFFFFFFFF would come back as
  // 4294967295, not -1.
  return SUCCEEDED(hr) ? static_cast<int64_t>(info.dwFlags) : -1;
}

bool ContextMenuTakenBySite(void* control) {
  IDocHostUIHandler* handler = UiHandlerOf(control);
  if (handler == nullptr) return false;
  POINT at{10, 10};
  const HRESULT hr = handler->ShowContextMenu(0 /* CONTEXT_MENU_DEFAULT */, &at, nullptr, nullptr);
  handler->Release();
  // S_OK says the host dealt with the menu; other results leave it to the control.
  return hr == S_OK;
}

// An empty result means no sink was reached; false means a sink was called and the flag was not
// set afterwards.
std::optional<bool> RaiseNewWindow3(void* control, const std::string& url, uint32_t flags) {
  if (control == nullptr) return std::nullopt;
  IConnectionPointContainer* points = nullptr;
  if (FAILED(static_cast<IUnknown*>(control)->QueryInterface(IID_IConnectionPointContainer,
                                                             reinterpret_cast<void**>(&points)))) {
    return std::nullopt;
  }
  IConnectionPoint* point = nullptr;
  IEnumConnections* connections = nullptr;
  std::optional<bool> cancelled;
  if (SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, &point)) &&
      SUCCEEDED(point->EnumConnections(&connections))) {
    // The control holds one sink, the view's. Wine's enumerator neither moves on nor adds a
    // reference to what it hands out, so the first connection is taken and not released (on
    // Windows that leaves one reference on the sink, which lives as long as the view anyway).
    CONNECTDATA data{};
    if (connections->Next(1, &data, nullptr) == S_OK) {
      IDispatch* sink = nullptr;
      if (data.pUnk != nullptr &&
          SUCCEEDED(data.pUnk->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&sink)))) {
        // NewWindow3(ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl), last first.
        IDispatch* newWindow = nullptr;
        VARIANT_BOOL cancel = VARIANT_FALSE;
        const std::wstring wide = w32::Widen(url);
        BSTR address = SysAllocString(wide.c_str());
        BSTR context = SysAllocString(L"http://portal.example/");
        VARIANT args[5];
        for (VARIANT& a : args) VariantInit(&a);
        V_VT(&args[0]) = VT_BSTR;
        V_BSTR(&args[0]) = address;
        V_VT(&args[1]) = VT_BSTR;
        V_BSTR(&args[1]) = context;
        V_VT(&args[2]) = VT_UI4;
        V_UI4(&args[2]) = flags;
        V_VT(&args[3]) = VT_BYREF | VT_BOOL;
        // The flag goes by reference, so the sink's answer lands in `cancel`, which starts as not
        // cancelled.
        V_BOOLREF(&args[3]) = &cancel;
        V_VT(&args[4]) = VT_BYREF | VT_DISPATCH;
        V_DISPATCHREF(&args[4]) = &newWindow;
        DISPPARAMS params{args, nullptr, 5, 0};
        sink->Invoke(DISPID_NEWWINDOW3, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr,
                     nullptr);
        cancelled = cancel != VARIANT_FALSE;
        // The argument variants only borrow both strings and are never cleared, so the strings are
        // freed once, here.
        SysFreeString(address);
        SysFreeString(context);
        sink->Release();
      }
    }
  }
  if (connections != nullptr) connections->Release();
  if (point != nullptr) point->Release();
  points->Release();
  return cancelled;
}

intptr_t ControlWindowOf(void* control) {
  if (control == nullptr) return 0;
  IOleInPlaceObject* inPlace = nullptr;
  if (FAILED(static_cast<IUnknown*>(control)->QueryInterface(IID_IOleInPlaceObject,
                                                             reinterpret_cast<void**>(&inPlace)))) {
    return 0;
  }
  HWND window = nullptr;
  // A control that is not active in place may have no window to give, which ends as 0.
  if (FAILED(inPlace->GetWindow(&window))) window = nullptr;
  inPlace->Release();
  return reinterpret_cast<intptr_t>(window);
}

intptr_t ParentOf(intptr_t window) {
  return reinterpret_cast<intptr_t>(GetParent(reinterpret_cast<HWND>(window)));
}

// Reads the window's own style bit, because IsWindowVisible also demands visible parents and would
// answer false for a child of the hidden host window.
bool IsShown(intptr_t window) {
  return (GetWindowLongW(reinterpret_cast<HWND>(window), GWL_STYLE) & WS_VISIBLE) != 0;
}

WindowBox BoxInParent(intptr_t window) {
  HWND w = reinterpret_cast<HWND>(window);
  RECT r{};
  GetWindowRect(w, &r);
  // The rectangle is converted as two points. With the parent's client origin at (100, 50) on
  // screen, (110, 70, 210, 120) becomes (10, 20, 110, 70). A window without a parent keeps screen
  // coordinates.
  MapWindowPoints(HWND_DESKTOP, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
  return {static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
          static_cast<int>(r.bottom)};
}

}  // namespace wintest
