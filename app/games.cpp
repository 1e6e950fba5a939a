// The player's finished games in the user's data folder: written, read back, listed, bounded.
#include "app/games.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "app/options.hpp"
#include "host/recording/read_file.hpp"
#include "host/recording/read_recording.hpp"
#include "host/recording/record.hpp"
#include "host/recording/script.hpp"

namespace sg::app {
namespace {

namespace fs = std::filesystem;

// Turns a finished battle into a text file and back, one file per game. game_from_end builds a
// KeptGame, keep_game picks a free id and writes kept_game_text through a temporary file and a
// rename, then reads the whole folder again to drop what games_past_bound names. Reading goes the
// other way: list_games takes the id from the file name and everything else from
// read_kept_game_text, which has to expect the same lines in the same order as kept_game_text
// writes them. No state is held between calls, so the folder itself is the only record. Failures
// come back as text for the player.
constexpr std::string_view kFirstLine = "# skyward-guard game 1\n";
// Written last, so a file that lost its tail lacks it and read_kept_game_text refuses it before
// looking at any field.
constexpr std::string_view kLastLine = "# end of the game\n";
// What a temporary file's name ends with while it is written; never listed, removed on forget.
constexpr std::string_view kTemporaryEnding = ".tmp";

// Nine significant digits are enough for a float to come back from strtof as the same value, so a
// score read from its file sorts just as it did before it was written.
std::string score_text(float score) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(score));
  return text;
}

// The next line of `text` from `at` (without its line end); nullopt at the end.
std::optional<std::string_view> next_line(std::string_view text, size_t& at) {
  if (at >= text.size()) return std::nullopt;
  const size_t end = text.find('\n', at);
  // An unended last line counts as no line, and `at` stays where it was.
  if (end == std::string_view::npos) return std::nullopt;  // every line is ended
  const std::string_view line = text.substr(at, end - at);
  at = end + 1;
  return line;
}

// "# NAME VALUE": the value, or nullopt.
std::optional<std::string_view> field(std::string_view line, std::string_view name) {
  // The prefix includes both single spaces, so "# date 2026..." gives "2026..." while "# dates
  // 2026..." or "#date 2026..." gives nullopt. An empty value is returned as an empty view, which
  // the callers must refuse themselves.
  const std::string prefix = "# " + std::string(name) + " ";
  if (line.substr(0, prefix.size()) != prefix) return std::nullopt;
  return line.substr(prefix.size());
}

// "YYYY-MM-DD HH:MM:SS".
bool valid_date(std::string_view date) {
  // Only the shape is checked, not whether the month or hour exists. The fixed width with the
  // largest unit first is what lets the sorts below compare dates as plain strings.
  if (date.size() != 19) return false;
  for (size_t i = 0; i < date.size(); ++i) {
    const char c = date[i];
    const bool digit = c >= '0' && c <= '9';
    if (i == 4 || i == 7) {
      if (c != '-') return false;
    } else if (i == 10) {
      if (c != ' ') return false;
    } else if (i == 13 || i == 16) {
      if (c != ':') return false;
    } else if (!digit) {
      return false;
    }
  }
  return true;
}

bool ends_with(std::string_view text, std::string_view ending) {
  // The size test comes first because the subtraction is unsigned and would wrap for a text
  // shorter than the ending.
  return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

std::string id_from_date(std::string_view date) {
  // "2026-12-18 10:30:12" -> "20261218-103012"
  std::string id;
  // Dashes and colons are dropped and the blank becomes the one dash, which leaves only characters
  // that valid_game_id accepts.
  for (char c : date) {
    if (c >= '0' && c <= '9') id += c;
    if (c == ' ') id += '-';
  }
  return id;
}

// Writes `text` to `path` whole and on the disk, or says why not.
bool write_synced(const std::string& path, const std::string& text, std::string& error) {
  // O_EXCL makes an existing file of that name an error instead of overwriting it.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < text.size()) {
    // write may take only part of the text, so each round goes on from `done`. An interrupted call
    // is tried again; any other failure, or a write of nothing, removes the partial file and gives
    // up.
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      error = "cannot write " + path + ": " + std::strerror(errno);
      ::close(fd);
      ::unlink(path.c_str());
      return false;
    }
    done += static_cast<size_t>(wrote);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    ::unlink(path.c_str());
    return false;
  }
  return true;
}

// The rename is on the disk once the folder is.
void sync_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Nothing is reported from here: the game is already in place under its final name when
  // keep_game calls this.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string games_folder(const char* xdg_data_home, const char* home) {
  std::string base;
  // An unset, empty or relative XDG_DATA_HOME falls through to the home folder. An empty result
  // means there is no place to keep games, so callers must test for it before building a path.
  if (xdg_data_home && xdg_data_home[0] == '/') {
    base = xdg_data_home;
  } else if (home && home[0] != '\0') {
    base = std::string(home) + "/.local/share";
  } else {
    return {};
  }
  return base + "/skyward-guard/games";
}

KeptGame game_from_end(const machine::GameEnd& end, std::string recording, std::time_t when) {
  KeptGame game;
  std::tm local{};
  localtime_r(&when, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
  game.date = date;
  // The id follows local time to the second, so it is not unique: two quick games share it, and so
  // can two games in the hour that repeats when clocks go back. keep_game settles such clashes.
  game.id = id_from_date(game.date);
  game.handicap = end.handicap;
  game.warhead_size = end.warhead_size;
  game.score = end.score;
  game.won = end.won;
  game.recording = std::move(recording);
  return game;
}

std::string kept_game_text(const KeptGame& game) {
  std::string text(kFirstLine);
  text += "# date " + game.date + "\n";
  text += "# handicap " + std::to_string(game.handicap) + "\n";
  text += "# warhead " + std::to_string(game.warhead_size) + "\n";
  text += "# score " + score_text(game.score) + "\n";
  text += std::string("# result ") + (game.won ? "won" : "lost") + "\n";
  text += game.recording;
  // Without this line end the end line would be glued to the recording's last line and would no
  // longer stand as a line of its own. The recording read back then has that one extra '\n'.
  if (!game.recording.empty() && game.recording.back() != '\n') text += '\n';
  text += kLastLine;
  return text;
}

std::optional<KeptGame> read_kept_game_text(std::string_view text, std::string& error) {
  if (text.substr(0, kFirstLine.size()) != kFirstLine) {
    error = "it does not start as a kept game";
    return std::nullopt;
  }
  if (!ends_with(text, kLastLine)) {
    error = "it is cut off (no end line)";
    return std::nullopt;
  }
  KeptGame game;
  size_t at = kFirstLine.size();
  // Each call uses up one line by moving `at`, so the order of the calls below is the order of the
  // lines in the file. A line missing, renamed or out of place stops the reading with `error` set.
  const auto want = [&](std::string_view name) -> std::optional<std::string_view> {
    const auto line = next_line(text, at);
    const auto value = line ? field(*line, name) : std::nullopt;
    if (!value) error = "no '" + std::string(name) + "' line where it belongs";
    return value;
  };
  const auto date = want("date");
  if (!date) return std::nullopt;
  game.date = std::string(*date);
  if (!valid_date(game.date)) {
    error = "the date '" + host::printable(game.date) + "' is not YYYY-MM-DD HH:MM:SS";
    return std::nullopt;
  }
  const auto handicap = want("handicap");
  if (!handicap) return std::nullopt;
  // The bounds are those of a signed 16-bit number; a value outside them gets the same message as
  // one that is no number.
  if (!parse_int(*handicap, -32768, 32767, game.handicap)) {
    error = "the handicap '" + host::printable(std::string(*handicap)) + "' is not a number";
    return std::nullopt;
  }
  const auto warhead = want("warhead");
  if (!warhead) return std::nullopt;
  if (!parse_int(*warhead, -32768, 32767, game.warhead_size)) {
    error = "the warhead size '" + host::printable(std::string(*warhead)) + "' is not a number";
    return std::nullopt;
  }
  const auto score = want("score");
  if (!score) return std::nullopt;
  // strtof needs a terminated string, which a view into the file's text is not. It also stops
  // quietly at the first character it cannot use, so "12x" is caught by looking at where it
  // stopped.
  const std::string score_string(*score);
  char* score_end = nullptr;
  game.score = std::strtof(score_string.c_str(), &score_end);
  if (score_string.empty() || *score_end != '\0') {
    error = "the score '" + host::printable(score_string) + "' is not a number";
    return std::nullopt;
  }
  const auto result = want("result");
  if (!result) return std::nullopt;
  if (*result != "won" && *result != "lost") {
    error = "the result '" + host::printable(std::string(*result)) + "' is neither won nor lost";
    return std::nullopt;
  }
  game.won = *result == "won";
  // What lies between the result line and the end line. The length cannot wrap below zero: the
  // result was just found to be exactly "won" or "lost", so the end line found earlier must start
  // at or after `at`.
  game.recording = std::string(text.substr(at, text.size() - kLastLine.size() - at));
  // The recording must replay.
  std::string why;
  if (!host::read_recording(game.recording, why)) {
    error = "its recording does not read: " + why;
    return std::nullopt;
  }
  // The id is still empty here, since the file does not hold it; list_games fills it in from the
  // file name.
  return game;
}

bool valid_game_id(std::string_view id) {
  // A plain id such as "20261218-103012" has 15 characters and a "-2" adds two, well within 40.
  // With neither dots nor slashes allowed, an id joined to the folder stays a name inside it.
  if (id.empty() || id.size() > 40 || id.front() == '-') return false;
  return std::all_of(id.begin(), id.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
}

void sort_best_first(std::vector<KeptGame>& games) {
  std::sort(games.begin(), games.end(), [](const KeptGame& a, const KeptGame& b) {
    // Equal scores go to the earlier date, and equal dates to the smaller id, so the order does
    // not depend on how the folder happened to be read.
    if (a.score != b.score) return a.score > b.score;
    if (a.date != b.date) return a.date < b.date;
    return a.id < b.id;
  });
}

// Takes its own copy because it sorts twice, leaving the caller's order alone. The two groups
// overlap: of 60 games, if 15 of the last 20 are also among the best 50, then 55 stay and 5 ids
// are returned.
std::vector<std::string> games_past_bound(std::vector<KeptGame> games) {
  std::set<std::string> staying;
  sort_best_first(games);
  for (size_t i = 0; i < games.size() && i < kBestGames; ++i) staying.insert(games[i].id);
  // Newest first. For one date the greater id leads, so "20261218-103012-2" comes before
  // "20261218-103012".
  std::sort(games.begin(), games.end(), [](const KeptGame& a, const KeptGame& b) {
    return a.date != b.date ? a.date > b.date : a.id > b.id;
  });
  for (size_t i = 0; i < games.size() && i < kLastGames; ++i) staying.insert(games[i].id);
  std::vector<std::string> past;
  for (const KeptGame& game : games) {
    if (staying.count(game.id) == 0) past.push_back(game.id);
  }
  return past;
}

bool keep_game(const std::string& folder, KeptGame& game, std::string& error) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    error = "cannot make the folder " + folder + ": " + ec.message();
    return false;
  }
  // Two games in one second get ids of their own.
  const std::string base = game.id;
  // Tries "20261218-103012", then "20261218-103012-2", then "-3", each built from `base` so that
  // endings do not pile up. The id is changed in the caller's game, which thus learns the name it
  // was kept under.
  for (int n = 2; fs::exists(folder + "/" + game.id + std::string(kGameFileEnding), ec); ++n) {
    game.id = base + "-" + std::to_string(n);
  }
  const std::string path = folder + "/" + game.id + std::string(kGameFileEnding);
  // In the same folder, so the rename stays within one file system and can replace the name in one
  // step. The process number keeps two running programs apart, and the leading dot and the ending
  // are what forget_games looks for.
  const std::string temporary =
      folder + "/." + game.id + "." + std::to_string(::getpid()) + std::string(kTemporaryEnding);
  if (!write_synced(temporary, kept_game_text(game), error)) return false;
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = "cannot rename " + temporary + " to " + path + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  sync_folder(folder);
  // The bound: only games that read count (a damaged file is left for the player to see).
  for (const std::string& id : games_past_bound(list_games(folder).games)) {
    std::string past = folder;
    past += '/';
    past += id;
    past += kGameFileEnding;
    // A failure here is passed over because the new game is already kept. A file that stays behind
    // is counted again the next time a game is kept.
    fs::remove(past, ec);
  }
  return true;
}

GameList list_games(const std::string& folder) {
  GameList list;
  std::error_code ec;
  // No folder yet simply means no games, so it is not listed as a problem.
  if (!fs::exists(folder, ec)) return list;
  fs::directory_iterator entries(folder, ec);
  if (ec) {
    list.problems.push_back("cannot read the games folder " + folder + ": " + ec.message());
    return list;
  }
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (!ends_with(name, kGameFileEnding) || name.front() == '.') continue;
    const std::string id = name.substr(0, name.size() - kGameFileEnding.size());
    const std::string shown = host::printable(entry.path().string());
    if (!valid_game_id(id)) {
      list.problems.push_back("skipped " + shown + ": not a kept game's name");
      continue;
    }
    int reason = 0;
    // A kept game is its recording and a few lines about it.
    const auto text =
        host::read_whole_file(entry.path().string(), host::kMaxRecordingBytes + 4096, reason);
    if (!text) {
      list.problems.push_back("skipped " + shown + ": " + std::strerror(reason));
      continue;
    }
    std::string error;
    auto game = read_kept_game_text(*text, error);
    if (!game) {
      std::string problem = "skipped the damaged game ";
      problem += shown;
      problem += ": ";
      problem += error;
      list.problems.push_back(std::move(problem));
      continue;
    }
    // The file name decides the id, so a renamed file is listed, and found by kept_game_path,
    // under its new name.
    game->id = id;
    list.games.push_back(std::move(*game));
  }
  sort_best_first(list.games);
  return list;
}

int forget_games(const std::string& folder, std::string& error) {
  std::error_code ec;
  if (!fs::exists(folder, ec)) return 0;
  fs::directory_iterator entries(folder, ec);
  if (ec) {
    error = "cannot read the games folder " + folder + ": " + ec.message();
    return -1;
  }
  int removed = 0;
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    // Goes by names alone, without reading the files, so damaged games are removed as well.
    const bool kept = ends_with(name, kGameFileEnding);
    const bool half_written = name.front() == '.' && ends_with(name, kTemporaryEnding);
    if (!kept && !half_written) continue;
    // The first failure ends the run with -1; files removed before it stay removed.
    if (!fs::remove(entry.path(), ec)) {
      error = "cannot remove " + host::printable(entry.path().string()) + ": " + ec.message();
      return -1;
    }
    // Leftover temporary files are cleared but not counted, as they never became games.
    if (kept) ++removed;
  }
  return removed;
}

std::string games_table(const std::vector<KeptGame>& games) {
  std::string table = "  #  date                 handicap  warhead  score  result  id\n";
  char line[160];
  int rank = 0;
  for (const KeptGame& game : games) {
    // The rank is just the position in `games`; nothing is sorted here, so the caller passes them
    // best first. The string from score_text lives until the whole call ends, which keeps its
    // c_str() valid. A row too long for `line` is cut, not overrun.
    std::snprintf(line, sizeof line, "%3d  %s  %8d  %7d  %5s  %-6s  %s\n", ++rank,
                  game.date.c_str(), game.handicap, game.warhead_size,
                  score_text(game.score).c_str(), game.won ? "won" : "lost", game.id.c_str());
    table += line;
  }
  return table;
}

std::optional<std::string> kept_game_path(const std::string& folder, std::string_view id,
                                          std::string& error) {
  // Checked before the id becomes part of a path. A refused id may hold any bytes, so it goes
  // through host::printable; past this point it is known to be digits and dashes.
  if (!valid_game_id(id)) {
    error = "'" + host::printable(std::string(id)) +
            "' is no game's id (an id is digits and dashes); --games lists them";
    return std::nullopt;
  }
  const std::string path = folder + "/" + std::string(id) + std::string(kGameFileEnding);
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    error = "no game " + std::string(id) + " is kept in " + folder + "; --games lists them";
    return std::nullopt;
  }
  return path;
}

}  // namespace sg::app
