// The headless backend's browser view: a record of what the window asked, and events the test
// raises in the engine's place.
#include "platform/Origin.h"
#include "platform/Platform.h"
#include "platform/headless/HeadlessBackend.h"

namespace platform::headless {

// Like the window class, this holds only a key into the backend's records, so a test sees each
// request at once through Browser. The backend must outlive it, because the destructor erases the
// record.
class HeadlessBrowser : public NativeBrowser {
 public:
  HeadlessBrowser(HeadlessBackend* backend, HWND parent, int controlId)
      : backend_(backend), key_(parent, controlId) {}
  ~HeadlessBrowser() override { backend_->browsers_.erase(key_); }

  BrowserRecord& rec() { return backend_->browsers_.at(key_); }
  const BrowserRecord& rec() const { return backend_->browsers_.at(key_); }

  void Navigate(const std::string& url) override {
    // Only the first address adds its origin to the trusted ones. If that address yields no
    // origin, a later one does not take its place, since the navigation is recorded either way.
    if (rec().navigations.empty()) {
      const std::string origin = OriginOf(url);
      if (!origin.empty()) rec().params.trustedOrigins.push_back(origin);
    }
    rec().navigations.push_back(url);
    rec().url = url;
  }
  void Refresh() override { ++rec().refreshes; }
  void Stop() override { ++rec().stops; }
  void SetRect(const RECT& r) override { rec().params.rect = r; }
  void Show(bool visible) override { rec().visible = visible; }
  void Focus() override { ++rec().focuses; }
  std::string Url() const override { return rec().url; }
  void TrimMemory() override { ++rec().trims; }

 private:
  HeadlessBackend* backend_;
  std::pair<HWND, int> key_;
};

std::unique_ptr<NativeBrowser> HeadlessBackend::CreateBrowser(HWND parent,
                                                              const BrowserParams& params) {
  // The null result is the caller's sign that no view could be made, and no record is left behind.
  if (refuseBrowsers) return nullptr;
  BrowserRecord r;
  r.parent = parent;
  r.params = params;
  browsers_[{parent, params.controlId}] = r;
  return std::make_unique<HeadlessBrowser>(this, parent, params.controlId);
}

const BrowserRecord* HeadlessBackend::Browser(HWND parent, int controlId) const {
  auto it = browsers_.find({parent, controlId});
  return it == browsers_.end() ? nullptr : &it->second;
}

std::optional<bool> HeadlessBackend::PageEvent(HWND parent, int controlId, BrowserEvent event) {
  // This check also keeps the index operator below from creating a record for a view that does not
  // exist.
  if (Browser(parent, controlId) == nullptr) return std::nullopt;
  event.controlId = controlId;
  if (event.kind == BrowserEventKind::kNavigateComplete ||
      (event.kind == BrowserEventKind::kDocumentComplete && !event.url.empty())) {
    // Updated before the message goes out, so a handler that asks for Url() already gets the new
    // address. A document event without an address leaves the old one.
    browsers_[{parent, controlId}].url = event.url;
  }
  // Sent rather than posted: the message carries a pointer to the local event, and the handler's
  // change to cancel must be there on return.
  platform::SendMessage(parent, WM_BROWSEREVENT, static_cast<WPARAM>(controlId),
                        reinterpret_cast<LPARAM>(&event));
  RunPending();
  return event.cancel;
}

}  // namespace platform::headless
