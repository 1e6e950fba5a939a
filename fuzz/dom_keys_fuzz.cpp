// Fuzzes the browser's key names: any `code`, `key` and modifiers give a key or nothing.
#include <cstdlib>
#include <string_view>

#include "fuzz_platform.hpp"
#include "host/keys/dom_keys.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sg::host;
  if (size < 2 || size > 1024) return 0;
  // Two bytes of modifiers, then the code and the key, separated by a NUL byte.
  const auto modifiers = static_cast<uint16_t>(data[0] | (data[1] << 8));
  const std::string_view rest = sg::fuzz::as_text(data + 2, size - 2);
  const size_t split = rest.find('\0');
  const std::string_view code = rest.substr(0, split);
  const std::string_view key = split == std::string_view::npos ? "" : rest.substr(split + 1);
  const KeyPress press = key_press_for_dom(code, key);
  // A press is a named key or a character, never both.
  if (press.named != NamedKey::None && press.character != 0) std::abort();
  WindowKey window = WindowKey::None;
  const auto typed = pc_key_for_dom(code, key, modifiers, window);
  // The page's own keys (fullscreen, pause, ...) never reach the program as well.
  if (typed && window != WindowKey::None) std::abort();
  return 0;
}
