// Recorded games: writing them, and reading them back for the window.
#include "host/recording/record.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
  // Unbuffered: each line goes out in one write, and none is kept back to go out later, after
  // a failed one has been taken back.
  if (file) std::setvbuf(file, nullptr, _IONBF, 0);
  // The first line is written at once, so that a file that takes no writes (a full disk,
  // /dev/full) is said before the game rather than found out after it.
  if (!file || std::fputs(kRecordingHeader, file) < 0 || std::fflush(file) != 0) {
    error = "cannot write the recording '" + printable(path) + "': " + std::strerror(errno);
    if (file) std::fclose(file);
    return nullptr;
  }
  auto recorder = std::unique_ptr<Recorder>(
      new Recorder(file, path, static_cast<long>(std::strlen(kRecordingHeader))));
  recorder->text_ = kRecordingHeader;
  return recorder;
}

std::unique_ptr<Recorder> Recorder::in_memory() {
  auto recorder = std::unique_ptr<Recorder>(new Recorder(nullptr, std::string(), 0));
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

std::string_view whole_lines(std::string_view recording, int& cut_line) {
  cut_line = 0;
  if (recording.empty() || recording.back() == '\n') return recording;
  const size_t end = recording.rfind('\n');
  const std::string_view whole = end == std::string_view::npos ? "" : recording.substr(0, end + 1);
  cut_line = 1 + static_cast<int>(std::count(whole.begin(), whole.end(), '\n'));
  return whole;
}

Recorder::~Recorder() {
  if (file_) std::fclose(file_);
}

void Recorder::write(const std::string& line) {
  text_ += line;
  text_ += '\n';
  if (!file_ || failed_) return;
  const std::string text = line + "\n";
  if (std::fwrite(text.data(), 1, text.size(), file_) == text.size()) {
    whole_bytes_ += static_cast<long>(text.size());
    return;
  }
  // Said at once, and only once; the game goes on unrecorded rather than stop over it. What
  // part of the line went out is taken back, so that the recording ends on its last whole line
  // (a replay of it plays up to there).
  const int reason = errno;
  failed_ = true;
  const bool whole = ftruncate(fileno(file_), whole_bytes_) == 0;
  std::fprintf(stderr,
               "skyward-guard: cannot write the recording '%s': %s; it %s, and the game goes on "
               "unrecorded\n",
               printable(path_).c_str(), std::strerror(reason),
               whole ? "ends at the last line written" : "may end inside a line");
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
  // The run may have gone on long after its last key read (a tune, a battle's end): how many
  // waits it had finished marks the point exactly, where its time of day would not.
  write("waits " + std::to_string(waits_));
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
