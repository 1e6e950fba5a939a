// Screenshots: naming and saving.
#include "host/sdl/screenshot.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/picture/output.hpp"

namespace sg::host {

std::string screenshot_name(const std::tm& when, int number) {
  // Built in one buffer: string concatenation here trips a false -Wrestrict in optimised builds.
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &when);
  char name[64];
  if (number >= 2) {
    std::snprintf(name, sizeof name, "skyward-guard-%s-%d.png", stamp, number);
  } else {
    std::snprintf(name, sizeof name, "skyward-guard-%s.png", stamp);
  }
  return name;
}

bool save_screenshot(const machine::Frame& frame, const std::string& folder, const std::tm& when,
                     std::string& saved, std::string& error) {
  // The name is claimed by creating the file, so that two pictures in one second (or another
  // program's file of that name) never overwrite each other.
  constexpr int kMostPerSecond = 1000;
  for (int number = 1; number <= kMostPerSecond; ++number) {
    const std::string path = folder + "/" + screenshot_name(when, number);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      error = "cannot save a screenshot as '" + path + "': " + std::strerror(errno);
      return false;
    }
    ::close(fd);
    if (!write_png(path, frame, error)) {
      std::remove(path.c_str());
      return false;
    }
    saved = path;
    return true;
  }
  error = "cannot save a screenshot: too many taken this second in '" + folder + "'";
  return false;
}

}  // namespace sg::host
