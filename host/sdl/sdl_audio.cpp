// The speaker on the audio device: the tone player runs on the device's sample clock and its
// speaker is rendered as a band-limited square wave; the device rests (closed) through silences.
#include "host/sdl/sdl_audio.hpp"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "host/sdl/device_feed.hpp"

namespace sg::host {
namespace {

constexpr int kWantedRate = 48000;
// About 43 ms at 48 kHz. Each block wakes the audio thread (and, with a sound server, the
// server's own threads): blocks of 512 samples cost several times more of a core while the
// device is open. The game's shortest tones in a row (55 ms) still follow each other without a
// gap, and a tone starts at most a block late.
constexpr int kWantedSamples = 2048;

// The device and a keeper thread that closes it after a silence and opens it again when a tone
// waits, so that neither the audio thread (which cannot close its own device) nor the game's
// thread (which would stall for as long as the device takes) has to.
class SdlAudioDevice final : public SdlAudio {
 public:
  SdlAudioDevice(machine::TonePlayer& player, float gain, const SdlAudioOptions& options,
                 bool started_audio)
      : player_(player),
        gain_(gain),
        rest_after_ms_(std::max(1, options.rest_after_ms)),
        wake_event_(options.wake_event),
        started_audio_(started_audio) {}

  ~SdlAudioDevice() override {
    if (keeper_.joinable()) {
      {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
      }
      changed_.notify_one();
      keeper_.join();
    }
    close_device();
    if (started_audio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool start(std::string& error) {
    if (!open_device(error)) return false;
    keeper_ = std::thread([this] { keep(); });
    return true;
  }

  bool running() const override {
    if (gone_) return false;
    std::unique_lock lock(device_mutex_, std::try_to_lock);
    // Closing or opening for a rest: the device is not lost, only busy.
    if (!lock || device_ == 0) return true;
    const SDL_AudioStatus status = SDL_GetAudioDeviceStatus(device_);
    return status == SDL_AUDIO_PLAYING || (paused_ && status == SDL_AUDIO_PAUSED);
  }

  void set_paused(bool paused) override {
    const std::lock_guard lock(device_mutex_);
    if (paused == paused_) return;
    paused_ = paused;
    if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
  }

  int sample_rate() const override { return rate_; }

  void wake_for_tones() override {
    if (!resting_ || gone_ || !player_.sounding()) return;
    {
      const std::lock_guard lock(mutex_);
      wake_due_ = true;
    }
    changed_.notify_one();
  }

  bool wake_after_block() override {
    if (wake_event_ == 0) return false;
    wake_asked_ = true;
    return true;
  }

  bool resting() const override { return resting_; }

 private:
  bool open_device(std::string& error) {
    const std::lock_guard lock(device_mutex_);
    SDL_AudioSpec want{};
    want.freq = kWantedRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = kWantedSamples;
    want.callback = &SdlAudioDevice::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device_ == 0) {
      error = std::string("cannot open the audio device: ") + SDL_GetError();
      return false;
    }
    // The device starts paused, so the callback sees none of this until it is unpaused.
    feed_.emplace(player_, have.freq, gain_, rest_after_ms_);
    rate_ = have.freq;
    if (!paused_) SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  void close_device() {
    const std::lock_guard lock(device_mutex_);
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
  }

  // Rests the device unless a tone came meanwhile; true when it rests.
  bool rest() {
    {
      const std::lock_guard lock(device_mutex_);
      if (device_ == 0) return false;
      SDL_LockAudioDevice(device_);  // waits for a callback under way
      const bool closing = feed_->may_rest();
      SDL_UnlockAudioDevice(device_);
      if (!closing) return false;
    }
    close_device();
    return true;
  }

  void keep() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stopping_ || rest_due_ || wake_due_; });
      if (stopping_) return;
      if (rest_due_) {
        rest_due_ = false;
        lock.unlock();
        const bool rested = rest();
        lock.lock();
        if (rested) {
          resting_ = true;
          // A tone queued while the device closed: the host may have looked before it rested.
          if (player_.sounding()) wake_due_ = true;
        }
      }
      if (wake_due_) {
        wake_due_ = false;
        if (!resting_) continue;
        lock.unlock();
        std::string error;
        const bool opened = open_device(error);
        lock.lock();
        if (opened) {
          resting_ = false;
        } else {
          gone_ = true;
        }
      }
    }
  }

  static void callback(void* userdata, Uint8* stream, int length) {
    auto* self = static_cast<SdlAudioDevice*>(userdata);
    const int frames = length / static_cast<int>(sizeof(float));
    const bool rest = self->feed_->fill(reinterpret_cast<float*>(stream), frames);
    if (self->wake_asked_.exchange(false)) {
      SDL_Event event{};
      event.type = self->wake_event_;
      SDL_PushEvent(&event);
    }
    if (!rest) return;
    {
      const std::lock_guard lock(self->mutex_);
      self->rest_due_ = true;
    }
    self->changed_.notify_one();
  }

  machine::TonePlayer& player_;
  float gain_;
  int rest_after_ms_;
  uint32_t wake_event_;
  std::atomic<bool> wake_asked_ = false;
  bool started_audio_;
  std::atomic<int> rate_ = 0;

  // The device; its id and paused_ change under device_mutex_.
  mutable std::mutex device_mutex_;
  SDL_AudioDeviceID device_ = 0;
  bool paused_ = false;
  // The callback's own (set while the device is paused, closed or locked).
  std::optional<DeviceFeed> feed_;

  // What the keeper is asked to do, under mutex_.
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  bool rest_due_ = false;
  bool wake_due_ = false;
  std::atomic<bool> resting_ = false;
  std::atomic<bool> gone_ = false;
  std::thread keeper_;
};

}  // namespace

std::unique_ptr<SdlAudio> SdlAudio::open(machine::TonePlayer& player,
                                         const SdlAudioOptions& options, std::string& error) {
  bool started_audio = false;
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      error = std::string("cannot start audio: ") + SDL_GetError();
      return nullptr;
    }
    started_audio = true;
  }
  const float gain = options.mute ? 0.0F : amplitude_at_volume(std::clamp(options.volume, 0, 100));
  auto audio = std::make_unique<SdlAudioDevice>(player, gain, options, started_audio);
  if (!audio->start(error)) return nullptr;
  return audio;
}

}  // namespace sg::host
