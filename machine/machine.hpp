// The whole stand-in machine: adapter, firmware equipment byte, keyboard buffer and speaker.
#pragma once

#include <cstdint>

#include "machine/key_buffer.hpp"
#include "machine/tone_player.hpp"
#include "machine/video.hpp"

namespace sg::machine {

// Bits 5-4 of the equipment byte: 01 40x25 colour, 10 80x25 colour, 11 80x25 monochrome.
constexpr uint8_t kEquipmentDisplayMask = 0x30;
// A colour adapter in 80 columns, one disk drive: what a typical machine reports.
constexpr uint8_t kDefaultEquipment = 0x21;

struct Machine {
  Video video;
  uint8_t equipment = kDefaultEquipment;  // the firmware's equipment byte at 0x410
  KeyBuffer keys;
  TonePlayer tones;
};

}  // namespace sg::machine
