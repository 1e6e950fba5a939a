// The PC keyboard's codes for the keys the hosts deliver.
#pragma once

#include <cstdint>

#include "machine/key_buffer.hpp"

namespace sg::host {

constexpr uint8_t kScanUp = 72;
constexpr uint8_t kScanDown = 80;
constexpr uint8_t kScanLeft = 75;
constexpr uint8_t kScanRight = 77;

// The key that types a printable ASCII character on a US keyboard: the character and the scan
// code of the key it sits on.
machine::Key key_for_character(unsigned char c);

}  // namespace sg::host
