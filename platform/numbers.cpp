// Numbers and random values: rounding, single-precision checks, the 24-bit generator, the time of
// day text and reading numbers from texts.
#include "platform/numbers.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/detail/decimal.hpp"
#include "platform/fatal.hpp"
#include "platform/platform.hpp"

namespace sg::platform {

namespace {

constexpr uint32_t kRandomMask = 0xFFFFFF;  // the state is 24 bits wide
constexpr uint32_t kRandomMultiplier = 0x343FD;
constexpr uint32_t kRandomIncrement = 0x1A9EC3;
constexpr float kRandomScale = 1.0F / 16777216.0F;  // 2^-24: every draw is exact in a single

// 2^127: the largest magnitude the old machine's reals could hold lies just below it.
constexpr float kSingleLimit = 1.7014118346046923e38F;

// The 4-byte real of the old machine, which the negative-argument reseed reads: mantissa in bytes
// 0 to 2 (byte 0 lowest) with the sign in the top bit of byte 2, exponent biased by 129 in byte 3,
// and all bytes 0 for zero.
uint32_t old_real_bytes(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const uint32_t sign = bits >> 31;
  const uint32_t exponent = (bits >> 23) & 0xFF;
  if (exponent == 0) return 0;  // zero (and values too small to be held)
  const uint32_t mantissa = bits & 0x7FFFFF;
  return (((exponent + 2) & 0xFF) << 24) | (sign << 23) | mantissa;
}

// Rounds halves away from zero and checks the 16-bit range.
std::optional<int16_t> rounded_16(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double r = std::round(value);
  if (r < -32768.0 || r > 32767.0) return std::nullopt;
  return static_cast<int16_t>(r);
}

// Reads characters one by one, skipping blanks, tabs and line feeds wherever they stand.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // The next character that is not skipped, upper-cased; 0 past the end (a text's own character
  // 0 ends reading too, as nothing fits it).
  char peek() {
    while (pos_ < text_.size() && is_skipped(text_[pos_])) ++pos_;
    if (pos_ >= text_.size()) return 0;
    const char c = text_[pos_];
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  // Takes the character peek() showed; it becomes part of what was read.
  void take() {
    ++pos_;
    consumed_ = pos_;
  }
  size_t consumed() const { return consumed_; }

 private:
  static bool is_skipped(char c) { return c == ' ' || c == '\t' || c == '\n'; }

  std::string_view text_;
  size_t pos_ = 0;
  size_t consumed_ = 0;
};

int digit_value(char c, int base) {
  int d = -1;
  if (c >= '0' && c <= '9') d = c - '0';
  if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
  return d < base ? d : -1;
}

// The "&" forms: &H hexadecimal, &O octal or & octal, as a 16-bit two's-complement pattern.
void read_based(Reader& in, NumberReading& out) {
  int base = 8;
  if (in.peek() == 'H') {
    base = 16;
    in.take();
  } else if (in.peek() == 'O') {
    in.take();
  }
  uint32_t value = 0;
  for (int d = digit_value(in.peek(), base); d >= 0; d = digit_value(in.peek(), base)) {
    in.take();
    out.has_digits = true;
    value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
    if (value > 0xFFFF) out.overflow = true;  // more than 16 bits cannot be an integer
    value &= 0xFFFF;
  }
  out.value = static_cast<int16_t>(static_cast<uint16_t>(value));
}

// Digits with at most one point, an exponent and a type mark.
void read_decimal(Reader& in, NumberReading& out) {
  std::string digits;
  long point_shift = 0;  // digits after the point lower the exponent
  bool seen_point = false;
  for (;;) {
    const char c = in.peek();
    if (c >= '0' && c <= '9') {
      in.take();
      out.has_digits = true;
      digits += c;
      if (seen_point) --point_shift;
    } else if (c == '.' && !seen_point) {
      in.take();
      seen_point = true;
    } else {
      break;
    }
  }
  long exponent = 0;
  if (const char c = in.peek(); c == 'E' || c == 'D') {
    in.take();
    bool negative = false;
    if (const char s = in.peek(); s == '+' || s == '-') {
      in.take();
      negative = s == '-';
    }
    while (in.peek() >= '0' && in.peek() <= '9') {
      // Far beyond any double's range either way; the cap keeps the count from wrapping.
      if (exponent < 1'000'000) exponent = exponent * 10 + (in.peek() - '0');
      in.take();
    }
    if (negative) exponent = -exponent;
  }
  if (const char c = in.peek(); c == '%' || c == '!' || c == '#') in.take();

  if (digits.empty()) return;
  const std::string literal = digits + "e" + std::to_string(exponent + point_shift);
  double value = std::strtod(literal.c_str(), nullptr);
  if (std::isinf(value)) {
    out.overflow = true;
    return;
  }
  if (std::fabs(value) < DBL_MIN) value = 0.0;  // too small becomes 0
  out.value = value;
}

}  // namespace

int16_t detail::round_to_int_checked(float value) {
  const auto r = rounded_16(value);
  if (!r) raise_fault(Fault::Overflow, "round_to_int");
  return *r;
}

float checked(float value) {
  if (!std::isfinite(value) || std::fabs(value) >= kSingleLimit) {
    raise_fault(Fault::Overflow, "checked");
  }
  if (std::fabs(value) < FLT_MIN) return 0.0F;  // too small becomes 0
  return value;
}

bool fits_single(double value) {
  return std::isfinite(value) && std::fabs(value) < kSingleLimit;
}

float random_fraction(RandomState& random, float a) {
  if (a == 0.0F) return static_cast<float>(random.x) * kRandomScale;
  if (a < 0.0F) {
    const uint32_t bytes = old_real_bytes(a);
    random.x = ((bytes & kRandomMask) + (bytes >> 24)) & kRandomMask;
  }
  random.x = (kRandomMultiplier * random.x + kRandomIncrement) & kRandomMask;
  return static_cast<float>(random.x) * kRandomScale;
}

void seed_random(RandomState& random, int16_t seed) {
  const uint32_t pattern = static_cast<uint16_t>(seed);
  random.x = (random.x & 0xFF) | (pattern << 8);
}

std::string time_of_day_text(const machine::TimeOfDay& time) {
  // 50 hundredths or more round up; from_hundredths carries and wraps at midnight.
  const int64_t rounded = (machine::to_hundredths(time) + 50) / 100 * 100;
  const machine::TimeOfDay t = machine::from_hundredths(rounded);
  std::string text = "00:00:00";
  const int parts[] = {t.hours, t.minutes, t.seconds};
  for (size_t i = 0; i < 3; ++i) {
    text[i * 3] = static_cast<char>('0' + parts[i] / 10);
    text[i * 3 + 1] = static_cast<char>('0' + parts[i] % 10);
  }
  return text;
}

std::string round_trip_text(float value) {
  if (std::isnan(value)) return "nan";
  std::string out = std::signbit(value) ? "-" : "";
  if (std::isinf(value)) return out + "inf";
  if (value == 0.0F) return out + "0";

  constexpr int kDigits = 9;
  const detail::Decimal d = detail::round_significant(value, kDigits);
  const int n = static_cast<int>(d.digits.size());
  const int exponent = d.point - 1;  // of the first digit
  if (exponent >= -4 && exponent < kDigits) {
    if (d.point >= n) {
      out += d.digits;
      out.append(static_cast<size_t>(d.point - n), '0');
    } else if (d.point > 0) {
      out += d.digits.substr(0, static_cast<size_t>(d.point));
      out += '.';
      out += d.digits.substr(static_cast<size_t>(d.point));
    } else {
      out += "0.";
      out.append(static_cast<size_t>(-d.point), '0');
      out += d.digits;
    }
    return out;
  }
  out += d.digits[0];
  if (n > 1) {
    out += '.';
    out += d.digits.substr(1);
  }
  const int magnitude = std::abs(exponent);  // at most 45 for a single
  out += exponent < 0 ? "e-" : "e+";
  out += static_cast<char>('0' + magnitude / 10);
  out += static_cast<char>('0' + magnitude % 10);
  return out;
}

std::string time_of_day_text(Platform& p) {
  return time_of_day_text(p.host.time_of_day());
}

std::string right_text(std::string_view text, int n) {
  if (n < 0) raise_fault(Fault::IllegalFunctionCall, "right_text");
  const size_t count = std::min(text.size(), static_cast<size_t>(n));
  return std::string(text.substr(text.size() - count));
}

NumberReading read_number(std::string_view text) {
  NumberReading out;
  Reader in(text);
  bool negative = false;
  if (const char s = in.peek(); s == '+' || s == '-') {
    in.take();
    negative = s == '-';
  }
  if (in.peek() == '&') {
    in.take();
    read_based(in, out);
  } else {
    read_decimal(in, out);
  }
  if (negative) out.value = -out.value;
  out.length = in.consumed();
  return out;
}

double text_to_number(std::string_view text) {
  const NumberReading reading = read_number(text);
  if (reading.overflow) raise_fault(Fault::Overflow, "text_to_number");
  return reading.value;
}

size_t number_prefix_length(std::string_view text) {
  return read_number(text).length;
}

std::optional<int16_t> round_to_int16(double value) {
  return rounded_16(value);
}

}  // namespace sg::platform
