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

// The real device path through SDL's disk driver, which writes what the device would play to a
// file at its own pace.
TEST(SdlAudio, DiskDeviceHearsTheSchedule) {
  const std::filesystem::path file = std::filesystem::path(SG_OUTPUT_DIR) / "sdl_audio_test.raw";
  std::filesystem::remove(file);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);  // about ten times faster than real time

  TonePlayer player;
  enqueue_schedule(player);  // before the device opens, so the first tone starts at its first call
  std::string error;
  std::unique_ptr<SdlAudio> audio = SdlAudio::open(player, {false, 100}, error);
  ASSERT_NE(audio, nullptr) << error;
  EXPECT_TRUE(audio->running());
  const int rate = audio->sample_rate();
  EXPECT_GT(rate, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (player.sounding() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(player.sounding()) << "the device clock ran the whole schedule";
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  audio.reset();

  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << file;
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  // While the device is still paused after opening, SDL writes silence without asking the player;
  // how much depends on the machine's load, so the schedule is heard from its first sound on.
  const auto first_sound =
      std::find_if(samples.begin(), samples.end(), [](float v) { return v != 0.0F; });
  samples.erase(samples.begin(), first_sound);
  ASSERT_GT(samples.size(), static_cast<size_t>(kScheduleUnits * samples_per_unit(rate)));
  expect_schedule_heard(listen(samples, rate, kGain), rate);
}

}  // namespace
}  // namespace sg::host
