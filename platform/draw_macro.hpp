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

// A text variable of the running program that command strings can execute with "X". The platform
// keeps the text; the holder keeps only the identity, given when the variable is first assigned or
// referenced, so a reference names the variable itself and can never outlive what it names.
struct TextVariable {
  static constexpr int kUnbound = -1;
  int identity = kUnbound;
};

// The text variables by identity; a variable stays for the life of the platform.
struct TextVariables {
  std::vector<std::string> values;
};

// Sets the variable's text, giving it an identity first if it has none ("Out of memory" once all
// 65536 identities are taken).
void assign_text(Platform& p, TextVariable& variable, std::string_view text);

// The variable's text now; empty for a variable never assigned or from another platform.
std::string_view text_of(const Platform& p, TextVariable variable);

// Three characters: code 3 (a text variable), then the variable's 16-bit identity, low byte first.
// "X" reads the variable's text when the command runs, so a later assignment is what it draws.
std::string text_reference(Platform& p, TextVariable& variable);

void draw_macro(Platform& p, std::string_view commands);

}  // namespace sg::platform
