// The seven-digit format of reals against a slow exact reference: the float's whole decimal
// expansion worked out on digit strings (powers of two by doubling and halving, then a long
// multiplication by the mantissa), rounded half away from zero at the seventh digit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/screen.hpp"

namespace sg::platform {
namespace {

// A decimal number as all its digits and the count of them before the point.
struct Digits {
  std::string all;
  int point = 0;
};

Digits doubled(Digits d) {
  int carry = 0;
  for (size_t i = d.all.size(); i-- > 0;) {
    const int v = (d.all[i] - '0') * 2 + carry;
    d.all[i] = static_cast<char>('0' + v % 10);
    carry = v / 10;
  }
  if (carry != 0) {
    d.all.insert(d.all.begin(), '1');
    ++d.point;
  }
  return d;
}

Digits halved(const Digits& d) {
  Digits out{"", d.point};
  int remainder = 0;
  for (const char c : d.all) {
    const int v = remainder * 10 + (c - '0');
    out.all += static_cast<char>('0' + v / 2);
    remainder = v % 2;
  }
  if (remainder != 0) out.all += '5';
  while (out.all.size() > 1 && out.all[0] == '0') {
    out.all.erase(0, 1);
    --out.point;
  }
  return out;
}

// 2^n exactly (n from -149 to 127), by doubling or halving 1 one bit at a time; each worked out
// once.
const Digits& power_of_two(int n) {
  static std::vector<Digits> powers = [] {
    std::vector<Digits> all(277);
    Digits up{"1", 1};
    Digits down{"1", 1};
    all[149] = up;
    for (int i = 1; i <= 127; ++i) all[static_cast<size_t>(149 + i)] = up = doubled(up);
    for (int i = 1; i <= 149; ++i) all[static_cast<size_t>(149 - i)] = down = halved(down);
    return all;
  }();
  return powers[static_cast<size_t>(n + 149)];
}

// The product of a whole number and a decimal, digit by digit as on paper.
Digits times(uint32_t whole, const Digits& d) {
  const std::string w = std::to_string(whole);
  std::vector<int> sum(w.size() + d.all.size(), 0);
  for (size_t i = 0; i < w.size(); ++i) {
    for (size_t j = 0; j < d.all.size(); ++j) sum[i + j + 1] += (w[i] - '0') * (d.all[j] - '0');
  }
  for (size_t k = sum.size(); k-- > 1;) {
    sum[k - 1] += sum[k] / 10;
    sum[k] %= 10;
  }
  Digits out{"", static_cast<int>(w.size()) + d.point};
  for (const int digit : sum) out.all += static_cast<char>('0' + digit);
  while (out.all.size() > 1 && out.all[0] == '0') {
    out.all.erase(0, 1);
    --out.point;
  }
  return out;
}

// The exact value of |value|: its mantissa times its power of two.
Digits exact_digits(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  uint32_t mantissa = bits & 0x7FFFFF;
  int exponent = -149;
  if (biased != 0) {
    mantissa += 0x800000;
    exponent = biased - 150;
  }
  return times(mantissa, power_of_two(exponent));
}

// Seven significant digits: keep them and add one unit when the rest is half a unit or more.
Digits rounded_to_seven(Digits d) {
  if (d.all.size() <= 7) return d;
  const std::string rest = d.all.substr(7);
  std::string half(rest.size(), '0');
  half[0] = '5';
  d.all.resize(7);
  if (rest >= half) {
    int i = 6;
    while (i >= 0 && d.all[static_cast<size_t>(i)] == '9') d.all[static_cast<size_t>(i--)] = '0';
    if (i < 0) {
      d.all = "1000000";
      ++d.point;
    } else {
      ++d.all[static_cast<size_t>(i)];
    }
  }
  return d;
}

// The written form: plain notation while the digits fit 7 places either side of the point,
// otherwise d.ddddddE±XX; a sign character first and a blank after.
std::string written(bool negative, Digits d) {
  while (d.all.size() > 1 && d.all.back() == '0') d.all.pop_back();
  const int n = static_cast<int>(d.all.size());
  const int m = d.point;
  std::string body;
  if (n - m <= 7 && m <= 7) {
    if (m <= 0) {
      body.assign(1, '.');
      body.append(static_cast<size_t>(-m), '0');
      body += d.all;
    } else if (m >= n) {
      body = d.all + std::string(static_cast<size_t>(m - n), '0');
    } else {
      body = d.all.substr(0, static_cast<size_t>(m)) + "." + d.all.substr(static_cast<size_t>(m));
    }
  } else {
    body = d.all.substr(0, 1);
    if (n > 1) {
      body += '.';
      body.append(d.all, 1);
    }
    const int e = m - 1;
    const int a = e < 0 ? -e : e;
    body += std::string("E") + (e < 0 ? '-' : '+') + static_cast<char>('0' + a / 10) +
            static_cast<char>('0' + a % 10);
  }
  std::string text(1, negative ? '-' : ' ');
  text += body;
  text += ' ';
  return text;
}

std::string reference(float value) {
  if (value == 0.0F) return " 0 ";
  return written(value < 0.0F, rounded_to_seven(exact_digits(value)));
}

TEST(NumberFormatExact, TiesRoundAwayFromZero) {
  const std::vector<std::pair<float, std::string>> cases = {
      {7805636.5F, " 7805637 "},       {-7805636.5F, "-7805637 "},
      {-674217.25F, "-674217.3 "},     {674217.75F, " 674217.8 "},
      {16777205.0F, " 1.677721E+07 "},  // 2^24 - 11: its eighth digit is an exact 5
      {10000005.0F, " 1.000001E+07 "}, {1.0000005F, " 1 "},  // no tie: the single lies just below
      {0.03125F, " .03125 "},          {9999999.5F, " 1E+07 "},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(format_number(value), text) << value;
  for (const auto& [value, text] : cases) EXPECT_EQ(reference(value), text) << value;
}

// Every single whose exact decimal expansion has exactly eight significant digits ending in 5:
// the integers 10000005 to 16777215 ending in 5, and m / 2^k (m odd) with m·5^k of eight digits.
// Each must round up in magnitude, whatever the sign.
TEST(NumberFormatExact, EveryExactTieOfTheSeventhDigitRoundsAwayFromZero) {
  long ties = 0;
  long failures = 0;
  for (int k = 0; k <= 11; ++k) {
    uint64_t five_k = 1;
    for (int i = 0; i < k; ++i) five_k *= 5;
    const uint64_t low = (10'000'000 + five_k - 1) / five_k;
    const uint64_t high = (100'000'000 - 1) / five_k;
    for (uint64_t m = low | 1; m <= high && m < (1U << 24); m += 2) {
      const uint64_t n = m * five_k;  // the value's eight digits
      if (n % 10 != 5) continue;      // k = 0: odd integers not ending in 5 are no ties
      const float value = std::ldexp(static_cast<float>(m), -k);
      const uint64_t up = (n + 5) / 10;  // seven digits, or 10000000 when all were nines
      Digits expected{std::to_string(up), 8 - k};
      if (up == 10'000'000) expected = {"1", 9 - k};
      ++ties;
      const bool negative = (m >> 1) % 2 == 1;  // half of them negative
      const std::string text = format_number(negative ? -value : value);
      if (text != written(negative, expected) && ++failures <= 10) {
        ADD_FAILURE() << m << " / 2^" << k << " written as \"" << text << "\", expected \""
                      << written(negative, expected) << "\"";
      }
    }
  }
  EXPECT_EQ(failures, 0);
  EXPECT_GT(ties, 6'000'000) << "the enumeration of ties has lost its ranges";
}

// Random singles of every binary exponent, both signs, subnormals included, and the game's own
// kind of values (whole numbers and quarters up to a few thousand).
TEST(NumberFormatExact, AgreesWithTheExactReferenceAcrossAllMagnitudes) {
  std::mt19937 random(20261217);
  long failures = 0;
  const auto check = [&failures](float value) {
    const std::string text = format_number(value);
    if (text != reference(value) && ++failures <= 10) {
      ADD_FAILURE() << "value with bits " << std::hexfloat << value << " written as \"" << text
                    << "\", expected \"" << reference(value) << "\"";
    }
  };
  for (uint32_t biased = 0; biased <= 254; ++biased) {
    for (int i = 0; i < 4000; ++i) {
      const uint32_t bits = (random() & 0x80000000U) | (biased << 23) | (random() & 0x7FFFFFU);
      float value = 0;
      std::memcpy(&value, &bits, sizeof value);
      check(value);
    }
  }
  for (int quarters = -40000; quarters <= 40000; ++quarters) {
    check(static_cast<float>(quarters) / 4.0F);
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace sg::platform
