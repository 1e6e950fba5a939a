// The text screen service: modes, the cursor, the character rule, number formats, colours, faults
// and the end of the program.
#include "platform/screen.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "machine/font.hpp"
#include "machine/palette.hpp"
#include "machine/render.hpp"
#include "platform/fatal.hpp"
#include "platform/platform.hpp"
#include "support/test_host.hpp"

namespace sg::platform {
namespace {

using machine::AdapterMode;

// An equipment byte with display bits 11 (monochrome) and one disk drive.
constexpr uint8_t kMonochromeEquipment = 0x31;

// The characters of a row of the text grid, columns first..first+count-1 (1-based).
std::string row_text(const machine::Video& video, int row, int first = 1, int count = 40) {
  // Rows and columns are 1-based in the screen calls and in these tests but 0-based in the video
  // grid, hence the subtraction of 1 from both.
  std::string text;
  for (int column = first; column < first + count; ++column) {
    text += static_cast<char>(video.cell(row - 1, column - 1).character);
  }
  return text;
}

std::string blanks(int count) {
  return std::string(static_cast<std::size_t>(count), ' ');
}

// Each test gets a fresh machine, host and platform. Tests act through p and check two things side
// by side: the service's own state in p.screen and what reached the adapter in m.video.
class ScreenTest : public ::testing::Test {
 protected:
  // The game's text screen: 40 columns in colour.
  void text40() {
    // The mode comes first with burst 1, colour in text, and the width then picks the 40-column
    // variant. Both calls clear only when they change something, so a test may call this at any
    // time before it sets up its screen.
    set_screen_mode(p, 0, 1);
    set_width(p, 40);
  }
  // Burst 0 means colour here, the reverse of the text mode.
  void graphics() { set_screen_mode(p, 1, 0); }
  // Fills rows 1 to 25 straight into the grid with their row letter ('A' for row 1).
  void fill_rows() {
    // Writing to the grid directly leaves the cursor alone and cannot scroll, which printing into
    // column 40 of row 24 would do. Row 24 gets 'X' and row 25 'Y', the letters the scrolling
    // tests look for.
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= p.screen.width; ++column) {
        m.video.cell(row - 1, column - 1).character = static_cast<uint8_t>('A' + row - 1);
      }
    }
  }
  const machine::Video& video() const { return m.video; }

  // The declaration order matters: the host is built from the machine and the platform from both,
  // and members are constructed in the order they are declared.
  machine::Machine m;
  testing::TestHost h{m};
  Platform p{m, h};
};

// The constructor takes over a text mode it finds and records that mode and the equipment byte;
// end_program goes back to these two.
TEST_F(ScreenTest, StartsInTheTextModeFoundWithColoursSevenOnZeroAndCursorHidden) {
  EXPECT_EQ(video().mode, AdapterMode::Text80);
  EXPECT_EQ(p.screen.mode, 0);
  EXPECT_EQ(p.screen.width, 80);
  EXPECT_EQ(p.screen.attribute, 7);
  EXPECT_FALSE(p.screen.cursor_shown);
  EXPECT_FALSE(video().cursor_shown);
  EXPECT_FALSE(p.screen.key_line);
  EXPECT_EQ(p.screen.equipment_at_start, machine::kDefaultEquipment);
  EXPECT_EQ(p.screen.mode_at_start, AdapterMode::Text80);
}

TEST(ScreenStart, AGraphicsModeFoundAtStartIsReplacedByTheTextModeOfItsWidth) {
  machine::Machine m;
  // The mode is set before the platform is built because the constructor is what reacts to it. The
  // start mode recorded is the replacement, Text40, so the program's end does not return to
  // graphics.
  m.video.mode = AdapterMode::Graphics320;
  m.video.pixels.fill(2);
  testing::TestHost h(m);
  Platform p(m, h);
  EXPECT_EQ(m.video.mode, AdapterMode::Text40);
  EXPECT_EQ(p.screen.width, 40);
  EXPECT_EQ(p.screen.mode_at_start, AdapterMode::Text40);
  EXPECT_EQ(m.video.cell(0, 0), machine::TextCell{});
}

TEST_F(ScreenTest, ATextThatDoesNotFitTheRestOfTheRowStartsOnTheNextRow) {
  text40();
  locate(p, 3, 18);
  // From column 18 there are 40 - 18 + 1 = 23 columns left, so the whole text moves to row 4 and
  // leaves the cursor in column 37. The video cursor is 0-based and so reads row 3, column 36.
  const std::string title(36, 'T');  // 36 characters, 23 columns left
  print_text(p, title, false);
  EXPECT_EQ(row_text(video(), 3), blanks(40)) << "nothing may be written on row 3";
  EXPECT_EQ(row_text(video(), 4), title + blanks(4));
  EXPECT_EQ(p.screen.row, 4);
  EXPECT_EQ(p.screen.column, 37);
  EXPECT_EQ(video().cursor_row, 3);
  EXPECT_EQ(video().cursor_column, 36);
}

TEST_F(ScreenTest, ATextLongerThanARowWrapsByTheCharacterRule) {
  text40();
  locate(p, 5, 1);
  // No row can hold 45 characters, so the text starts where the cursor is: 40 fill row 5 and 5 go
  // on to row 6.
  print_text(p, std::string(45, 'x'), false);
  EXPECT_EQ(row_text(video(), 5), std::string(40, 'x'));
  EXPECT_EQ(row_text(video(), 6, 1, 6), "xxxxx ");
  EXPECT_EQ(p.screen.row, 6);
  EXPECT_EQ(p.screen.column, 6);
}

TEST_F(ScreenTest, ACharacterInColumnFortyMovesToTheNextRow) {
  text40();
  locate(p, 10, 40);
  // The move to the next row comes with the character in the last column, not with the one after
  // it.
  write_character(p, 'Q');
  EXPECT_EQ(video().cell(9, 39).character, 'Q');
  EXPECT_EQ(p.screen.row, 11);
  EXPECT_EQ(p.screen.column, 1);
}

TEST_F(ScreenTest, ACharacterInColumnFortyOfRowTwentyFourScrollsAtOnce) {
  text40();
  fill_rows();
  locate(p, 24, 40);
  // The character is written first and the scroll follows, so the z ends up in row 23 behind the
  // 39 remaining X. The cursor stays on row 24, which is now blank.
  write_character(p, 'z');
  EXPECT_EQ(row_text(video(), 1), std::string(40, 'B')) << "row 1 is lost, row 2 moves up";
  EXPECT_EQ(row_text(video(), 23), std::string(39, 'X') + "z");
  EXPECT_EQ(row_text(video(), 24), blanks(40));
  EXPECT_EQ(row_text(video(), 25), std::string(40, 'Y')) << "row 25 never scrolls";
  EXPECT_EQ(p.screen.row, 24);
  EXPECT_EQ(p.screen.column, 1);
}

TEST_F(ScreenTest, ALineEndOnRowTwentyFiveScrollsRowsOneToTwentyFourAndKeepsTheLabels) {
  text40();
  fill_rows();
  locate(p, 25, 5);
  // Row 25 is outside the scrolled area. A line end there scrolls rows 1 to 24 as it would on row
  // 24 and leaves the cursor on row 24, not back on row 25.
  write_line_end(p);
  EXPECT_EQ(row_text(video(), 1), std::string(40, 'B'));
  EXPECT_EQ(row_text(video(), 23), std::string(40, 'X'));
  EXPECT_EQ(row_text(video(), 24), blanks(40));
  EXPECT_EQ(row_text(video(), 25), std::string(40, 'Y'));
  EXPECT_EQ(p.screen.row, 24);
  EXPECT_EQ(p.screen.column, 1);
}

TEST_F(ScreenTest, ScrolledInRowIsBlankInTheCurrentAttribute) {
  text40();
  set_colour(p, 14, 1);
  locate(p, 24, 1);
  write_line_end(p);
  // Attribute 0x1E is background 1 in the upper four bits and foreground 14 in the lower. Grid row
  // 23 is screen row 24.
  EXPECT_EQ(video().cell(23, 0), (machine::TextCell{' ', 0x1E}));
}

TEST_F(ScreenTest, TheIntegerFitsAtColumnThirtyFiveButNotAtThirtySix) {
  text40();
  locate(p, 7, 35);
  // The text is 6 characters long with its sign blank and trailing blank, and columns 35 to 40 are
  // 6 columns. Filling column 40 then moves the cursor to row 8 although no line end was asked
  // for.
  print_integer(p, 1234, false);
  EXPECT_EQ(row_text(video(), 7, 35, 6), " 1234 ") << "the trailing blank lands in column 40";
  EXPECT_EQ(p.screen.row, 8);
  EXPECT_EQ(p.screen.column, 1);

  locate(p, 12, 36);
  print_integer(p, 1234, false);
  EXPECT_EQ(row_text(video(), 12, 36, 5), blanks(5)) << "only 5 columns left: a line end first";
  EXPECT_EQ(row_text(video(), 13, 1, 6), " 1234 ");
  EXPECT_EQ(p.screen.row, 13);
  EXPECT_EQ(p.screen.column, 7);
}

TEST(NumberFormat, IntegersHaveASignCharacterAndATrailingBlank) {
  // -32768 is the edge case: its magnitude does not fit 16 bits, so the digits cannot be found by
  // negating within that type.
  const std::vector<std::pair<int16_t, std::string>> cases = {
      {1234, " 1234 "}, {0, " 0 "}, {-3, "-3 "}, {32767, " 32767 "}, {-32768, "-32768 "}};
  for (const auto& [value, text] : cases) EXPECT_EQ(format_integer(value), text) << value;
}

TEST(NumberFormat, RealsRoundToSevenDigitsInPlainOrExponentNotation) {
  // Numbers are rounded to seven digits before the notation is chosen. 12345678 becomes 1.234568
  // times 10^7, needs eight places before the point and so takes an exponent. Trailing zeros go,
  // as does the zero before the point, and negative zero prints like zero.
  const std::vector<std::pair<float, std::string>> cases = {
      {120.0F, " 120 "},
      {-3.0F, "-3 "},
      {0.25F, " .25 "},
      {12345678.0F, " 1.234568E+07 "},
      {0.0F, " 0 "},
      {-0.0F, " 0 "},
      {-0.5F, "-.5 "},
      {0.1F, " .1 "},
      {1e-8F, " 1E-08 "},
      {1e-7F, " .0000001 "},      // last digit exactly 7 places after the point
      {1.5e-7F, " 1.5E-07 "},     // 8 places: exponent notation
      {100000000.0F, " 1E+08 "},  // 9 digits before the point
      {1234567.0F, " 1234567 "},
      {10000000.0F, " 1E+07 "},
      {3.1415926F, " 3.141593 "},
      {2.0F / 3.0F, " .6666667 "},
      {-1234.5F, "-1234.5 "},
      {9999999.5F, " 1E+07 "},  // rounds up into the eighth digit
      {1e38F, " 1E+38 "},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(format_number(value), text) << value;
}

TEST_F(ScreenTest, PrintNumberUsesTheFormatAndTheFitRule) {
  text40();
  locate(p, 2, 30);
  // The fit rule counts the finished text, blanks included. It moves to row 3, and the requested
  // line end then leads to row 4.
  print_number(p, 12345678.0F, true);  // 14 characters, 11 left
  EXPECT_EQ(row_text(video(), 3, 1, 14), " 1.234568E+07 ");
  EXPECT_EQ(p.screen.row, 4);
  EXPECT_EQ(p.screen.column, 1);
}

TEST_F(ScreenTest, AnEmptyTextWithALineEndWritesJustTheLineEnd) {
  text40();
  locate(p, 5, 10);
  // An empty text fits anywhere, so no extra line end comes before the requested one.
  print_text(p, "", true);
  EXPECT_EQ(p.screen.row, 6);
  EXPECT_EQ(p.screen.column, 1);
  EXPECT_EQ(row_text(video(), 5), blanks(40));
}

TEST_F(ScreenTest, TabsInPrintTextGoToTheNextEighthColumn) {
  text40();
  locate(p, 1, 1);
  // The stops are columns 9, 17 and 25. AB ends in column 2, so six blanks lead to C in column 9;
  // from column 10 the two tabs write 7 and 8 blanks, which puts D in column 25.
  print_text(p, "AB\tC\t\tD", false);
  EXPECT_EQ(row_text(video(), 1, 1, 26), "AB" + blanks(6) + "C" + blanks(15) + "D ");
  locate(p, 2, 8);
  print_text(p, "\tE", false);
  EXPECT_EQ(video().cell(1, 7).character, ' ') << "a tab writes at least one blank";
  EXPECT_EQ(video().cell(1, 8).character, 'E');
  // Outside print_text code 9 is a glyph like any other.
  locate(p, 3, 1);
  write_character(p, 9);
  EXPECT_EQ(video().cell(2, 0).character, 9);
  EXPECT_EQ(p.screen.column, 2);
}

// Codes 28 and 29 step right and left and wrap between rows, 13 and 10 both end the line, and 12
// clears. Each part goes on from the position the one before it left, so the order of the calls
// matters.
TEST_F(ScreenTest, ControlCodesOfTheCharacterRule) {
  text40();
  locate(p, 5, 39);
  write_character(p, 28);
  EXPECT_EQ(p.screen.column, 40);
  write_character(p, 28);
  EXPECT_EQ(p.screen.row, 6) << "past the last column: a line end";
  EXPECT_EQ(p.screen.column, 1);
  write_character(p, 29);
  EXPECT_EQ(p.screen.row, 5) << "from column 1 to the last column of the row above";
  EXPECT_EQ(p.screen.column, 40);
  locate(p, 1, 1);
  write_character(p, 29);
  EXPECT_EQ(p.screen.row, 1) << "never above row 1";
  EXPECT_EQ(p.screen.column, 1);
  locate(p, 8, 12);
  write_character(p, 13);
  EXPECT_EQ(p.screen.row, 9);
  EXPECT_EQ(p.screen.column, 1);
  write_character(p, 10);
  EXPECT_EQ(p.screen.row, 10);
  print_text(p, "abc", false);
  write_character(p, 12);
  EXPECT_EQ(row_text(video(), 10), blanks(40)) << "code 12 clears the screen";
  EXPECT_EQ(p.screen.row, 1);
  EXPECT_EQ(p.screen.column, 1);
}

TEST_F(ScreenTest, ArrowCodesAreWrittenAsGlyphs) {
  text40();
  locate(p, 4, 1);
  // These are codes 24 to 27, just below the cursor codes 28 and 29; they must print and advance
  // like letters.
  print_text(p, "\x18\x19\x1a\x1b", false);
  EXPECT_EQ(row_text(video(), 4, 1, 4), "\x18\x19\x1a\x1b");
  EXPECT_EQ(p.screen.row, 4);
  EXPECT_EQ(p.screen.column, 5);
}

TEST_F(ScreenTest, WrittenCellsTakeTheTextAttributeAndBumpTheRevision) {
  text40();
  set_colour(p, 20, 1);  // blinking red on blue
  locate(p, 2, 3);
  const uint64_t before = video().revision;
  write_character(p, 'R');
  // Foreground 20 is 16 + 4: the 16 becomes the blink bit 0x80 and the 4 stays as the colour, so
  // with background 1 the attribute is 0x80 + 0x10 + 4 = 0x94.
  EXPECT_EQ(video().cell(1, 2), (machine::TextCell{'R', 0x94}));
  EXPECT_GT(video().revision, before);
}

TEST_F(ScreenTest, ScreenModeZeroOneInTheColourTextModeNeitherClearsNorResetsColours) {
  text40();
  set_colour(p, 14, 1);
  locate(p, 3, 5);
  print_text(p, "keep", false);
  const machine::Video before = video();
  // The mode asked for is the one already set, so the call must have no effect; a change of mode
  // would have cleared the text and put the colours back to 7 on 0.
  set_screen_mode(p, 0, 1);
  EXPECT_EQ(row_text(video(), 3, 5, 4), "keep");
  EXPECT_EQ(p.screen.foreground, 14);
  EXPECT_EQ(p.screen.background, 1);
  EXPECT_EQ(p.screen.row, 3);
  EXPECT_EQ(p.screen.column, 9);
  EXPECT_EQ(video().cells, before.cells);
}

TEST_F(ScreenTest, AModeChangeClearsResetsColoursCursorAndTheGraphicsPen) {
  text40();
  set_colour(p, 14, 1, 3);
  print_text(p, "gone", false);
  // The point is moved off the centre of the 320 by 200 screen so that its return to (160, 100)
  // shows the reset.
  p.graphics.last_point = Point{5, 6};
  graphics();
  EXPECT_EQ(video().mode, AdapterMode::Graphics320);
  EXPECT_EQ(p.screen.width, 40);
  EXPECT_EQ(p.screen.foreground, 7);
  EXPECT_EQ(p.screen.background, 0);
  EXPECT_EQ(p.screen.border, 0);
  EXPECT_EQ(p.screen.attribute, 7);
  EXPECT_EQ((Point{160, 100}), p.graphics.last_point);
  EXPECT_EQ(p.screen.row, 1);
  EXPECT_EQ(p.screen.column, 1);
  EXPECT_EQ(row_text(video(), 1, 1, 4), "    ");
  EXPECT_FALSE(video().cursor_shown) << "the graphics mode shows no cursor";
}

TEST_F(ScreenTest, TheBurstSenseOfTheGraphicsModeIsReversed) {
  struct Case {
    int mode, burst, width;
    AdapterMode expected;
  };
  // Any burst other than 0 counts as on, as the case with 255 shows. In text that gives colour, in
  // graphics grey.
  const std::vector<Case> cases = {
      {0, 1, 40, AdapterMode::Text40},      {0, 0, 40, AdapterMode::Text40Grey},
      {0, 1, 80, AdapterMode::Text80},      {0, 0, 80, AdapterMode::Text80Grey},
      {1, 0, 40, AdapterMode::Graphics320}, {1, 1, 40, AdapterMode::Graphics320Grey},
      {0, 255, 40, AdapterMode::Text40},
  };
  for (const Case& c : cases) {
    // A case may leave the graphics mode behind, where width 80 is refused, so each round goes
    // back to text before the width is set.
    set_screen_mode(p, 0, 1);
    set_width(p, c.width);
    set_screen_mode(p, c.mode, c.burst);
    EXPECT_EQ(video().mode, c.expected) << c.mode << "," << c.burst << " at width " << c.width;
  }
}

TEST_F(ScreenTest, AnOmittedBurstKeepsTheLastOne) {
  set_screen_mode(p, 0, 0);
  EXPECT_EQ(video().mode, AdapterMode::Text80Grey);
  // The kept value is the burst number, not the choice of colour or grey. The same 0 therefore
  // means grey in text, colour in graphics and grey again on return.
  set_screen_mode(p, 1);
  EXPECT_EQ(video().mode, AdapterMode::Graphics320) << "burst 0 is colour in the graphics mode";
  set_screen_mode(p, 0);
  EXPECT_EQ(video().mode, AdapterMode::Text40Grey) << "text at the graphics width, burst kept";
}

TEST_F(ScreenTest, SetWidthSwitchesTextModesKeepingColours) {
  set_screen_mode(p, 0, 1);
  set_colour(p, 2, 4);
  print_text(p, "old", false);
  set_width(p, 40);
  EXPECT_EQ(video().mode, AdapterMode::Text40);
  EXPECT_EQ(p.screen.width, 40);
  EXPECT_EQ(p.screen.foreground, 2);
  // 0x42 is background 4 and foreground 2, so the change of width clears with the colours in
  // force, where a change of mode resets them first.
  EXPECT_EQ(video().cell(0, 0), (machine::TextCell{' ', 0x42})) << "cleared in the text attribute";
  locate(p, 5, 5);
  set_width(p, 40);
  EXPECT_EQ(p.screen.row, 5) << "the same width changes nothing";
  graphics();
  // The graphics screen is 40 columns wide already, so this is accepted and leaves the mode alone.
  set_width(p, 40);
  EXPECT_EQ(video().mode, AdapterMode::Graphics320);
}

TEST_F(ScreenTest, LocateRowTwentyFiveOnlyWhileTheKeyLineIsOff) {
  text40();
  locate(p, 25, 3);
  EXPECT_EQ(p.screen.row, 25);
  EXPECT_EQ(p.screen.column, 3);

  p.screen.key_line = true;  // nothing in the game turns it on
  // Placing the cursor on row 10 first gives the refused call a known position to leave untouched.
  locate(p, 10, 10);
  EXPECT_THROW(locate(p, 25, 3), FatalError);
  EXPECT_EQ(p.screen.row, 10);
  locate(p, 24, 3);
  EXPECT_EQ(p.screen.row, 24);
}

TEST_F(ScreenTest, HideKeyLineBlanksRowTwentyFiveWhenTheLineWasOn) {
  text40();
  p.screen.key_line = true;
  // Clearing redraws the key line while it is on, which puts something in row 25 for hide_key_line
  // to blank.
  clear_screen(p);
  EXPECT_EQ(video().cell(24, 0).character, '1') << "the key line shows the key numbers";
  hide_key_line(p);
  EXPECT_FALSE(p.screen.key_line);
  EXPECT_EQ(row_text(video(), 25), blanks(40));
  // Off already: row 25 is the game's and stays.
  locate(p, 25, 1);
  print_text(p, "labels", false);
  hide_key_line(p);
  EXPECT_EQ(row_text(video(), 25, 1, 6), "labels");
}

TEST_F(ScreenTest, LocateShowsTheCursorWithItsShape) {
  text40();
  // Empty positions keep the current row and column. The third argument shows or hides the cursor,
  // and the last two are its first and last scan lines.
  locate(p, {}, {}, 1, 6, 7);
  EXPECT_TRUE(video().cursor_shown);
  EXPECT_EQ(video().cursor_start, 6);
  EXPECT_EQ(video().cursor_stop, 7);
  locate(p, {}, {}, 1, 2);  // exactly four positions: a one-line block
  EXPECT_EQ(p.screen.cursor_start, 2);
  EXPECT_EQ(p.screen.cursor_stop, 2);
  EXPECT_EQ(video().cursor_stop, 2);
  locate(p, 9, {}, 0);
  EXPECT_FALSE(video().cursor_shown);
  EXPECT_EQ(p.screen.row, 9);
  EXPECT_EQ(p.screen.column, 1) << "an omitted column keeps the current one";
}

TEST_F(ScreenTest, GraphicsColoursNineSevenAndZeroZero) {
  graphics();
  // The four pixels at the top left hold the values 0 to 3, so one rendered line shows the
  // background and all three palette colours.
  for (int x = 0; x < 4; ++x) m.video.pixel(x, 0) = static_cast<uint8_t>(x);
  const auto shown = [this](int x) {
    machine::Frame frame;
    machine::render_frame(video(), true, true, frame);
    const uint32_t rgb = frame.xrgb[static_cast<std::size_t>(x)];
    return machine::Rgb{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                        static_cast<uint8_t>(rgb)};
  };
  // Background 9 is colour 9 and, being at least 8, turns on the bright set. Palette 7 acts as
  // palette 1, so pixels 1 to 3 show 3, 5 and 7 raised by 8.
  set_colour(p, 9, 7);
  // Light blue, light cyan, light magenta, bright white.
  const std::vector<int> bright_palette_one = {9, 11, 13, 15};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(shown(x), machine::kAdapterColours[bright_palette_one[x]]);
  set_colour(p, 0, 0);
  // Black, green, red, brown.
  const std::vector<int> palette_zero = {0, 2, 4, 6};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(shown(x), machine::kAdapterColours[palette_zero[x]]);
}

// The background value picks the colour of pixel 0 (value mod 16) and, from 8 on, the bright set
// of the palette colours; the colours shown for pixels 0 to 3 name the adapter colours.
TEST_F(ScreenTest, GraphicsBackgroundFromEightOnChoosesTheBrightSet) {
  graphics();
  for (int x = 0; x < 4; ++x) m.video.pixel(x, 0) = static_cast<uint8_t>(x);
  struct Case {
    int background;
    int palette;
    std::array<int, 4> shown;
  };
  // For 23 the background is 23 - 16 = 7, yet the palette colours are bright because the test for
  // 8 looks at the full value before the reduction. 16 shows the same with a black background.
  const std::vector<Case> cases = {
      {7, 0, {7, 2, 4, 6}},     {8, 0, {8, 10, 12, 14}},   {8, 1, {8, 11, 13, 15}},
      {0, 1, {0, 3, 5, 7}},     {15, 1, {15, 11, 13, 15}}, {16, 0, {0, 10, 12, 14}},
      {23, 0, {7, 10, 12, 14}}, {24, 1, {8, 11, 13, 15}},  {255, 0, {15, 10, 12, 14}},
  };
  for (const Case& c : cases) {
    set_colour(p, c.background, c.palette);
    machine::Frame frame;
    machine::render_frame(video(), true, true, frame);
    for (int x = 0; x < 4; ++x) {
      const uint32_t rgb = frame.xrgb[static_cast<std::size_t>(x)];
      const machine::Rgb shown{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                               static_cast<uint8_t>(rgb)};
      EXPECT_EQ(shown, machine::kAdapterColours[static_cast<std::size_t>(c.shown[x])])
          << "set_colour(" << c.background << ", " << c.palette << "), pixel colour " << x;
    }
  }
}

TEST_F(ScreenTest, GraphicsColourPositionsKeepOmittedSettings) {
  graphics();
  set_colour(p, 20, 3);  // colour 4, bright set, palette 1
  EXPECT_EQ(video().graphics_background, 4);
  EXPECT_TRUE(video().bright);
  EXPECT_EQ(video().palette, 1);
  // Palette 2 counts as 0 because only odd or even matters. With no background given, both the
  // colour and the bright set chosen by 20 stay.
  set_colour(p, {}, 2);
  EXPECT_EQ(video().graphics_background, 4);
  EXPECT_TRUE(video().bright);
  EXPECT_EQ(video().palette, 0);
  set_colour(p, 7);
  EXPECT_FALSE(video().bright) << "the bright set exactly from 8 on";
  EXPECT_EQ(video().palette, 0);
}

TEST_F(ScreenTest, TextColoursMakeTheAttributeForLaterCellsOnly) {
  text40();
  print_text(p, "a", false);
  // Foreground 21 is blink plus colour 5. Background 9 is cut to its low three bits, 1, because
  // the top bit of the attribute is taken by blink.
  set_colour(p, 21, 9, 4);
  EXPECT_EQ(p.screen.attribute, 0x80 | (1 << 4) | 5);
  EXPECT_EQ(video().cell(0, 0).attribute, 7) << "cells already written keep theirs";
  EXPECT_EQ(video().border, 4);
  set_colour(p, 3);
  // The setting is kept as given, 9, and reduced only when the attribute is made.
  EXPECT_EQ(p.screen.background, 9) << "omitted positions keep their settings";
  EXPECT_EQ(p.screen.attribute, (1 << 4) | 3);
}

TEST_F(ScreenTest, TextColoursRenderInTheirAdapterColours) {
  text40();
  set_colour(p, 14, 1);
  locate(p, 1, 1);
  write_character(p, 0xDB);  // the full block: all foreground
  write_character(p, ' ');   // all background
  machine::Frame frame;
  machine::render_frame(video(), true, false, frame);
  ASSERT_EQ(frame.width, 320);
  const auto at = [&frame](int x, int y) {
    return frame.xrgb[static_cast<std::size_t>(y * 320 + x)];
  };
  // Cells are 8 pixels wide, so x = 3 falls in the full block and x = 11 in the blank beside it.
  EXPECT_EQ(at(3, 3), 0xFFFF55u) << "yellow foreground";
  EXPECT_EQ(at(11, 3), 0x0000AAu) << "blue background";
}

// Every refused call leaves the screen and the adapter exactly as they were.
TEST_F(ScreenTest, RefusedCallsChangeNothing) {
  // Colours, cursor and text are set to values other than the defaults, so that a refused call
  // that resets or applies something on its way shows up.
  text40();
  set_colour(p, 3, 2);
  locate(p, 6, 7, 1, 6, 7);
  print_text(p, "state", false);
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* where;
  };
  // Most calls have valid arguments ahead of the bad one, such as foreground 1 and background 1
  // before border 16. A function that stored its arguments one by one as it checked them would
  // fail here.
  const std::vector<Case> cases = {
      {"mode 2", [&] { set_screen_mode(p, 2); }, "set_screen_mode"},
      {"mode 256", [&] { set_screen_mode(p, 256); }, "set_screen_mode"},
      {"burst -1", [&] { set_screen_mode(p, 1, -1); }, "set_screen_mode"},
      {"page 1", [&] { set_screen_mode(p, 1, 0, 1); }, "set_screen_mode"},
      {"width 60", [&] { set_width(p, 60); }, "set_width"},
      {"foreground 32", [&] { set_colour(p, 32); }, "set_colour"},
      {"background 16", [&] { set_colour(p, 1, 16); }, "set_colour"},
      {"border 16", [&] { set_colour(p, 1, 1, 16); }, "set_colour"},
      {"row 0", [&] { locate(p, 0); }, "locate"},
      {"row 26", [&] { locate(p, 26, 1); }, "locate"},
      {"column 41", [&] { locate(p, 1, 41); }, "locate"},
      {"start 32", [&] { locate(p, 1, 1, 1, 32); }, "locate"},
      {"stop 32", [&] { locate(p, 1, 1, 1, 0, 32); }, "locate"},
      {"cursor 256", [&] { locate(p, 1, 1, 256); }, "locate"},
      {"display 4", [&] { set_adapter_bits(p, 4); }, "set_adapter_bits"},
  };
  for (const Case& c : cases) {
    // Full copies are taken before each call, so a change made by one case is not blamed on the
    // next.
    const ScreenState screen_before = p.screen;
    const machine::Video video_before = video();
    const uint8_t equipment_before = m.equipment;
    try {
      c.call();
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const FatalError& error) {
      EXPECT_EQ(error.fault, Fault::IllegalFunctionCall) << c.what;
      EXPECT_EQ(error.where, c.where) << c.what;
    }
    EXPECT_EQ(p.screen, screen_before) << c.what;
    EXPECT_EQ(video().cells, video_before.cells) << c.what;
    EXPECT_EQ(video().mode, video_before.mode) << c.what;
    EXPECT_EQ(video().revision, video_before.revision) << c.what;
    EXPECT_EQ(m.equipment, equipment_before) << c.what;
  }
}

TEST_F(ScreenTest, GraphicsColourArgumentsMustFitAByte) {
  graphics();
  const ScreenState before = p.screen;
  // 256 and -1 are just outside a byte. The limits differ from text, where a foreground of 32 is
  // already refused.
  EXPECT_THROW(set_colour(p, 256), FatalError);
  EXPECT_THROW(set_colour(p, 0, -1), FatalError);
  EXPECT_EQ(p.screen, before);
  // This call succeeds but alters nothing, so the copy taken at the start still serves for the
  // check after the refused width 80.
  set_width(p, 40);  // the game's call in the graphics mode
  EXPECT_THROW(set_width(p, 80), FatalError) << "no 640x200 mode here";
  EXPECT_EQ(p.screen, before);
}

TEST_F(ScreenTest, AdapterBitsChangeOnlyTheDisplayBitsAndActAtTheNextModeChange) {
  // C5 has both display bits, 0x30, clear. Setting them to 3 gives F5 and later to 2 gives E5; the
  // other six bits, which tell of other equipment, must survive.
  m.equipment = 0xC5;
  set_adapter_bits(p, 3);
  EXPECT_EQ(m.equipment, 0xF5);
  EXPECT_EQ(video().mode, AdapterMode::Text80) << "nothing changes on the screen yet";
  // Passing through the graphics mode makes the return to text a real change of mode, and that is
  // when the display bits are looked at: 3 selects the monochrome mode whatever the burst.
  graphics();
  set_screen_mode(p, 0, 1);
  EXPECT_EQ(video().mode, AdapterMode::Mono80);
  EXPECT_EQ(p.screen.width, 80);
  set_adapter_bits(p, 2);
  EXPECT_EQ(m.equipment, 0xE5);
  set_screen_mode(p, 0, 1);
  EXPECT_EQ(video().mode, AdapterMode::Text80);
}

TEST_F(ScreenTest, AGlyphOnTheGraphicsScreenReplacesItsWholeCell) {
  graphics();
  // Row 3, column 2 covers pixels 8 to 15 across and 16 to 23 down. Filling it with 2, which the
  // glyph does not use, exposes any pixel that is left unwritten.
  for (int y = 16; y < 24; ++y) {
    for (int x = 8; x < 16; ++x) m.video.pixel(x, y) = 2;
  }
  locate(p, 3, 2);
  write_character(p, 'A');
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // The top bit of a font byte is the leftmost pixel. Set bits are drawn in colour 3 and clear
      // bits in 0, so the background is overwritten too.
      const bool set = (machine::kFont['A'][static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
      EXPECT_EQ(video().pixel(8 + x, 16 + y), set ? 3 : 0) << x << "," << y;
    }
  }
  EXPECT_EQ(video().cell(2, 1).character, 'A') << "text dumps read the cells";
  EXPECT_EQ(video().pixel(16, 16), 0);
  EXPECT_EQ(p.screen.column, 3);
}

TEST_F(ScreenTest, GraphicsScrollingMovesPixelRowsAndCellsUpButNotRowTwentyFive) {
  graphics();
  // A stripe down column x = 100 whose colour changes with every cell row.
  const auto stripe = [](int y) { return static_cast<uint8_t>(1 + (y / 8) % 3); };
  // Column x = 100 lies in text column 13, which none of the characters below touch. The stripe
  // uses colours 1 to 3, so it differs from blank, and neighbouring cell rows differ, so a shift
  // by the wrong distance is seen.
  for (int y = 0; y < 200; ++y) m.video.pixel(100, y) = stripe(y);
  locate(p, 2, 1);
  write_character(p, 'S');
  locate(p, 25, 1);
  write_character(p, 'L');
  locate(p, 24, 40);
  write_character(p, 'E');  // column 40 of row 24: scrolls
  for (int y = 0; y < 184; ++y) EXPECT_EQ(video().pixel(100, y), stripe(y + 8)) << "row " << y;
  for (int y = 184; y < 192; ++y) EXPECT_EQ(video().pixel(100, y), 0) << "row " << y;
  for (int y = 192; y < 200; ++y) EXPECT_EQ(video().pixel(100, y), stripe(y)) << "row " << y;
  for (int y = 0; y < 8; ++y) {
    // 0x40 is the second pixel from the left, matching x = 1. The S was written on row 2, so it is
    // now found in the top 8 lines.
    const bool set = (machine::kFont['S'][static_cast<std::size_t>(y)] & 0x40) != 0;
    EXPECT_EQ(video().pixel(1, y), set ? 3 : 0) << "the S moved up a cell, row " << y;
  }
  EXPECT_EQ(video().cell(0, 0).character, 'S');
  EXPECT_EQ(video().cell(22, 39).character, 'E');
  EXPECT_EQ(video().cell(23, 39).character, ' ');
  EXPECT_EQ(video().cell(24, 0).character, 'L');
  EXPECT_EQ(p.screen.row, 24);
  EXPECT_EQ(p.screen.column, 1);
}

TEST_F(ScreenTest, ClearScreenBlanksEverythingAndKeepsColours) {
  graphics();
  set_colour(p, 0, 1);
  m.video.pixels.fill(2);
  // Something is written on row 25 because clearing, unlike scrolling, has to reach that row as
  // well.
  locate(p, 25, 4);
  print_text(p, "x", false);
  p.graphics.last_point = Point{1, 2};
  clear_screen(p);
  // The assertion stops at the first wrong pixel, where an expectation would report thousands of
  // them.
  for (const uint8_t pixel : video().pixels) ASSERT_EQ(pixel, 0);
  EXPECT_EQ(video().cell(24, 3).character, ' ');
  EXPECT_EQ((Point{160, 100}), p.graphics.last_point);
  EXPECT_EQ(video().palette, 1);
  EXPECT_EQ(p.screen.row, 1);
}

// Started on the monochrome display, as the display selection does it, then back at the end.
TEST(ScreenEnd, EndProgramGivesTheMonochromeDisplayBack) {
  machine::Machine m;
  m.equipment = kMonochromeEquipment;
  m.video.mode = AdapterMode::Mono80;
  testing::TestHost h(m);
  Platform p(m, h);
  ASSERT_EQ(p.screen.mode_at_start, AdapterMode::Mono80);

  // This only changes the equipment byte; the colour display takes over with the mode and width
  // calls that follow, so it has to come before them.
  set_adapter_bits(p, 2);
  locate(p, {}, {}, 1, 6, 7);
  set_screen_mode(p, 0);
  set_width(p, 40);
  EXPECT_EQ(m.video.mode, AdapterMode::Text40) << "the colour display takes over";
  set_screen_mode(p, 1, 0);
  print_text(p, "battle", false);

  end_program(p);
  EXPECT_EQ(m.equipment, kMonochromeEquipment);
  EXPECT_EQ(m.video.mode, AdapterMode::Mono80);
  EXPECT_EQ(p.screen.width, 80);
  EXPECT_TRUE(m.video.cursor_shown);
  EXPECT_EQ(m.video.cursor_start, 6);
  EXPECT_EQ(m.video.cursor_stop, 7);
  EXPECT_FALSE(p.screen.key_line);
  EXPECT_TRUE(h.ended);
}

TEST_F(ScreenTest, EndProgramInTheStartModeKeepsTheScreen) {
  // The program is still in the mode it started in, so ending only adds a line end and shows the
  // cursor.
  print_text(p, "last words", false);
  end_program(p);
  EXPECT_EQ(video().mode, AdapterMode::Text80);
  EXPECT_EQ(row_text(video(), 1, 1, 10), "last words") << "no mode change: nothing cleared";
  EXPECT_EQ(p.screen.row, 2) << "a line end is written";
  EXPECT_TRUE(video().cursor_shown);
  EXPECT_TRUE(h.ended);
}

TEST_F(ScreenTest, EndProgramReturnsFromGraphicsToTheStartModeAndStopsSound) {
  graphics();
  m.tones.enqueue(machine::ToneEntry{500, machine::divisor_for(440)});
  // Without a tone sounding beforehand, the silence checked after the end would prove nothing.
  ASSERT_TRUE(m.tones.sounding());
  end_program(p);
  EXPECT_EQ(video().mode, AdapterMode::Text80);
  EXPECT_FALSE(m.tones.sounding());
  EXPECT_EQ(m.tones.queued(), 0u);
  EXPECT_TRUE(h.ended);
}

TEST_F(ScreenTest, AFatalErrorIsReportedWhereItHappenedAndKeepsTheGraphicsScreen) {
  graphics();
  locate(p, 5, 10);
  print_text(p, "x", false);
  try {
    locate(p, 30, 1);
    FAIL() << "row 30 was accepted";
  } catch (const FatalError& error) {
    // The message starts on a new line, row 6, because the x left the cursor in the middle of row
    // 5. It joins the fault's text with the name of the function that refused. The display bits
    // are as they were at the start, so the graphics mode can stay.
    report_fatal(p, error);
  }
  EXPECT_EQ(video().mode, AdapterMode::Graphics320) << "the message stays readable";
  EXPECT_EQ(row_text(video(), 6, 1, 31), "Illegal function call in locate");
  EXPECT_EQ(p.screen.row, 7);
  EXPECT_EQ(p.screen.column, 1);
  EXPECT_TRUE(h.ended);
}

TEST_F(ScreenTest, BreakIsReportedWithoutAPlace) {
  text40();
  // A break is the user's doing, so the place carried by the error is left out of the message. The
  // line end before it is written even from column 1, which puts it on row 2.
  report_fatal(p, FatalError(Fault::Break, "input_number"));
  EXPECT_EQ(row_text(video(), 2, 1, 8), "*Break* ");
  EXPECT_TRUE(h.ended);
}

TEST(ScreenEnd, AFatalErrorAfterTheAdapterBitsChangedRestoresTheStartDisplay) {
  machine::Machine m;
  m.equipment = kMonochromeEquipment;
  m.video.mode = AdapterMode::Mono80;
  testing::TestHost h(m);
  Platform p(m, h);
  // With the display bits changed the message cannot simply stay on the current screen: the start
  // display has to come back first, unlike in the graphics case above, where the bits were
  // untouched.
  set_adapter_bits(p, 2);
  set_screen_mode(p, 1, 0);
  report_fatal(p, FatalError(Fault::Overflow, "round_to_int"));
  EXPECT_EQ(m.equipment, kMonochromeEquipment);
  EXPECT_EQ(m.video.mode, AdapterMode::Mono80);
  EXPECT_TRUE(h.ended);
}

TEST_F(ScreenTest, TheBellSoundsATone) {
  text40();
  // Code 7 is the one code here that acts on the tone queue and leaves both the cursor and the
  // cell as they were.
  write_character(p, 7);
  EXPECT_TRUE(m.tones.sounding());
  EXPECT_EQ(p.screen.column, 1) << "the bell puts nothing on the screen";
  EXPECT_EQ(video().cell(0, 0).character, ' ');
}

}  // namespace
}  // namespace sg::platform
