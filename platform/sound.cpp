// NOT BUILT YET: placeholder so that the program links; replaced by the real module.
#include "platform/sound.hpp"
#include <stdexcept>
#include "platform/fatal.hpp"
namespace sg::platform {
void sound_tone(Platform& /*p*/, int /*frequency_hz*/, float /*duration_ticks*/) { throw std::logic_error("not built yet"); }
void play_music(Platform& /*p*/, std::string_view /*commands*/) { throw std::logic_error("not built yet"); }
void stop_sound(Platform& /*p*/) { throw std::logic_error("not built yet"); }
}
