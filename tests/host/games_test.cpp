// The player's kept games: their files read back, the list best first, a damaged file skipped
// alone, the atomic write, the bound; and the whole way through the program (kept as a battle
// ends, listed, replayed to its end screen, forgotten).
#include "app/games.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/files.hpp"

namespace sg::app {
namespace {

namespace fs = std::filesystem;
using sg::testing::read_file;
using sg::testing::test_dir;

constexpr const char* kRecording =
    "# skyward-guard recording: play it with --replay FILE, in a window or --headless\n"
    "reads 1\nkey 0\nkey enter\nreads 5\nkey 9\nreads 8\nclock 12:00:03.60\n";

KeptGame game(const std::string& date, float score, bool won = false) {
  KeptGame g;
  g.date = date;
  g.id = date.substr(0, 4) + date.substr(5, 2) + date.substr(8, 2) + "-" + date.substr(11, 2) +
         date.substr(14, 2) + date.substr(17, 2);
  g.handicap = 2;
  g.warhead_size = 7;
  g.score = score;
  g.won = won;
  g.recording = kRecording;
  return g;
}

void write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> ids(const std::vector<KeptGame>& games) {
  std::vector<std::string> out;
  out.reserve(games.size());
  for (const KeptGame& g : games) out.push_back(g.id);
  return out;
}

TEST(GamesFolder, FollowsTheDataHomeOrTheHomeFolder) {
  EXPECT_EQ(games_folder("/data", "/home/a"), "/data/skyward-guard/games");
  EXPECT_EQ(games_folder(nullptr, "/home/a"), "/home/a/.local/share/skyward-guard/games");
  EXPECT_EQ(games_folder("relative", "/home/a"), "/home/a/.local/share/skyward-guard/games")
      << "a relative XDG_DATA_HOME is ignored";
  EXPECT_EQ(games_folder(nullptr, nullptr), "");
}

TEST(KeptGameText, ReadsBackWhatWasWrittenAndReplaysAsItStands) {
  const machine::GameEnd end{true, 1234.5F, -3, 9};
  const KeptGame g = game_from_end(end, kRecording, 0);
  EXPECT_EQ(g.id.size(), 15U) << g.id;
  const std::string text = kept_game_text(g);
  std::string error;
  const auto back = read_kept_game_text(text, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->date, g.date);
  EXPECT_EQ(back->handicap, -3);
  EXPECT_EQ(back->warhead_size, 9);
  EXPECT_FLOAT_EQ(back->score, 1234.5F);
  EXPECT_TRUE(back->won);
  EXPECT_EQ(back->recording, kRecording);
}

// Each kind of damage is told by its reason; the reason is what the player reads.
TEST(KeptGameText, DamageIsFoundAndSaid) {
  const std::string good = kept_game_text(game("2026-01-02 03:04:05", 40));
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const std::vector<std::pair<std::string, std::string>> cases = {
      {good.substr(0, good.size() - 10), "cut off"},
      {"", "does not start"},
      {"garbage\n" + good, "does not start"},
      {replaced("# score 40", "# score 4x0"), "score '4x0'"},
      {replaced("# score 40", "# points 40"), "'score'"},
      {replaced("# result lost", "# result drawn"), "neither won nor lost"},
      {replaced("# handicap 2", "# handicap two"), "handicap 'two'"},
      {replaced("# warhead 7", "# warhead 99999"), "warhead size"},
      {replaced("# date 2026-01-02 03:04:05", "# date yesterday"), "date 'yesterday'"},
      {replaced("key enter", "key nosuchkey"), "recording does not read"},
      {replaced("reads 8", "reads 2"), "recording does not read"},
  };
  for (const auto& [text, reason] : cases) {
    std::string error;
    EXPECT_FALSE(read_kept_game_text(text, error)) << reason;
    EXPECT_NE(error.find(reason), std::string::npos) << "'" << error << "' for " << reason;
  }
}

TEST(KeptGames, ListedBestFirstTheEarlierFirstAtOneScore) {
  const fs::path dir = test_dir("games");
  const std::string folder = (dir / "games").string();
  std::string error;
  for (KeptGame g : {game("2026-03-01 10:00:00", 40), game("2026-03-01 09:00:00", 120, true),
                     game("2026-03-02 10:00:00", 40), game("2026-02-27 10:00:00", 0)}) {
    ASSERT_TRUE(keep_game(folder, g, error)) << error;
  }
  const GameList list = list_games(folder);
  EXPECT_TRUE(list.problems.empty());
  EXPECT_EQ(ids(list.games), (std::vector<std::string>{"20260301-090000", "20260301-100000",
                                                       "20260302-100000", "20260227-100000"}));
  const std::string table = games_table(list.games);
  EXPECT_NE(table.find("  1  2026-03-01 09:00:00         2        7    120  won     "
                       "20260301-090000\n"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("  4  2026-02-27 10:00:00         2        7      0  lost    "),
            std::string::npos)
      << table;
}

// A damaged file costs only itself, with one message naming it; a temporary file left by a
// write that never finished is no game.
TEST(KeptGames, ADamagedEntryIsSkippedWithOneMessageTheOthersStay) {
  const fs::path dir = test_dir("games");
  const std::string folder = (dir / "games").string();
  std::string error;
  for (KeptGame g : {game("2026-03-01 10:00:00", 40), game("2026-03-02 10:00:00", 60)}) {
    ASSERT_TRUE(keep_game(folder, g, error)) << error;
  }
  const std::string good = read_file(fs::path(folder) / "20260301-100000.game");
  write(fs::path(folder) / "20260303-100000.game", good.substr(0, good.size() / 2));
  write(fs::path(folder) / "20260304-100000.game", std::string("\0\xff\x01", 3));
  write(fs::path(folder) / ".20260305-100000.77.tmp", good);
  write(fs::path(folder) / "notes.txt", "not a game");

  const GameList list = list_games(folder);
  EXPECT_EQ(ids(list.games), (std::vector<std::string>{"20260302-100000", "20260301-100000"}));
  ASSERT_EQ(list.problems.size(), 2U);
  for (const char* name : {"20260303-100000.game", "20260304-100000.game"}) {
    int messages = 0;
    for (const std::string& problem : list.problems) {
      if (problem.find(name) == std::string::npos) continue;
      ++messages;
      EXPECT_NE(problem.find("skipped the damaged game"), std::string::npos) << problem;
    }
    EXPECT_EQ(messages, 1) << name;
  }

  // Keeping another leaves the damaged files where they are: never the whole list lost.
  KeptGame more = game("2026-03-06 10:00:00", 10);
  ASSERT_TRUE(keep_game(folder, more, error)) << error;
  EXPECT_EQ(list_games(folder).games.size(), 3U);
  EXPECT_TRUE(fs::exists(fs::path(folder) / "20260303-100000.game"));
}

// The file appears whole or not at all: written beside its place and renamed, so no reader ever
// sees part of it; a folder that takes no file leaves the games there were.
TEST(KeptGames, WrittenWholeOrNotAtAllAndNeverOverAnother) {
  const fs::path dir = test_dir("games");
  const std::string folder = (dir / "games").string();
  std::string error;
  KeptGame first = game("2026-03-01 10:00:00", 40);
  ASSERT_TRUE(keep_game(folder, first, error)) << error;
  // Another in the same second gets an id of its own.
  KeptGame second = game("2026-03-01 10:00:00", 80);
  ASSERT_TRUE(keep_game(folder, second, error)) << error;
  EXPECT_EQ(second.id, "20260301-100000-2");
  EXPECT_EQ(read_file(fs::path(folder) / "20260301-100000-2.game"), kept_game_text(second));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names.size(), 2U) << "no temporary file left behind";

  if (::geteuid() != 0) {  // root writes anywhere
    ::chmod(folder.c_str(), 0555);
    KeptGame third = game("2026-03-02 10:00:00", 90);
    EXPECT_FALSE(keep_game(folder, third, error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(ids(list_games(folder).games),
              (std::vector<std::string>{"20260301-100000-2", "20260301-100000"}));
  }
}

// A write cut short (here by a file size limit) leaves no part of a game behind, not even one
// the list would skip as damaged.
TEST(KeptGames, AWriteCutShortLeavesNothingBehind) {
  const fs::path dir = test_dir("games");
  const std::string folder = (dir / "games").string();
  std::string error;
  KeptGame first = game("2026-03-01 10:00:00", 40);
  ASSERT_TRUE(keep_game(folder, first, error)) << error;

  KeptGame second = game("2026-03-02 10:00:00", 60);
  second.recording += std::string(4000, '#') + "\n";
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto saved_signal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool kept = keep_game(folder, second, error);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, saved_signal);

  EXPECT_FALSE(kept);
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  const GameList list = list_games(folder);
  EXPECT_EQ(ids(list.games), std::vector<std::string>{"20260301-100000"});
  EXPECT_TRUE(list.problems.empty()) << list.problems[0];
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++files;
  EXPECT_EQ(files, 1U);
}

// The best 50 and the last 20 stay: an old high score and a recent low one both survive.
TEST(KeptGames, TheBestAndTheLastStayTheRestGo) {
  const fs::path dir = test_dir("games");
  const std::string folder = (dir / "games").string();
  std::string error;
  // 80 games, a day apart; game d scores d % 40 * 10, so the latest are not the best.
  for (int d = 0; d < 80; ++d) {
    char date[32];
    std::snprintf(date, sizeof date, "2026-%02d-%02d 12:00:00", 1 + d / 28, 1 + d % 28);
    KeptGame g = game(date, static_cast<float>(d % 40 * 10));
    ASSERT_TRUE(keep_game(folder, g, error)) << error;
  }
  const GameList list = list_games(folder);
  std::map<std::string, float> kept;
  for (const KeptGame& g : list.games) kept[g.date] = g.score;
  // Scores 390..150 twice over (the best 50: 25 scores from two days each) ...
  EXPECT_TRUE(kept.count("2026-02-12 12:00:00")) << "day 39, 390";
  EXPECT_TRUE(kept.count("2026-01-16 12:00:00")) << "day 15, 150";
  EXPECT_FALSE(kept.count("2026-01-15 12:00:00")) << "day 14, 140, neither best nor last";
  EXPECT_FALSE(kept.count("2026-01-01 12:00:00")) << "day 0, 0";
  // ... and the last 20 days, days 60..79, scores 200..390 again and then 0..190.
  EXPECT_TRUE(kept.count("2026-03-05 12:00:00")) << "day 60, 200";
  EXPECT_TRUE(kept.count("2026-03-24 12:00:00")) << "day 79, 390";
  // Best 50: days 15..39 and 55..79 (scores 150..390). Last 20: days 60..79, all among them.
  EXPECT_EQ(list.games.size(), 50U);
  EXPECT_EQ(games_past_bound(list.games), std::vector<std::string>{});
}

// 50 scoring games and then 20 scoreless ones: all 70 stay, the scoreless as the last 20; the
// next scoreless one pushes out the oldest scoreless, which is neither.
TEST(KeptGames, BoundKeepsTheLastEvenWhenTheyScoreNothing) {
  std::vector<KeptGame> games;
  const auto day = [](int d) {
    char date[32];
    std::snprintf(date, sizeof date, "2026-%02d-%02d 12:00:00", 1 + d / 28, 1 + d % 28);
    return std::string(date);
  };
  games.reserve(71);
  for (int d = 0; d < 70; ++d) {
    games.push_back(game(day(d), d < 50 ? 1000.0F - static_cast<float>(d) : 0.0F));
  }
  EXPECT_TRUE(games_past_bound(games).empty());
  games.push_back(game(day(70), 0));
  EXPECT_EQ(games_past_bound(games), std::vector<std::string>{game(day(50), 0).id});
}

TEST(KeptGames, ForgettingRemovesTheGamesAndHalfWrittenOnesOnly) {
  const fs::path dir = test_dir("games");
  const std::string folder = (dir / "games").string();
  std::string error;
  for (KeptGame g : {game("2026-03-01 10:00:00", 40), game("2026-03-02 10:00:00", 60)}) {
    ASSERT_TRUE(keep_game(folder, g, error)) << error;
  }
  write(fs::path(folder) / ".20260305-100000.77.tmp", "half");
  write(fs::path(folder) / "notes.txt", "the player's own");
  EXPECT_EQ(forget_games(folder, error), 2) << error;
  EXPECT_TRUE(list_games(folder).games.empty());
  EXPECT_FALSE(fs::exists(fs::path(folder) / ".20260305-100000.77.tmp"));
  EXPECT_TRUE(fs::exists(fs::path(folder) / "notes.txt"));
  EXPECT_EQ(forget_games((dir / "none").string(), error), 0);
}

TEST(KeptGames, AnIdNamesOnlyAGameInTheFolder) {
  const fs::path dir = test_dir("games");
  const std::string folder = (dir / "games").string();
  std::string error;
  KeptGame g = game("2026-03-01 10:00:00", 40);
  ASSERT_TRUE(keep_game(folder, g, error)) << error;
  EXPECT_EQ(kept_game_path(folder, "20260301-100000", error), folder + "/20260301-100000.game");
  for (const char* id : {"20260301-100001", "../games/20260301-100000", "", "-1", "a b"}) {
    EXPECT_FALSE(kept_game_path(folder, id, error)) << id;
    EXPECT_NE(error.find("--games"), std::string::npos) << error;
  }
}

// ----------------------------------------------------------------------------------------------
// Through the program: a scripted run keeps its lost battle, --games lists it, --replay-game
// plays it to its end screen (and keeps no second copy), --forget-games forgets it.

struct ProgramRun {
  int status;
  std::string out;
  std::string err;
};

ProgramRun run_program(const fs::path& dir, const std::string& args) {
  const std::string command = "cd '" + dir.string() + "' && XDG_DATA_HOME='" + dir.string() +
                              "/data' '" + SG_BINARY + "' " + args + " > out.txt 2> err.txt";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(dir / "out.txt"),
          read_file(dir / "err.txt")};
}

TEST(KeptGamesProgram, AScriptedGameIsKeptListedReplayedAndForgotten) {
  const fs::path dir = test_dir("games");
  const fs::path folder = dir / "data/skyward-guard/games";
  const std::string script = std::string("'") + SG_SCRIPTS_DIR + "/lose.script'";

  // Headless runs keep nothing unless asked.
  ProgramRun run = run_program(dir, "--headless --script " + script);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(fs::exists(folder));

  run = run_program(dir, "--headless --keep-games --script " + script);
  ASSERT_EQ(run.status, 0) << run.err;
  const GameList list = list_games(folder.string());
  ASSERT_EQ(list.games.size(), 1U);
  const KeptGame& kept = list.games[0];
  EXPECT_FALSE(kept.won);
  EXPECT_EQ(kept.handicap, 0);
  EXPECT_EQ(kept.warhead_size, 9);
  EXPECT_FLOAT_EQ(kept.score, 0);

  run = run_program(dir, "--games");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("         0        9      0  lost    " + kept.id + "\n"),
            std::string::npos)
      << run.out;

  // Replayed by its id: the recording ends with the game at its end screen's question.
  run = run_program(dir, "--headless --replay-game " + kept.id);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("ends with the game waiting for a key"), std::string::npos) << run.err;
  EXPECT_EQ(list_games(folder.string()).games.size(), 1U) << "a replay is not kept again";
  // ... and that screen is the lost battle's.
  write(dir / "final.script", "until DEMOTED 600000\ntext final.txt\n");
  run = run_program(dir,
                    "--headless --keep-games --replay-game " + kept.id + " --script final.script");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(read_file(dir / "final.txt").find("YOU SHOULD BE DEMOTED!"), std::string::npos);
  EXPECT_EQ(list_games(folder.string()).games.size(), 1U);

  run = run_program(dir, "--headless --replay-game 19990101-000000");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("no game 19990101-000000 is kept"), std::string::npos) << run.err;

  // A damaged entry beside it: one message, the good one still listed.
  write(folder / "20000101-000000.game", "# skyward-guard game 1\n");
  run = run_program(dir, "--games");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find(kept.id), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "skyward-guard: skipped the damaged game " +
                         (folder / "20000101-000000.game").string() +
                         ": it is cut off (no end line)\n");

  run = run_program(dir, "--forget-games");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Forgot 2 games.\n");
  run = run_program(dir, "--games");
  EXPECT_NE(run.out.find("No games kept yet"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace sg::app
