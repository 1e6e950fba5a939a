// Recorded games: writing them, and reading them back for the window.
#include "host/record.hpp"

#include <cerrno>
#include <cstring>

namespace sg::host {

// Turns a game into lines of text, and such a script back into events. Events are placed by a
// count of key reads, not by time: a `reads` line precedes an event when the count has moved since
// the last one written, and replay_events applies it to the events that follow. ReplayCursor hands
// these out strictly in order, so one that is not yet taken holds back those behind it.
std::string clock_text(const machine::TimeOfDay& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", t.hours % 100, t.minutes % 100,
                t.seconds % 100, t.hundredths % 100);
  return text;
}

std::unique_ptr<Recorder> Recorder::open(const std::string& path, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) {
    error = "cannot write the recording '" + path + "': " + std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<Recorder> recorder(new Recorder(file, path));
  // If this first write fails, open still succeeds: the caller gets a recorder that has reported
  // the failure and writes nothing more.
  recorder->write(
      "# skyward-guard recording: play it with --replay FILE, in a window or --headless");
  return recorder;
}

Recorder::~Recorder() {
  if (file_) std::fclose(file_);
}

void Recorder::write(const std::string& line) {
  if (failed_) return;
  // Flushed line by line, so that a crash of the program loses no event already written.
  if (std::fprintf(file_, "%s\n", line.c_str()) < 0 || std::fflush(file_) != 0) {
    // Said once; the game goes on unrecorded rather than stop over it.
    failed_ = true;
    std::fprintf(stderr, "skyward-guard: the recording '%s' cannot be written: %s\n", path_.c_str(),
                 std::strerror(errno));
  }
}

void Recorder::key(machine::Key key) {
  // After an event at count 9, two keys at 12 give `reads 12` and two key lines.
  if (reads_ != written_reads_) write("reads " + std::to_string(reads_));
  written_reads_ = reads_;
  write("key " + key_name(key));
}

void Recorder::clock(const machine::TimeOfDay& time) {
  if (reads_ != written_reads_) write("reads " + std::to_string(reads_));
  written_reads_ = reads_;
  write("clock " + clock_text(time));
}

void Recorder::quit() {
  if (reads_ != written_reads_) write("reads " + std::to_string(reads_));
  written_reads_ = reads_;
  write("quit");
}

std::optional<std::vector<ReplayEvent>> replay_events(const Script& script, std::string& error) {
  std::vector<ReplayEvent> events;
  int64_t reads = 0;
  for (const ScriptCommand& command : script.commands) {
    switch (command.op) {
      case ScriptOp::Reads:
        // For this command the ms field holds the count, not a time.
        reads = command.ms;
        break;
      case ScriptOp::Key:
      case ScriptOp::Type:
        // Typed text becomes one event per key, all at the same count, so take_keys can hand them
        // over together.
        for (const machine::Key& key : command.keys) {
          events.push_back({ReplayEvent::Kind::Key, reads, key, {}});
        }
        break;
      case ScriptOp::Clock:
        events.push_back({ReplayEvent::Kind::Clock,
                          reads,
                          {},
                          machine::from_hundredths(command.clock_hundredths)});
        break;
      case ScriptOp::Quit:
        events.push_back({ReplayEvent::Kind::Quit, reads, {}, {}});
        break;
      default:
        error = "line " + std::to_string(command.line) +
                ": a recording holds only reads, key, type, clock and quit";
        return std::nullopt;
    }
  }
  return events;
}

void ReplayCursor::take_keys(int64_t reads, std::vector<machine::Key>& out) {
  while (next_ < events_.size() && events_[next_].kind == ReplayEvent::Kind::Key &&
         events_[next_].reads <= reads) {
    out.push_back(events_[next_++].key);
  }
}

// Takes no count: a clock event is matched by its order alone, and a key still waiting ahead of it
// gives nullopt.
std::optional<machine::TimeOfDay> ReplayCursor::take_clock() {
  if (next_ >= events_.size() || events_[next_].kind != ReplayEvent::Kind::Clock) {
    return std::nullopt;
  }
  return events_[next_++].clock;
}

bool ReplayCursor::at_quit(int64_t reads) const {
  return next_ < events_.size() && events_[next_].kind == ReplayEvent::Kind::Quit &&
         events_[next_].reads <= reads;
}

// A due quit is never consumed, so the replay stays finished as the count grows.
bool ReplayCursor::finished(int64_t reads) const {
  return next_ >= events_.size() || at_quit(reads);
}

}  // namespace sg::host
