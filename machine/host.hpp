// The interface through which the program meets whatever presents the machine: a window with
// real time and sound, or the headless runner on a virtual clock.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>

#include "machine/clock.hpp"

namespace sg::machine {

struct Machine;
class TonePlayer;

// Thrown by a host when the run must end at once from wherever it is (window closed, a script's
// quit, a signal). It unwinds the whole game; main catches it and ends cleanly.
struct ProgramExit : std::runtime_error {
  explicit ProgramExit(int status) : std::runtime_error("program exit"), exit_status(status) {}
  int exit_status;
};

// The period of a battle pass unless the command line asks for another.
constexpr int64_t kDefaultPassPeriodUs = 40'000;

// What the program waits for at a prompt, for a host that offers keys to tap (the page's touch
// keys, a tap on the picture for "any key"). Nothing while it plays or draws.
enum class KeyWait : uint8_t { None, AnyKey, Number, Digit, YesNo };

// A battle that has ended, as its end screen shows it: what a host keeps of a finished game.
struct GameEnd {
  bool won = false;
  float score = 0;           // with a won battle's bonus
  int16_t handicap = 0;      // the one the battle was played at (a win lowers the next one)
  int16_t warhead_size = 0;  // the size chosen for the battle
};

class Host {
 public:
  virtual ~Host() = default;

  // Called by every key service before it looks at the key buffer: moves the keys typed since
  // the last call into machine.keys (in order; a key into a full buffer is lost), presents a
  // frame if one is due, and returns at once. May throw ProgramExit.
  virtual void poll_keys() = 0;

  // Called by a prompt that found no key and is about to poll again: sleeps instead of spinning,
  // until a key may have arrived (it must wake at once for one), a frame falls due (a blink) or a
  // short while has passed. May throw.
  virtual void wait_for_input() = 0;

  // Microseconds since the program started, on the host's clock (virtual when headless).
  virtual int64_t now_us() = 0;

  // Lets time pass until now_us() >= t_us, presenting frames and taking keys meanwhile.
  virtual void wait_until(int64_t t_us) = 0;

  // Called just before a battle's first pass: the pass period counts from now, so that the first
  // pass lasts as long as every other (not measured from the last battle's final pass).
  virtual void start_pacing() = 0;

  // Called at the end of every battle pass: waits until one pass period has passed since the
  // previous call, or since start_pacing (or returns at once if the pass took longer).
  virtual void pace_pass() = 0;

  // Waits until done(player) holds, while the tone player runs on (foreground tones, a full queue).
  virtual void wait_for_tones(const std::function<bool(const TonePlayer&)>& done) = 0;

  // The operating system's time of day, with hundredths, at this moment.
  virtual TimeOfDay time_of_day() = 0;

  // Called when a prompt starts or stops waiting for a key, with what it now waits for.
  virtual void key_wait_changed(KeyWait /*wait*/) {}

  // Called once per battle that ends, won or lost, when its end screen has shown the score and
  // before it asks whether to play again. It changes nothing the game draws or plays.
  virtual void game_ended(const GameEnd& /*game*/) {}

  // Called once when the program ends on its own, after the sound has been stopped.
  virtual void program_ended() {}

  // Called once after the program has returned (on its own or after a fatal error), for what a
  // host does at the run's end (a script's last commands). May throw ProgramExit.
  virtual void program_returned() {}
};

}  // namespace sg::machine
