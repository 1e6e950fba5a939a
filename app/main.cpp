// skyward-guard: a missile-defence arcade game.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "app/run.hpp"

namespace {

// A launcher may start the program with standard input, output or error closed. The next file
// opened (the X connection, a recording) would take that number and get the messages meant for
// the terminal, so each closed one is opened on /dev/null first.
void open_closed_standard_files() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null = open("/dev/null", O_RDWR);  // the lowest free number: this one
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  open_closed_standard_files();
  return sg::app::run(argc, argv);
}
