/*
 * Resolves a page's call to an operation on the owning window. A name becomes an identifier,
 * InvokeWith picks the operation from that identifier and the argument positions, and RunCommand
 * picks it from the command text. Invoke, when there is an owner, and Plan run this against a
 * Recorder, so the outcome is a list of JSCall values; Deliver then replays such a value on the
 * real owner. Version answers bypass the list and go straight to `result`.
 */
#include "web/CJSDispatch.h"

#include <array>

#include "platform/Ascii.h"

namespace {

struct NameEntry {
  std::string_view name;
  int id;
};

// Compared in this order.
constexpr std::array<NameEntry, 5> kNames{{
    {"API_jihuo", kDispApiJihuo},
    {"API_success", kDispApiSuccess},
    {"OpenGameWindowNew", kDispOpenGameWindowNew},
    {"WD_JAPI", kDispWdJapi},
    {"API_close", kDispApiClose},
}};

// The owner that records what a call would run, for Plan.
class Recorder : public IJSDispatch {
 public:
  // The list is borrowed: it must outlive the recorder and be non-null for a call that reaches an
  // operation.
  explicit Recorder(std::vector<JSCall>* calls) : calls_(calls) {}
  void OnApiJihuo() override { Add(JSOp::kApiJihuo, {}); }
  void OnApiSuccess() override { Add(JSOp::kApiSuccess, {}); }
  void OnCloseRequest() override { Add(JSOp::kCloseRequest, {}); }
  // The number is not recorded, since a JSCall carries only strings; Deliver passes 0 again, the
  // value InvokeWith gives here.
  void OnOpenGameWindowNew(std::string a, std::string b, std::string c, int) override {
    Add(JSOp::kOpenGameWindowNew, {std::move(a), std::move(b), std::move(c)});
  }
  void OnOpenGame(std::string p) override { Add(JSOp::kOpenGame, {std::move(p)}); }
  void OnAccountRegisterSuccess(std::string p) override {
    Add(JSOp::kAccountRegisterSuccess, {std::move(p)});
  }
  void OnCloseBindPage(std::string p) override { Add(JSOp::kCloseBindPage, {std::move(p)}); }
  void OnAccountBindSuccess(std::string p) override {
    Add(JSOp::kAccountBindSuccess, {std::move(p)});
  }
  void OnOpenBindPage(std::string p) override { Add(JSOp::kOpenBindPage, {std::move(p)}); }
  void OnShowIM(std::string p) override { Add(JSOp::kShowIM, {std::move(p)}); }
  void OnApiClose() override { Add(JSOp::kApiClose, {}); }
  void OnDialogBoxTopInfo(std::string p) override { Add(JSOp::kDialogBoxTopInfo, {std::move(p)}); }
  void OnOpenPay(std::string p) override { Add(JSOp::kOpenPay, {std::move(p)}); }
  void OnClosedBox() override { Add(JSOp::kClosedBox, {}); }

 private:
  // Appends without clearing, so a list handed to Plan keeps what it already held.
  void Add(JSOp op, std::vector<std::string> args) { calls_->push_back({op, std::move(args)}); }
  std::vector<JSCall>* calls_;
};

// The "WD_JAPI" command language: the first keyword found anywhere in the command decides.
void RunCommand(IJSDispatch* owner, const std::string& command, const std::string& parameter,
                std::optional<std::string>* result) {
  // Case-sensitive, unlike the names. The order of the tests decides, not the position in the
  // text: "ShowIM OpenGame" runs only OnOpenGame. A command with no keyword does nothing, yet the
  // call still returns S_OK.
  auto has = [&](std::string_view keyword) { return command.find(keyword) != std::string::npos; };
  if (has("getApiVersion")) {
    // `result` is written only by the two version commands; after other commands it keeps its
    // earlier value.
    if (result != nullptr) *result = "1";
  } else if (has("OpenGame")) {
    owner->OnOpenGame(parameter);
  } else if (has("ShowBindBtn")) {
    // The same operation as API_jihuo, so the owner cannot tell the two apart; the parameter is
    // dropped.
    owner->OnApiJihuo();
  } else if (has("OpenBindPage")) {
    owner->OnOpenBindPage(parameter);
  } else if (has("CloseBindPage")) {
    owner->OnCloseBindPage(parameter);
  } else if (has("AccountBindSuccess")) {
    owner->OnAccountBindSuccess(parameter);
  } else if (has("AccountRegisterSuccess")) {
    owner->OnAccountRegisterSuccess(parameter);
  } else if (has("getClientVersion")) {
    if (result != nullptr) *result = "1001";
  } else if (has("ShowIM")) {
    owner->OnShowIM(parameter);
  } else if (has("DialogBoxTopInfo")) {
    owner->OnDialogBoxTopInfo(parameter);
  } else if (has("openPay")) {
    owner->OnOpenPay(parameter);
  } else if (has("closedBox")) {
    owner->OnClosedBox();
  }
}

int InvokeWith(IJSDispatch* owner, int dispId, std::span<const std::string> reversed,
               std::optional<std::string>* result) {
  // Tested before the owner, so an unknown identifier gives E_NOTIMPL even when there is no owner.
  if (dispId < kDispApiJihuo || dispId > kDispApiClose) return E_NOTIMPL;
  // Returns before the switch, so without an owner even a version command leaves `result`
  // untouched.
  if (owner == nullptr) return S_OK;
  auto arg = [&](size_t position) -> std::string {
    return position < reversed.size() ? reversed[position] : std::string();
  };
  switch (dispId) {
    case kDispApiJihuo:
      owner->OnApiJihuo();
      break;
    case kDispApiSuccess:
      owner->OnApiSuccess();
      break;
    case kDispCloseRequest:
      owner->OnCloseRequest();
      break;
    case kDispOpenGameWindowNew:
      // Positions count from the last script argument. A call with ("a", "b", "c", "d") arrives as
      // d, c, b, a, so 3, 2, 1 yield a, b, c, and d is ignored. The strings line up this way only
      // when four arguments are passed.
      owner->OnOpenGameWindowNew(arg(3), arg(2), arg(1), 0);
      break;
    case kDispWdJapi:
      // With two arguments, ("OpenGame", "7") arrives as "7", "OpenGame": position 1 is the
      // command and 0 its parameter. With another count the last script argument is the command
      // and the parameter is empty.
      if (reversed.size() == 2) {
        RunCommand(owner, arg(1), arg(0), result);
      } else {
        RunCommand(owner, arg(0), std::string(), result);
      }
      break;
    case kDispApiClose:
      owner->OnApiClose();
      break;
    default:
      break;
  }
  return S_OK;
}

}  // namespace

// The whole name must match. kDispCloseRequest has no entry in kNames, so it is reachable by
// number only.
std::optional<int> CJSDispatch::IdOfName(std::string_view name) {
  for (const NameEntry& e : kNames) {
    if (platform::AsciiEqualsIgnoreCase(name, e.name)) return e.id;
  }
  return std::nullopt;
}

int CJSDispatch::GetIDsOfNames(std::span<const std::string_view> names, std::span<int> ids) {
  // Guards the two uses of index 0 below; on failure `ids` is left unwritten.
  if (names.empty() || ids.empty()) return E_NOTIMPL;
  const std::optional<int> id = IdOfName(names[0]);
  if (!id) return E_NOTIMPL;
  ids[0] = *id;
  return S_OK;
}

int CJSDispatch::Invoke(int dispId, std::span<const std::string> reversedArgs,
                        std::optional<std::string>* result) {
  // Passing null keeps the check of the identifier but answers no version command, which a
  // Recorder in its place would do.
  if (owner_ == nullptr) return InvokeWith(nullptr, dispId, reversedArgs, result);
  // The way a page's call always goes: planned where the page runs, then delivered to the owner.
  std::vector<JSCall> calls;
  Recorder recorder(&calls);
  const int hr = InvokeWith(&recorder, dispId, reversedArgs, result);
  // Runs after InvokeWith has returned, so nothing the owner does in a callback can change `hr`.
  for (const JSCall& call : calls) Deliver(call);
  return hr;
}

int CJSDispatch::InvokeScript(int dispId, std::span<const std::string> scriptArgs,
                              std::optional<std::string>* result) {
  // InvokeWith counts from the last argument, so script order has to be turned round first.
  const std::vector<std::string> reversed(scriptArgs.rbegin(), scriptArgs.rend());
  return Invoke(dispId, reversed, result);
}

int CJSDispatch::Plan(int dispId, std::span<const std::string> scriptArgs,
                      std::optional<std::string>* result, std::vector<JSCall>* calls) {
  // A Recorder is never null, so version commands are answered here although no owner is known.
  Recorder recorder(calls);
  const std::vector<std::string> reversed(scriptArgs.rbegin(), scriptArgs.rend());
  return InvokeWith(&recorder, dispId, reversed, result);
}

void CJSDispatch::Deliver(const JSCall& call) {
  if (owner_ == nullptr) return;
  // The number of strings is not checked against the operation: missing ones read as empty and
  // extra ones are ignored.
  auto arg = [&](size_t i) { return i < call.args.size() ? call.args[i] : std::string(); };
  // There is no default, so a value outside the enumeration does nothing; CWebBrowser checks the
  // range before its cast.
  switch (call.op) {
    case JSOp::kApiJihuo:
      owner_->OnApiJihuo();
      break;
    case JSOp::kApiSuccess:
      owner_->OnApiSuccess();
      break;
    case JSOp::kCloseRequest:
      owner_->OnCloseRequest();
      break;
    case JSOp::kOpenGameWindowNew:
      owner_->OnOpenGameWindowNew(arg(0), arg(1), arg(2), 0);
      break;
    // InvokeWith never yields this operation; it arrives only in a JSCall built elsewhere, as from
    // a browser event's number.
    case JSOp::kReserved1:
      owner_->OnReserved1(arg(0), arg(1));
      break;
    case JSOp::kOpenGame:
      owner_->OnOpenGame(arg(0));
      break;
    case JSOp::kAccountRegisterSuccess:
      owner_->OnAccountRegisterSuccess(arg(0));
      break;
    case JSOp::kCloseBindPage:
      owner_->OnCloseBindPage(arg(0));
      break;
    case JSOp::kAccountBindSuccess:
      owner_->OnAccountBindSuccess(arg(0));
      break;
    case JSOp::kOpenBindPage:
      owner_->OnOpenBindPage(arg(0));
      break;
    case JSOp::kReserved2:
      owner_->OnReserved2(arg(0));
      break;
    case JSOp::kShowIM:
      owner_->OnShowIM(arg(0));
      break;
    case JSOp::kApiClose:
      owner_->OnApiClose();
      break;
    case JSOp::kDialogBoxTopInfo:
      owner_->OnDialogBoxTopInfo(arg(0));
      break;
    case JSOp::kOpenPay:
      owner_->OnOpenPay(arg(0));
      break;
    case JSOp::kClosedBox:
      owner_->OnClosedBox();
      break;
  }
}
