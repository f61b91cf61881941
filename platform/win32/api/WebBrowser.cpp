/*
 * Hosts the system's WebBrowser ActiveX control inside a window of the caller's and turns its COM
 * callbacks into calls on a WebBrowserEvents object. WebBrowser::Create builds one Parts record,
 * gives the control a client site and an event sink that both point back to it, and activates the
 * control in place. From then on the control asks the site about placement, looks and
 * window.external, and reports navigation through the sink's Invoke. Site and sink are reference
 * counted and may outlive the view, so Teardown cuts their link to Parts before it takes the
 * control down. Two functions at the end write and read the per-user browser emulation value for
 * an executable.
 */
#include "platform/win32/api/WebBrowser.h"

#include "platform/win32/api/WinApi.h"

#include <exdisp.h>
#include <exdispid.h>
#include <mshtmhst.h>
#include <mshtml.h>
#include <ole2.h>
#include <oleauto.h>

#include "platform/win32/api/Wide.h"

namespace w32 {

// Parts keeps pointers to both classes while their methods read Parts, so they are declared ahead
// of it.
class BrowserSite;
class BrowserEventSink;

// The state shared by the view, its site and its sink. Those two hold its raw address, so it must
// stay at one place on the heap: moving the unique_ptr that owns it is fine, moving the struct is
// not. The COM pointers from `ole` to `events2`, and `site` and `sink`, each stand for one
// reference that Teardown gives back.
struct WebBrowser::Parts {
  HWND parent = nullptr;
  RECT rect{};
  bool noScroll = false;
  WebBrowserEvents* events = nullptr;
  void* external = nullptr;  // our IDispatch over the script object, or nullptr
  IOleObject* ole = nullptr;
  IWebBrowser2* web = nullptr;
  IUnknown* identity = nullptr;  // the control's IUnknown: which frame is the main one
  IOleInPlaceObject* inPlace = nullptr;
  IConnectionPoint* events2 = nullptr;
  // Advise's token for the sink; 0 means not connected, and Teardown then skips Unadvise.
  DWORD cookie = 0;
  BrowserSite* site = nullptr;
  BrowserEventSink* sink = nullptr;

  // Compares COM identities: an object must answer each query for IID_IUnknown with the same
  // pointer, while its other interface pointers may differ. Events raised for a subframe carry
  // another object and so compare unequal. A null frame is not the main one.
  bool IsMainFrame(IDispatch* frame) const {
    if (frame == nullptr || identity == nullptr) return false;
    IUnknown* unknown = nullptr;
    if (FAILED(frame->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)))) {
      return false;
    }
    // Only the addresses are compared, so the reference just gained can go back before the result
    // is used.
    const bool same = unknown == identity;
    unknown->Release();
    return same;
  }
};

namespace {

// NewWindow3's flags that say the player's action asked for the window (the NWMF_ values of the
// shell's headers, which MinGW's do not carry).
constexpr DWORD kNewWindowUserInited = 0x2;
constexpr DWORD kNewWindowUserRequested = 0x80;
constexpr DWORD kNewWindowUserAllowed = 0x100;

std::string Text(BSTR s) {
  // The length comes from the BSTR's own prefix, not from a search for a terminator, so embedded
  // nulls survive. A null BSTR is a valid empty string in COM, hence the check.
  return s != nullptr ? Narrow({s, SysStringLen(s)}) : std::string();
}

// An event argument, seen through the reference the control passes most of them by.
const VARIANT& Arg(const DISPPARAMS* params, UINT fromLast) {
  // A shared VT_EMPTY value stands in for arguments that are not there; the typed readers below
  // turn it into "", nullptr or 0, so Invoke needs no count checks.
  static const VARIANT empty = [] {
    VARIANT v;
    VariantInit(&v);
    return v;
  }();
  if (params == nullptr || fromLast >= params->cArgs) return empty;
  // rgvarg is in reverse order: with the 7 arguments of BeforeNavigate2, index 5 is the second
  // parameter (the URL) and index 0 the last (cancel). The loop after it follows references to
  // other VARIANTs until it meets the value itself. The result points into the caller's arguments
  // and is good only during the event.
  const VARIANT* v = &params->rgvarg[fromLast];
  while (V_VT(v) == (VT_BYREF | VT_VARIANT) && V_VARIANTREF(v) != nullptr) v = V_VARIANTREF(v);
  return *v;
}

// Accepts the string both directly and by reference; an argument of another type reads as "".
std::string ArgText(const DISPPARAMS* params, UINT fromLast) {
  const VARIANT& v = Arg(params, fromLast);
  if (V_VT(&v) == VT_BSTR) return Text(V_BSTR(&v));
  if (V_VT(&v) == (VT_BYREF | VT_BSTR) && V_BSTRREF(&v) != nullptr) return Text(*V_BSTRREF(&v));
  return "";
}

// The pointer is borrowed from the event's arguments: no reference is added, so callers must
// neither release it nor keep it past the event.
IDispatch* ArgDispatch(const DISPPARAMS* params, UINT fromLast) {
  const VARIANT& v = Arg(params, fromLast);
  if (V_VT(&v) == VT_DISPATCH) return V_DISPATCH(&v);
  if (V_VT(&v) == (VT_BYREF | VT_DISPATCH) && V_DISPATCHREF(&v) != nullptr) {
    return *V_DISPATCHREF(&v);
  }
  return nullptr;
}

// Sets a cancel argument (a VARIANT_BOOL passed by reference).
void SetCancel(const DISPPARAMS* params, UINT fromLast, bool cancel) {
  const VARIANT& v = Arg(params, fromLast);
  // Nothing is written unless the argument really is a VARIANT_BOOL reference, so a wrong index or
  // type leaves the event's default in place.
  if (V_VT(&v) == (VT_BYREF | VT_BOOL) && V_BOOLREF(&v) != nullptr) {
    *V_BOOLREF(&v) = cancel ? VARIANT_TRUE : VARIANT_FALSE;
  }
}

uint32_t ArgNumber(const DISPPARAMS* params, UINT fromLast) {
  VARIANT n;
  VariantInit(&n);
  // A bitwise copy that owns nothing: it is only the conversion's source and is deliberately not
  // cleared, since any string or object in it still belongs to the caller. VariantChangeType also
  // follows references, so by-value and by-reference numbers both work; one that cannot be
  // converted gives 0.
  VARIANT copy = Arg(params, fromLast);
  uint32_t out = 0;
  if (SUCCEEDED(VariantChangeType(&n, &copy, 0, VT_UI4))) out = V_UI4(&n);
  VariantClear(&n);
  return out;
}

// The in-place frame the control asks its site for: the parent window, with no menus, tool
// bars or status line of the host's.
class Frame final : public IOleInPlaceFrame {
 public:
  explicit Frame(HWND window) : window_(window) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IOleWindow || iid == IID_IOleInPlaceUIWindow ||
        iid == IID_IOleInPlaceFrame) {
      *out = static_cast<IOleInPlaceFrame*>(this);
      // The pointer handed out carries its own reference, which the caller releases.
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&refs_));
  }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    // The count starts at 1 for the creator, and the destructor is private, so the last Release is
    // the way the object ends. `left` is a local because refs_ is gone after the delete.
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override {
    if (out == nullptr) return E_POINTER;
    *out = window_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // Refusing border space tells the control that there is no room for tool bars around the
  // document.
  HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override {
    return INPLACE_E_NOTOOLSPACE;
  }
  HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
  // S_FALSE says that the key was not used here.
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

 private:
  ~Frame() = default;
  LONG refs_ = 1;
  HWND window_;
};

}  // namespace

// The control's client site: where it sits (the parent window, the rectangle), how it looks
// (no border, scroll bars only when allowed, no context menu) and what window.external is.
class BrowserSite final : public IOleClientSite, public IOleInPlaceSite, public IDocHostUIHandler {
 public:
  // Reads parts->parent for the frame, so Create must fill in the parent before it makes the site.
  // The site keeps the frame's first reference and returns it in its destructor; the control may
  // hold further ones and keep the frame longer.
  explicit BrowserSite(WebBrowser::Parts* parts)
      : parts_(parts), frame_(new Frame(parts->parent)) {}

  // After this the site still answers calls for as long as the control holds it, but without a
  // window, a rectangle or a script object.
  void Detach() { parts_ = nullptr; }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // The three bases each have their own IUnknown, so the cast picks the matching part of the
    // object. IUnknown must go through the same base each time, or comparisons of COM identity
    // would fail.
    if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
      *out = static_cast<IOleClientSite*>(this);
    } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) {
      *out = static_cast<IOleInPlaceSite*>(this);
    } else if (iid == IID_IDocHostUIHandler) {
      *out = static_cast<IDocHostUIHandler*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&refs_));
  }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // IOleClientSite
  HRESULT STDMETHODCALLTYPE SaveObject() override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** out) override {
    if (out != nullptr) *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** out) override {
    if (out != nullptr) *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override {
    if (out == nullptr) return E_POINTER;
    *out = parts_ != nullptr ? parts_->parent : nullptr;
    return *out != nullptr ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override {
    // S_FALSE is a refusal here, not an error: a detached site no longer lets the control
    // activate.
    return parts_ != nullptr ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                             LPRECT pos, LPRECT clip,
                                             LPOLEINPLACEFRAMEINFO info) override {
    if (frame == nullptr || doc == nullptr || pos == nullptr || clip == nullptr ||
        info == nullptr) {
      return E_POINTER;
    }
    if (parts_ == nullptr) return E_FAIL;
    // The reference belongs to the control, which releases the frame when it is done with it.
    frame_->AddRef();
    *frame = frame_;
    *doc = nullptr;
    *pos = parts_->rect;
    *clip = parts_->rect;
    // No MDI and no accelerator table of the host's. The null document window above means that
    // frame and document share one window.
    info->fMDIApp = FALSE;
    info->hwndFrame = parts_->parent;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT rect) override {
    // inPlace is still null while Create activates the control, so a request that comes that early
    // is accepted without effect; Create sets the rectangles itself afterwards. The rectangle the
    // control asks for is granted for position and clipping alike, and parts_->rect is left as it
    // was.
    if (parts_ != nullptr && parts_->inPlace != nullptr && rect != nullptr) {
      parts_->inPlace->SetObjectRects(rect, rect);
    }
    return S_OK;
  }

  // IDocHostUIHandler
  HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override {
    return S_OK;  // shown by us, that is: no context menu, ever
  }
  HRESULT STDMETHODCALLTYPE GetHostInfo(DOCHOSTUIINFO* info) override {
    if (info == nullptr) return E_POINTER;
    info->cbSize = sizeof(DOCHOSTUIINFO);
    info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER;
    // Asked for by the control, not pushed to it, so noScroll has to be set before the control
    // gets its site.
    if (parts_ != nullptr && parts_->noScroll) info->dwFlags |= DOCHOSTUIFLAG_SCROLL_NO;
    info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*,
                                   IOleInPlaceFrame*, IOleInPlaceUIWindow*) override {
    // S_FALSE means that the host shows no menus or tool bars of its own and leaves this to the
    // control.
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE HideUI() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UpdateUI() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, const GUID*, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetOptionKeyPath(LPOLESTR* out, DWORD) override {
    if (out != nullptr) *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget*, IDropTarget** out) override {
    if (out != nullptr) *out = nullptr;
    return E_NOTIMPL;
  }
  // The script object, for the documents the window trusts; others get none.
  HRESULT STDMETHODCALLTYPE GetExternal(IDispatch** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // Without a script object, or once Teardown has run, window.external does not exist for the
    // page.
    if (parts_ == nullptr || parts_->external == nullptr || parts_->events == nullptr) {
      return E_NOTIMPL;
    }
    // Decided anew on each request from the address of the document now loaded, so a navigation
    // can change the answer. A document whose address cannot be read is judged as "".
    if (!parts_->events->OffersScriptObject(DocumentUrlOf(parts_))) return E_NOTIMPL;
    // A cast from void* adjusts nothing, so the stored pointer must have been an IDispatch* when
    // it was put there.
    auto* external = static_cast<IDispatch*>(parts_->external);
    external->AddRef();
    *out = external;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD, LPWSTR, LPWSTR* out) override {
    if (out != nullptr) *out = nullptr;
    // S_FALSE leaves the address as the control has it; the null output goes with "not
    // translated".
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE FilterDataObject(IDataObject*, IDataObject** out) override {
    if (out != nullptr) *out = nullptr;
    return S_FALSE;
  }

  // The address of the main frame's document; a control that holds no document (a page the
  // engine cannot show; every page under Wine without its HTML engine) is judged by its own
  // address, where the document would come from.
  static std::string DocumentUrlOf(const WebBrowser::Parts* parts) {
    if (parts == nullptr || parts->web == nullptr) return "";
    IDispatch* document = nullptr;
    // The call can succeed and still give no document, so both the result and the pointer are
    // checked.
    if (FAILED(parts->web->get_Document(&document)) || document == nullptr) {
      BSTR location = nullptr;
      std::string url;
      if (SUCCEEDED(parts->web->get_LocationURL(&location))) url = Text(location);
      // Runs on failure too: SysFreeString accepts null, and `location` starts as null.
      SysFreeString(location);
      return url;
    }
    std::string url;
    IHTMLDocument2* html = nullptr;
    // A document that is not HTML (one shown by another document server) has no IHTMLDocument2,
    // and the answer stays "".
    if (SUCCEEDED(document->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&html)))) {
      BSTR text = nullptr;
      if (SUCCEEDED(html->get_URL(&text))) url = Text(text);
      SysFreeString(text);
      html->Release();
    }
    document->Release();
    return url;
  }

 private:
  ~BrowserSite() { frame_->Release(); }
  LONG refs_ = 1;
  WebBrowser::Parts* parts_;
  Frame* frame_;
};

// The control's DWebBrowserEvents2, turned into the host's events.
class BrowserEventSink final : public IDispatch {
 public:
  explicit BrowserEventSink(WebBrowser::Parts* parts) : parts_(parts) {}
  void Detach() { parts_ = nullptr; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // The connection point asks for the event interface by its own id. That is a dispinterface,
    // with no methods beyond IDispatch's, so the IDispatch pointer serves for it.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID_DWebBrowserEvents2) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&refs_));
  }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count != nullptr) *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // The control calls Invoke with fixed event ids, so there are no names to look up.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }

  // Arguments come last-first: Arg(p, 0) is the event's last parameter.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*,
                                   EXCEPINFO*, UINT*) override {
    // A detached sink accepts late events and ignores them.
    if (parts_ == nullptr || parts_->events == nullptr) return S_OK;
    // A handler may close the window and with it the control: nothing of it is used after.
    AddRef();
    // Read once, because a handler that destroys the view runs Teardown, which sets parts_ to
    // null. The AddRef above keeps the sink itself alive until the Release at the end.
    WebBrowserEvents* events = parts_->events;
    switch (id) {
      case DISPID_BEFORENAVIGATE2: {  // frame, url, flags, target, post data, headers, cancel
        // The answer is written after the handler has run, possibly after the view is gone. That
        // works because the cancel flag lies in the caller's arguments, not in Parts.
        const bool cancel = events->BeforeNavigate(ArgText(p, 5));
        SetCancel(p, 0, cancel);
        break;
      }
      case DISPID_NEWWINDOW3: {  // ppDisp, cancel, flags, url context, url
        // The control never opens a window of its own; the window decides what happens.
        SetCancel(p, 3, true);
        // Any one of the three bits, 0x182 together, counts as a gesture: flags of 0x84 give 0x80
        // and so true, flags of 0x04 give 0 and so false.
        const uint32_t flags = ArgNumber(p, 2);
        const bool gesture =
            (flags & (kNewWindowUserInited | kNewWindowUserRequested | kNewWindowUserAllowed)) != 0;
        events->NewWindow(ArgText(p, 0), gesture);
        break;
      }
      case DISPID_NAVIGATECOMPLETE2:  // frame, url
        // Frames inside the page raise this event too; only the main one is passed on. The frame
        // test reads parts_ and therefore has to come before the handler.
        if (parts_->IsMainFrame(ArgDispatch(p, 1))) events->NavigateComplete(ArgText(p, 0));
        break;
      case DISPID_DOCUMENTCOMPLETE:  // frame, url
        if (parts_->IsMainFrame(ArgDispatch(p, 1))) events->DocumentComplete(ArgText(p, 0));
        break;
      case DISPID_NAVIGATEERROR:  // frame, url, target frame, status, cancel
        // No error page: the window hears of the failure and decides what to show.
        SetCancel(p, 0, true);
        // Index 4 is the frame, the first of five arguments. A failing subframe gets its error
        // page cancelled as well, but the host is not told.
        if (parts_->IsMainFrame(ArgDispatch(p, 4))) events->NavigateError(ArgText(p, 3));
        break;
      case DISPID_TITLECHANGE:  // text
        events->TitleChange(ArgText(p, 0));
        break;
      case DISPID_WINDOWCLOSING:  // is a child window, cancel
        // The control stays; the window closes it if it will.
        SetCancel(p, 0, true);
        events->WindowClosing();
        break;
      default:
        break;
    }
    Release();
    return S_OK;
  }

 private:
  ~BrowserEventSink() = default;
  LONG refs_ = 1;
  WebBrowser::Parts* parts_;
};

namespace {

// Undoes Create from any point it reached: each pointer is checked, so a half-built record works
// too. The order matters. The sink and site are cut off first, because stopping, deactivating and
// closing the control can call back into them, and their own references go last. It may run inside
// a sink event, where Invoke's extra reference keeps the sink alive.
void Teardown(WebBrowser::Parts& p) {
  if (p.sink != nullptr) p.sink->Detach();
  if (p.site != nullptr) p.site->Detach();
  p.events = nullptr;
  if (p.events2 != nullptr) {
    if (p.cookie != 0) p.events2->Unadvise(p.cookie);
    p.events2->Release();
    p.events2 = nullptr;
  }
  if (p.web != nullptr) {
    // Ends a running load while the control still has its window and site.
    p.web->Stop();
  }
  if (p.inPlace != nullptr) {
    p.inPlace->InPlaceDeactivate();
    p.inPlace->Release();
    p.inPlace = nullptr;
  }
  if (p.ole != nullptr) {
    // Closing comes before the site is taken away, and nothing is saved: the view has no storage
    // to write to.
    p.ole->Close(OLECLOSE_NOSAVE);
    p.ole->SetClientSite(nullptr);
  }
  if (p.web != nullptr) p.web->Release();
  if (p.identity != nullptr) p.identity->Release();
  if (p.ole != nullptr) p.ole->Release();
  p.web = nullptr;
  p.identity = nullptr;
  p.ole = nullptr;
  if (p.external != nullptr) {
    // A page may still hold the script object; it answers nothing from now on.
    CutExternal(p.external);
    ReleaseExternal(p.external);
    p.external = nullptr;
  }
  if (p.sink != nullptr) p.sink->Release();
  if (p.site != nullptr) p.site->Release();
  p.sink = nullptr;
  p.site = nullptr;
}

// The thread's single-threaded apartment, entered with the first view and kept for the thread's
// life: a view may be destroyed from inside one of its own events, and leaving the apartment
// with it could unload the control's code while it is still running.
bool EnterApartment() {
  // One attempt per thread, with the outcome remembered. S_FALSE, for a thread already in a
  // single-threaded apartment, counts as success; a thread in the multithreaded one gets a
  // failure, and so does each later Create on it.
  thread_local const bool entered = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  return entered;
}

RECT ToRect(const WebRect& r) {
  return RECT{r.left, r.top, r.right, r.bottom};
}

}  // namespace

// Returns null on any failure, with whatever was built taken down again. `events` and `script` are
// passed on as plain pointers; `events` is called until the view is destroyed, so it has to live
// that long.
std::unique_ptr<WebBrowser> WebBrowser::Create(intptr_t parent, const WebRect& rect, bool noScroll,
                                               WebBrowserEvents* events, ScriptObject* script) {
  auto parts = std::make_unique<Parts>();
  Parts& p = *parts;
  p.parent = reinterpret_cast<HWND>(parent);
  // Nothing has been created yet, so these early returns need no Teardown.
  if (p.parent == nullptr || !IsWindow(p.parent) || events == nullptr) return nullptr;
  p.rect = ToRect(rect);
  p.noScroll = noScroll;
  p.events = events;
  if (!EnterApartment()) return nullptr;  // a multithreaded apartment: no control lives there
  // Both objects start with a count of 1, which is the reference that Parts holds.
  p.site = new BrowserSite(&p);
  p.sink = new BrowserEventSink(&p);
  if (script != nullptr) p.external = NewExternal(script);

  // Each step needs the one before it, and && stops at the first failure, so p.ole is valid
  // wherever it is used. The site is set before activation because the control asks it for the
  // window and the rectangle then.
  bool ok = SUCCEEDED(CoCreateInstance(CLSID_WebBrowser, nullptr,
                                       CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_IOleObject,
                                       reinterpret_cast<void**>(&p.ole))) &&
            SUCCEEDED(p.ole->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&p.web))) &&
            SUCCEEDED(p.ole->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&p.identity))) &&
            SUCCEEDED(p.ole->SetClientSite(static_cast<IOleClientSite*>(p.site)));
  if (ok) {
    // Script errors and the control's other dialogs are not shown.
    p.web->put_Silent(VARIANT_TRUE);
    // Events before the first navigation.
    IConnectionPointContainer* points = nullptr;
    if (SUCCEEDED(p.ole->QueryInterface(IID_IConnectionPointContainer,
                                        reinterpret_cast<void**>(&points)))) {
      if (SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, &p.events2))) {
        // The connection adds its own reference to the sink, which Unadvise drops again.
        ok = SUCCEEDED(p.events2->Advise(static_cast<IDispatch*>(p.sink), &p.cookie));
      } else {
        ok = false;
      }
      points->Release();
    } else {
      ok = false;
    }
  }
  ok = ok && SUCCEEDED(p.ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr,
                                     static_cast<IOleClientSite*>(p.site), 0, p.parent, &p.rect));
  // Asked for after activation, since only the in-place active control is moved and deactivated
  // through it.
  ok = ok && SUCCEEDED(p.ole->QueryInterface(IID_IOleInPlaceObject,
                                             reinterpret_cast<void**>(&p.inPlace)));
  if (!ok) {
    Teardown(p);
    return nullptr;
  }
  p.inPlace->SetObjectRects(&p.rect, &p.rect);
  // Only the unique_ptr moves; the Parts object keeps its address, on which the site and sink
  // rely.
  return std::unique_ptr<WebBrowser>(new WebBrowser(std::move(parts)));
}

WebBrowser::WebBrowser(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

WebBrowser::~WebBrowser() {
  // Runs while Parts still exists; a site or sink that the control keeps longer no longer points
  // to it.
  Teardown(*parts_);
}

void WebBrowser::Navigate(const std::string& url) {
  if (parts_->web == nullptr) return;
  const std::wstring wide = Widen(url);
  // Navigate takes a BSTR, which carries its length in front of the text; a plain wide string
  // would not do.
  BSTR address = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  if (address == nullptr) return;
  VARIANT none;
  // VT_EMPTY marks the flags, target frame, post data and headers as not given.
  VariantInit(&none);
  parts_->web->Navigate(address, &none, &none, &none, &none);
  SysFreeString(address);
}

void WebBrowser::Refresh() {
  if (parts_->web != nullptr) parts_->web->Refresh();
}

void WebBrowser::Stop() {
  if (parts_->web != nullptr) parts_->web->Stop();
}

void WebBrowser::SetRect(const WebRect& rect) {
  // Stored as well as applied, because GetWindowContext and Focus hand this rectangle to the
  // control later.
  parts_->rect = ToRect(rect);
  if (parts_->inPlace != nullptr) parts_->inPlace->SetObjectRects(&parts_->rect, &parts_->rect);
}

void WebBrowser::Show(bool visible) {
  if (HWND window = reinterpret_cast<HWND>(ControlWindow())) {
    // SW_SHOWNA shows the window without activating it, so a view that appears does not take the
    // focus. Without a control window the call does nothing.
    ShowWindow(window, visible ? SW_SHOWNA : SW_HIDE);
  }
}

void WebBrowser::Focus() {
  if (parts_->ole == nullptr) return;
  // In-place activation alone only shows the control; UI activation also gives it the keyboard.
  parts_->ole->DoVerb(OLEIVERB_UIACTIVATE, nullptr, static_cast<IOleClientSite*>(parts_->site), 0,
                      parts_->parent, &parts_->rect);
}

std::string WebBrowser::LocationUrl() const {
  if (parts_->web == nullptr) return "";
  BSTR url = nullptr;
  std::string out;
  if (SUCCEEDED(parts_->web->get_LocationURL(&url))) out = Text(url);
  SysFreeString(url);
  return out;
}

std::string WebBrowser::DocumentUrl() const {
  return BrowserSite::DocumentUrlOf(parts_.get());
}

intptr_t WebBrowser::ControlWindow() const {
  HWND window = nullptr;
  if (parts_->inPlace == nullptr || FAILED(parts_->inPlace->GetWindow(&window))) return 0;
  return reinterpret_cast<intptr_t>(window);
}

void* WebBrowser::Control() const {
  // Borrowed: no reference is added, so the pointer is good only while the view lives.
  return parts_->identity;
}

bool WebBrowser::Holds(intptr_t hwnd) const {
  const auto control = reinterpret_cast<HWND>(ControlWindow());
  const auto window = reinterpret_cast<HWND>(hwnd);
  return control != nullptr && window != nullptr &&
         (window == control || IsChild(control, window) != FALSE);
}

bool WebBrowser::HandleAccelerator(intptr_t hwnd, uint32_t message, uintptr_t wParam,
                                   intptr_t lParam) {
  if (parts_->web == nullptr) return false;
  // Keys such as Tab, Delete or Ctrl+C reach the page only when the host offers them to the active
  // object before dispatching them normally.
  IOleInPlaceActiveObject* active = nullptr;
  if (FAILED(parts_->web->QueryInterface(IID_IOleInPlaceActiveObject,
                                         reinterpret_cast<void**>(&active)))) {
    return false;
  }
  MSG msg{};
  msg.hwnd = reinterpret_cast<HWND>(hwnd);
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  // The time of the message last taken from the queue, so this is meant to be called while that
  // message is being handled.
  msg.time = GetMessageTime();
  // Compared with S_OK on purpose: S_FALSE means "not used" but would pass SUCCEEDED.
  const bool used = active->TranslateAccelerator(&msg) == S_OK;
  active->Release();
  return used;
}

// The value's name is the executable's file name and its data the mode as a DWORD. The key is
// created when missing, and the mode is stored without being checked.
bool SetBrowserEmulation(const std::string& executableName, uint32_t mode) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER,
                      L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\"
                      L"FEATURE_BROWSER_EMULATION",
                      0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const std::wstring name = Widen(executableName);
  const DWORD value = mode;
  const bool ok =
      RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                     sizeof value) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

// Answers 0 when the value is missing or is not a REG_DWORD, so a stored 0 looks the same as none.
uint32_t BrowserEmulation(const std::string& executableName) {
  DWORD value = 0;
  DWORD size = sizeof value;
  const std::wstring name = Widen(executableName);
  if (RegGetValueW(HKEY_CURRENT_USER,
                   L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\"
                   L"FEATURE_BROWSER_EMULATION",
                   name.c_str(), RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS) {
    return 0;
  }
  return value;
}

}  // namespace w32
