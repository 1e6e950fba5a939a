// Numbers and random values: rounding, single-precision checks, the 24-bit generator, the time of
// day text and reading numbers from texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "machine/clock.hpp"

namespace sg::platform {

// Nearest integer, halves away from zero; "Overflow" outside -32768..32767.
int16_t round_to_int(float value);
// A single-precision result: "Overflow" when it is beyond the range (infinite or NaN).
float checked(float value);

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
// The last n characters of a text; n < 0 is "Illegal function call".
std::string right_text(std::string_view text, int n);
// Reads a number from the start of a text; 0 when nothing fits. "Overflow" beyond double range.
double text_to_number(std::string_view text);

// Length in characters of the longest prefix of text that text_to_number reads (blanks included);
// used by input_number to tell "exactly one number" from trailing junk.
size_t number_prefix_length(std::string_view text);

}  // namespace sg::platform
