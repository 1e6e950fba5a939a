// Conversions of the time of day.
#include "machine/clock.hpp"

namespace sg::machine {

int64_t to_hundredths(const TimeOfDay& t) {
  return ((int64_t{t.hours} * 60 + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
}

TimeOfDay from_hundredths(int64_t h) {
  constexpr int64_t kDay = 24LL * 60 * 60 * 100;
  h %= kDay;
  // The remainder keeps the dividend's sign, so a time before midnight is still negative here: -1
  // becomes 8639999, which splits into 23:59:59 and 99 hundredths.
  if (h < 0) h += kDay;
  TimeOfDay t;
  t.hundredths = static_cast<int>(h % 100);
  t.seconds = static_cast<int>(h / 100 % 60);
  t.minutes = static_cast<int>(h / 6000 % 60);
  t.hours = static_cast<int>(h / 360000);
  return t;
}

}  // namespace sg::machine
