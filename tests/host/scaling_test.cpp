// The one-step sharp enlargement of the frame: its tables, and its picture against the two steps
// it replaces (a whole-number nearest-neighbour enlargement, then a smooth step down to size).
#include "host/picture/scaling.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace sg::host {

void PrintTo(const Tap& tap, std::ostream* os) {
  *os << "{" << tap.index << ", " << tap.weight << "}";
}

namespace {

TEST(SharpTaps, MixOnlyTheOutputPixelThatStraddlesAnEdge) {
  struct Case {
    int frame_size;
    int output_size;
    std::vector<Tap> expected;
  };
  constexpr int kHalf = kTapOne / 2;
  constexpr int kQuarter = kTapOne / 4;
  const Case cases[] = {
      // Twice, then 4 texels sampled at 3 centres (0.17, 1.5, 2.83): the middle is half of each.
      {2, 3, {{0, 0}, {0, kHalf}, {1, 0}}},
      // Three times, then 6 texels at 0.1, 1.3, 2.5, 3.7, 4.9: only 2.5 falls between pixels.
      {2, 5, {{0, 0}, {0, 0}, {0, kHalf}, {1, 0}, {1, 0}}},
      // Twice, then 6 texels at 0.25, 1.75, 3.25, 4.75: two edges at different points.
      {3, 4, {{0, 0}, {0, 3 * kQuarter}, {1, kQuarter}, {2, 0}}},
      // A whole factor: every pixel three times over, nothing mixed.
      {2, 6, {{0, 0}, {0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 0}}},
      // Smaller than the frame: samples at 0.5 and 2.5 mix neighbours.
      {4, 2, {{0, kHalf}, {2, kHalf}}},
      // The same size: the frame as it is.
      {3, 3, {{0, 0}, {1, 0}, {2, 0}}},
      {0, 3, {}},
      {3, 0, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sharp_taps(c.frame_size, c.output_size), c.expected)
        << c.frame_size << " into " << c.output_size;
  }
}

// ---- The picture against the two steps ---------------------------------------------------------

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> xrgb;
  uint32_t at(int x, int y) const {
    return xrgb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

// Every pixel a colour of its own, so that every edge between two pixels is one the picture can
// show; full-range channels, so that rounding shows wherever it can.
Picture noise_frame(int width, int height, unsigned seed) {
  std::minstd_rand random(seed);
  Picture frame{width, height, {}};
  for (int i = 0; i < width * height; ++i) frame.xrgb.push_back(random() & 0xFFFFFF);
  return frame;
}

// Where one output pixel samples the enlarged frame along one axis: the two texels either side
// of its centre, how far it lies towards the second, and whether they are different frame pixels.
struct Sample {
  int first = 0;
  int second = 0;
  double towards_second = 0.0;
  bool blended = false;
};

Sample sample(int output_pixel, int output_size, int texels, int factor) {
  double u = (output_pixel + 0.5) * texels / output_size - 0.5;
  u = std::clamp(u, 0.0, static_cast<double>(texels - 1));
  Sample s;
  s.first = static_cast<int>(std::floor(u));
  s.second = std::min(s.first + 1, texels - 1);
  s.towards_second = u - s.first;
  s.blended = s.towards_second > 0.0 && s.first / factor != s.second / factor;
  return s;
}

// The picture as it was made before: the frame enlarged by whole numbers (nearest neighbour) to
// at least the output's size, then smoothed down to it by linear filtering at pixel centres,
// exactly and rounded once. blended marks the pixels mixed from different frame pixels.
Picture two_steps(const Picture& frame, int out_w, int out_h, std::vector<bool>& blended) {
  const Prescale factor = prescale_for(frame.width, frame.height, {0, 0, out_w, out_h}, 0, 0);
  Picture big{frame.width * factor.x, frame.height * factor.y, {}};
  for (int y = 0; y < big.height; ++y) {
    for (int x = 0; x < big.width; ++x) big.xrgb.push_back(frame.at(x / factor.x, y / factor.y));
  }
  Picture out{out_w, out_h, {}};
  blended.assign(static_cast<size_t>(out_w) * static_cast<size_t>(out_h), false);
  for (int y = 0; y < out_h; ++y) {
    const Sample down = sample(y, out_h, big.height, factor.y);
    for (int x = 0; x < out_w; ++x) {
      const Sample across = sample(x, out_w, big.width, factor.x);
      uint32_t pixel = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        const auto channel = [&](int tx, int ty) {
          return static_cast<double>((big.at(tx, ty) >> shift) & 0xFF);
        };
        const double top = channel(across.first, down.first) * (1 - across.towards_second) +
                           channel(across.second, down.first) * across.towards_second;
        const double bottom = channel(across.first, down.second) * (1 - across.towards_second) +
                              channel(across.second, down.second) * across.towards_second;
        const double value = top * (1 - down.towards_second) + bottom * down.towards_second;
        pixel |= static_cast<uint32_t>(std::lround(value)) << shift;
      }
      out.xrgb.push_back(pixel);
      blended[out.xrgb.size() - 1] = across.blended || down.blended;
    }
  }
  return out;
}

int channel_distance(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                   static_cast<int>((b >> shift) & 0xFF)));
  }
  return most;
}

TEST(ScaleSharp, GivesThePictureOfTheTwoStepsItReplaces) {
  struct Case {
    const char* name;
    int frame_w, frame_h, window_w, window_h;
  };
  const Case cases[] = {
      {"the default window: three times across, 3.6 times down", 320, 200, 960, 720},
      {"an odd window, wider than 4:3", 320, 200, 1001, 751},
      {"an odd, small window, taller than 4:3", 320, 200, 517, 401},
      {"80 columns in an odd window", 640, 200, 1001, 751},
      {"a window smaller than the frame", 320, 200, 300, 225},
  };
  constexpr uint32_t kPadding = 0xDEADBEEF;
  constexpr int kExtraPitch = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Area area = picture_area(c.window_w, c.window_h);
    const Picture frame = noise_frame(c.frame_w, c.frame_h, 1);
    std::vector<bool> blended;
    const Picture expected = two_steps(frame, area.w, area.h, blended);

    // Rows further apart than the picture is wide, as in a texture; and a scaler that has
    // already scaled another frame, whose rows must not leak into this one.
    const int pitch = area.w + kExtraPitch;
    std::vector<uint32_t> out(static_cast<size_t>(pitch) * static_cast<size_t>(area.h), kPadding);
    SharpScaler scaler;
    prepare_scaler(scaler, c.frame_w, c.frame_h, area.w, area.h);
    const RowSpan all{0, area.h};
    scale_sharp(scaler, noise_frame(c.frame_w, c.frame_h, 2).xrgb.data(), all, out.data(), pitch);
    scale_sharp(scaler, frame.xrgb.data(), all, out.data(), pitch);

    int differing = 0;
    int mixed = 0;
    std::ostringstream first_faults;
    for (int y = 0; y < area.h; ++y) {
      for (int x = 0; x < area.w; ++x) {
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(area.w) + x;
        const uint32_t got = out[static_cast<size_t>(y) * static_cast<size_t>(pitch) + x];
        const uint32_t want = expected.xrgb[at];
        mixed += blended[at];
        const int allowed = blended[at] ? 1 : 0;
        if (channel_distance(got, want) > allowed && ++differing <= 5) {
          first_faults << " (" << x << "," << y << ") " << std::hex << got << " not " << want
                       << (blended[at] ? " on an edge" : " inside a pixel") << std::dec;
        }
      }
      for (int x = area.w; x < pitch; ++x) {
        ASSERT_EQ(out[static_cast<size_t>(y) * static_cast<size_t>(pitch) + x], kPadding)
            << "written beyond the row, at row " << y;
      }
    }
    EXPECT_EQ(differing, 0) << "pixels further from the two steps than allowed in " << area.w << "x"
                            << area.h << ":" << first_faults.str();
    EXPECT_GT(mixed, 0) << "no edge falls between two rows: the case shows no blending";
  }
}

// A mixed pixel takes the nearest level, halves up: 0 and 3 mixed half and half give 2, not 1.
// Across and down are mixed in different steps, so each is tried.
TEST(ScaleSharp, MixesRoundToTheNearestLevel) {
  struct Case {
    const char* name;
    int frame_w, frame_h, out_w, out_h;
    int middle;  // the output pixel that is half of each
  };
  const Case cases[] = {
      {"across", 2, 1, 3, 1, 1},
      {"down", 1, 2, 1, 3, 1},
  };
  const std::vector<uint32_t> frame = {0x000000, 0x030303};
  for (const Case& c : cases) {
    SharpScaler scaler;
    prepare_scaler(scaler, c.frame_w, c.frame_h, c.out_w, c.out_h);
    std::vector<uint32_t> out(3, 0xDEADBEEF);
    scale_sharp(scaler, frame.data(), {0, c.out_h}, out.data(), c.out_w);
    EXPECT_EQ(out[static_cast<size_t>(c.middle)], 0x020202U) << c.name;
  }
}

// ---- Scaling again only what changed ------------------------------------------------------------

TEST(DifferingRows, RunFromTheFirstRowThatDiffersToTheLast) {
  const Picture a = noise_frame(8, 10, 3);
  Picture b = a;
  EXPECT_TRUE(differing_rows(a.xrgb.data(), b.xrgb.data(), 8, 10).empty());
  b.xrgb[8 * 7 + 7] ^= 1;  // the last pixel of row 7
  EXPECT_EQ(differing_rows(a.xrgb.data(), b.xrgb.data(), 8, 10), (RowSpan{7, 8}));
  b.xrgb[8 * 2] ^= 0x10000;  // the first pixel of row 2
  EXPECT_EQ(differing_rows(a.xrgb.data(), b.xrgb.data(), 8, 10), (RowSpan{2, 8}));
  b.xrgb[8 * 9 + 3] ^= 0x100;
  b.xrgb[0] ^= 0x100;
  EXPECT_EQ(differing_rows(a.xrgb.data(), b.xrgb.data(), 8, 10), (RowSpan{0, 10}));
}

TEST(Joined, IsTheSmallestSpanHoldingBoth) {
  EXPECT_EQ(joined({2, 4}, {7, 9}), (RowSpan{2, 9}));
  EXPECT_EQ(joined({7, 9}, {3, 8}), (RowSpan{3, 9}));
  EXPECT_EQ(joined({}, {5, 6}), (RowSpan{5, 6})) << "an empty span adds nothing";
  EXPECT_EQ(joined({5, 6}, {}), (RowSpan{5, 6}));
}

TEST(ScaleSharp, RowsScaledAgainForAChangeMakeTheWholePictureOfTheNewFrame) {
  struct Case {
    const char* name = nullptr;
    int frame_w = 0, frame_h = 0, out_w = 0, out_h = 0;
    RowSpan changed;
  };
  const Case cases[] = {
      {"a text row (the cursor), 3.6 times down", 320, 200, 960, 720, {48, 56}},
      {"one row, whose edges both fall between output rows", 320, 200, 960, 720, {1, 2}},
      {"the first and last rows", 640, 200, 1001, 751, {0, 200}},
      {"one row, smaller than the frame", 320, 200, 300, 225, {101, 102}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture before = noise_frame(c.frame_w, c.frame_h, 4);
    Picture after = before;
    const Picture other = noise_frame(c.frame_w, c.frame_h, 5);
    for (int y : {c.changed.first, c.changed.end - 1}) {
      for (int x = 0; x < c.frame_w; ++x) {
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(c.frame_w) + x;
        after.xrgb[at] = other.xrgb[at];
      }
    }
    SharpScaler scaler;
    prepare_scaler(scaler, c.frame_w, c.frame_h, c.out_w, c.out_h);
    const RowSpan all{0, c.out_h};
    std::vector<uint32_t> whole(static_cast<size_t>(c.out_w) * static_cast<size_t>(c.out_h));
    scale_sharp(scaler, after.xrgb.data(), all, whole.data(), c.out_w);

    std::vector<uint32_t> patched(whole.size());
    scale_sharp(scaler, before.xrgb.data(), all, patched.data(), c.out_w);
    const RowSpan changed =
        differing_rows(before.xrgb.data(), after.xrgb.data(), c.frame_w, c.frame_h);
    ASSERT_EQ(changed, c.changed);
    const RowSpan rows = output_rows_showing(scaler, changed);
    ASSERT_FALSE(rows.empty());
    // A frame row shows in its own output rows and in one mixed row either side at most.
    const int most = (c.changed.end - c.changed.first) * (c.out_h / c.frame_h + 3);
    EXPECT_LE(rows.end - rows.first, most) << "more scaled again than the change shows in";
    scale_sharp(scaler, after.xrgb.data(), rows,
                patched.data() + static_cast<size_t>(rows.first) * static_cast<size_t>(c.out_w),
                c.out_w);
    int differing = 0;
    for (size_t i = 0; i < whole.size(); ++i) differing += patched[i] != whole[i];
    EXPECT_EQ(differing, 0) << "pixels unlike the new frame's after scaling rows " << rows.first
                            << " to " << rows.end - 1 << " again";
  }
}

}  // namespace
}  // namespace sg::host
