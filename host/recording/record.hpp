// Recorded games: the keys a run took and the times of day it read, written as a headless script
// that plays the run again exactly; and such a script read back for a replay in the window.
//
// A run is fixed by what went into the key buffer between which two key reads (the program looks
// at the buffer only right after a read) and by each time of day it read. So a recording is a
// list of "reads N" (the reads made so far, when that has moved), "key NAME" and
// "clock HH:MM:SS.hh" lines; and when the run was ended from outside, "waits N" (the waits the
// program had finished by then: it may have gone on for long after its last key read) and "quit".
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/recording/script.hpp"
#include "machine/clock.hpp"
#include "machine/key_buffer.hpp"

namespace sg::host {

// HH:MM:SS.hh, as the script's clock command reads it.
std::string clock_text(const machine::TimeOfDay& time);

// Writes a run as it happens. Each line is flushed at once, so a run that ends abruptly (a closed
// window, a crash) keeps what it recorded. A line the file does not take whole (a full disk) is
// said at once and taken back, so that the file ends on a whole line; nothing more is written.
// The text so far is kept in memory as well, for the games a host keeps.
class Recorder {
 public:
  // Creates or truncates the file and writes its first line; nullptr with a one-line reason
  // when it cannot.
  static std::unique_ptr<Recorder> open(const std::string& path, std::string& error);
  // One that writes no file: the text alone.
  static std::unique_ptr<Recorder> in_memory();
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // The program has read the keyboard once more (called as a poll_keys call ends).
  void read() { ++reads_; }
  int64_t reads() const { return reads_; }
  // The program has finished one more wait (for time, tones or a key): as a wait returns.
  void waited() { ++waits_; }
  // A key went into the key buffer.
  void key(machine::Key key);
  // The program read the time of day and was given this.
  void clock(const machine::TimeOfDay& time);
  // The run was ended from outside (window closed, script over, signal): a replay stops here,
  // at the same key read and the same wait.
  void quit();
  // The recording so far, as a replay reads it.
  const std::string& text() const { return text_; }
  // Whether a line could not be written: the recording ends before the run did.
  bool failed() const { return failed_; }

 private:
  Recorder(std::FILE* file, std::string path, long whole_bytes)
      : file_(file), path_(std::move(path)), whole_bytes_(whole_bytes) {}
  void write(const std::string& line);

  std::FILE* file_;
  std::string path_;
  int64_t reads_ = 0;
  int64_t written_reads_ = 0;
  int64_t waits_ = 0;
  long whole_bytes_ = 0;  // the file's length up to its last whole line
  bool failed_ = false;
  std::string text_;
};

// One event of a recording, as the replay plays it; 16 bytes, so that a long recording held for
// its replay takes little more memory than its text. (Its union's second member starts as 0 too:
// both are the same four bytes.)
struct ReplayEvent {  // NOLINT(cppcoreguidelines-pro-type-member-init)
  enum class Kind : uint8_t { Key, Clock, Quit };
  Kind kind = Kind::Key;
  machine::Key key;  // Key: the key that went into the buffer
  union {
    int32_t clock_hundredths = 0;  // Clock: the time of day read, in hundredths since midnight
    int32_t waits;  // Quit: the waits the program had finished (its "waits" line), 0 if unsaid
  };
  int64_t reads = 0;  // due once the program has read the keyboard this often

  bool operator==(const ReplayEvent& other) const {
    return kind == other.kind && key == other.key && reads == other.reads &&
           (kind == Kind::Quit ? waits == other.waits : clock_hundredths == other.clock_hundredths);
  }
};

// Whether two paths name one existing file, however spelled, so that recording into the file
// being replayed can be refused before it is truncated.
bool same_file(const std::string& a, const std::string& b);

// The events come from read_recording (host/recording/read_recording.hpp).

// A recording as far as its last whole line: every line the recorder writes ends with its line
// end, so a last line without one was cut short (a full disk, a copy broken off) and may say
// something else than it meant ("reads 12" of "reads 1234"). `cut_line` is that line's number,
// or 0 when the recording is whole.
std::string_view whole_lines(std::string_view recording, int& cut_line);

// Plays a recording's events back as the program reads the keyboard and the clock.
class ReplayCursor {
 public:
  explicit ReplayCursor(std::vector<ReplayEvent> events) : events_(std::move(events)) {}
  // Appends the keys due after `reads` key reads, in order; stops before a time of day still to
  // be read, so that keys recorded after it wait for it.
  void take_keys(int64_t reads, std::vector<machine::Key>& out);
  // The recorded time of day when it is the next event (nullopt otherwise: the live clock).
  std::optional<machine::TimeOfDay> take_clock();
  // Whether nothing more will come after `reads` reads: the end, or the recorded run's quit.
  bool finished(int64_t reads) const;
  // Whether the recorded run was ended from outside at this point.
  bool at_quit(int64_t reads) const;

 private:
  std::vector<ReplayEvent> events_;
  size_t next_ = 0;
};

}  // namespace sg::host
