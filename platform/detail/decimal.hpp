// Exact decimal digits of single-precision values, rounded by our own rule rather than the C
// library's, so that every build writes the same numbers.
#pragma once

#include <string>

namespace sg::platform::detail {

// A magnitude as significant digits d1..dn (no trailing zeros, n >= 1) and the number of digits
// before the decimal point, m: the value is 0.d1..dn × 10^m.
struct Decimal {
  std::string digits;
  int point = 0;
};

// |value| rounded to `significant` digits, halves away from zero (the exact binary value decides,
// so a tie is a true tie). value must be finite and non-zero.
Decimal round_significant(float value, int significant);

}  // namespace sg::platform::detail
