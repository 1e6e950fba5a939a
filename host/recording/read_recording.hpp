// The one reader of a recording, for the window's and the headless replay, --link and the page.
//
// A recording, or a link to one, is data: the keys a run took, the times of day it read, its
// key reads and its end ("quit"). Whatever writes a file or steers the run ("shot", "text",
// "state", "dump", "wait", "until", "end") comes only from the user's own script, never from a
// recording or a link, however it reached us: such a line is refused with its number and why.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/recording/record.hpp"
#include "host/recording/record_link.hpp"

namespace sg::host {

// The most a recording, a link to one, or the recording a link carries may hold: hours past any
// game (a key and its read take some 20 bytes), and little enough to hold in memory anywhere.
inline constexpr size_t kMaxRecordingBytes = kMaxLinkedRecordingBytes;
// The most a script may hold (the user's own; the same generous bound).
inline constexpr size_t kMaxScriptBytes = size_t{16} << 20;

// The events of a recording given as its text or as a link to it (and any lines after the
// link's); nullopt with the reason when it holds no recording: a line that is no data of one
// ("line N: ..."), reads that go backwards, a damaged link, or more than kMaxRecordingBytes.
std::optional<std::vector<ReplayEvent>> read_recording(std::string_view text, std::string& error);

// A recording's events as the lines of a script, for the headless host, which plays a recording
// as it plays a script: "reads N" before each event whose reads have moved (with no limit of time
// of its own: a recording replays to its end whatever its length), then "key", "clock" or "quit"
// (after "waits N" where the recording says at which wait its run was ended).
class RecordingCommands {
 public:
  explicit RecordingCommands(std::vector<ReplayEvent> events = {});
  // Whether a command is left; the next one, made when asked for (valid until it is taken).
  bool more() const { return next_ < events_.size(); }
  const ScriptCommand& peek();
  ScriptCommand take();
  // Whether a key is among the events still to come.
  bool keys_left() const { return next_ < keys_end_; }

 private:
  std::vector<ReplayEvent> events_;
  size_t next_ = 0;
  size_t keys_end_ = 0;  // one past the last key event
  int64_t reads_ = 0;    // the reads said so far
  bool waits_said_ = false;
  bool made_ = false;
  ScriptCommand command_;
};

}  // namespace sg::host
