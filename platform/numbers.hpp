// Numbers and random values: rounding, single-precision checks, the 24-bit generator, the time of
// day text and reading numbers from texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/clock.hpp"

namespace sg::platform {

struct Platform;

// Nearest integer, halves away from zero; "Overflow" outside -32768..32767.
namespace detail {
// The whole rule, "Overflow" included, for the values the short path leaves.
int16_t round_to_int_checked(float value);
}  // namespace detail

inline int16_t round_to_int(float value) {
  // The game rounds a few dozen coordinates a pass: values in range take a short exact path
  // (adding a half in double precision is exact for every single-precision value).
  if (value > -32768.5F && value < 32767.5F) {
    const double v = value;
    return static_cast<int16_t>(v < 0 ? v - 0.5 : v + 0.5);
  }
  return detail::round_to_int_checked(value);
}
// A single-precision result: "Overflow" when it is beyond the range (infinite, NaN, or 2^127 and
// more, where the old machine's reals ended); a result too small for a normal single becomes 0.
float checked(float value);
// Whether a value lies within that single-precision range.
bool fits_single(double value);
// The rounding of round_to_int for any value; nullopt outside -32768..32767 (no fault raised).
std::optional<int16_t> round_to_int16(double value);

// The 24-bit generator; 5 at program start.
struct RandomState {
  uint32_t x = 5;
};

// a > 0: next value; a == 0: the last value again; a < 0: reseed from a's bytes, then next.
float random_fraction(RandomState& random, float a = 1.0F);
// Replaces bits 8 to 23 of the state with the seed's 16-bit pattern.
void seed_random(RandomState& random, int16_t seed);

// "HH:MM:SS", the seconds rounded by the hundredths (wrapping at midnight).
std::string time_of_day_text(const machine::TimeOfDay& time);
// A single as text for dumps and logs: nine significant digits (enough to read back as the same
// single), halves away from zero, laid out as C's "%.9g" lays it out ("0.25", "1e-05",
// "123456792", "-3.40282347e+38"), but worked out here so that every build writes the same text.
std::string round_trip_text(float value);
// The same text for the host's clock at this moment.
std::string time_of_day_text(Platform& p);
// The last n characters of a text; n < 0 is "Illegal function call".
std::string right_text(std::string_view text, int n);
// Reads a number from the start of a text; 0 when nothing fits. "Overflow" beyond double range
// and for an "&" form of more than 16 bits.
double text_to_number(std::string_view text);

// What the number reader made of the start of a text.
struct NumberReading {
  double value = 0.0;
  size_t length = 0;        // characters read, skipped blanks between them included
  bool has_digits = false;  // at least one digit was read
  bool overflow = false;    // beyond double range, or an "&" form beyond 16 bits
};
NumberReading read_number(std::string_view text);

// Length in characters of the longest prefix of text that text_to_number reads (blanks between
// its characters included, blanks after its last one not); used by input_number to tell "exactly
// one number" from trailing junk.
size_t number_prefix_length(std::string_view text);

}  // namespace sg::platform
