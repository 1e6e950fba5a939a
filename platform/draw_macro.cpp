// The drawing macro language: command strings that move the graphics pen and draw its path.
#include "platform/draw_macro.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "platform/detail/command_reader.hpp"
#include "platform/detail/raster.hpp"
#include "platform/fatal.hpp"
#include "platform/platform.hpp"

namespace sg::platform {
namespace {

// Runs drawing command strings and keeps the text variables they can execute. MacroRun takes one
// letter at a time from the reader: a move letter becomes a unit offset times its count, is scaled
// and turned in move_relative and drawn by move_to_point, while other letters change settings or
// open another string. Scale, angle, colour and pen position live in the Platform and carry over
// to the next call, but pending "B" and "N" prefixes end with the run.
constexpr std::string_view kWhere = "draw_macro";

// v * numerator / 256 to the nearest integer, halves away from zero.
int scale_rounded(int v, int numerator) {
  const int product = v * numerator;
  // Rounding the magnitude keeps opposite moves equally long: 10 * 307 / 256 gives 12, and -10
  // gives -12.
  const int magnitude = (std::abs(product) + 128) / 256;
  return product < 0 ? -magnitude : magnitude;
}

// Pen coordinates are 16-bit like every coordinate of the graphics services.
int wrap16(int v) {
  return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF));
}

// The offset of a one-letter move with count n, y growing downwards.
std::optional<Point> move_offset(char command, int n) {
  switch (command) {
    case 'U':
      return Point{0, -n};
    case 'D':
      return Point{0, n};
    case 'L':
      return Point{-n, 0};
    case 'R':
      return Point{n, 0};
    case 'E':
      return Point{n, -n};
    case 'F':
      return Point{n, n};
    case 'G':
      return Point{-n, n};
    case 'H':
      return Point{-n, -n};
    default:
      return std::nullopt;
  }
}

class MacroRun {
 public:
  MacroRun(Platform& p, std::string_view commands) : p_(p), reader_(p, commands, kWhere) {}

  void run() {
    while (const std::optional<char> command = reader_.next_command()) {
      if (const std::optional<Point> unit = move_offset(*command, 1)) {
        const int n = reader_.count_or(1);
        // A negative count reverses the move, so "U-5" goes down 5. A count of 0 still draws the
        // pen's own pixel.
        move_relative({unit->x * n, unit->y * n});
        continue;
      }
      switch (*command) {
        case 'M':
          move_to();
          break;
        case 'B':
          // Both prefixes stay pending through commands such as "C" until the next move uses them,
          // and they may be combined.
          no_draw_ = true;
          break;
        case 'N':
          no_move_ = true;
          break;
        case 'A':
          p_.draw.angle = reader_.required_count_in(0, 3);
          break;
        case 'S':
          // No command restores the initial 0, but "S4" has the same effect, as 4/4 leaves counts
          // unchanged.
          p_.draw.scale = reader_.required_count_in(1, 255);
          break;
        // Colours above 3 are refused like those of the graphics services.
        case 'C':
          p_.graphics.colour = reader_.required_count_in(0, 3);
          break;
        case 'X':
          reader_.execute_reference();
          break;
        default:
          reader_.fail_illegal();
      }
    }
  }

 private:
  // "M x,y": absolute, or relative when x carries a sign.
  void move_to() {
    const std::optional<char> first = reader_.peek();
    // Looked at before read_count consumes the sign. "M+0,5" is therefore relative although x is
    // 0, while "M5,-3" is absolute.
    const bool relative = first && (*first == '+' || *first == '-');
    const int x = reader_.read_count();
    if (!reader_.accept(',')) reader_.fail_illegal();
    const int y = reader_.read_count();
    if (relative) {
      move_relative({x, y});
    } else {
      move_to_point({x, y});
    }
  }

  void move_relative(Point offset) {
    const DrawMacroState& settings = p_.draw;
    if (settings.scale != 0) {
      // Division drops the fraction towards zero: scale 3 turns a count of 5 into 15 / 4 = 3.
      offset = {settings.scale * offset.x / 4, settings.scale * offset.y / 4};
    }
    if (settings.angle == 1 || settings.angle == 3) {
      // A quarter turn anticlockwise on the screen, stretched across and shrunk down to suit the
      // pixel shape: "R10" becomes 8 up, "U10" becomes 12 left. Angle 3 adds the half turn below.
      offset = {scale_rounded(offset.y, 307), scale_rounded(-offset.x, 213)};
    }
    if (settings.angle == 2 || settings.angle == 3) offset = {-offset.x, -offset.y};
    const Point pen = p_.graphics.last_point;
    move_to_point({wrap16(pen.x + offset.x), wrap16(pen.y + offset.y)});
  }

  void move_to_point(Point target) {
    const Point pen = p_.graphics.last_point;
    if (!no_draw_) detail::plot_line(p_.machine.video, pen, target, p_.graphics.colour);
    // "N" leaves the pen where it was, though pulled to the edge if it lay off the screen.
    // Otherwise the target is kept unclamped, even when the line stopped at the edge.
    p_.graphics.last_point = no_move_ ? detail::clamp_to_screen(pen) : target;
    no_draw_ = false;
    no_move_ = false;
  }

  Platform& p_;
  detail::CommandReader reader_;
  bool no_draw_ = false;
  bool no_move_ = false;
};

}  // namespace

namespace {

bool is_bound(const Platform& p, TextVariable variable) {
  return variable.identity >= 0 &&
         static_cast<std::size_t>(variable.identity) < p.texts.values.size();
}

}  // namespace

void assign_text(Platform& p, TextVariable& variable, std::string_view text) {
  std::vector<std::string>& values = p.texts.values;
  if (!is_bound(p, variable)) {
    // The last identity is 65535, the largest that fits the two bytes of a reference.
    if (values.size() > 0xFFFF) raise_fault(Fault::OutOfMemory, "assign_text");
    values.emplace_back();
    variable.identity = static_cast<int>(values.size() - 1);
  }
  values[static_cast<std::size_t>(variable.identity)].assign(text);
}

// The result is a view into the stored string; a later assign_text can invalidate it.
std::string_view text_of(const Platform& p, TextVariable variable) {
  if (!is_bound(p, variable)) return {};
  return p.texts.values[static_cast<std::size_t>(variable.identity)];
}

std::string text_reference(Platform& p, TextVariable& variable) {
  // Referring to a variable brings it into being, empty, like a first assignment would.
  if (!is_bound(p, variable)) assign_text(p, variable, {});
  const auto identity = static_cast<uint16_t>(variable.identity);
  // Identity 258 gives the bytes 3, 2, 1. Zero bytes are ordinary here, so the string must be
  // passed on with its length.
  return {detail::kTextReferenceKind, static_cast<char>(identity & 0xFF),
          static_cast<char>(identity >> 8)};
}

void draw_macro(Platform& p, std::string_view commands) {
  detail::require_graphics(p, kWhere);
  // Created after the mode check, so a refused call does not touch the adapter.
  const detail::TouchOnExit touch(p.machine.video);
  MacroRun(p, commands).run();
}

}  // namespace sg::platform
