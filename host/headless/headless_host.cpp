// The headless host: a virtual clock that jumps ahead whenever the program waits, and a script
// whose commands fall due on that clock.
#include "host/headless/headless_host.hpp"

#include <cinttypes>
#include <cstring>
#include <fstream>
#include <limits>

#include "host/picture/output.hpp"
#include "host/recording/record.hpp"
#include "machine/render.hpp"
#include "machine/stop.hpp"

namespace sg::host {
namespace {

constexpr int64_t kNever = std::numeric_limits<int64_t>::max();
// Virtual time ends after about 50 days: past any game, and soon enough that the timer's cycles
// in it fit in 64 bits.
constexpr int64_t kEndOfTimeUs = int64_t{1} << 42;

// A limit of `ms` from now (a script's number: no more than kLargestScriptNumber), or the end.
int64_t after_ms(int64_t now_us, int64_t ms) {
  return std::min(kEndOfTimeUs, now_us + ms * 1000);
}

int64_t cycles_at_us(int64_t us) {
  return us * machine::kTimerHz / 1'000'000;
}
// The first microsecond at or after a count of timer cycles.
int64_t us_at_cycles(int64_t cycles) {
  return (cycles * 1'000'000 + machine::kTimerHz - 1) / machine::kTimerHz;
}

}  // namespace

HeadlessHost::HeadlessHost(machine::Machine& machine, Script script, HeadlessOptions options)
    : machine_(machine),
      script_(std::move(script)),
      options_(std::move(options)),
      recording_(std::move(options_.recording)) {
  if (!options_.sound_log_path.empty()) {
    sound_log_ = std::fopen(options_.sound_log_path.c_str(), "w");
    // Said as the run starts, which ends there: a run asked for its sound leaves none untold.
    if (!sound_log_) sound_log_problem_ = std::strerror(errno);
  }
}

HeadlessHost::~HeadlessHost() {
  if (sound_log_) std::fclose(sound_log_);
}

void HeadlessHost::fail(int status, const std::string& message) {
  std::fprintf(stderr, "skyward-guard: %s\n", message.c_str());
  throw machine::ProgramExit(status);
}

void HeadlessHost::end_of_time() {
  fail(3, "the run has gone on for " + std::to_string(kEndOfTimeUs / 86'400'000'000) +
              " days of virtual time");
}

void HeadlessHost::log_started_tones() {
  if (!sound_log_problem_.empty()) {
    const std::string problem = std::move(sound_log_problem_);
    sound_log_problem_.clear();
    fail(2, "cannot write the sound log '" + printable(options_.sound_log_path) + "': " + problem);
  }
  bool logged = false;
  for (const machine::StartedTone& t : machine_.tones.take_started()) {
    if (!sound_log_) continue;
    logged = true;
    const double ms = static_cast<double>(t.at_cycles) * 1000.0 / machine::kTimerHz;
    if (t.entry.divisor == 0) {
      std::fprintf(sound_log_, "%.3f 0 %u\n", ms, t.entry.length_units);
    } else {
      std::fprintf(sound_log_, "%.3f %.2f %u\n", ms, machine::sounded_hz(t.entry),
                   t.entry.length_units);
    }
  }
  // Each batch on disk at once, so that a full disk is said when it happens.
  if (logged && (std::fflush(sound_log_) != 0 || std::ferror(sound_log_))) {
    sound_log_problem_ = std::strerror(errno != 0 ? errno : EIO);
    std::fclose(sound_log_);
    sound_log_ = nullptr;
    log_started_tones();
  }
}

bool HeadlessHost::more_commands() const {
  return recording_.more() || next_command_ < script_.commands.size();
}

const ScriptCommand& HeadlessHost::next_command() {
  return recording_.more() ? recording_.peek() : script_.commands[next_command_];
}

void HeadlessHost::take_command() {
  if (recording_.more()) {
    current_ = recording_.take();
  } else {
    current_ = script_.commands[next_command_++];
  }
}

std::string HeadlessHost::where() const {
  return current_.line > 0 ? "script line " + std::to_string(current_.line) : "the recording";
}

void HeadlessHost::execute(const ScriptCommand& c) {
  const std::string where = this->where();
  std::string error;
  switch (c.op) {
    case ScriptOp::Wait:
      if (c.ms * 1000 > kEndOfTimeUs - now_us_) end_of_time();
      resume_at_us_ = now_us_ + c.ms * 1000;
      break;
    case ScriptOp::Key:
    case ScriptOp::Type:
      for (const machine::Key& key : c.keys) {
        if (machine_.keys.push(key)) {
          if (options_.recorder) options_.recorder->key(key);
        } else {
          std::fprintf(stderr, "skyward-guard: %s: key buffer full, a key is lost\n",
                       where.c_str());
        }
      }
      break;
    case ScriptOp::Until:
      until_deadline_us_ = after_ms(now_us_, c.ms);
      break;
    case ScriptOp::End:
      end_deadline_us_ = after_ms(now_us_, c.ms);
      break;
    case ScriptOp::Shot: {
      machine::Frame frame;
      machine::render_frame(machine_.video, true, false, frame);
      if (!write_png(c.text, frame, error)) fail(2, where + ": " + error);
      break;
    }
    case ScriptOp::Dump:
      if (!write_dump(c.text, machine_.video, error)) fail(2, where + ": " + error);
      break;
    case ScriptOp::Text:
    case ScriptOp::State: {
      const std::string content = c.op == ScriptOp::Text ? text_grid_utf8(machine_.video)
                                  : options_.state_json  ? options_.state_json()
                                                         : std::string("{}\n");
      std::ofstream out(c.text, std::ios::binary);
      out << content;
      if (!out.flush()) fail(2, where + ": cannot write '" + c.text + "'");
      break;
    }
    case ScriptOp::Quit:
      // A recording's quit hands the run to the user's script, which ends it there.
      if (c.line == 0 && next_command_ < script_.commands.size()) {
        recording_quit_ = true;
        break;
      }
      throw machine::ProgramExit(0);
    case ScriptOp::Reads:
      reads_hold_ = c.count;
      reads_deadline_us_ = count_deadline_us(c.ms);
      break;
    case ScriptOp::Waits:
      waits_hold_ = c.count;
      waits_deadline_us_ = count_deadline_us(c.ms);
      break;
    case ScriptOp::Clock:
      clock_offset_hundredths_ =
          c.clock_hundredths - (machine::to_hundredths(options_.clock) + now_us_ / 10'000);
      in_time_of_day_ = false;  // one recorded time for each reading of the clock
      break;
  }
}

const std::string& HeadlessHost::screen_text() {
  const machine::Video& video = machine_.video;
  if (screen_text_made_ && screen_text_revision_ == video.revision) return screen_text_;
  // Most changes of the picture are pixels only (the sight, the trails of a battle): the text
  // grid is compared first, which costs far less than making the text again.
  static_assert(sizeof(machine::TextCell) == 2, "cells compared as bytes have no padding");
  if (!screen_text_made_ || video.mode != screen_text_mode_ ||
      std::memcmp(video.cells.data(), screen_text_cells_.data(), sizeof video.cells) != 0) {
    screen_text_ = text_grid_utf8(video);
    screen_text_mode_ = video.mode;
    screen_text_cells_ = video.cells;
  }
  screen_text_revision_ = video.revision;
  screen_text_made_ = true;
  return screen_text_;
}

void HeadlessHost::until_failed() {
  const ScriptCommand& until = current_;
  fail(3, where() + ": \"" + printable(until.text) + "\" did not appear within " +
              std::to_string(until.ms) + " ms");
}

int64_t HeadlessHost::count_deadline_us(int64_t ms) const {
  return options_.replay ? kEndOfTimeUs : after_ms(now_us_, ms);
}

bool HeadlessHost::count_holds(int64_t& hold, int64_t done, int64_t deadline_us, const char* what) {
  if (hold < 0) return false;
  if (done >= hold) {
    hold = -1;
    return false;
  }
  // Like "end": the program has ended, or does not make them often enough in time.
  const ScriptCommand& command = current_;
  const std::string where = this->where() + ": ";
  if (program_over_) {
    fail(3, where + "the program ended after " + std::to_string(done) + " " + what + ", before " +
                std::to_string(hold));
  }
  if (now_us_ < deadline_us) return true;
  fail(3, where + "the program made " + std::to_string(done) + " " + what + ", not " +
              std::to_string(hold) + ", within " + std::to_string(command.ms) + " ms");
}

void HeadlessHost::waited() {
  ++waits_;
  if (options_.recorder) options_.recorder->waited();
}

void HeadlessHost::run_due_commands(At at) {
  if (const int signal_number = machine::stop_requested(); signal_number != 0 && !program_over_) {
    throw machine::ProgramExit(128 + signal_number);
  }
  for (;;) {
    if (resume_at_us_ > now_us_) return;
    if (count_holds(reads_hold_, key_reads_, reads_deadline_us_, "key reads")) return;
    if (count_holds(waits_hold_, waits_, waits_deadline_us_, "waits")) return;
    if (until_deadline_us_ >= 0) {
      if (at == At::Poll && !program_over_) return;
      const ScriptCommand& until = current_;
      if (screen_text().find(until.text) != std::string::npos) {
        until_deadline_us_ = -1;
      } else if (program_over_) {
        until_failed();
      } else {
        return;
      }
    }
    if (end_deadline_us_ >= 0) {
      if (program_over_) {
        end_deadline_us_ = -1;
      } else if (now_us_ >= end_deadline_us_) {
        const ScriptCommand& end = current_;
        fail(3, where() + ": the program did not end within " + std::to_string(end.ms) + " ms");
      } else {
        return;
      }
    }
    if (!more_commands()) {
      // The script has ended, and with it the run (a replay's ends with the program, or at the
      // recording's quit).
      if (!program_over_ && (!options_.replay || recording_quit_)) throw machine::ProgramExit(0);
      return;
    }
    if (options_.replay && next_command().op == ScriptOp::Clock && !in_time_of_day_ &&
        !program_over_) {
      return;  // the time the program's next reading of the clock gets
    }
    take_command();
    const ScriptCommand& command = current_;
    if (program_over_ && (command.op == ScriptOp::Wait || command.op == ScriptOp::Key ||
                          command.op == ScriptOp::Type)) {
      continue;  // nothing runs any more to see them
    }
    execute(command);
  }
}

void HeadlessHost::advance_to(int64_t t_us) {
  if (t_us > kEndOfTimeUs) end_of_time();
  for (;;) {
    run_due_commands(At::Wait);
    int64_t next = t_us;
    if (resume_at_us_ > now_us_) next = std::min(next, resume_at_us_);
    if (until_deadline_us_ >= 0) next = std::min(next, until_deadline_us_);
    if (end_deadline_us_ >= 0) next = std::min(next, end_deadline_us_);
    if (reads_hold_ >= 0) next = std::min(next, reads_deadline_us_);
    if (waits_hold_ >= 0) next = std::min(next, waits_deadline_us_);
    if (next <= now_us_) {
      if (now_us_ >= t_us) return;
      next = t_us;
    }
    // Time is about to run past an until's limit, and the program, waiting, can change nothing
    // before it does: the text did not show in time. (So at "until TEXT 0" the program may
    // still draw the text, as long as no time passes.)
    if (until_deadline_us_ >= 0 && next > until_deadline_us_) until_failed();
    const int64_t target_cycles = cycles_at_us(next);
    if (target_cycles > cycles_) {
      machine_.tones.advance(target_cycles - cycles_);
      cycles_ = target_cycles;
    }
    now_us_ = next;
    log_started_tones();
    if (now_us_ >= t_us) {
      run_due_commands(At::Wait);
      return;
    }
  }
}

void HeadlessHost::poll_keys() {
  log_started_tones();
  run_due_commands(At::Poll);
  ++key_reads_;
  if (options_.recorder) options_.recorder->read();
}

bool HeadlessHost::keys_exhausted() const {
  if (recording_.keys_left()) return false;
  for (size_t i = next_command_; i < script_.commands.size(); ++i) {
    const ScriptOp op = script_.commands[i].op;
    if (op == ScriptOp::Key || op == ScriptOp::Type) return false;
  }
  return true;
}

void HeadlessHost::wait_for_input() {
  run_due_commands(At::Wait);
  if (!machine_.keys.empty()) {
    waited();
    return;
  }
  if (options_.replay) {
    // The recorded run went no further than this prompt (or the replay has parted from it: the
    // recording's next event is a reading of the clock, which no prompt makes). What is left of
    // the script (dumps of the screen as it stands) runs as at the program's end, and so does
    // the run.
    const bool astray = more_commands() && next_command().op == ScriptOp::Clock;
    if (astray || keys_exhausted()) {
      std::fprintf(stderr, astray ? "skyward-guard: the replay has parted from the recording\n"
                                  : "skyward-guard: the recording ends with the game waiting "
                                    "for a key\n");
      finish();
      throw machine::ProgramExit(astray ? 3 : 0);
    }
  }
  if (reads_hold_ >= 0 || waits_hold_ >= 0) {
    // The script waits for the program's key reads or waits, and this prompt is about to make
    // more.
    advance_to(now_us_ + 1000);
    waited();
    return;
  }
  // Nothing on the screen changes while the program waits for a key, so time can jump to the
  // script's next event.
  int64_t next = kNever;
  if (resume_at_us_ > now_us_) next = resume_at_us_;
  if (until_deadline_us_ >= 0) next = std::min(next, until_deadline_us_);
  if (end_deadline_us_ >= 0) next = std::min(next, end_deadline_us_);
  if (next == kNever || next <= now_us_) next = now_us_ + 1000;
  advance_to(next);
  waited();
}

void HeadlessHost::wait_to(int64_t t_us) {
  if (t_us > now_us_) advance_to(t_us);
  run_due_commands(At::Wait);
}

void HeadlessHost::wait_until(int64_t t_us) {
  wait_to(t_us);
  waited();
}

void HeadlessHost::pace_pass() {
  const int64_t target = std::max(now_us_, last_pass_us_ + options_.pass_period_us);
  wait_to(target);
  last_pass_us_ = now_us_;
  waited();
}

void HeadlessHost::wait_for_tones(const std::function<bool(const machine::TonePlayer&)>& done) {
  // Due commands first, as every other wait takes them: a recorded run ended from outside may
  // have ended here, though the tones were done already.
  run_due_commands(At::Wait);
  while (!done(machine_.tones)) {
    const int64_t cycles = machine_.tones.cycles_to_next_event();
    if (cycles < 0) break;  // nothing sounds: nothing more will change
    advance_to(us_at_cycles(cycles_ + cycles));
  }
  log_started_tones();
  waited();
}

machine::TimeOfDay HeadlessHost::time_of_day() {
  if (!program_over_) {
    in_time_of_day_ = true;
    try {
      run_due_commands(At::Poll);
    } catch (...) {
      in_time_of_day_ = false;
      throw;
    }
    in_time_of_day_ = false;
  }
  const machine::TimeOfDay time = machine::from_hundredths(
      machine::to_hundredths(options_.clock) + clock_offset_hundredths_ + now_us_ / 10'000);
  if (options_.recorder) options_.recorder->clock(time);
  return time;
}

void HeadlessHost::program_ended() {
  log_started_tones();
  program_over_ = true;
}

void HeadlessHost::finish() {
  program_over_ = true;
  resume_at_us_ = 0;
  log_started_tones();
  run_due_commands(At::Wait);
}

}  // namespace sg::host
