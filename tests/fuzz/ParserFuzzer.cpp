// libFuzzer target: any text through the program's parsers of outside input — the command line,
// the start-up decisions, the "OpenGame" parameter, page addresses' origins, host settings, page
// strings in their JSON form — and any script call through the bridge's dispatch. Besides the
// sanitizers' findings it checks a few properties: a joined command line splits back into its
// arguments, an origin is its own origin, the three "OpenGame" fields never hold more than the
// parameter, decoded page text is never longer than its JSON form.
//
// Build and run it like the zip target (see ZipExtractFuzzer.cpp):
//   ninja -C /tmp/mrvq-fuzz mrvq_parser_fuzzer
//   /tmp/mrvq-fuzz/tests/fuzz/mrvq_parser_fuzzer -max_total_time=300 /tmp/mrvq-parser-corpus
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/HostSettings.h"
#include "app/Startup.h"
#include "platform/CommandLine.h"
#include "platform/Origin.h"
#include "ui/popups/CWebDlg.h"
#include "web/CJSDispatch.h"
#include "web/ScriptText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  const std::vector<std::string> args = platform::SplitWindowsCommandLine(text);
  if (platform::SplitWindowsCommandLine(platform::JoinWindowsCommandLine(args)) != args) {
    std::abort();
  }
  const StartupPlan plan = PlanStartup(text);
  if (plan.delayMs < 0 || plan.delayMs > kMaxDelayMinutes * 60000) std::abort();

  const auto fields = SplitOpenGameParam(text);
  if (fields[0].size() + fields[1].size() + fields[2].size() > text.size()) std::abort();

  const std::string origin = platform::OriginOf(text);
  if (!origin.empty() && platform::OriginOf(origin + "/") != origin) std::abort();
  (void)IsValidHost(text);
  if (const auto decoded = TextOfJsonString(text); decoded && decoded->size() > text.size()) {
    std::abort();
  }

  // A script call: the first byte picks the name's identifier, the rest split at NUL bytes are
  // the arguments.
  if (!text.empty()) {
    const int id = 1000 + static_cast<unsigned char>(text[0]) % 7;
    std::vector<std::string> scriptArgs;
    std::string current;
    for (size_t i = 1; i < text.size(); ++i) {
      if (text[i] == '\0') {
        scriptArgs.push_back(current);
        current.clear();
      } else {
        current += text[i];
      }
    }
    scriptArgs.push_back(current);
    std::optional<std::string> result;
    std::vector<JSCall> calls;
    CJSDispatch::Plan(id, scriptArgs, &result, &calls);
    (void)CJSDispatch::IdOfName(text);
  }
  return 0;
}
