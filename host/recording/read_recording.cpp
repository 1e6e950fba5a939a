// The one reader of a recording: its text or its link, line by line, data only, kept compactly.
#include "host/recording/read_recording.hpp"

#include <cstdint>

#include "host/recording/read_file.hpp"
#include "host/recording/record_link.hpp"
#include "host/recording/script.hpp"

namespace sg::host {
namespace {

// Why a line that a script may hold has no place in a recording.
const char* refusal(ScriptOp op) {
  switch (op) {
    case ScriptOp::Shot:
    case ScriptOp::Dump:
    case ScriptOp::Text:
    case ScriptOp::State:
      return "writes a file";
    case ScriptOp::Wait:
    case ScriptOp::Until:
    case ScriptOp::End:
      return "steers the run";
    // Null marks a command that neither writes a file nor steers the run; read_recording then says
    // it "is no line of a recording".
    default:
      return nullptr;
  }
}

}  // namespace

std::optional<std::vector<ReplayEvent>> read_recording(std::string_view text, std::string& error) {
  // Checked before recording_text copies or inflates anything; what a link inflates to is bounded
  // again there.
  if (text.size() > kMaxRecordingBytes) {
    error = "it holds " + size_text(text.size()) + ", and a recording may hold no more than " +
            size_text(kMaxRecordingBytes);
    return std::nullopt;
  }
  const std::optional<std::string> recording = recording_text(text, error);
  if (!recording) return std::nullopt;
  std::vector<ReplayEvent> events;
  Lines lines(*recording);
  std::string_view line;
  ScriptCommand command;
  int64_t reads = 0;
  int64_t waits = 0;  // said just before a quit
  while (lines.next(line)) {
    const LineRead read = parse_script_line(line, lines.number(), command, error);
    if (read == LineRead::Bad) return std::nullopt;
    if (read == LineRead::Blank) continue;
    // The number counts lines of the decoded recording, so for a link it points into the text the
    // link carries.
    const std::string where = "line " + std::to_string(lines.number()) + ": ";
    switch (command.op) {
      case ScriptOp::Reads:
        // An equal count passes. ReplayCursor::take_keys stops at the first event not yet due, so
        // a smaller count behind a larger one would be held back too long.
        if (command.count < reads) {
          error = where + "the reads go backwards, from " + std::to_string(reads) + " to " +
                  std::to_string(command.count);
          return std::nullopt;
        }
        reads = command.count;
        break;
      case ScriptOp::Key:
      case ScriptOp::Type:
        // One line may give several keys. Each becomes an event of its own with the same reads, so
        // they fall due together and keep their order.
        for (const machine::Key& key : command.keys) {
          events.push_back({ReplayEvent::Kind::Key, key, {0}, reads});
        }
        break;
      case ScriptOp::Clock:
        events.push_back({ReplayEvent::Kind::Clock,
                          {},
                          {static_cast<int32_t>(command.clock_hundredths)},
                          reads});
        break;
      case ScriptOp::Waits:
        // Where exactly after its last key read the run was ended from outside: its quit.
        if (command.count > INT32_MAX) {
          // The event keeps its waits in an int32_t, so a larger count would not survive the cast
          // at the quit.
          error = where + "more waits than a run makes: " + printable(line);
          return std::nullopt;
        }
        // Held until a quit line picks it up; without such a line the quit carries 0, which peek
        // takes as unsaid.
        waits = command.count;
        break;
      case ScriptOp::Quit: {
        ReplayEvent quit{ReplayEvent::Kind::Quit, {}, {0}, reads};
        quit.waits = static_cast<int32_t>(waits);
        events.push_back(quit);
        break;
      }
      // A command without a case above ends up here, so a new ScriptOp is refused until it is
      // given one.
      default: {
        const char* why = refusal(command.op);
        // Quotes the first word alone: "shot" for "shot a.png". With no space, find gives npos and
        // substr keeps the whole line.
        error = where + "refused: \"" + printable(std::string(line.substr(0, line.find(' ')))) +
                "\" " + (why ? why : "is no line of a recording") +
                ", which a recording or a link never may (a recording holds keys, clock readings, "
                "reads and its quit; such lines come only from your own --script): " +
                printable(line);
        return std::nullopt;
      }
    }
  }
  events.shrink_to_fit();
  return events;
}

// Searches back from the end for the last key: events Key, Clock, Quit give keys_end_ = 1. With no
// key it stays 0, and keys_left is false from the start.
RecordingCommands::RecordingCommands(std::vector<ReplayEvent> events) : events_(std::move(events)) {
  for (size_t i = events_.size(); i > 0; --i) {
    if (events_[i - 1].kind == ReplayEvent::Kind::Key) {
      keys_end_ = i;
      break;
    }
  }
}

// Call only while more() holds, since events_[next_] is read unchecked. One event can take several
// commands: a quit with reads 5 and waits 7, after reads 3, gives "reads 5", "waits 7", then
// "quit".
const ScriptCommand& RecordingCommands::peek() {
  if (made_) return command_;
  const ReplayEvent& event = events_[next_];
  command_ = ScriptCommand{};
  if (event.reads != reads_) {
    command_.op = ScriptOp::Reads;
    command_.count = event.reads;
    command_.ms = kLargestScriptNumber;
  } else if (event.kind == ReplayEvent::Kind::Key) {
    command_.op = ScriptOp::Key;
    command_.keys.push_back(event.key);
  } else if (event.kind == ReplayEvent::Kind::Clock) {
    command_.op = ScriptOp::Clock;
    command_.clock_hundredths = event.clock_hundredths;
  } else if (event.waits > 0 && !waits_said_) {
    // The run was ended from outside this many waits in: the replay ends at the same one.
    command_.op = ScriptOp::Waits;
    command_.count = event.waits;
    command_.ms = kLargestScriptNumber;
  } else {
    command_.op = ScriptOp::Quit;
  }
  made_ = true;
  return command_;
}

// Works without a peek before it. "reads" and "waits" only note that they were said and leave
// next_ alone, so the next peek finds the same event and moves on to its next command.
ScriptCommand RecordingCommands::take() {
  peek();
  made_ = false;
  if (command_.op == ScriptOp::Reads) {
    reads_ = command_.count;
  } else if (command_.op == ScriptOp::Waits) {
    waits_said_ = true;
  } else {
    ++next_;
  }
  return std::move(command_);
}

}  // namespace sg::host
