// Fuzzes the command line: arguments separated by NUL bytes give options or an error, never a
// crash; options given give the same options when given again.
#include <cstdlib>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "fuzz_platform.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sg::app;
  if (size > 4096) return 0;
  std::vector<std::string> words{"skyward-guard"};
  std::string word;
  for (const char c : sg::fuzz::as_text(data, size)) {
    if (c == '\0') {
      words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  std::vector<const char*> argv(words.size());
  for (std::size_t i = 0; i < words.size(); ++i) argv[i] = words[i].c_str();
  Options options;
  const auto error = parse_options(static_cast<int>(argv.size()), argv.data(), options);
  if (error && error->empty()) std::abort();
  if (!error) {
    // The command line read twice over itself is the same command line.
    Options again = options;
    if (parse_options(static_cast<int>(argv.size()), argv.data(), again)) std::abort();
    if (again.window != options.window || again.record_path != options.record_path) {
      std::abort();
    }
    if (options.window.remembered) {
      const auto back = parse_window_geometry(format_window_geometry(*options.window.remembered));
      if (!back || !(*back == *options.window.remembered)) std::abort();
    }
  }
  return 0;
}
