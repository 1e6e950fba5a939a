// Fuzzes the headless script reader: a script or an error naming its line.
#include <cstdlib>

#include "host/recording/script.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const auto script =
      sg::host::parse_script(std::string(reinterpret_cast<const char*>(data), size), error);
  if (!script && error.rfind("line ", 0) != 0) std::abort();
  return 0;
}
