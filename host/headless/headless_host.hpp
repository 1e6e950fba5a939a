// The headless host: runs the program on a virtual clock, driven by a script, with no display or
// audio device. Every end-to-end test runs through it.
#pragma once

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/recording/read_recording.hpp"
#include "host/recording/script.hpp"
#include "machine/host.hpp"
#include "machine/machine.hpp"

namespace sg::host {

class Recorder;

struct HeadlessOptions {
  machine::TimeOfDay clock{12, 0, 0, 0};  // time of day at start
  std::string sound_log_path;             // empty: no log
  int64_t pass_period_us = machine::kDefaultPassPeriodUs;
  // A recorded game played back: the run goes on after the script until the program ends (or
  // waits for a key the script no longer has), and each "clock" is the time of day the program's
  // next reading of it gets, exactly.
  bool replay = false;
  // The recording played back (from read_recording): its events come first, then the script's
  // commands, the user's own (dumps of the screen, the state, ...). They start at the recording's
  // quit, the point where its run was ended from outside, and the run ends with them there.
  std::vector<ReplayEvent> recording;
  Recorder* recorder = nullptr;  // when set, the run is recorded as it goes
  // When set, told of each game that ends, unless the run is a replay (Host::game_ended).
  std::function<void(const machine::GameEnd&)> game_ended;
  // The game's state as JSON, for the script's "state" command.
  std::function<std::string()> state_json;
};

class HeadlessHost : public machine::Host {
 public:
  HeadlessHost(machine::Machine& machine, Script script, HeadlessOptions options);
  ~HeadlessHost() override;

  void poll_keys() override;
  void wait_for_input() override;
  int64_t now_us() override { return now_us_; }
  void wait_until(int64_t t_us) override;
  void start_pacing() override { last_pass_us_ = now_us_; }
  void pace_pass() override;
  void wait_for_tones(const std::function<bool(const machine::TonePlayer&)>& done) override;
  machine::TimeOfDay time_of_day() override;
  void program_ended() override;
  void game_ended(const machine::GameEnd& game) override {
    if (options_.game_ended && !options_.replay) options_.game_ended(game);
  }
  void program_returned() override { finish(); }

  // Runs what is left of the script after the program has ended by itself (dumps of the final
  // screen and state); commands that need a running program are skipped.
  void finish();

 private:
  // Where the program stands when the host is called: only where it waits (for a key, for time,
  // for tones) does it look at the screen for an "until" and take the keys that follow it. A key
  // poll is no such place: it may be the poll of a flush that is about to discard the keys.
  enum class At { Poll, Wait };

  // Lets virtual time run to t_us, carrying out the script commands that fall due on the way.
  void advance_to(int64_t t_us);
  void run_due_commands(At at);
  // The screen's text, made again only when the text grid has changed since it was last made.
  const std::string& screen_text();
  void execute(const ScriptCommand& command);
  // Ends the run with status 3: the awaited text of the pending "until" did not show.
  [[noreturn]] void until_failed();
  void log_started_tones();
  // Whether no key is left in the script for the program to be given.
  bool keys_exhausted() const;
  [[noreturn]] void fail(int status, const std::string& message);
  // Ends the run with status 3: virtual time would pass its end.
  [[noreturn]] void end_of_time();
  // A "reads" or "waits" limit: a recording's run is replayed however long it went on.
  int64_t count_deadline_us(int64_t ms) const;
  // Whether a "reads" or "waits" still holds the script (failing when it never can be met).
  bool count_holds(int64_t& hold, int64_t done, int64_t deadline_us, const char* what);
  // The wait ends: counted, and told to the recorder.
  void waited();
  void wait_to(int64_t t_us);

  // The commands in order: a replay's recording first, then the script's.
  bool more_commands() const;
  const ScriptCommand& next_command();
  void take_command();
  // "script line N" or "the recording" for a message about the command being carried out.
  std::string where() const;

  machine::Machine& machine_;
  Script script_;
  HeadlessOptions options_;
  RecordingCommands recording_;
  ScriptCommand current_;        // the command last taken: a hold that fails is said by it
  bool recording_quit_ = false;  // the replayed run was ended from outside here
  size_t next_command_ = 0;
  int64_t now_us_ = 0;
  int64_t cycles_ = 0;
  int64_t resume_at_us_ = 0;        // a "wait" holds the script until then
  int64_t until_deadline_us_ = -1;  // an "until" holds the script until its text shows
  int64_t end_deadline_us_ = -1;    // an "end" holds the script until the program has ended
  bool in_time_of_day_ = false;     // a replay's "clock" waits for the program to read the time
  int64_t last_pass_us_ = 0;
  int64_t key_reads_ = 0;                // poll_keys calls so far: the program's key reads
  int64_t reads_hold_ = -1;              // a "reads" holds the script until that many key reads
  int64_t reads_deadline_us_ = 0;        // and fails when the program has not made them by then
  int64_t waits_ = 0;                    // waits the program has finished
  int64_t waits_hold_ = -1;              // a "waits" holds the script until that many waits
  int64_t waits_deadline_us_ = 0;        // and fails when the program has not made them by then
  int64_t clock_offset_hundredths_ = 0;  // moved by "clock" so the time of day reads as given
  bool program_over_ = false;
  // The screen's text as last made, and the picture and text grid it was made from.
  std::string screen_text_;
  uint64_t screen_text_revision_ = 0;
  bool screen_text_made_ = false;
  machine::AdapterMode screen_text_mode_ = machine::AdapterMode::Text80;
  std::array<machine::TextCell, machine::kTextRows * machine::kMaxColumns> screen_text_cells_{};
  std::FILE* sound_log_ = nullptr;
  std::string sound_log_problem_;  // why the sound log cannot be written, said at the next tone
};

}  // namespace sg::host
