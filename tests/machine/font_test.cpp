// The 8x8 font: every code has a glyph of its own, letters keep their spacing column, arrows point
// the right way, and box-drawing glyphs join their neighbours.
#include "machine/font.hpp"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace sg::machine {
namespace {

using Glyph = std::array<uint8_t, 8>;

bool pixel(const Glyph& glyph, int x, int y) {
  return (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
}

bool blank(const Glyph& glyph) {
  for (const uint8_t row : glyph) {
    if (row != 0) return false;
  }
  return true;
}

const Glyph& glyph_of(int code) {
  return kFont[static_cast<std::size_t>(code)];
}

TEST(Font, OnlyTheNullTheSpaceAndTheNonBreakingSpaceAreBlank) {
  for (int code = 0; code < 256; ++code) {
    const bool expected_blank = code == 0 || code == ' ' || code == 0xFF;
    EXPECT_EQ(blank(glyph_of(code)), expected_blank) << "code " << code;
  }
}

TEST(Font, EveryVisibleCodeHasAGlyphOfItsOwn) {
  std::set<Glyph> seen;
  for (int code = 1; code < 255; ++code) {
    if (code == ' ') continue;
    EXPECT_TRUE(seen.insert(glyph_of(code)).second)
        << "code " << code << " looks like another code (or the placeholder)";
  }
}

TEST(Font, LettersAndDigitsLeaveTheRightColumnFreeBetweenCharacters) {
  std::vector<int> codes;
  for (int c = 'A'; c <= 'Z'; ++c) codes.push_back(c);
  for (int c = 'a'; c <= 'z'; ++c) codes.push_back(c);
  for (int c = '0'; c <= '9'; ++c) codes.push_back(c);
  for (const int code : codes) {
    for (int y = 0; y < 8; ++y) EXPECT_FALSE(pixel(glyph_of(code), 7, y)) << "code " << code;
  }
}

// Row with the most pixels set.
int widest_row(const Glyph& glyph) {
  int best = 0;
  int best_count = -1;
  for (int y = 0; y < 8; ++y) {
    const int count = __builtin_popcount(glyph[static_cast<std::size_t>(y)]);
    if (count > best_count) {
      best = y;
      best_count = count;
    }
  }
  return best;
}

TEST(Font, TheArrowsPointUpDownRightAndLeft) {
  const Glyph& up = glyph_of(24);
  const Glyph& down = glyph_of(25);
  const Glyph& right = glyph_of(26);
  const Glyph& left = glyph_of(27);
  EXPECT_LT(widest_row(up), 3) << "the head of the up arrow is at the top";
  EXPECT_GT(widest_row(down), 3) << "the head of the down arrow is at the bottom";
  // Up and down are mirror images over the seven drawn rows, right and left over seven columns.
  for (int y = 0; y < 7; ++y) {
    EXPECT_EQ(up[static_cast<std::size_t>(y)], down[static_cast<std::size_t>(6 - y)]) << y;
  }
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 7; ++x)
      EXPECT_EQ(pixel(right, x, y), pixel(left, 6 - x, y)) << x << "," << y;
  }
  // The right arrow's head: the column next to the tip has more pixels on the right side.
  int right_half = 0;
  int left_half = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 7; ++x) (x > 3 ? right_half : left_half) += pixel(right, x, y) ? 1 : 0;
  }
  EXPECT_GT(right_half, left_half);
}

// The lines each box-drawing code sends to its four sides: 0 none, 1 single, 2 double.
struct Arms {
  int code;
  int up, down, left, right;
};

const std::vector<Arms> kBoxCodes = {
    {0xB3, 1, 1, 0, 0},  // │
    {0xB4, 1, 1, 1, 0},  // ┤
    {0xB5, 1, 1, 2, 0},  // ╡
    {0xB6, 2, 2, 1, 0},  // ╢
    {0xB7, 0, 2, 1, 0},  // ╖
    {0xB8, 0, 1, 2, 0},  // ╕
    {0xB9, 2, 2, 2, 0},  // ╣
    {0xBA, 2, 2, 0, 0},  // ║
    {0xBB, 0, 2, 2, 0},  // ╗
    {0xBC, 2, 0, 2, 0},  // ╝
    {0xBD, 2, 0, 1, 0},  // ╜
    {0xBE, 1, 0, 2, 0},  // ╛
    {0xBF, 0, 1, 1, 0},  // ┐
    {0xC0, 1, 0, 0, 1},  // └
    {0xC1, 1, 0, 1, 1},  // ┴
    {0xC2, 0, 1, 1, 1},  // ┬
    {0xC3, 1, 1, 0, 1},  // ├
    {0xC4, 0, 0, 1, 1},  // ─
    {0xC5, 1, 1, 1, 1},  // ┼
    {0xC6, 1, 1, 0, 2},  // ╞
    {0xC7, 2, 2, 0, 1},  // ╟
    {0xC8, 2, 0, 0, 2},  // ╚
    {0xC9, 0, 2, 0, 2},  // ╔
    {0xCA, 2, 0, 2, 2},  // ╩
    {0xCB, 0, 2, 2, 2},  // ╦
    {0xCC, 2, 2, 0, 2},  // ╠
    {0xCD, 0, 0, 2, 2},  // ═
    {0xCE, 2, 2, 2, 2},  // ╬
    {0xCF, 1, 0, 2, 2},  // ╧
    {0xD0, 2, 0, 1, 1},  // ╨
    {0xD1, 0, 1, 2, 2},  // ╤
    {0xD2, 0, 2, 1, 1},  // ╥
    {0xD3, 2, 0, 0, 1},  // ╙
    {0xD4, 1, 0, 0, 2},  // ╘
    {0xD5, 0, 1, 0, 2},  // ╒
    {0xD6, 0, 2, 0, 1},  // ╓
    {0xD7, 2, 2, 1, 1},  // ╫
    {0xD8, 1, 1, 2, 2},  // ╪
    {0xD9, 1, 0, 1, 0},  // ┘
    {0xDA, 0, 1, 0, 1},  // ┌
};

// The pixels a line of each kind leaves on the edge it crosses.
std::set<int> edge_pixels(int arm) {
  if (arm == 1) return {3, 4};
  if (arm == 2) return {2, 5};
  return {};
}

TEST(Font, BoxDrawingGlyphsMeetTheirNeighboursOnEveryEdge) {
  for (const Arms& box : kBoxCodes) {
    const Glyph& glyph = glyph_of(box.code);
    std::set<int> top, bottom, left, right;
    for (int i = 0; i < 8; ++i) {
      if (pixel(glyph, i, 0)) top.insert(i);
      if (pixel(glyph, i, 7)) bottom.insert(i);
      if (pixel(glyph, 0, i)) left.insert(i);
      if (pixel(glyph, 7, i)) right.insert(i);
    }
    EXPECT_EQ(top, edge_pixels(box.up)) << "code " << box.code;
    EXPECT_EQ(bottom, edge_pixels(box.down)) << "code " << box.code;
    EXPECT_EQ(left, edge_pixels(box.left)) << "code " << box.code;
    EXPECT_EQ(right, edge_pixels(box.right)) << "code " << box.code;
  }
}

// A straight double or single line has no stray pixels beside it.
TEST(Font, StraightBoxLinesAreExactlyTheirLines) {
  EXPECT_EQ(glyph_of(0xC4), (Glyph{0, 0, 0, 0xFF, 0xFF, 0, 0, 0}));
  EXPECT_EQ(glyph_of(0xCD), (Glyph{0, 0, 0xFF, 0, 0, 0xFF, 0, 0}));
  EXPECT_EQ(glyph_of(0xB3), (Glyph{0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18}));
  EXPECT_EQ(glyph_of(0xBA), (Glyph{0x24, 0x24, 0x24, 0x24, 0x24, 0x24, 0x24, 0x24}));
}

TEST(Font, BlocksFillTheirPartOfTheCell) {
  EXPECT_EQ(glyph_of(0xDB), (Glyph{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(glyph_of(0xDC), (Glyph{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(glyph_of(0xDF), (Glyph{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
  EXPECT_EQ(glyph_of(0xDD), (Glyph{0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}));
  EXPECT_EQ(glyph_of(0xDE), (Glyph{0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}));
}

}  // namespace
}  // namespace sg::machine
