// Fuzzes recordings through to their replay: a text read as a recording gives its events or a
// reason, and only data (never a line that writes or steers); played back, the events come once
// each, in order of their reads.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_platform.hpp"
#include "host/recording/read_recording.hpp"
#include "host/recording/record.hpp"
#include "host/recording/script.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sg::host;
  if (size > 8192) return 0;
  const std::string text(sg::fuzz::as_text(data, size));
  std::string error;
  const auto events = read_recording(text, error);
  if (!events) {
    if (error.empty()) std::abort();
    return 0;
  }
  // Read as a script, the same text holds no line that writes a file or steers the run.
  std::string script_error;
  if (text.find("#replay=") == std::string::npos) {
    const auto script = parse_script(text, script_error);
    if (!script) std::abort();
    for (const ScriptCommand& command : script->commands) {
      if (command.op != ScriptOp::Reads && command.op != ScriptOp::Key &&
          command.op != ScriptOp::Type && command.op != ScriptOp::Clock &&
          command.op != ScriptOp::Waits && command.op != ScriptOp::Quit) {
        std::abort();
      }
    }
  }
  size_t keys = 0;
  int64_t last = 0;
  for (const ReplayEvent& event : *events) {
    if (event.reads < last || event.reads > kLargestScriptNumber) std::abort();
    last = event.reads;
    if (event.kind == ReplayEvent::Kind::Key) ++keys;
  }
  // Played as a program would: the reads go up, and the clock is read now and then.
  ReplayCursor cursor(*events);
  std::vector<sg::machine::Key> taken;
  int64_t reads = 0;
  size_t steps = 0;
  while (!cursor.finished(reads) && steps++ < 4 * events->size() + 8) {
    cursor.take_keys(reads, taken);
    (void)cursor.take_clock();
    // Straight to the next event's reads, as many reads would.
    reads = std::max(reads + 1, last > reads ? reads + (last - reads) / 2 : reads + 1);
  }
  if (taken.size() > keys) std::abort();
  return 0;
}
