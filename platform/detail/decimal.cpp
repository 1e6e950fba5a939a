// Exact decimal digits of single-precision values, rounded half away from zero.
#include "platform/detail/decimal.hpp"

#include <cstdint>
#include <cstring>
#include <vector>

namespace sg::platform::detail {
namespace {

constexpr uint32_t kLimbBase = 1'000'000'000;  // nine decimal digits a limb
constexpr int kLimbDigits = 9;

// An unsigned integer in base 10^9 limbs, lowest first: big enough for a single's exact value
// (at most 39 digits before the point, 112 significant digits below 1).
class BigInteger {
 public:
  explicit BigInteger(uint32_t value) {
    do {
      limbs_.push_back(value % kLimbBase);
      value /= kLimbBase;
    } while (value != 0);
  }

  // Multiplies by base^power; base^chunk must stay below 2^32 so that each limb product fits.
  void multiply_by_power(uint32_t base, int power, int chunk) {
    uint32_t chunk_factor = 1;
    for (int i = 0; i < chunk; ++i) chunk_factor *= base;
    for (; power >= chunk; power -= chunk) multiply(chunk_factor);
    uint32_t rest = 1;
    for (int i = 0; i < power; ++i) rest *= base;
    multiply(rest);
  }

  std::string decimal_digits() const {
    std::string out;
    for (size_t i = limbs_.size(); i-- > 0;) {
      char limb[kLimbDigits];
      uint32_t v = limbs_[i];
      for (int d = kLimbDigits - 1; d >= 0; --d) {
        limb[d] = static_cast<char>('0' + v % 10);
        v /= 10;
      }
      out.append(limb, kLimbDigits);
    }
    const size_t first = out.find_first_not_of('0');
    return first == std::string::npos ? "0" : out.substr(first);
  }

 private:
  void multiply(uint32_t factor) {
    uint64_t carry = 0;
    for (uint32_t& limb : limbs_) {
      const uint64_t product = uint64_t{limb} * factor + carry;
      limb = static_cast<uint32_t>(product % kLimbBase);
      carry = product / kLimbBase;
    }
    while (carry != 0) {
      limbs_.push_back(static_cast<uint32_t>(carry % kLimbBase));
      carry /= kLimbBase;
    }
  }

  std::vector<uint32_t> limbs_;
};

}  // namespace

Decimal round_significant(float value, int significant) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const uint32_t biased_exponent = (bits >> 23) & 0xFFU;
  uint32_t mantissa = bits & 0x7FFFFFU;
  int exponent = -149;  // subnormals: no hidden bit
  if (biased_exponent != 0) {
    mantissa |= 0x800000U;
    exponent = static_cast<int>(biased_exponent) - 150;
  }

  // |value| = mantissa × 2^exponent exactly; below 1 that is mantissa × 5^-exponent × 10^exponent.
  BigInteger whole(mantissa);
  int power_of_ten = 0;
  if (exponent >= 0) {
    whole.multiply_by_power(2, exponent, 29);
  } else {
    whole.multiply_by_power(5, -exponent, 13);
    power_of_ten = exponent;
  }
  Decimal out{whole.decimal_digits(), 0};
  out.point = static_cast<int>(out.digits.size()) + power_of_ten;

  const auto kept = static_cast<size_t>(significant);
  if (out.digits.size() > kept) {
    // Every digit is exact, so the first dropped one alone decides: 5 or more rounds away from 0.
    const bool up = out.digits[kept] >= '5';
    out.digits.resize(kept);
    if (up) {
      size_t i = kept;
      while (i > 0 && out.digits[i - 1] == '9') out.digits[--i] = '0';
      if (i == 0) {
        out.digits.insert(out.digits.begin(), '1');
        out.digits.pop_back();
        ++out.point;
      } else {
        ++out.digits[i - 1];
      }
    }
  }
  const size_t last = out.digits.find_last_not_of('0');
  out.digits.resize(last + 1);
  return out;
}

}  // namespace sg::platform::detail
