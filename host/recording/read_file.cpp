// A whole file read into memory.
#include "host/recording/read_file.hpp"

#include <cerrno>
#include <cstdio>

namespace sg::host {

std::optional<std::string> read_whole_file(const std::string& path, int& reason) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    reason = errno;
    return std::nullopt;
  }
  std::string text;
  char block[4096];
  size_t n = 0;
  errno = 0;
  while ((n = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, n);
  reason = std::ferror(file) ? (errno != 0 ? errno : EIO) : 0;  // a folder, a failing disk
  std::fclose(file);
  if (reason != 0) return std::nullopt;
  return text;
}

}  // namespace sg::host
