// The engine's side of a scripted page on the headless backend, as the web-process extension
// plays it: window.external exists only in documents whose origin the view trusts, names resolve
// and calls are planned with the bridge's own dispatch there, and each owner operation reaches
// the window as a script-call event.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Origin.h"
#include "platform/headless/HeadlessBackend.h"
#include "web/CJSDispatch.h"

namespace headless_test {

// `external.<name>(args...)` from a document of `origin` (by default the origin of the view's
// current address). False when the view is gone, the document has no script object or the name
// is none of the object's; `answer` receives what the call returned to the page.
inline bool PageCall(platform::headless::HeadlessBackend& backend, HWND parent, int controlId,
                     const std::string& name, const std::vector<std::string>& args,
                     std::string origin = "", std::optional<std::string>* answer = nullptr) {
  const platform::headless::BrowserRecord* view = backend.Browser(parent, controlId);
  if (view == nullptr) return false;
  if (origin.empty()) origin = platform::OriginOf(view->url);
  if (!view->params.scriptObject ||
      !platform::IsTrustedOrigin(origin, view->params.trustedOrigins)) {
    return false;
  }
  const std::optional<int> id = CJSDispatch::IdOfName(name);
  if (!id) return false;
  std::optional<std::string> result;
  std::vector<JSCall> calls;
  CJSDispatch::Plan(*id, args, &result, &calls);
  for (JSCall& call : calls) {
    platform::BrowserEvent e;
    e.kind = platform::BrowserEventKind::kScriptCall;
    e.op = static_cast<int>(call.op);
    e.args = std::move(call.args);
    e.origin = origin;
    if (!backend.PageEvent(parent, controlId, std::move(e))) return false;
  }
  if (answer != nullptr) *answer = std::move(result);
  return true;
}

}  // namespace headless_test
