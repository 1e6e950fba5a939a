// The resting sound device's decisions, buffer by buffer on the device's clock: when a silence
// asks for a rest, and when the device may close.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/sdl/device_feed.hpp"
#include "machine/tone_player.hpp"

namespace sg::host {
namespace {

using machine::kCyclesPerUnit;
using machine::kTimerHz;
using machine::ToneEntry;
using machine::TonePlayer;

// Timer units lasting about ms milliseconds.
uint16_t units_for_ms(int ms) {
  return static_cast<uint16_t>(static_cast<int64_t>(ms) * kTimerHz / 1000 / kCyclesPerUnit);
}

// A device's callback played buffer after buffer: the samples played so far, where each ask for
// a rest came, and where the last buffer that ended with a tone sounding ended.
struct Device {
  Device(TonePlayer& tones, int rate, int frames, int rest_after_ms)
      : player(tones), feed(tones, rate, 0.3F, rest_after_ms), buffer(frames) {}

  // One callback; an ask is placed at the end of its buffer.
  void play_buffer() {
    const bool asked = feed.fill(buffer.data(), static_cast<int>(buffer.size()));
    samples += static_cast<int64_t>(buffer.size());
    if (asked) asks.push_back(samples);
    if (player.sounding()) last_sounding_end = samples;
  }
  // Plays buffers until the player falls silent.
  void play_until_silent() {
    while (player.sounding()) play_buffer();
  }
  // Plays buffers for about ms milliseconds.
  void play_for_ms(int rate, int ms) {
    const int64_t end = samples + static_cast<int64_t>(rate) * ms / 1000;
    while (samples < end) play_buffer();
  }

  TonePlayer& player;
  DeviceFeed feed;
  std::vector<float> buffer;
  int64_t samples = 0;
  int64_t last_sounding_end = 0;
  std::vector<int64_t> asks;
};

// A silence asks for a rest at the end of the first buffer that makes it as long as the delay,
// counted in the device's samples whatever its rate and buffer.
TEST(DeviceFeed, ASilenceAsksForARestAfterTheDelayOnTheDevicesClock) {
  struct Case {
    int rate;
    int frames;
    int rest_after_ms;
  };
  for (const Case c : {Case{48000, 512, 1000}, Case{44100, 1024, 1000}, Case{22050, 4096, 300},
                       Case{48000, 4096, 1000}, Case{96000, 256, 150}}) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.frames << "-frame buffers, "
                                    << c.rest_after_ms << " ms");
    TonePlayer player;
    Device device(player, c.rate, c.frames, c.rest_after_ms);
    const int64_t delay = static_cast<int64_t>(c.rate) * c.rest_after_ms / 1000;
    device.play_for_ms(c.rate, c.rest_after_ms * 3);
    ASSERT_EQ(device.asks.size(), 1U) << "one silence asks once";
    const int64_t buffers = (delay + c.frames - 1) / c.frames;
    EXPECT_EQ(device.asks[0], buffers * c.frames);
  }
}

// The gaps between a tune's tones are each shorter than the delay: however many there are,
// they never add up to a rest. After the tune, the silence asks after the delay.
TEST(DeviceFeed, GapsBetweenTonesDoNotAddUpToARest) {
  constexpr int kRate = 48000;
  TonePlayer player;
  Device device(player, kRate, 512, 1000);
  for (int tone = 0; tone < 12; ++tone) {
    player.enqueue({units_for_ms(150), machine::divisor_for(440 + 20 * tone)});
    device.play_until_silent();
    device.play_for_ms(kRate, 600);  // 12 gaps: over 7 s of silence in all
  }
  EXPECT_TRUE(device.asks.empty())
      << "the device asked to rest inside the tune, at sample " << device.asks.front();
  device.play_for_ms(kRate, 1000);
  ASSERT_EQ(device.asks.size(), 1U);
  const int64_t silence = device.asks[0] - device.last_sounding_end;
  EXPECT_GE(silence, kRate);
  EXPECT_LT(silence, kRate + 512);
}

// The keeper comes to rest the device and finds a tone sounding: no rest, and the next silence,
// counted afresh, asks again. Until the keeper comes, a silence asks once however long it lasts.
// Once the device may close, its callback plays silence and leaves the player alone.
TEST(DeviceFeed, ARestCalledOffByAToneIsAskedForAgainAfterTheNextSilence) {
  constexpr int kRate = 48000;
  TonePlayer player;
  Device device(player, kRate, 512, 1000);
  device.play_for_ms(kRate, 3000);
  ASSERT_EQ(device.asks.size(), 1U) << "the keeper is slow: still one ask";

  player.enqueue({units_for_ms(200), machine::divisor_for(880)});
  EXPECT_FALSE(device.feed.may_rest()) << "a tone sounds: the device stays open";
  device.play_until_silent();
  device.play_for_ms(kRate, 500);
  EXPECT_EQ(device.asks.size(), 1U) << "half the delay is no rest";
  device.play_for_ms(kRate, 600);
  ASSERT_EQ(device.asks.size(), 2U) << "the silence after the tone asked for a rest";
  const int64_t silence = device.asks[1] - device.last_sounding_end;
  EXPECT_GE(silence, kRate);
  EXPECT_LT(silence, kRate + 512);

  // Called off again, and again asked for: not only the first time.
  player.enqueue({units_for_ms(50), machine::divisor_for(660)});
  EXPECT_FALSE(device.feed.may_rest());
  device.play_until_silent();
  device.play_for_ms(kRate, 1100);
  ASSERT_EQ(device.asks.size(), 3U);

  EXPECT_TRUE(device.feed.may_rest()) << "silence: the device may close";
  const ToneEntry waiting{units_for_ms(100), machine::divisor_for(440)};
  player.enqueue(waiting);
  const int64_t cycles = player.now_cycles();
  device.play_buffer();
  EXPECT_EQ(player.now_cycles(), cycles) << "the tone waits, whole, for the next opening";
  EXPECT_TRUE(player.sounding());
  for (const float sample : device.buffer) ASSERT_EQ(sample, 0.0F);
}

}  // namespace
}  // namespace sg::host
