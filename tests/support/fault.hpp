// The fault a service call raises, for tests of the services' errors.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "platform/fatal.hpp"

namespace sg::testing {

// Runs `action` and returns the fault it raised (or fails the test when it raised none).
inline platform::Fault fault_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const platform::FatalError& error) {
    return error.fault;
  }
  ADD_FAILURE() << "expected a fatal error";
  return platform::Fault::Break;
}

}  // namespace sg::testing
