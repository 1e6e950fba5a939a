// Recorded games: writing them, and reading them back for the window.
#include "host/recording/record.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace sg::host {
namespace {

constexpr const char* kRecordingHeader =
    "# skyward-guard recording: play it with --replay FILE, in a window or --headless\n";

}  // namespace

std::string clock_text(const machine::TimeOfDay& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", t.hours % 100, t.minutes % 100,
                t.seconds % 100, t.hundredths % 100);
  return text;
}

std::unique_ptr<Recorder> Recorder::open(const std::string& path, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  // The first line is written at once, so that a file that takes no writes (a full disk,
  // /dev/full) is said before the game rather than found out after it.
  if (!file || std::fputs(kRecordingHeader, file) < 0 || std::fflush(file) != 0) {
    error = "cannot write the recording '" + printable(path) + "': " + std::strerror(errno);
    if (file) std::fclose(file);
    return nullptr;
  }
  auto recorder = std::unique_ptr<Recorder>(new Recorder(file, path));
  recorder->text_ = kRecordingHeader;
  return recorder;
}

std::unique_ptr<Recorder> Recorder::in_memory() {
  auto recorder = std::unique_ptr<Recorder>(new Recorder(nullptr, std::string()));
  recorder->text_ = kRecordingHeader;
  return recorder;
}

bool same_file(const std::string& a, const std::string& b) {
  // A file that is not there yet is no file being played.
  struct stat first {};
  struct stat second {};
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

Recorder::~Recorder() {
  if (file_) std::fclose(file_);
}

void Recorder::write(const std::string& line) {
  text_ += line;
  text_ += '\n';
  if (!file_ || failed_) return;
  if (std::fprintf(file_, "%s\n", line.c_str()) < 0 || std::fflush(file_) != 0) {
    // Said once; the game goes on unrecorded rather than stop over it.
    failed_ = true;
    std::fprintf(stderr, "skyward-guard: the recording '%s' cannot be written: %s\n", path_.c_str(),
                 std::strerror(errno));
  }
}

void Recorder::key(machine::Key key) {
  if (reads_ != written_reads_) write("reads " + std::to_string(reads_));
  written_reads_ = reads_;
  write("key " + key_name(key));
}

void Recorder::clock(const machine::TimeOfDay& time) {
  if (reads_ != written_reads_) write("reads " + std::to_string(reads_));
  written_reads_ = reads_;
  write("clock " + clock_text(time));
}

void Recorder::quit() {
  if (reads_ != written_reads_) write("reads " + std::to_string(reads_));
  written_reads_ = reads_;
  write("quit");
}

void ReplayCursor::take_keys(int64_t reads, std::vector<machine::Key>& out) {
  while (next_ < events_.size() && events_[next_].kind == ReplayEvent::Kind::Key &&
         events_[next_].reads <= reads) {
    out.push_back(events_[next_++].key);
  }
}

std::optional<machine::TimeOfDay> ReplayCursor::take_clock() {
  if (next_ >= events_.size() || events_[next_].kind != ReplayEvent::Kind::Clock) {
    return std::nullopt;
  }
  return machine::from_hundredths(events_[next_++].clock_hundredths);
}

bool ReplayCursor::at_quit(int64_t reads) const {
  return next_ < events_.size() && events_[next_].kind == ReplayEvent::Kind::Quit &&
         events_[next_].reads <= reads;
}

bool ReplayCursor::finished(int64_t reads) const {
  return next_ >= events_.size() || at_quit(reads);
}

}  // namespace sg::host
