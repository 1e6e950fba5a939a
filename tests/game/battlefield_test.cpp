// Battle setup: resets, seeding, the sight image, the city table and the battlefield picture.
#include "game/battlefield/battlefield.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/support/battle_fixture.hpp"
#include "host/picture/output.hpp"
#include "machine/render.hpp"
#include "platform/numbers.hpp"

namespace sg::game::test {
namespace {

using BattleSetup = BattleFixture;

// A P5 picture of colour numbers, as the hosts' dumps write it; empty when unreadable.
std::vector<uint8_t> read_pgm(const std::string& path, int& width, int& height) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int max_value = 0;
  if (!(in >> magic >> width >> height >> max_value) || magic != "P5") return {};
  in.get();  // the one blank after the header
  std::vector<uint8_t> data(static_cast<size_t>(width * height));
  if (!in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size())))
    return {};
  return data;
}

void save_picture(const machine::Video& video, const std::string& stem) {
  std::string error;
  machine::Frame frame;
  machine::render_frame(video, true, false, frame);
  EXPECT_TRUE(host::write_png(std::string(SG_OUTPUT_DIR) + "/" + stem + ".png", frame, error))
      << error;
  EXPECT_TRUE(host::write_dump(std::string(SG_OUTPUT_DIR) + "/" + stem + ".pgm", video, error))
      << error;
}

// The whole battlefield, pixel for pixel, against the picture that was checked by eye against
// the skyline table when it was made. The actual picture is saved beside the build's output.
TEST_F(BattleSetup, BattlefieldMatchesGoldenPicture) {
  start_battle({12, 34, 56, 0});
  save_picture(m.video, "battlefield_actual");

  int width = 0;
  int height = 0;
  const std::vector<uint8_t> golden =
      read_pgm(std::string(SG_TEST_DATA_DIR) + "/battlefield.pgm", width, height);
  ASSERT_EQ(width, machine::kGraphicsWidth);
  ASSERT_EQ(height, machine::kGraphicsHeight);
  ASSERT_EQ(golden.size(), m.video.pixels.size());
  int differing = 0;
  std::string first;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t want = golden[static_cast<size_t>(y * width + x)];
      if (pixel(x, y) == want) continue;
      if (differing++ == 0) {
        first = "(";
        first += std::to_string(x) + ", " + std::to_string(y) + ") is " +
                 std::to_string(pixel(x, y)) + ", expected " + std::to_string(want);
      }
    }
  }
  EXPECT_EQ(differing, 0) << "first difference at " << first
                          << "; see battlefield_actual.png in the test output folder";
}

// Each piece of the skyline, by its extent and its top row.
struct Piece {
  const char* name;
  int x_from;
  int x_to;  // inclusive
  int top_y;
};

TEST_F(BattleSetup, SkylinePiecesStandWhereTheTableSays) {
  start_battle();
  const Piece pieces[] = {
      {"ground left", 0, 31, 180},     {"city 1", 33, 63, 163},       {"ground 1-2", 65, 79, 180},
      {"city 2", 81, 112, 160},        {"ground 2-3", 114, 128, 180}, {"city 3", 130, 160, 160},
      {"launch site", 166, 172, 170},  {"city 4", 178, 209, 160},     {"ground 4-5", 211, 225, 180},
      {"city 5", 227, 257, 163},       {"ground 5-6", 259, 273, 180}, {"city 6", 275, 306, 160},
      {"ground right", 308, 319, 180},
  };
  for (const Piece& piece : pieces) {
    int top = 200;
    for (int x = piece.x_from; x <= piece.x_to; ++x) {
      for (int y = 150; y < 192; ++y) {
        if (pixel(x, y) == 3) {
          top = std::min(top, y);
          break;
        }
      }
    }
    EXPECT_EQ(top, piece.top_y) << piece.name;
  }
  // The launch site block is solid; interceptors start just above it.
  EXPECT_EQ(count_colour(3, 166, 170, 172, 180), 7 * 11);
  EXPECT_EQ(pixel(165, 175), 0);
  EXPECT_EQ(pixel(173, 175), 0);
  EXPECT_EQ(pixel(168, 160), 0);
  // The ground band is filled from the ground line down to the labels' row, edge to edge.
  EXPECT_EQ(count_colour(3, 0, 180, 319, 191), 320 * 12);
  // The shapes never turn back left, so the fill leaves every column solid from its top down to
  // the labels' row: no hollow outline, no hole.
  for (int x = 0; x < 320; ++x) {
    int top = 150;
    while (top < 192 && pixel(x, top) != 3) ++top;
    EXPECT_EQ(count_colour(3, x, top, x, 191), 192 - top) << "column " << x;
  }
  // Each aim x lies within its city, above the ground line.
  const int city_from[] = {32, 80, 129, 177, 226, 274};
  const int city_to[] = {64, 113, 161, 210, 258, 307};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_GT(s.city_table[i].x, city_from[i]);
    EXPECT_LT(s.city_table[i].x, city_to[i]);
    EXPECT_EQ(pixel(s.city_table[i].x, 179), 3) << "city " << i;
  }
  // Nothing above the roofs but the sight image standing at (120, 100).
  EXPECT_EQ(count_colour(3, 0, 0, 319, 159) - count_colour(3, 120, 100, 140, 120), 0);
  EXPECT_EQ(count_colour(1) + count_colour(2), 0);
}

TEST_F(BattleSetup, ScreenModePaletteLabelsAndCursor) {
  start_battle();
  EXPECT_EQ(m.video.mode, machine::AdapterMode::Graphics320);
  EXPECT_EQ(m.video.palette, 0);
  EXPECT_EQ(m.video.graphics_background, 0);
  EXPECT_EQ(p.screen.width, 40);
  const std::pair<int, const char*> labels[] = {{5, "QUA"},  {11, "DRE"}, {17, "WYN"},
                                                {24, "LUT"}, {30, "ZIB"}, {36, "NUV"}};
  for (const auto& [column, label] : labels) EXPECT_EQ(text_at(25, column, 3), label);
  EXPECT_EQ(text_at(25, 1, 4), "    ");
  EXPECT_EQ(text_at(1, 1, 40), std::string(40, ' ')) << "the parking print writes nothing";
  EXPECT_EQ(p.screen.row, 1);
  EXPECT_EQ(p.screen.column, 1);
}

TEST_F(BattleSetup, SightImageCapturedAndPlacedAt120By100) {
  start_battle();
  // Header: 42 bits wide (21 pixels), 21 rows; rows of 6 bytes.
  EXPECT_EQ(s.sight_sprite[0], 42);
  EXPECT_EQ(s.sight_sprite[1], 0);
  EXPECT_EQ(s.sight_sprite[2], 21);
  EXPECT_EQ(s.sight_sprite[3], 0);
  EXPECT_EQ(s.sight_drawn_x, 120.0F);
  EXPECT_EQ(s.sight_drawn_y, 100.0F);
  // Centre (130, 110): the ring's ends 5 pixels to each side, the ticks out to the image's edges,
  // the centre itself empty.
  EXPECT_EQ(pixel(130, 110), 0);
  EXPECT_EQ(pixel(125, 110), 3);
  EXPECT_EQ(pixel(135, 110), 3);
  for (int x : {120, 121, 122, 123, 124, 136, 137, 138, 139, 140}) EXPECT_EQ(pixel(x, 110), 3);
  for (int y : {100, 105, 115, 120}) EXPECT_EQ(pixel(130, y), 3) << "tick at y " << y;
  EXPECT_EQ(pixel(120, 100), 0) << "the image's corner is background";
  EXPECT_EQ(pixel(119, 110), 0);
  EXPECT_EQ(pixel(141, 110), 0);
  // Placing it again by exclusive-or leaves a clean sky.
  platform::place_sprite(p, {120, 100}, s.sight_sprite);
  EXPECT_EQ(count_colour(3, 0, 0, 319, 159), 0);
}

TEST_F(BattleSetup, ResetsTheBattleAndKeepsWhatCarriesOver) {
  s.score = 42;
  s.abm_in_flight = 1;
  s.mirv_state = kMirvDone;
  s.sight_x = 7;
  s.sight_y = 130;
  s.enemy_delay_count = 3;
  s.all_launched = true;
  s.city_table[2].alive = 0;
  s.missile_table[13].state = kInFlight;
  start_battle();
  EXPECT_EQ(s.score, 0.0F);
  EXPECT_EQ(s.abm_in_flight, 0);
  EXPECT_EQ(s.mirv_state, kMirvNone);
  EXPECT_EQ(s.sight_x, 100.0F);
  EXPECT_EQ(s.sight_y, 130.0F) << "sight_y carries over from the last battle";
  EXPECT_EQ(s.enemy_delay_count, 3) << "the pacing count carries over";
  EXPECT_FALSE(s.all_launched);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(s.city_table[i].alive, 1) << "city " << i;
    EXPECT_EQ(s.city_table[i].x, 48 * static_cast<int>(i + 1)) << "city " << i;
  }
  EXPECT_EQ(s.missile_table[13].state, kGone) << "a warhead of the last battle is gone";
}

// The city shapes are the platform's text variables, assigned again by every battle: a battle
// reuses their identities, so battles without end never run out of them.
TEST_F(BattleSetup, EveryBattleReusesTheCityShapeVariables) {
  start_battle();
  const std::size_t variables = p.texts.values.size();
  const int identity_a = s.city_shape_a.identity;
  start_battle();
  start_battle();
  EXPECT_EQ(p.texts.values.size(), variables);
  EXPECT_EQ(s.city_shape_a.identity, identity_a);
  EXPECT_EQ(platform::text_of(p, s.city_shape_a), "U2R4U18R7D8R3D3R3U9R3D7R5D4R3D5R5D2");
}

// The generator is seeded with the clock's seconds: from the start value, seed 30 gives the draws
// 0.1351426 and 0.3696999, seed 0 the draw 0.1677659; each start x is 280 x draw + 20, rounded
// down.
struct SeedCase {
  machine::TimeOfDay clock;
  float origin_0;
  float origin_1;  // 0 when not pinned
};

class BattleSeeding : public BattleFixture, public ::testing::WithParamInterface<SeedCase> {};

TEST_P(BattleSeeding, StartPointsFollowFromTheSeconds) {
  const SeedCase c = GetParam();
  start_battle(c.clock);
  EXPECT_EQ(record(0).origin_x, c.origin_0);
  if (c.origin_1 != 0) {
    EXPECT_EQ(record(1).origin_x, c.origin_1);
  }
}

INSTANTIATE_TEST_SUITE_P(Clocks, BattleSeeding,
                         ::testing::Values(SeedCase{{12, 0, 30, 0}, 57, 123},
                                           SeedCase{{17, 45, 30, 49}, 57, 123},
                                           SeedCase{{12, 0, 29, 50}, 57, 123},
                                           SeedCase{{9, 10, 0, 0}, 66, 0},
                                           SeedCase{{9, 10, 59, 50}, 66, 0}));

// The seeding replaces bits 8 to 23 of the generator and keeps the low byte that the draws since
// the last seeding left. That byte takes all 256 values in turn, one per draw, so a battle seeded
// in the same second as the one before draws other missiles unless the draws in between (the
// table's 12 and the launch rolls) come to a multiple of 256.
TEST_F(BattleSetup, TwoBattlesSeededInTheSameSecondDifferByTheLowByteLeftBetween) {
  struct Case {
    int launch_rolls;  // draws between the two battles besides the table's own 12
    bool same_missiles;
  };
  const auto origins = [this] {
    std::vector<float> xs(12);
    for (int r = 0; r < 12; ++r) xs[static_cast<std::size_t>(r)] = record(r).origin_x;
    return xs;
  };
  for (const Case c : {Case{0, false}, Case{1, false}, Case{100, false}, Case{244, true}}) {
    p.random = {};
    start_battle({12, 34, 56, 0});
    const std::vector<float> first = origins();
    const uint32_t low_byte_at_first_seeding = 5;
    for (int i = 0; i < c.launch_rolls; ++i) platform::random_fraction(p.random, 1.0F);
    EXPECT_EQ((p.random.x & 0xFF) == low_byte_at_first_seeding, c.same_missiles)
        << c.launch_rolls << " rolls";
    start_battle({12, 34, 56, 20});
    EXPECT_EQ(origins() == first, c.same_missiles) << c.launch_rolls << " rolls";
  }
}

}  // namespace
}  // namespace sg::game::test
