// The machine's clock: time since start and the time of day it reports.
#pragma once

#include <cstdint>

namespace sg::machine {

struct TimeOfDay {
  int hours = 12;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
};

// Hundredths of a second since midnight, and back.
int64_t to_hundredths(const TimeOfDay& t);
TimeOfDay from_hundredths(int64_t hundredths_since_midnight);

}  // namespace sg::machine
