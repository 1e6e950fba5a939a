// Fuzzes reading numbers from texts: a value or "Overflow", never anything else.
#include <cmath>
#include <cstdlib>

#include "fuzz_platform.hpp"
#include "platform/numbers.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sg;
  const std::string_view text = fuzz::as_text(data, size);
  try {
    const double value = platform::text_to_number(text);
    if (std::isnan(value) || std::isinf(value)) std::abort();
    if (platform::number_prefix_length(text) > text.size()) std::abort();
  } catch (const platform::FatalError& error) {
    if (error.fault != platform::Fault::Overflow) std::abort();
  }
  return 0;
}
