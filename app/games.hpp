// The player's finished games, kept in the user's data folder: one file per game, each a
// recording that replays to that game's end screen, headed by what the game was.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/host.hpp"

namespace sg::app {

// How many games stay: the best kBestGames by score, and the last kLastGames played (a game may
// be both). The rest go as a new one is kept.
constexpr size_t kBestGames = 50;
constexpr size_t kLastGames = 20;

// The file name's ending of a kept game; its id is the name without it.
constexpr std::string_view kGameFileEnding = ".game";

struct KeptGame {
  std::string id;    // the file name without its ending: when it was played (YYYYMMDD-HHMMSS)
  std::string date;  // local time, "YYYY-MM-DD HH:MM:SS"
  int handicap = 0;
  int warhead_size = 0;
  float score = 0;
  bool won = false;
  std::string recording;  // the run up to this game's end screen
};

// $XDG_DATA_HOME/skyward-guard/games (XDG_DATA_HOME only when absolute), else
// ~/.local/share/skyward-guard/games; empty when neither is known.
std::string games_folder(const char* xdg_data_home, const char* home);

// The game as its end and the recording so far tell, dated `when` (local time).
KeptGame game_from_end(const machine::GameEnd& end, std::string recording, std::time_t when);

// A kept game's file: comment lines with what it was, the recording, then an end line, so that
// the file replays as it stands (--replay FILE) and a cut-off file shows as damaged.
std::string kept_game_text(const KeptGame& game);
// The game a file holds; nullopt with what is wrong in `error`.
std::optional<KeptGame> read_kept_game_text(std::string_view text, std::string& error);

// Whether `id` can name a kept game (digits and dashes: nothing that reaches out of the folder).
bool valid_game_id(std::string_view id);

// Writes the game in its own file, atomically (a temporary file, flushed to the disk, renamed),
// creating the folder when needed; gives it an id of its own. Then lets go of the games past the
// bound. False with a one-line reason when it could not be kept.
bool keep_game(const std::string& folder, KeptGame& game, std::string& error);

struct GameList {
  std::vector<KeptGame> games;        // best first: score, then the earlier, then the id
  std::vector<std::string> problems;  // one line per damaged entry skipped, and what is unreadable
};

// The kept games, best first; a damaged file is skipped and said, never the others.
GameList list_games(const std::string& folder);

// Orders games best first.
void sort_best_first(std::vector<KeptGame>& games);

// The ids of the games beyond the bound (neither among the best nor among the last).
std::vector<std::string> games_past_bound(std::vector<KeptGame> games);

// Removes every kept game (and a write left half-done); the number removed, or -1 with a reason.
int forget_games(const std::string& folder, std::string& error);

// The list as --games prints it: a header and one line per game, best first.
std::string games_table(const std::vector<KeptGame>& games);

// The path of the kept game `id`, or nullopt with a reason for the player.
std::optional<std::string> kept_game_path(const std::string& folder, std::string_view id,
                                          std::string& error);

}  // namespace sg::app
