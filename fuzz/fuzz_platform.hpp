// A fresh machine and services for one fuzz input, on the unit tests' virtual-clock host.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "machine/machine.hpp"
#include "platform/fatal.hpp"
#include "platform/platform.hpp"
#include "support/test_host.hpp"

namespace sg::fuzz {

struct FuzzPlatform {
  FuzzPlatform() : host(machine), platform(machine, host) { host.max_idle_waits = 1; }
  machine::Machine machine;
  testing::TestHost host;
  platform::Platform platform;
};

inline std::string_view as_text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace sg::fuzz
