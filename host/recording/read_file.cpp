// A whole file read into memory, stopping one byte past its limit.
#include "host/recording/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/recording/script.hpp"

namespace sg::host {

std::optional<std::string> read_whole_file(const std::string& path, size_t limit, int& reason) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = errno;
    return std::nullopt;
  }
  std::string text;
  struct stat info {};
  reason = 0;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    if (static_cast<unsigned long long>(info.st_size) > limit) {
      reason = EFBIG;
    } else {
      // One allocation of the right size: a large recording is held once, not grown into.
      text.reserve(static_cast<size_t>(info.st_size));
    }
  }
  char block[65536];
  while (reason == 0) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) reason = errno;  // a folder, a failing disk
    if (n <= 0) break;
    if (static_cast<size_t>(n) > limit - text.size()) {
      reason = EFBIG;  // a device that never ends, or a file that grew past the limit
      break;
    }
    text.append(block, static_cast<size_t>(n));
  }
  ::close(fd);
  if (reason != 0) return std::nullopt;
  return text;
}

std::string size_text(unsigned long long bytes) {
  constexpr unsigned long long kMiB = 1ULL << 20;
  char text[64];
  if (bytes < kMiB) {
    std::snprintf(text, sizeof text, "%llu bytes", bytes);
  } else if (bytes % kMiB == 0) {
    std::snprintf(text, sizeof text, "%llu MiB", bytes / kMiB);
  } else {
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / kMiB);
  }
  return text;
}

std::string read_failure(const char* what, const std::string& path, size_t limit, int reason) {
  std::string message = std::string("cannot read the ") + what + " '" + printable(path) + "': ";
  if (reason != EFBIG) return message + std::strerror(reason);
  struct stat info {};
  const bool sized = stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  message += sized ? "it holds " + size_text(static_cast<unsigned long long>(info.st_size))
                   : "it holds more than " + size_text(limit);
  return message + ", and a " + what + " may hold no more than " + size_text(limit);
}

}  // namespace sg::host
