// The speaker on the audio device, through SDL's disk driver: what the device plays is what the
// schedule asks for.
#include "host/sdl/sdl_audio.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/support/speaker_listening.hpp"

namespace sg::host {
namespace {

using namespace sg::host::testing;  // NOLINT(google-build-using-namespace): the test's vocabulary

// The file SDL's disk driver writes at each opening of the device: what the device would play,
// at its own pace (about ten times faster than real time).
std::filesystem::path use_disk_device(const char* name) {
  std::filesystem::path file = std::filesystem::path(SG_OUTPUT_DIR) / name;
  std::filesystem::remove(file);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);
  return file;
}

// The samples of a file the disk driver wrote, from the first sound on: while the device is still
// paused after opening, SDL writes silence without asking the player, as much as the machine's
// load lets it.
std::vector<float> heard_from_first_sound(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  EXPECT_TRUE(in) << file;
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  const auto first_sound =
      std::find_if(samples.begin(), samples.end(), [](float v) { return v != 0.0F; });
  samples.erase(samples.begin(), first_sound);
  return samples;
}

// Waits (at most 20 s) for a condition that the device's thread brings about.
template <typename Condition>
bool eventually(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return condition();
}

// The real device path through SDL's disk driver.
TEST(SdlAudio, DiskDeviceHearsTheSchedule) {
  const std::filesystem::path file = use_disk_device("sdl_audio_test.raw");

  TonePlayer player;
  enqueue_schedule(player);  // before the device opens, so the first tone starts at its first call
  std::string error;
  SdlAudioOptions options{false, 100};
  // No rest within the time this thread may take to look, on a busy machine (the disk device's
  // clock runs about ten times faster than real time); the schedule's own gaps are entries.
  options.rest_after_ms = 60'000;
  std::unique_ptr<SdlAudio> audio = SdlAudio::open(player, options, error);
  ASSERT_NE(audio, nullptr) << error;
  EXPECT_TRUE(audio->running());
  const int rate = audio->sample_rate();
  EXPECT_GT(rate, 0);
  EXPECT_TRUE(eventually([&] { return !player.sounding(); }))
      << "the device clock ran the whole schedule";
  EXPECT_FALSE(audio->resting()) << "the schedule's short gaps are no rest";
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  audio.reset();

  const std::vector<float> samples = heard_from_first_sound(file);
  ASSERT_GT(samples.size(), static_cast<size_t>(kScheduleUnits * samples_per_unit(rate)));
  expect_schedule_heard(listen(samples, rate, kGain), rate);
}

// After a silence the device rests (closes), and the next tones open it again: each heard whole
// from its start, at its pitch and for its length, and the device rests again after them.
TEST(SdlAudio, DiskDeviceRestsInSilenceAndWakesForTheWholeSchedule) {
  const std::filesystem::path before = use_disk_device("sdl_audio_rest_before.raw");
  TonePlayer player;
  std::string error;
  SdlAudioOptions options{false, 100};
  options.rest_after_ms = 300;  // of the device's clock, a few hundredths of a second here
  std::unique_ptr<SdlAudio> audio = SdlAudio::open(player, options, error);
  ASSERT_NE(audio, nullptr) << error;
  ASSERT_TRUE(eventually([&] { return audio->resting(); })) << "nothing sounds: the device rests";
  EXPECT_TRUE(audio->running()) << "a resting device is not a lost one";
  audio->wake_for_tones();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(audio->resting()) << "nothing to play: no reason to wake";

  // The disk driver starts its file anew at each opening: the next one goes elsewhere.
  const std::filesystem::path after = std::filesystem::path(SG_OUTPUT_DIR) / "sdl_audio_rest.raw";
  std::filesystem::remove(after);
  setenv("SDL_DISKAUDIOFILE", after.c_str(), 1);
  enqueue_schedule(player);
  // The host's loop looks a while after the tone was queued; the tone must wait for it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  audio->wake_for_tones();
  EXPECT_TRUE(eventually([&] { return !player.sounding(); }))
      << "the device woke and ran the whole schedule";
  EXPECT_TRUE(eventually([&] { return audio->resting(); })) << "and rests again after it";
  EXPECT_TRUE(audio->running());
  const int rate = audio->sample_rate();
  audio.reset();

  const std::vector<float> samples = heard_from_first_sound(after);
  ASSERT_GT(samples.size(), static_cast<size_t>(kScheduleUnits * samples_per_unit(rate)));
  expect_schedule_heard(listen(samples, rate, kGain), rate);
  std::filesystem::remove(before);
}

}  // namespace
}  // namespace sg::host
