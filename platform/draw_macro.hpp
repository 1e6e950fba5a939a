// The drawing macro language: command strings that move the graphics pen and draw its path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sg::platform {

struct Platform;

struct DrawMacroState {
  int scale = 0;  // 0 no scaling, else moves are scale/4 of their counts
  int angle = 0;  // 0..3 quarter turns
};

// The texts that command strings can reference with "X"; a reference holds the text's index here.
// The service keeps its own copy of each, so a reference never depends on the caller's storage;
// equal texts share one entry, so a battle's repeated references add nothing.
struct TextVariables {
  std::vector<std::string> entries;
};

// Three characters: code 3 (a text variable), then the variable's 16-bit identity, low byte first.
// The reference stands for the variable's text as it is now; a command string holding it is built
// and run at once.
std::string text_reference(Platform& p, std::string_view variable);

void draw_macro(Platform& p, std::string_view commands);

}  // namespace sg::platform
