// The player's defence: the sight, the interceptor and its blast, the kill test.
#include "game/defence/defence.hpp"

#include <cmath>
#include <string>

#include "game/drawing.hpp"
#include "machine/scan_codes.hpp"
#include "platform/graphics.hpp"
#include "platform/keyboard.hpp"
#include "platform/numbers.hpp"
#include "platform/sound.hpp"

namespace sg::game {

namespace {

// The sight's controls, compared with the last character of a key's text: an extended key's
// scan code (up, down, right, left), then Esc's character. The letters H, P, M and K, whose codes
// are the same, steer the sight too, as they always did.
constexpr char kControls[] = {static_cast<char>(machine::code(machine::Scan::Up)),
                              static_cast<char>(machine::code(machine::Scan::Down)),
                              static_cast<char>(machine::code(machine::Scan::Right)),
                              static_cast<char>(machine::code(machine::Scan::Left)),
                              static_cast<char>(machine::kEscCharacter)};
constexpr std::string_view kControlList{kControls, sizeof kControls};
constexpr float kSightStep = 10;
constexpr float kSightTop = 1;
constexpr float kSightBottom = 150;
constexpr float kSightLeft = 5;
constexpr float kSightRight = 298;
constexpr auto kCentreOffset = static_cast<float>(kSightCentre);

// Every trail starts at the launch site; during a blast the sight image is parked with its centre
// on it.
constexpr platform::Point kLaunchSite{168, 160};
constexpr auto kParkedX = static_cast<float>(kLaunchSite.x - kSightCentre);
constexpr auto kParkedY = static_cast<float>(kLaunchSite.y - kSightCentre);
// The blast's rings grow from radius 2 to this one, drawn in the pass the blast ends.
constexpr float kLastRadius = 11;
// The block that wipes the blast: as wide as the last ring, and a row beyond its 9 up and down
// (rings are squashed by the screen's aspect).
constexpr float kEraseHalfWidth = kLastRadius;
constexpr float kEraseHalfHeight = 10;
constexpr int kTrailColour = 3;
constexpr int kBlastColour = 2;
constexpr int kEraseColour = 0;
constexpr std::string_view kKillMelody = "MBL16O0DCAB";
constexpr int16_t kKillPointsFrom = 10;  // a kill scores this less the warhead size

}  // namespace

int sight_control_position(std::string_view key_text) {
  if (key_text.empty()) return 0;
  const size_t at = kControlList.find(key_text);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

void apply_sight_control(GameState& s, int position) {
  // Each bound is applied after the step, so a move near an edge ends on the bound.
  switch (position) {
    case 1:
      s.sight_y = s.sight_y - kSightStep;
      if (s.sight_y < kSightTop) s.sight_y = kSightTop;
      break;
    case 2:
      s.sight_y = s.sight_y + kSightStep;
      if (s.sight_y > kSightBottom) s.sight_y = kSightBottom;
      break;
    case 3:
      s.sight_x = s.sight_x + kSightStep;
      if (s.sight_x > kSightRight) s.sight_x = kSightRight;
      break;
    case 4:
      s.sight_x = s.sight_x - kSightStep;
      if (s.sight_x < kSightLeft) s.sight_x = kSightLeft;
      break;
    case 5:
      s.launch_requested = 1;
      break;
    default:
      break;
  }
}

void sight_control_pass(platform::Platform& p, GameState& s) {
  handle_sight_key(p, s);
  redraw_sight(p, s);
  launch_interceptor(p, s);
}

void handle_sight_key(platform::Platform& p, GameState& s) {
  const std::string key = platform::read_key(p);
  // An extended key's last character is its scan code.
  s.key_text = platform::right_text(key, 1);
  if (key.empty()) return;
  // Keys that piled up since the last pass are lost: one key acts per pass.
  while (!platform::read_key(p).empty()) {
  }
  apply_sight_control(s, sight_control_position(s.key_text));
}

void redraw_sight(platform::Platform& p, GameState& s) {
  platform::place_sprite(p, rounded(s.sight_drawn_x, s.sight_drawn_y), s.sight_sprite);
  platform::place_sprite(p, rounded(s.sight_x, s.sight_y), s.sight_sprite);
  s.sight_drawn_x = s.sight_x;
  s.sight_drawn_y = s.sight_y;
}

void launch_interceptor(platform::Platform& p, GameState& s) {
  if (s.launch_requested == 0) return;
  s.launch_requested = 0;
  s.target_x = s.sight_drawn_x + kCentreOffset;
  s.target_y = s.sight_drawn_y + kCentreOffset;
  platform::draw_line(p, kLaunchSite, rounded(s.target_x, s.target_y), kTrailColour);
  s.abm_in_flight = 1;
  s.blast_radius = 1;
  // Deliberately after the trail: the exclusive-or moves then cut the trail wherever the image's
  // pixels lie on it, at the burst point and on the launch site alike (the picture depends on it).
  platform::place_sprite(p, rounded(s.sight_drawn_x, s.sight_drawn_y), s.sight_sprite);
  s.sight_drawn_x = kParkedX;
  s.sight_drawn_y = kParkedY;
  platform::place_sprite(p, rounded(s.sight_drawn_x, s.sight_drawn_y), s.sight_sprite);
  blast_step(p, s);
}

void blast_step(platform::Platform& p, GameState& s) {
  s.blast_radius = s.blast_radius + 1;
  platform::draw_circle(p, rounded(s.target_x, s.target_y), platform::round_to_int(s.blast_radius),
                        kBlastColour);
  if (s.blast_radius < kLastRadius) return;
  end_blast(p, s);
}

void end_blast(platform::Platform& p, GameState& s) {
  s.abm_in_flight = 0;
  platform::draw_line(p, kLaunchSite, rounded(s.target_x, s.target_y), kEraseColour);
  platform::draw_line(p, rounded(s.target_x - kEraseHalfWidth, s.target_y - kEraseHalfHeight),
                      rounded(s.target_x + kEraseHalfWidth, s.target_y + kEraseHalfHeight),
                      kEraseColour, platform::LineForm::FilledBox);
  kill_test(p, s);
}

bool in_lethal_box(const MissileRecord& m, float target_x, float target_y, int16_t warhead_size) {
  // One pixel wider to each side than up and down: the game's own box.
  const auto w = static_cast<float>(warhead_size);
  return std::abs(m.x - target_x) < w + 1.0F && std::abs(m.y - target_y) < w;
}

void kill_test(platform::Platform& p, GameState& s) {
  for (MissileRecord& m : s.missile_table) {
    if (m.state == kGone) continue;
    if (!in_lethal_box(m, s.target_x, s.target_y, s.warhead_size)) continue;
    platform::play_music(p, kKillMelody);
    platform::draw_line(p, rounded(m.origin_x, m.origin_y), rounded(m.x, m.y), kEraseColour);
    m.state = kGone;
    s.score = s.score + static_cast<float>(kKillPointsFrom - s.warhead_size);
    return;
  }
}

}  // namespace sg::game
