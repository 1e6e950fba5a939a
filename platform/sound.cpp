// Sound: single tones and the music macro language, both through the speaker's tone queue.
#include "platform/sound.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "machine/tone_player.hpp"
#include "platform/detail/command_reader.hpp"
#include "platform/fatal.hpp"
#include "platform/platform.hpp"

namespace sg::platform {
namespace {

using machine::ToneEntry;
using machine::TonePlayer;

constexpr size_t kBackgroundCapacity = 256;
constexpr int kMinFrequencyHz = 37;
constexpr int kMaxFrequencyHz = 32767;
constexpr int kMaxUnits = 65535;

// Every tone and every gap goes through here: foreground waits its turn, background only queues.
void queue_entry(Platform& p, ToneEntry entry) {
  TonePlayer& tones = p.machine.tones;
  if (!p.music.background) {
    // Waiting for the queue to empty, then queueing behind the sounding entry, lets the player
    // start this entry the moment the other ends: the speaker is never switched off in between.
    const auto nothing_waiting = [](const TonePlayer& t) { return t.queued() == 0; };
    p.host.wait_for_tones(nothing_waiting);
    tones.enqueue(entry);
    p.host.wait_for_tones(nothing_waiting);
    return;
  }
  if (tones.capacity() < kBackgroundCapacity) tones.set_capacity(kBackgroundCapacity);
  p.host.wait_for_tones([](const TonePlayer& t) { return !t.full(); });
  tones.enqueue(entry);
}

// The whole-number frequencies of the twelve semitones from C in the octave whose A is 7040 Hz
// (equal temperament on A = 440 Hz, rounded); lower octaves halve them.
constexpr int kTopOctaveHz[12] = {4186, 4435, 4699, 4978, 5274, 5588,
                                  5920, 6272, 6645, 7040, 7459, 7902};
constexpr int kTopOctave = 6;
constexpr int kNotesInRange = 7 * 12;  // octaves 0 to 6

// Semitone of each letter A..G counted from C.
constexpr int kLetterSemitone[7] = {9, 11, 0, 2, 4, 5, 7};

// Note 0 is C of octave 0, note 83 B of octave 6.
int note_frequency_hz(int note) {
  const int octave = note / 12;
  const int shift = kTopOctave - octave;
  // Division by 2^shift rounded to nearest, halves upwards.
  return (kTopOctaveHz[note % 12] + ((1 << shift) >> 1)) >> shift;
}

// Units of a note of 1/length of a whole note at tempo quarter notes a minute, with its dots
// (each adds half again). 139776 = 4 quarters x 60 s x 18.2 ticks x 32 units.
int note_units(int tempo, int length, int dots) {
  constexpr int64_t kUnitsPerWholeAtOneQuarterPerMinute = 139776;
  if (dots == 0) {
    return static_cast<int>(kUnitsPerWholeAtOneQuarterPerMinute / (int64_t{tempo} * length));
  }
  const double units = static_cast<double>(kUnitsPerWholeAtOneQuarterPerMinute) *
                       std::pow(1.5, dots) / (static_cast<double>(tempo) * length);
  return static_cast<int>(std::min(std::floor(units), static_cast<double>(kMaxUnits)));
}

ToneEntry entry_of(int units, uint16_t divisor) {
  return {static_cast<uint16_t>(std::clamp(units, 1, kMaxUnits)), divisor};
}

class MusicRun {
 public:
  MusicRun(Platform& p, std::string_view commands)
      : p_(p), music_(p.music), reader_(p, commands, kWhere) {}

  void run() {
    while (const std::optional<char> command = reader_.next_command()) {
      const char c = *command;
      if (c >= 'A' && c <= 'G') {
        letter_note(c);
        continue;
      }
      switch (c) {
        case 'M':
          mode_or_style();
          break;
        case 'L':
          music_.length = reader_.required_count_in(1, 64);
          break;
        case 'O':
          music_.octave = reader_.required_count_in(0, kTopOctave);
          break;
        case 'T':
          music_.tempo = reader_.required_count_in(32, 255);
          break;
        case 'P':
          pause(reader_.required_count_in(1, 64));
          break;
        case 'N':
          numbered_note();
          break;
        case '<':
          music_.octave = std::max(music_.octave - 1, 0);
          break;
        case '>':
          music_.octave = std::min(music_.octave + 1, kTopOctave);
          break;
        case 'X':
          reader_.execute_reference();
          break;
        default:
          reader_.fail_illegal();
      }
    }
  }

 private:
  static constexpr std::string_view kWhere = "play_music";

  void mode_or_style() {
    const std::optional<char> next = reader_.peek();
    if (!next) reader_.fail_illegal();
    switch (*next) {
      case 'B':
        music_.background = true;
        break;
      case 'F':
        music_.background = false;
        break;
      case 'N':
        music_.style = MusicStyle::Normal;
        break;
      case 'L':
        music_.style = MusicStyle::Legato;
        break;
      case 'S':
        music_.style = MusicStyle::Staccato;
        break;
      default:
        reader_.fail_illegal();
    }
    reader_.accept(*next);
  }

  int dots() {
    int n = 0;
    while (reader_.accept('.')) ++n;
    return n;
  }

  // A letter, then an optional sharp or flat, an optional length and dots.
  void letter_note(char letter) {
    int semitone = kLetterSemitone[letter - 'A'];
    if (reader_.accept('#') || reader_.accept('+')) {
      ++semitone;
    } else if (reader_.accept('-')) {
      --semitone;
    }
    int length = music_.length;
    // Only a digit or "=" starts a note's own length: "C<", "C>" and "C." are the note followed
    // by another command or by a dot.
    const std::optional<char> next = reader_.peek();
    if (next && ((*next >= '0' && *next <= '9') || *next == '=')) {
      length = reader_.read_count();
      if (length < 1 || length > 64) reader_.fail_illegal();
    }
    // A sharp B or a flat C reaches into the neighbouring octave; beyond the range is no note.
    const int note = music_.octave * 12 + semitone;
    if (note < 0 || note >= kNotesInRange) reader_.fail_illegal();
    play_note(note, length, dots());
  }

  // N n: note n (1 = C of octave 0 ... 84 = B of octave 6) at the current length; N0 rests.
  void numbered_note() {
    const int n = reader_.required_count_in(0, kNotesInRange);
    const int dot_count = dots();
    if (n == 0) {
      pause_units(note_units(music_.tempo, music_.length, dot_count));
      return;
    }
    play_note(n - 1, music_.length, dot_count);
  }

  void pause(int length) { pause_units(note_units(music_.tempo, length, dots())); }

  void pause_units(int units) { queue_entry(p_, entry_of(units, 0)); }

  void play_note(int note, int length, int dot_count) {
    const int d = note_units(music_.tempo, length, dot_count);
    int sounding = d;
    int silent = 0;
    switch (music_.style) {
      case MusicStyle::Normal:
        sounding = 7 * d / 8;
        silent = d / 8;
        break;
      case MusicStyle::Legato:
        break;
      case MusicStyle::Staccato:
        sounding = 3 * d / 4;
        silent = d / 4;
        break;
    }
    const uint16_t divisor = machine::divisor_for(note_frequency_hz(note));
    queue_entry(p_, entry_of(std::max(sounding, 1), divisor));
    if (silent > 0) queue_entry(p_, entry_of(silent, 0));
  }

  Platform& p_;
  MusicState& music_;
  detail::CommandReader reader_;
};

}  // namespace

void sound_tone(Platform& p, int frequency_hz, float duration_ticks) {
  constexpr std::string_view kWhere = "sound_tone";
  if (frequency_hz < kMinFrequencyHz || frequency_hz > kMaxFrequencyHz) {
    raise_fault(Fault::IllegalFunctionCall, kWhere);
  }
  // Written so that NaN fails too.
  if (!(duration_ticks >= 0.0F && duration_ticks < 65536.0F)) {
    raise_fault(Fault::IllegalFunctionCall, kWhere);
  }
  const double units = std::round(static_cast<double>(duration_ticks) * 32.0);
  if (units == 0.0) {
    stop_sound(p);
    return;
  }
  queue_entry(p, entry_of(static_cast<int>(std::min(units, double{kMaxUnits})),
                          machine::divisor_for(frequency_hz)));
}

void play_music(Platform& p, std::string_view commands) {
  MusicRun(p, commands).run();
}

void stop_sound(Platform& p) {
  p.machine.tones.stop_all();
}

}  // namespace sg::platform
