// Tests of rounding, the single-precision checks, the 24-bit generator, the time of day text and
// the number reader.
#include "platform/numbers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/fatal.hpp"
#include "support/fault.hpp"

namespace sg::platform {
namespace {

// Dividing a 24-bit state by this gives a fraction from 0 to just below 1.
constexpr double kTwoTo24 = 16777216.0;

using sg::testing::fault_of;

// --- Rounding ---------------------------------------------------------------------------------

struct RoundCase {
  float value;
  int16_t expected;
};

TEST(RoundToInt, HalvesGoAwayFromZero) {
  // 158.5 and 2.5 rule out rounding halves to even, which would give 158 and 2; -2.5 rules out
  // adding a half and taking the floor, which would give -2. 32767.4 and -32768.4 lie outside or
  // at the edge of 16 bits before rounding but fit after it, so the range has to be judged on the
  // rounded value.
  const RoundCase cases[] = {
      {158.5F, 159}, {-0.5F, -1},         {0.4999F, 0},        {32767.4F, 32767}, {2.5F, 3},
      {-2.5F, -3},   {0.49F, 0},          {-32768.4F, -32768}, {0.5F, 1},         {-0.49F, 0},
      {0.0F, 0},     {-32768.0F, -32768}, {7.0F, 7},
  };
  for (const auto& c : cases) EXPECT_EQ(round_to_int(c.value), c.expected) << "for " << c.value;
}

TEST(RoundToInt, OutsideSixteenBitsIsOverflow) {
  // 32767.5 and -32768.5 are exact in a single and round to 32768 and -32769, each one step past
  // the 16-bit range. NaN needs its own case because every ordered comparison with it is false, so
  // a test written as "too large or too small" would let it through.
  const float cases[] = {32767.5F, -32768.5F, 40000.0F, std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
  for (const float v : cases) {
    EXPECT_EQ(fault_of([v] { round_to_int(v); }), Fault::Overflow) << "for " << v;
  }
}

// The rule is the one of round_to_int, but the argument is a double and a value out of range comes
// back as an empty optional, so the caller decides what to do with it.
TEST(RoundToInt16, SameRuleWithoutFault) {
  EXPECT_EQ(round_to_int16(2.5), 3);
  EXPECT_EQ(round_to_int16(-32768.49), -32768);
  EXPECT_FALSE(round_to_int16(32767.5).has_value());
  EXPECT_FALSE(round_to_int16(std::numeric_limits<double>::infinity()).has_value());
}

// The limit is narrower than that of an IEEE single: 2.0e38 is a finite float and must still
// overflow. At the other end FLT_MIN, the smallest normal single, is kept, while a subnormal
// becomes 0 without a fault.
TEST(Checked, LargeResultsOverflowAndTinyOnesBecomeZero) {
  EXPECT_EQ(checked(1.5F), 1.5F);
  EXPECT_EQ(checked(-1.0e38F), -1.0e38F);
  // The old machine's reals end just below 2^127 (about 1.7e38).
  EXPECT_EQ(fault_of([] { checked(2.0e38F); }), Fault::Overflow);
  EXPECT_EQ(fault_of([] { checked(std::numeric_limits<float>::infinity()); }), Fault::Overflow);
  EXPECT_EQ(fault_of([] { checked(std::numeric_limits<float>::quiet_NaN()); }), Fault::Overflow);
  EXPECT_EQ(checked(std::numeric_limits<float>::denorm_min()), 0.0F);
  EXPECT_EQ(checked(FLT_MIN), FLT_MIN);
  EXPECT_TRUE(fits_single(1.0e38));
  EXPECT_FALSE(fits_single(1.0e39));
}

// --- Random values ----------------------------------------------------------------------------

// The expected states below follow from x' = (214013 x + 1744579) mod 2^24, starting at x = 5.
TEST(Random, SeedingWithThirtyFromStart) {
  // Seeding puts the 16-bit seed above the low byte: 30 * 256 + 5 = 7685. One step gives 214013 *
  // 7685 + 1744579 = 1646434484, which is 2267316 mod 2^24, the first draw below.
  RandomState r;
  seed_random(r, 30);
  EXPECT_EQ(r.x, 7685U) << "30 << 8 with the start value's low byte 5";
  EXPECT_EQ(random_fraction(r, 1.0F), static_cast<float>(2267316 / kTwoTo24));
  EXPECT_EQ(random_fraction(r, 1.0F), static_cast<float>(6202535 / kTwoTo24));
  EXPECT_NEAR(static_cast<float>(2267316 / kTwoTo24), 0.1351426, 1e-7);
}

TEST(Random, SeedingWithZeroFromStart) {
  RandomState r;
  // Seed 0 leaves only the start value's low byte, so the state is 5 again and the first draw is 5
  // * 214013 + 1744579 = 2814644, with no reduction needed.
  seed_random(r, 0);
  EXPECT_EQ(r.x, 5U);
  EXPECT_EQ(random_fraction(r, 1.0F), static_cast<float>(2814644 / kTwoTo24));
}

TEST(Random, NegativeSeedUsesTheWholeSixteenBitPattern) {
  RandomState r;
  r.x = 0xABCDEF;
  // As 16 bits, -1 is FFFF and -32768 is 8000. They replace the upper two bytes of the state, and
  // the low byte EF stays through both calls.
  seed_random(r, -1);
  EXPECT_EQ(r.x, 0xFFFFEFU);
  seed_random(r, -32768);
  EXPECT_EQ(r.x, 0x8000EFU);
}

// An argument of 0 reads the state without stepping it, so it can be repeated at will; the next
// positive argument moves on.
TEST(Random, ZeroArgumentRepeatsTheLastDraw) {
  RandomState r;
  const float first = random_fraction(r, 1.0F);
  EXPECT_EQ(random_fraction(r, 0.0F), first);
  EXPECT_EQ(random_fraction(r, 0.0F), first);
  EXPECT_NE(random_fraction(r, 1.0F), first);
}

TEST(Random, ReseedingDependsOnTheLowByteLeftBefore) {
  RandomState a;
  RandomState b;
  // One step from 5 gives 2814644, whose low byte is 180. After seeding with 30 the states are
  // therefore 7685 in a and 7860 in b, and the two sequences part.
  random_fraction(b, 1.0F);  // leaves a different low byte in b
  ASSERT_NE(a.x & 0xFF, b.x & 0xFF);
  seed_random(a, 30);
  seed_random(b, 30);
  EXPECT_NE(random_fraction(a, 1.0F), random_fraction(b, 1.0F));

  RandomState c;
  RandomState d;
  d.x = 0x123405;  // same low byte as the start value
  seed_random(c, 30);
  seed_random(d, 30);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(random_fraction(c, 1.0F), random_fraction(d, 1.0F));
}

TEST(Random, NegativeArgumentReseedsFromItsBytes) {
  // -1 in the old 4-byte real: bytes 00 00 80 81, so x = 0x800000 + 0x81 before the step.
  RandomState r;
  // The state before the step is 8388737. Multiplied by 214013 and with 1744579 added, it leaves
  // 4186432 mod 2^24. The second draw steps on from there, which shows that the reseeded state is
  // kept.
  EXPECT_EQ(random_fraction(r, -1.0F), static_cast<float>(4186432 / kTwoTo24));
  EXPECT_EQ(random_fraction(r, 1.0F), static_cast<float>(15727363 / kTwoTo24));
  // The same argument always restarts the same sequence, whatever came before.
  RandomState other;
  other.x = 0x777777;
  EXPECT_EQ(random_fraction(other, -1.0F), static_cast<float>(4186432 / kTwoTo24));
  EXPECT_NE(random_fraction(r, -2.0F), random_fraction(other, -1.0F));
}

// The multiplier is 1 mod 4 and the increment is odd, which for a modulus that is a power of two
// gives the full period of 2^24 states. Changing either constant can break this.
TEST(Random, FullPeriodAndNeverOne) {
  RandomState r;
  r.x = 0xFFFFFF;
  EXPECT_LT(random_fraction(r, 0.0F), 1.0F) << "the largest state is 1 - 2^-24, exact in a single";
  r.x = 5;
  float largest = 0.0F;
  uint32_t steps = 0;
  // The state starts at 5, so the test for its return has to come after a step. The bound on steps
  // ends the loop even if 5 never comes back; the count is then one too high and the check below
  // fails.
  do {
    largest = std::max(largest, random_fraction(r, 1.0F));
    ++steps;
  } while (r.x != 5 && steps <= (1U << 24));
  EXPECT_EQ(steps, 1U << 24) << "every 24-bit state is visited once";
  EXPECT_EQ(largest, static_cast<float>(1.0 - 1.0 / kTwoTo24));
}

// --- Texts ------------------------------------------------------------------------------------

TEST(TimeOfDayText, HundredthsRoundTheSeconds) {
  struct Case {
    machine::TimeOfDay time;
    const char* expected = nullptr;
  };
  // Fifty hundredths or more add a second, and the carry runs through minutes and hours:
  // 23:59:59.60 becomes midnight, not 24:00:00.
  const Case cases[] = {
      {{12, 34, 56, 49}, "12:34:56"}, {{12, 34, 56, 50}, "12:34:57"},
      {{23, 59, 59, 60}, "00:00:00"}, {{9, 59, 59, 50}, "10:00:00"},
      {{0, 0, 0, 0}, "00:00:00"},     {{1, 2, 3, 4}, "01:02:03"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(time_of_day_text(c.time), c.expected) << c.time.hours << ":" << c.time.minutes << ":"
                                                    << c.time.seconds << "." << c.time.hundredths;
  }
}

TEST(RightText, TakesTheLastCharacters) {
  EXPECT_EQ(right_text("12:34:56", 2), "56");
  // The length is given because a string made from the bare literal would end at its zero
  // character.
  EXPECT_EQ(right_text(std::string("\0H", 2), 1), "H");
  EXPECT_EQ(right_text("abc", 0), "");
  EXPECT_EQ(right_text("abc", 3), "abc");
  EXPECT_EQ(right_text("abc", 10), "abc");
  EXPECT_EQ(right_text("", 1), "");
  // A count beyond the length just gives the whole text, but a negative one is a fault.
  EXPECT_EQ(fault_of([] { right_text("abc", -1); }), Fault::IllegalFunctionCall);
}

// --- Reading numbers --------------------------------------------------------------------------

struct ReadCase {
  std::string text;
  double expected;
};

TEST(TextToNumber, Notations) {
  using namespace std::string_literals;
  // The s suffix keeps characters after a zero in the text. "\0" and "5" are written as two
  // literals because "\05" would be read as a single octal escape. Several cases fix how far
  // reading goes: blanks, tabs and line feeds between digits are skipped, an exponent letter
  // without digits counts as exponent 0, and a zero mantissa stays 0 under any exponent.
  const ReadCase cases[] = {
      {"5", 5},
      {"59", 59},
      {"A", 0},
      {"\0H"s, 0},
      {"\0"
       "5"s,
       0},  // nothing fits a leading character 0
      {"1 2", 12},
      {" 3.5x", 3.5},
      {"", 0},
      {"&H1F", 31},
      {"&h1f", 31},
      {"&HFFFF", -1},  // a 16-bit pattern
      {"&H", 0},
      {"&17", 15},
      {"&O17", 15},
      {"&o777", 511},
      {"&18", 1},  // 8 is not an octal digit
      {"-&H10", -16},
      {"1E3", 1000},
      {"1e3", 1000},
      {"1.5D2", 150},
      {"2.5E-1", 0.25},
      {"1E+2", 100},
      {"1E", 1},
      {"-.5", -0.5},
      {"+7", 7},
      {"12%", 12},
      {"3!", 3},
      {"4#5", 4},  // a type mark ends the number
      {"1.2.3", 1.2},
      {"3,4", 3},
      {"\t1\n2 . 5", 12.5},
      {"-", 0},
      {".", 0},
      {"1E-400", 0},  // too small becomes 0
      {"0E99999999999", 0},
      {"00012", 12},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(text_to_number(c.text), c.expected) << "for \"" << c.text << "\"";
  }
}

TEST(TextToNumber, BeyondDoubleRangeIsOverflow) {
  EXPECT_EQ(fault_of([] { text_to_number("1E400"); }), Fault::Overflow);
  // The exponent itself does not fit 32 bits, so it must not wrap round to a small value while it
  // is being read.
  EXPECT_EQ(fault_of([] { text_to_number("-1D99999999999"); }), Fault::Overflow);
  // Hexadecimal numbers are held to 16 bits: FFFF is still accepted as -1, while 10000 needs a
  // seventeenth bit.
  EXPECT_EQ(fault_of([] { text_to_number("&H10000"); }), Fault::Overflow);
  EXPECT_DOUBLE_EQ(text_to_number("1E308"), 1e308);
}

TEST(NumberPrefixLength, CountsWhatTheReaderTook) {
  // Leading and inner blanks are counted but a trailing one is not, so " 3 " gives 2. A type mark
  // counts as taken, and so does an exponent left without digits: "1E+" gives 3. 40000 counts in
  // full although it exceeds 16 bits.
  const std::pair<std::string, size_t> cases[] = {
      {"3,4", 1},   {" 3 ", 2},  {"1 2", 3}, {"abc", 0}, {"", 0},      {"2.5", 3},
      {"&H1FG", 4}, {"12%x", 3}, {"1E+", 3}, {"- 5", 3}, {"40000", 5},
  };
  for (const auto& [text, length] : cases) {
    EXPECT_EQ(number_prefix_length(text), length) << "for \"" << text << "\"";
  }
}

// "0" and "-" both read as 0, so only has_digits tells them apart. Overflow is reported here as a
// flag, where text_to_number raises a fault.
TEST(ReadNumber, TellsWhetherDigitsWereRead) {
  EXPECT_TRUE(read_number("0").has_digits);
  EXPECT_TRUE(read_number("&H0").has_digits);
  EXPECT_FALSE(read_number("-").has_digits);
  EXPECT_FALSE(read_number(".").has_digits);
  EXPECT_FALSE(read_number("&H").has_digits);
  EXPECT_TRUE(read_number("1E999").overflow);
  EXPECT_FALSE(read_number("1E30").overflow);
}

// --- Text for dumps ---------------------------------------------------------------------------

TEST(RoundTripText, NineDigitsInThePlainOrExponentLayout) {
  // The exponent form starts below 1e-4 or from ten digits before the point. The single nearest
  // 1e-4 lies just under it and so gets an exponent, while 0.0002 is written plainly.
  const std::vector<std::pair<float, std::string>> cases = {
      {0.0F, "0"},
      {-0.0F, "-0"},
      {27.0F, "27"},
      {0.5F, "0.5"},
      {-0.5125F, "-0.512499988"},
      {1e-4F, "9.99999975e-05"},
      {0.0001F * 2, "0.000199999995"},
      {123456792.0F, "123456792"},
      {1e9F, "1e+09"},
      {FLT_MAX, "3.40282347e+38"},
      {-FLT_TRUE_MIN, "-1.40129846e-45"},
      {1000000.125F, "1000000.13"},  // an exact tie of the ninth digit: away from zero
      {-8.00000125F, "-8.00000095"},
      {std::numeric_limits<float>::infinity(), "inf"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(round_trip_text(value), text) << value;
}

// Away from exact ties the text is what the C library's "%.9g" writes, and it always reads back
// as the same single.
TEST(RoundTripText, MatchesTheLibraryFormatAndReadsBack) {
  std::mt19937 random(1217);
  int compared = 0;
  for (int i = 0; i < 200000; ++i) {
    const uint32_t bits = random() & 0xFF7FFFFFU;  // every exponent but the one of inf and NaN
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    const std::string text = round_trip_text(value);
    // Nine significant digits are enough to tell any two singles apart, so reading the text back
    // must give the same value. This is checked before exact ties are skipped, so it covers them
    // too.
    ASSERT_EQ(std::strtof(text.c_str(), nullptr), value) << text;
    // The exact expansion: an exact tie of the ninth digit has ten digits, the last a 5.
    char exact[128];
    std::snprintf(exact, sizeof exact, "%.60e", static_cast<double>(value));
    // One digit, the point and 60 decimals make 62 characters, taken after the sign of a negative
    // value.
    std::string digits = std::string(exact).substr(value < 0 ? 1 : 0, 62);
    digits.erase(1, 1);  // the point
    digits.erase(digits.find_last_not_of('0') + 1);
    // On an exact tie the library may round to the even digit where round_trip_text goes away from
    // zero, so the two texts may rightly differ.
    if (digits.size() == 10 && digits.back() == '5') continue;
    char library[32];
    std::snprintf(library, sizeof library, "%.9g", static_cast<double>(value));
    ASSERT_EQ(text, library);
    ++compared;
  }
  // Guards the skip above: if it dropped more than a few ties, the comparison would prove little.
  EXPECT_GT(compared, 190000);
}

}  // namespace
}  // namespace sg::platform
