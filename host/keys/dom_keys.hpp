// The browser's keyboard events in the shared key map's terms: a DOM KeyboardEvent's `code` (the
// key's place on the keyboard) and `key` (what the layout makes of it).
#pragma once

#include <optional>
#include <string_view>

#include "host/keys/keymap.hpp"
#include "machine/key_buffer.hpp"

namespace sg::host {

// The key by its `code`; where the code is empty or unknown (virtual keyboards, some browsers),
// by its `key` name, or by the character it types.
KeyPress key_press_for_dom(std::string_view code, std::string_view key);

// What a keydown types: like the window, a plain or shifted printable key takes its character
// from the layout (`key`), every other press its PC code. `window` tells the page's own keys.
std::optional<machine::Key> pc_key_for_dom(std::string_view code, std::string_view key,
                                           uint16_t modifiers, WindowKey& window);

}  // namespace sg::host
