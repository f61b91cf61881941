// The script object's names, identifiers and command language.
#include "web/CJSDispatch.h"

#include <gtest/gtest.h>

namespace {

// An owner that records every operation as a JSCall.
class RecordingOwner : public IJSDispatch {
 public:
  // Every override appends one JSCall with its operation and its arguments as strings, in arrival
  // order, so comparing this vector with an expected one catches a missing, extra or reordered
  // call.
  std::vector<JSCall> calls;
  void OnApiJihuo() override { calls.push_back({JSOp::kApiJihuo, {}}); }
  void OnApiSuccess() override { calls.push_back({JSOp::kApiSuccess, {}}); }
  void OnCloseRequest() override { calls.push_back({JSOp::kCloseRequest, {}}); }
  // JSCall carries its arguments as strings, so the int goes through std::to_string and comes
  // last; the cases below therefore expect "0" as the fourth argument.
  void OnOpenGameWindowNew(std::string a, std::string b, std::string c, int f) override {
    calls.push_back({JSOp::kOpenGameWindowNew, {a, b, c, std::to_string(f)}});
  }
  void OnOpenGame(std::string p) override { calls.push_back({JSOp::kOpenGame, {p}}); }
  void OnAccountRegisterSuccess(std::string p) override {
    calls.push_back({JSOp::kAccountRegisterSuccess, {p}});
  }
  void OnCloseBindPage(std::string p) override { calls.push_back({JSOp::kCloseBindPage, {p}}); }
  void OnAccountBindSuccess(std::string p) override {
    calls.push_back({JSOp::kAccountBindSuccess, {p}});
  }
  void OnOpenBindPage(std::string p) override { calls.push_back({JSOp::kOpenBindPage, {p}}); }
  void OnShowIM(std::string p) override { calls.push_back({JSOp::kShowIM, {p}}); }
  void OnApiClose() override { calls.push_back({JSOp::kApiClose, {}}); }
  void OnDialogBoxTopInfo(std::string p) override {
    calls.push_back({JSOp::kDialogBoxTopInfo, {p}});
  }
  void OnOpenPay(std::string p) override { calls.push_back({JSOp::kOpenPay, {p}}); }
  void OnClosedBox() override { calls.push_back({JSOp::kClosedBox, {}}); }
};

// The whole name has to match, whatever its case: one character too many, one too few or a
// trailing space is enough to miss. In this table -1 marks a name that must not resolve; it is not
// an identifier the lookup hands back.
TEST(JSDispatchTest, NamesResolveWholeAndInAnyCase) {
  const std::pair<const char*, int> cases[] = {
      {"API_jihuo", 1000},
      {"api_JIHUO", 1000},
      {"API_success", 1001},
      {"OpenGameWindowNew", 1003},
      {"wd_japi", 1004},
      {"Wd_JaPi", 1004},
      {"API_CLOSE", 1005},
      {"WD_JAPIx", -1},
      {"xWD_JAPI", -1},
      {"WD_JAP", -1},
      {"", -1},
      {"API_close ", -1},
  };
  for (auto [name, id] : cases) {
    // Both slots start at -7, a value no case expects, so a slot that was left alone can be told
    // from one that was written. Only one name is passed, which makes ids[1] a guard against
    // writing past it.
    int ids[2] = {-7, -7};
    const std::string_view names[] = {name};
    const int hr = CJSDispatch::GetIDsOfNames(names, ids);
    // A failed lookup does not touch the output, so a caller has to look at the return value
    // before it reads the slot.
    EXPECT_EQ(hr, id < 0 ? E_NOTIMPL : S_OK) << name;
    EXPECT_EQ(ids[0], id < 0 ? -7 : id) << name;
    EXPECT_EQ(ids[1], -7) << name;
  }
  // Several names at once: only the first is looked at and only its slot written.
  int ids[3] = {-7, -7, -7};
  const std::string_view names[] = {"API_close", "WD_JAPI", "API_jihuo"};
  EXPECT_EQ(CJSDispatch::GetIDsOfNames(names, ids), S_OK);
  EXPECT_EQ(ids[0], 1005);
  EXPECT_EQ(ids[1], -7);
  EXPECT_EQ(ids[2], -7);
}

// One row: invoking `id` with `scriptArgs` must give the owner exactly the calls in `expected` and
// the script the answer in `result`.
struct CallCase {
  const char* what;
  int id;
  // In script order, first argument first. Identifier 1003 takes its strings from positions 3, 2
  // and 1 counted back from the last argument, which is position 0. With a, b, c, d that gives a,
  // b, c; with only a, b, positions 3 and 2 do not exist, so the owner gets "", "", "a".
  std::vector<std::string> scriptArgs;
  std::vector<JSCall> expected;
  // Empty means the script gets no answer at all, which is not the same as an empty string.
  std::optional<std::string> result;
};

// Identifier 1004 looks for keywords inside the command, and their order of precedence decides,
// not their place in the text. "OpenGamegetApiVersion" answers "1" and calls nobody, while
// "getClientVersionOpenGame" opens the game and answers nothing. Changing the order of the checks
// changes these rows.
TEST(JSDispatchTest, CallsReachTheOwnerAsTheCommandLanguageSays) {
  const CallCase cases[] = {
      {"api version", 1004, {"getApiVersion"}, {}, "1"},
      {"api version with parameter", 1004, {"getApiVersion", "p"}, {}, "1"},
      {"client version", 1004, {"getClientVersion"}, {}, "1001"},
      {"open game", 1004, {"OpenGame", "u|x|s"}, {{JSOp::kOpenGame, {"u|x|s"}}}, {}},
      {"contains OpenGame", 1004, {"OpenGameWindowNew", "p"}, {{JSOp::kOpenGame, {"p"}}}, {}},
      {"ShowBindBtn before ShowIM", 1004, {"ShowIMShowBindBtn", "p"}, {{JSOp::kApiJihuo, {}}}, {}},
      {"keywords are case-sensitive", 1004, {"showim", "p"}, {}, {}},
      {"one argument is the command", 1004, {"openPay"}, {{JSOp::kOpenPay, {""}}}, {}},
      {"three arguments: the last", 1004, {"a", "b", "openPay"}, {{JSOp::kOpenPay, {""}}}, {}},
      {"no argument", 1004, {}, {}, {}},
      {"version before OpenGame", 1004, {"OpenGamegetApiVersion", "p"}, {}, "1"},
      {"OpenGame before getClientVersion",
       1004,
       {"getClientVersionOpenGame"},
       {{JSOp::kOpenGame, {""}}},
       {}},
      {"bind page", 1004, {"OpenBindPage", "o"}, {{JSOp::kOpenBindPage, {"o"}}}, {}},
      {"close bind page", 1004, {"CloseBindPage", "c"}, {{JSOp::kCloseBindPage, {"c"}}}, {}},
      {"bound", 1004, {"AccountBindSuccess", "b"}, {{JSOp::kAccountBindSuccess, {"b"}}}, {}},
      {"registered",
       1004,
       {"AccountRegisterSuccess", "1"},
       {{JSOp::kAccountRegisterSuccess, {"1"}}},
       {}},
      {"service", 1004, {"ShowIM", "服务|1"}, {{JSOp::kShowIM, {"服务|1"}}}, {}},
      {"top info", 1004, {"DialogBoxTopInfo", "t"}, {{JSOp::kDialogBoxTopInfo, {"t"}}}, {}},
      {"closed box", 1004, {"closedBox", "ignored"}, {{JSOp::kClosedBox, {}}}, {}},
      {"unknown command", 1004, {"nothing", "p"}, {}, {}},
      {"open game window new",
       1003,
       {"a", "b", "c", "d"},
       {{JSOp::kOpenGameWindowNew, {"a", "b", "c", "0"}}},
       {}},
      // The reversed positions 3, 2, 1: with five arguments the first is skipped.
      {"five arguments",
       1003,
       {"a", "b", "c", "d", "e"},
       {{JSOp::kOpenGameWindowNew, {"b", "c", "d", "0"}}},
       {}},
      {"two arguments", 1003, {"a", "b"}, {{JSOp::kOpenGameWindowNew, {"", "", "a", "0"}}}, {}},
      {"jihuo", 1000, {"ignored"}, {{JSOp::kApiJihuo, {}}}, {}},
      {"success", 1001, {}, {{JSOp::kApiSuccess, {}}}, {}},
      {"close request", 1002, {}, {{JSOp::kCloseRequest, {}}}, {}},
      {"close", 1005, {}, {{JSOp::kApiClose, {}}}, {}},
  };
  for (const CallCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Owner, dispatcher and result are new for each row, so nothing left by an earlier row can
    // satisfy a later one.
    RecordingOwner owner;
    CJSDispatch dispatch(&owner);
    std::optional<std::string> result;
    // S_OK is expected in every row, even for an unknown command or no argument: a known
    // identifier is enough, and the call then simply does nothing.
    EXPECT_EQ(dispatch.InvokeScript(c.id, c.scriptArgs, &result), S_OK);
    EXPECT_EQ(owner.calls, c.expected);
    EXPECT_EQ(result, c.result);

    // The engine's side plans the same calls and answer without an owner, and delivering the
    // planned calls gives the owner the same operations.
    std::vector<JSCall> planned;
    std::optional<std::string> plannedResult;
    EXPECT_EQ(CJSDispatch::Plan(c.id, c.scriptArgs, &plannedResult, &planned), S_OK);
    EXPECT_EQ(plannedResult, c.result);
    // Checking against the same `expected` as the direct call ties the two routes together, so a
    // command that behaves differently when planned and delivered fails here.
    RecordingOwner delivered;
    CJSDispatch target(&delivered);
    for (const JSCall& call : planned) target.Deliver(call);
    EXPECT_EQ(delivered.calls, c.expected);
  }
}

TEST(JSDispatchTest, UnknownIdentifiersAndMissingOwners) {
  RecordingOwner owner;
  CJSDispatch dispatch(&owner);
  std::optional<std::string> result;
  // 999 and 1006 are the neighbours just outside the known range 1000 to 1005.
  for (int id : {999, 1006, 0, -1}) {
    EXPECT_EQ(dispatch.InvokeScript(id, {}, &result), E_NOTIMPL) << id;
  }
  EXPECT_TRUE(owner.calls.empty());

  // Without an owner even the version question, which calls no owner method, stays unanswered, yet
  // it returns S_OK. The identifier is still checked, so 1006 is refused as before.
  CJSDispatch orphan(nullptr);
  const std::vector<std::string> args = {"getApiVersion"};
  EXPECT_EQ(orphan.InvokeScript(1004, args, &result), S_OK);
  EXPECT_FALSE(result.has_value());
  EXPECT_EQ(orphan.InvokeScript(1006, args, &result), E_NOTIMPL);
}

// The count starts at 0 and may go below it. The object here lives on the stack, so a Release that
// deleted it at zero would free memory that was never allocated with new, and the next call would
// use a dead object.
TEST(JSDispatchTest, ReleaseNeverFrees) {
  CJSDispatch dispatch(nullptr);
  EXPECT_EQ(dispatch.AddRef(), 1);
  EXPECT_EQ(dispatch.Release(), 0);
  EXPECT_EQ(dispatch.Release(), -1);  // still alive: only its site deletes it
}

}  // namespace
