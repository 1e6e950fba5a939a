// The game's variables and their JSON dump.
#include "game/state.hpp"

#include <sstream>
#include <string_view>

#include "platform/numbers.hpp"

namespace sg::game {
namespace {

// Builds the JSON text of a GameState field by field in a string stream and returns it. Floats go
// through real and the key text through quoted, while integers are streamed as they are. The keys
// follow the order of the fields in GameState, and the state is only read.
std::string real(float v) {
  return platform::round_trip_text(v);
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  // Taken as unsigned so that bytes from 0x80 up stay positive: the range test works and c >> 4
  // stays within the 16 hex digits.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      constexpr std::string_view kHex = "0123456789abcdef";
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

std::string state_json(const GameState& s) {
  std::ostringstream o;
  o << "{\n";
  o << "  \"handicap\": " << s.handicap << ",\n";
  o << "  \"warhead_size\": " << s.warhead_size << ",\n";
  o << "  \"score\": " << real(s.score) << ",\n";
  o << "  \"high_score\": " << real(s.high_score) << ",\n";
  o << "  \"abm_in_flight\": " << s.abm_in_flight << ",\n";
  o << "  \"key_text\": " << quoted(s.key_text) << ",\n";
  o << "  \"cycle_count\": " << real(s.cycle_count) << ",\n";
  o << "  \"city_table\": [";
  for (size_t i = 0; i < s.city_table.size(); ++i) {
    o << (i ? ", " : "") << "{\"alive\": " << s.city_table[i].alive
      << ", \"x\": " << s.city_table[i].x << "}";
  }
  o << "],\n";
  o << "  \"missile_table\": [\n";
  for (size_t i = 0; i < s.missile_table.size(); ++i) {
    const MissileRecord& m = s.missile_table[i];
    // JSON allows no comma after the last element, so the final record ends with a bare newline.
    o << "    {\"state\": " << real(m.state) << ", \"target\": " << real(m.target)
      << ", \"x\": " << real(m.x) << ", \"y\": " << real(m.y) << ", \"step_x\": " << real(m.step_x)
      << ", \"origin_x\": " << real(m.origin_x) << ", \"origin_y\": " << real(m.origin_y) << "}"
      << (i + 1 < s.missile_table.size() ? ",\n" : "\n");
  }
  o << "  ],\n";
  // Spelled out because a streamed bool would appear as 1 or 0.
  o << "  \"all_launched\": " << (s.all_launched ? "true" : "false") << ",\n";
  o << "  \"enemy_delay_count\": " << s.enemy_delay_count << ",\n";
  o << "  \"mirv_state\": " << s.mirv_state << ",\n";
  o << "  \"mirv_source\": " << s.mirv_source << ",\n";
  o << "  \"idle_count\": " << s.idle_count << ",\n";
  o << "  \"sight_x\": " << real(s.sight_x) << ",\n";
  o << "  \"sight_y\": " << real(s.sight_y) << ",\n";
  o << "  \"sight_drawn_x\": " << real(s.sight_drawn_x) << ",\n";
  o << "  \"sight_drawn_y\": " << real(s.sight_drawn_y) << ",\n";
  o << "  \"launch_requested\": " << s.launch_requested << ",\n";
  o << "  \"target_x\": " << real(s.target_x) << ",\n";
  o << "  \"target_y\": " << real(s.target_y) << ",\n";
  // The last member has no comma; a field added below it must bring one here.
  o << "  \"blast_radius\": " << real(s.blast_radius) << "\n";
  o << "}\n";
  return o.str();
}

}  // namespace sg::game
