// The speaker on the audio device: the tone player runs on the device's sample clock and its
// speaker is rendered as a band-limited square wave.
#include "host/sdl/sdl_audio.hpp"

#include <SDL.h>

#include <algorithm>
#include <optional>

namespace sg::host {
namespace {

constexpr int kWantedRate = 48000;
constexpr int kWantedSamples = 512;  // about 10 ms at 48 kHz
// Peak of the square at full volume; the band-limited edges overshoot it by about a tenth.
constexpr float kFullVolumeAmplitude = 0.3F;

class SdlAudioDevice final : public SdlAudio {
 public:
  SdlAudioDevice(machine::TonePlayer& player, float gain, bool started_audio)
      : player_(player), gain_(gain), started_audio_(started_audio) {}

  ~SdlAudioDevice() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (started_audio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool start(std::string& error) {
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
    renderer_.emplace(player_, have.freq, gain_);
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  bool running() const override {
    if (device_ == 0) return false;
    const SDL_AudioStatus status = SDL_GetAudioDeviceStatus(device_);
    return status == SDL_AUDIO_PLAYING || (paused_ && status == SDL_AUDIO_PAUSED);
  }

  void set_paused(bool paused) override {
    if (device_ == 0 || paused == paused_) return;
    paused_ = paused;
    SDL_PauseAudioDevice(device_, paused ? 1 : 0);
  }

  int sample_rate() const override { return renderer_ ? renderer_->sample_rate() : 0; }

 private:
  static void callback(void* userdata, Uint8* stream, int length) {
    auto* self = static_cast<SdlAudioDevice*>(userdata);
    const int frames = length / static_cast<int>(sizeof(float));
    // The device starts paused and is only unpaused once the renderer exists.
    self->renderer_->render(reinterpret_cast<float*>(stream), frames);
  }

  machine::TonePlayer& player_;
  float gain_;
  bool started_audio_;
  SDL_AudioDeviceID device_ = 0;
  bool paused_ = false;
  std::optional<SpeakerRenderer> renderer_;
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
  const float gain =
      options.mute
          ? 0.0F
          : kFullVolumeAmplitude * static_cast<float>(std::clamp(options.volume, 0, 100)) / 100.0F;
  auto audio = std::make_unique<SdlAudioDevice>(player, gain, started_audio);
  if (!audio->start(error)) return nullptr;
  return audio;
}

}  // namespace sg::host
