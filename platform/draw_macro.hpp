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

// The program's text variables that command strings can reference with "X"; a reference holds the
// variable's index here. Variables must outlive their references (the game's live all run long).
struct TextVariables {
  std::vector<const std::string*> entries;
};

// Three characters: code 3 (a text variable), then the variable's 16-bit identity, low byte first.
std::string text_reference(Platform& p, const std::string& variable);

void draw_macro(Platform& p, std::string_view commands);

}  // namespace sg::platform
