// Fuzzes the settings file: reading any text, and writing the window's state back into it. What
// is written, written again, is the same text, and reads back as the state written.
#include <cstdlib>
#include <string>

#include "app/settings.hpp"
#include "fuzz_platform.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sg::app;
  if (size < 8) return 0;
  // The first bytes are the window's state: a size and place within the accepted ranges.
  const auto number = [&](size_t at, int low, int high) {
    const int raw = data[at] | (data[at + 1] << 8);
    return low + raw % (high - low + 1);
  };
  WindowState state;
  state.windowed = {number(0, 1, 16384), number(2, 1, 16384), (data[6] & 1) != 0,
                    number(4, -16384, 16384), 0};
  state.windowed.y = state.windowed.placed ? number(6, -16384, 16384) : 0;
  if (!state.windowed.placed) state.windowed.x = 0;
  state.fullscreen = (data[7] & 1) != 0;
  const std::string_view text = sg::fuzz::as_text(data + 8, size - 8);

  Options options;
  SettingsProblems problems;
  apply_settings(text, options, problems);
  if (problems.lines.size() > SettingsProblems::kShown) std::abort();
  if (problems.more > 0 && problems.lines.size() != SettingsProblems::kShown) std::abort();
  for (const std::string& line : problems.lines) {
    if (line.size() > 1000) std::abort();  // cut short
    for (const char c : line) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();  // escaped
    }
  }

  const std::string once = with_window_state(text, state);
  if (with_window_state(once, state) != once) std::abort();
  Options back;
  SettingsProblems back_problems;
  apply_settings(once, back, back_problems);
  if (!back.window.remembered || !(*back.window.remembered == state.windowed)) std::abort();
  if (back.window.fullscreen != state.fullscreen) std::abort();
  return 0;
}
