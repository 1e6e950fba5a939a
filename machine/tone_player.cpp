// NOT BUILT YET: placeholder tone player; replaced by the real module.
#include "machine/tone_player.hpp"
#include <stdexcept>
namespace sg::machine {
uint16_t divisor_for(int) { throw std::logic_error("not built yet"); }
double sounded_hz(const ToneEntry&) { throw std::logic_error("not built yet"); }
size_t TonePlayer::queued() const { return 0; }
size_t TonePlayer::capacity() const { return 1; }
void TonePlayer::set_capacity(size_t) {}
bool TonePlayer::sounding() const { return false; }
bool TonePlayer::full() const { return false; }
void TonePlayer::enqueue(ToneEntry) {}
void TonePlayer::stop_all() {}
void TonePlayer::advance(int64_t) {}
int64_t TonePlayer::cycles_to_next_event() const { return -1; }
uint16_t TonePlayer::speaker_divisor() const { return 0; }
int64_t TonePlayer::now_cycles() const { return 0; }
std::vector<StartedTone> TonePlayer::take_started() { return {}; }
void TonePlayer::start_next_locked() {}
}  // namespace sg::machine
