// The screens around the battles: display selection, intro, handicap, briefing and end screens.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/flow/display_select.hpp"
#include "game/flow/end_screens.hpp"
#include "game/flow/intro.hpp"
#include "game/flow/setup_screens.hpp"
#include "game/state.hpp"
#include "machine/machine.hpp"
#include "platform/graphics.hpp"
#include "platform/platform.hpp"
#include "platform/screen.hpp"
#include "platform/sound.hpp"
#include "support/keys.hpp"
#include "support/test_host.hpp"

namespace sg::game {
namespace {

using machine::Key;
using namespace testing::keys;
using machine::Video;

// A test host whose keys come only when the program waits for one, as a player answers a
// prompt once it shows. Each answer is handed over at a wait, after `idle` waits with nothing.
class ScreenHost : public sg::testing::TestHost {
 public:
  // The limit of 2000 counts only the waits that reach TestHost, which are those made after the
  // scripted answers have run out. A screen that keeps asking for keys the test did not supply
  // therefore fails instead of hanging. Scripted idle waits return earlier and do not use up the
  // limit.
  explicit ScreenHost(machine::Machine& m) : TestHost(m), machine_(m) { max_idle_waits = 2000; }

  // Queues one batch of keys for one wait, in call order. Keys in the same batch reach the buffer
  // together, so a screen that takes only the first finds the others without waiting again. Keys
  // in separate calls need separate waits. With `idle` at 3, three waits bring nothing and the
  // fourth brings the batch.
  void answer(std::vector<Key> keys, int idle = 0) { answers_.push_back({std::move(keys), idle}); }
  void answer(char c, int idle = 0) { answer(std::vector<Key>{ch(c)}, idle); }
  // Still true after a screen has returned when the screen stopped asking before the script was
  // used up. Tests check it to prove that each scripted batch was really asked for.
  bool answers_left() const { return !answers_.empty(); }

  void wait_for_input() override {
    ++waits;
    // The hook runs before any key is handed over, so a snapshot taken here shows the screen as
    // the player sees it while still being asked, without any effect of the coming answer.
    if (on_wait) on_wait();
    if (!answers_.empty()) {
      Answer& next = answers_.front();
      if (next.idle > 0) {
        --next.idle;
        // An idle wait lets 10 ms pass and returns with the buffer unchanged, so the caller has to
        // cope with a wait that brought no key. Ten idle waits make 100 ms of machine time.
        advance_to(now_us() + 10'000);
        return;
      }
      // The keys are copied to the machine before the pop, because `next` refers to the front
      // element and is invalid once that element is removed.
      for (const Key& key : next.keys) machine_.keys.push(key);
      answers_.pop_front();
      return;
    }
    TestHost::wait_for_input();  // fails the test once it has waited too long
  }

  void wait_until(int64_t t_us) override {
    // Called before time moves on, so the hook sees the screen as it stands at the start of the
    // pause. Keys it pushes count as typed during that pause.
    if (on_wait_until) on_wait_until();
    TestHost::wait_until(t_us);
  }

  // Counts every wait for a key, idle ones included. It stays at 0 when a screen finds all its
  // keys already in the buffer, which is how tests prove that typed-ahead keys were used.
  int waits = 0;
  std::function<void()> on_wait;
  std::function<void()> on_wait_until;

 private:
  struct Answer {
    std::vector<Key> keys;
    int idle = 0;
  };
  machine::Machine& machine_;
  std::deque<Answer> answers_;
};

// The characters of a row from a column on (both 1-based).
std::string text_at(const Video& v, int row, int column, size_t length) {
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    // Cells are addressed from 0 while rows and columns here start at 1: row 2, column 8 reads
    // cell(1, 7). There is no wrap to the next row, so column + length - 1 must stay within the
    // screen width.
    out += static_cast<char>(v.cell(row - 1, column - 1 + static_cast<int>(i)).character);
  }
  return out;
}

std::string row_text(const Video& v, int row) {
  return text_at(v, row, 1, 40);
}

uint8_t attribute_at(const Video& v, int row, int column) {
  return v.cell(row - 1, column - 1).attribute;
}

bool screen_contains(const Video& v, const std::string& text) {
  // Rows are searched one at a time, so a text that is split over two rows is not found.
  for (int row = 1; row <= machine::kTextRows; ++row) {
    if (row_text(v, row).find(text) != std::string::npos) return true;
  }
  return false;
}

// Where a text is expected: row, column, attribute of its first cell, the text.
struct Placed {
  int row;
  int column;
  uint8_t attribute;
  std::string text;
};

// Only the first cell's attribute is compared, so a row that changes colour needs one entry for
// each coloured part. The handicap screen's row 10 is split this way at columns 1 and 23.
// Expectations do not stop at the first mismatch, so one run reports every entry that is off.
void expect_placed(const Video& v, const std::vector<Placed>& table) {
  for (const Placed& e : table) {
    EXPECT_EQ(text_at(v, e.row, e.column, e.text.size()), e.text)
        << "row " << e.row << ", column " << e.column;
    EXPECT_EQ(attribute_at(v, e.row, e.column), e.attribute)
        << "attribute at row " << e.row << ", column " << e.column;
  }
}

class FlowTest : public ::testing::Test {
 protected:
  // The order of these members matters: the host is built on the machine and the platform on both,
  // and members are constructed in the order of declaration. Each test gets a new fixture, so no
  // screen, buffer or game state carries over from one test to the next.
  machine::Machine m;
  ScreenHost h{m};
  platform::Platform p{m, h};
  GameState s;

  // Keeps a copy of the screen at every wait for a key.
  std::vector<Video> snapshots;
  void record_waits() {
    // Replaces any earlier wait hook. Idle waits are recorded too, so the number of snapshots
    // equals the number of waits made since this call. The hook captures the fixture, which
    // outlives the host's use of it.
    h.on_wait = [this] { snapshots.push_back(m.video); };
  }
};

constexpr uint8_t kWhiteOnBlack = 0x07;
// In a text attribute the top bit (0x80) means blinking and the low four bits are the foreground
// colour: 0x84 is blinking with colour 4, and 0x85 is blinking with colour 5.
constexpr uint8_t kBlinkingRed = 0x84;
constexpr uint8_t kBlinkingMagenta = 0x85;

// ----------------------------------------------------------------------------------------------
// Display selection

struct EquipmentCase {
  uint8_t before;
  uint8_t after;
};

class DisplaySelectTest : public FlowTest, public ::testing::WithParamInterface<EquipmentCase> {};

// Bits 4 and 5 of the equipment byte (0x30) hold the display type. The expected result is those
// two bits replaced by 0x20 and the others unchanged.
TEST_P(DisplaySelectTest, MarksTheColourAdapterAndKeepsTheOtherBits) {
  m.equipment = GetParam().before;
  select_colour_display(p);
  EXPECT_EQ(m.equipment, GetParam().after);
}

// 0xFF without 0x30 is 0xCF, and with 0x20 set it is 0xEF. 0xCD already has both display bits
// clear, so it only gains 0x20 and becomes 0xED. 0x00 shows that the bit is set even when no other
// equipment is marked.
INSTANTIATE_TEST_SUITE_P(Equipment, DisplaySelectTest,
                         ::testing::Values(EquipmentCase{0x21, 0x21},  // colour, 80 columns
                                           EquipmentCase{0x11, 0x21},  // colour, 40 columns
                                           EquipmentCase{0x31, 0x21},  // monochrome
                                           EquipmentCase{0x00, 0x20},
                                           EquipmentCase{0xFF, 0xEF},    // every other bit kept
                                           EquipmentCase{0xCD, 0xED}));  // drives, coprocessor

TEST_F(FlowTest, DisplaySelectionGivesFortyColumnTextWithAnUnderlineCursor) {
  select_colour_display(p);
  EXPECT_FALSE(machine::is_graphics(m.video.mode));
  EXPECT_EQ(machine::columns_of(m.video.mode), 40);
  EXPECT_EQ(p.screen.width, 40);
  EXPECT_TRUE(m.video.cursor_shown);
  EXPECT_EQ(m.video.cursor_start, 6);
  EXPECT_EQ(m.video.cursor_stop, 7);
}

TEST(DisplaySelectMono, StartedOnTheMonochromeDisplayItIsGivenBackAtTheEnd) {
  machine::Machine m;
  // The monochrome state has to be in the machine before the host and platform are built on it.
  // The fixture builds all three together, so this test makes its own.
  m.equipment = 0x31;
  m.video.mode = machine::AdapterMode::Mono80;
  ScreenHost h{m};
  platform::Platform p{m, h};
  select_colour_display(p);
  // Only the display bits are compared here: they were 0x30 in 0x31 and must now be 0x20. The full
  // byte is compared after end_program, when the original value has to be back.
  EXPECT_EQ(m.equipment & machine::kEquipmentDisplayMask, 0x20);
  EXPECT_FALSE(machine::is_graphics(m.video.mode));
  EXPECT_EQ(machine::columns_of(m.video.mode), 40);
  platform::end_program(p);
  EXPECT_EQ(m.equipment, 0x31) << "the user's display setting comes back";
  EXPECT_EQ(m.video.mode, machine::AdapterMode::Mono80);
  EXPECT_TRUE(h.ended);
}

// ----------------------------------------------------------------------------------------------
// Intro banner

struct PauseSeen {
  uint8_t palette;
  std::string upper;  // row 2, columns 8 to 18
  std::string lower;  // row 23, columns 25 to 35
};

TEST_F(FlowTest, IntroFlashesThreeCyclesAndLeavesTheLowerCaption) {
  std::vector<PauseSeen> pauses;
  // Records what is on screen at the start of each pause, so the list holds one entry for each
  // state the player gets to look at.
  h.on_wait_until = [&] {
    pauses.push_back({m.video.palette, text_at(m.video, 2, 8, 11), text_at(m.video, 23, 25, 11)});
  };
  intro_banner(p, s);

  const std::string blanks(11, ' ');
  const std::string upper = "KORBA DISK ";
  // The spaces after the first \x01 are part of the caption and also end the hex escape. One
  // symbol, two spaces, six letters and signs, one space and one symbol make the 11 characters of
  // columns 25 to 35.
  const std::string lower = "\x01  ENJOY! \x01";
  // Upper caption erased with blanks; cells never written are blanks as well.
  const std::vector<PauseSeen> expected = {
      {0, blanks, blanks}, {1, upper, blanks}, {0, blanks, lower},
      {1, upper, blanks},  {0, blanks, lower}, {1, upper, blanks},
  };
  // A fatal check, because the loop below indexes `pauses` by the positions of `expected`.
  ASSERT_EQ(pauses.size(), expected.size()) << "six pauses, three in each palette";
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(pauses[i].palette, expected[i].palette) << "pause " << i;
    EXPECT_EQ(pauses[i].upper, expected[i].upper) << "pause " << i;
    EXPECT_EQ(pauses[i].lower, expected[i].lower) << "pause " << i;
  }
  // The clock starts at 0 and is moved only by the banner's own pauses, so its final value is
  // their sum. Any additional delay in the banner would show up here.
  EXPECT_EQ(h.now_us(), 6 * kIntroPauseUs) << "each pause lasts kIntroPauseUs";
  EXPECT_FLOAT_EQ(s.cycle_count, 4);
  EXPECT_EQ(m.video.mode, machine::AdapterMode::Graphics320);
  EXPECT_EQ(m.video.palette, 1);
  EXPECT_EQ(m.video.graphics_background, 0);
  // In the last pause the upper caption is still showing, so the banner changes the screen once
  // more after that pause: it erases the upper caption and writes the lower one, which is what the
  // next screen finds.
  EXPECT_EQ(text_at(m.video, 23, 25, 11), lower);
  EXPECT_EQ(text_at(m.video, 2, 8, 11), blanks);
  EXPECT_EQ(h.waits, 0) << "the banner reads no keys";
}

// The banner reads no keys: those typed before it and during its pauses (a host takes keys while
// time passes) wait in the buffer, in typing order, scan codes and all, and answer the handicap
// prompt that follows.
TEST_F(FlowTest, IntroKeysTypedMeanwhileStayInTheBuffer) {
  m.keys.push(ch('1'));
  m.keys.push(kUp);
  int pause = 0;
  h.on_wait_until = [&] {
    ++pause;
    if (pause == 2) m.keys.push(kBackspace);
    if (pause == 4) m.keys.push(ch('2'));
    if (pause == 6) m.keys.push(kEnter);
  };
  intro_banner(p, s);
  // The last key is pushed in pause 6, so fewer pauses would leave the buffer short and make the
  // checks below misleading.
  ASSERT_EQ(pause, 6);

  std::vector<Key> waiting;
  while (const std::optional<Key> key = m.keys.pop()) waiting.push_back(*key);
  const std::vector<Key> typed = {ch('1'), kUp, kBackspace, ch('2'), kEnter};
  EXPECT_EQ(waiting, typed);

  // Popping the keys for the comparison emptied the buffer, so the same sequence is put back
  // before the prompt reads it.
  for (const Key& key : typed) m.keys.push(key);
  handicap_screen(p, s);
  // The arrow does nothing at the prompt, the backspace takes the 1 back.
  EXPECT_EQ(s.handicap, 2);
  EXPECT_TRUE(m.keys.empty());
}

TEST_F(FlowTest, IntroEmblemIsFilledAndKeepsClearOfTheCaptions) {
  std::optional<Video> first_pause;
  h.on_wait_until = [&] {
    // Only the first pause is kept. Neither caption has been written by then, so the pixels are
    // those of the emblem alone.
    if (!first_pause) first_pause = m.video;
  };
  intro_banner(p, s);
  ASSERT_TRUE(first_pause);
  const Video& v = *first_pause;

  // Every fill's starting point ends in its fill colour.
  struct Seed {
    int x, y, colour;
  };
  for (const Seed& seed :
       {Seed{140, 100, 3}, Seed{160, 100, 1}, Seed{100, 70, 1}, Seed{150, 150, 1}, Seed{200, 70, 1},
        Seed{100, 150, 1}, Seed{40, 100, 3}, Seed{240, 100, 3}, Seed{65, 100, 2}, Seed{260, 100, 2},
        Seed{195, 20, 2}}) {
    EXPECT_EQ(v.pixel(seed.x, seed.y), seed.colour) << "fill at " << seed.x << "," << seed.y;
  }
  // Stroke 17 lies below the screen and is drawn along the bottom row.
  for (int x = 85; x <= 98; ++x) EXPECT_EQ(v.pixel(x, 199), 3) << "x " << x;
  // Opposite corners of the screen stay background. A fill that escaped through a gap in its
  // outline would spread over the area around the emblem and colour them.
  EXPECT_EQ(v.pixel(0, 0), 0);
  EXPECT_EQ(v.pixel(319, 199), 0);
  // The caption cells lie on background pixels.
  auto cells_clear = [&](int row, int first_column, int last_column) {
    // A character cell is 8 by 8 pixels. Row 2, columns 8 to 18 covers y 8 to 15 and x 56 to 143;
    // row 23, columns 25 to 35 covers y 176 to 183 and x 192 to 279.
    for (int y = 8 * (row - 1); y < 8 * row; ++y) {
      for (int x = 8 * (first_column - 1); x < 8 * last_column; ++x) {
        if (v.pixel(x, y) != 0) return false;
      }
    }
    return true;
  };
  EXPECT_TRUE(cells_clear(2, 8, 18));
  EXPECT_TRUE(cells_clear(23, 25, 35));

  // The faces: white, cyan and magenta in palette 1; every colour is used.
  std::array<int, 4> counts{};
  // The pixel value is used directly as the index, so it has to be one of the four colours 0 to 3
  // of this mode.
  for (uint8_t px : v.pixels) ++counts[px];
  for (int c = 1; c <= 3; ++c) EXPECT_GT(counts[static_cast<size_t>(c)], 1000) << "colour " << c;
  // The emblem's large faces fill through a queue that stays far below its capacity.
  EXPECT_LT(p.graphics.fill_queue_peak, platform::kFillQueueCapacity / 8);
}

// ----------------------------------------------------------------------------------------------
// Handicap screen

struct HandicapCase {
  std::string typed;
  int16_t stored;
};

class HandicapTest : public FlowTest, public ::testing::WithParamInterface<HandicapCase> {};

TEST_P(HandicapTest, StoresTheNumberAsTyped) {
  // Starts from a value that no case expects, so each case proves that the screen wrote the field.
  // This matters most for the empty entry, where Enter alone must store 0 and not keep the old
  // handicap. The entry 2.5 is stored as 3, so fractions are rounded and not cut off.
  s.handicap = 99;
  std::vector<Key> keys;
  for (char c : GetParam().typed) keys.push_back(ch(c));
  keys.push_back(kEnter);
  // The digits and Enter go in as one batch and must be queued before the call, because the screen
  // does not return until the entry is finished.
  h.answer(keys);
  handicap_screen(p, s);
  EXPECT_EQ(s.handicap, GetParam().stored) << "typed \"" << GetParam().typed << "\"";
}

// No check against the 0 to 5 the screen offers.
INSTANTIATE_TEST_SUITE_P(Typed, HandicapTest,
                         ::testing::Values(HandicapCase{"3", 3}, HandicapCase{"7", 7},
                                           HandicapCase{"-2", -2}, HandicapCase{"100", 100},
                                           HandicapCase{"", 0}, HandicapCase{"2.5", 3}));

TEST_F(FlowTest, HandicapScreenTexts) {
  platform::set_screen_mode(p, 1, 0);  // the banner leaves the graphics screen
  record_waits();
  h.answer({ch('4'), kEnter});
  handicap_screen(p, s);
  ASSERT_FALSE(snapshots.empty());
  // The first snapshot is the prompt before anything is typed. The checks on `m.video` at the end
  // look at the screen after the entry, when the typed digit shows.
  const Video& v = snapshots.front();
  EXPECT_EQ(v.mode, machine::AdapterMode::Text40);
  expect_placed(v, {
                       {3, 10, kWhiteOnBlack, "Before we begin...."},
                       {6, 3, 14, "ENEMY ROCKET PERFORMANCE HANDICAP:"},
                       {8, 1, kWhiteOnBlack, "  0=MISSION-IMPOSSIBLE  1=VERY FAST"},
                       {10, 1, kWhiteOnBlack, "  2=EXPERT            "},
                       {10, 23, 2, "  3=NORMAL"},
                       {12, 1, kWhiteOnBlack, "  4=PRACTICE            5=JUNIOR   ? "},
                   });
  EXPECT_EQ(attribute_at(v, 10, 25), 2) << "the 3 of NORMAL is green";
  EXPECT_EQ(attribute_at(v, 12, 38), kWhiteOnBlack);
  // Together with the table above, these rows show that nothing of the earlier graphics screen or
  // of the menu spills onto other lines.
  for (int row : {1, 2, 4, 5, 7, 9, 11, 13}) {
    EXPECT_EQ(row_text(v, row), std::string(40, ' ')) << "row " << row;
  }
  // The video state counts from 0, so 11 is row 12. The prompt on that row is 37 characters long
  // and ends in column 37, which puts the cursor at index 37, column 38.
  EXPECT_EQ(v.cursor_row, 11);
  EXPECT_EQ(v.cursor_column, 37) << "the entry starts after \"? \", in column 38";
  // No line end after the entry: the cursor stays on row 12.
  EXPECT_EQ(text_at(m.video, 12, 38, 1), "4");
  EXPECT_EQ(m.video.cursor_row, 11);
}

TEST_F(FlowTest, HandicapTypedDuringTheIntroIsTaken) {
  // The keys are in the buffer before the screen starts. Unlike the warhead question of the
  // briefing, this prompt does not discard what was typed ahead, so it finishes without a single
  // wait.
  m.keys.push(ch('5'));
  m.keys.push(kEnter);
  handicap_screen(p, s);
  EXPECT_EQ(s.handicap, 5);
  EXPECT_EQ(h.waits, 0);
}

// ----------------------------------------------------------------------------------------------
// Briefing

TEST(WarheadChoice, OnlyKeysWorthMoreThanZeroChoose) {
  struct Case {
    std::string key;
    int16_t size;
  };
  // A key is passed as a string: one character for ordinary keys, a zero character followed by the
  // scan code for the others. Those strings need an explicit length of 2, since a plain literal
  // would end at the zero and arrive as an empty string.
  const std::vector<Case> cases = {
      {"1", 1},
      {"2", 2},
      {"3", 3},
      {"5", 5},
      {"9", 9},  // 1 and 2 too, though not offered
      {"0", 0},
      {"a", 0},
      {"Y", 0},
      {" ", 0},
      {"-", 0},
      {".", 0},
      {"\r", 0},
      {std::string("\0H", 2), 0},  // up arrow
      {std::string("\0;", 2), 0},  // F1
      {"\x1b", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(warhead_choice(c.key), c.size) << "key " << c.key;
}

// Compared character for character, leading spaces included. The four warhead choices start in
// column 3 with spaces, so the attribute checked there is that of a space printed in the colour of
// the line.
const std::vector<Placed> kInstructions = {
    {1, 10, kBlinkingMagenta, "HALOVANT-SKYWARD-GUARD"},
    {4, 5, kWhiteOnBlack, "You are the commander of an"},
    {5, 3, kWhiteOnBlack, "anti-ballistic missile defense system."},
    {6, 3, kWhiteOnBlack, "Your mission is to defend the ZOR"},
    {7, 3, kWhiteOnBlack, "East coast sites from the enemy."},
    {9, 5, kWhiteOnBlack, "The enemy has 12 missiles to fire"},
    {10, 3, kWhiteOnBlack, "at your 6 locations.  Your missiles"},
    {11, 3, kWhiteOnBlack, "will destroy his if within range."},
    {12, 3, kWhiteOnBlack, "You may choose the megatonnage of"},
    {13, 3, kWhiteOnBlack, "your missiles, but will get a higher"},
    {14, 3, kWhiteOnBlack, "score with smaller warhead sizes."},
    {15, 3, kWhiteOnBlack, "The ememy does have MIRV capability."},
    {18, 3, kWhiteOnBlack, "WHAT SIZE (3-9) WARHEAD DO YOU WANT?:"},
    {20, 3, kWhiteOnBlack, "       3=SMALL (EXPERT)"},
    {21, 3, 2, "       4=NORMAL(GOOD)"},
    {22, 3, kWhiteOnBlack, "       5=BIG   (BEGINNER)"},
    {23, 3, kWhiteOnBlack, "       9=WOW!  (CHICKEN)"},
};

// Codes 0x18 to 0x1B are the up, down, right and left arrow symbols of the character set. The
// coloured symbol and its description are separate entries because the attribute changes between
// them: "(Esc)" fills columns 1 to 5, so its text starts in column 6.
const std::vector<Placed> kControls = {
    {4, 1, kWhiteOnBlack, " **** MISSILE CONTROLS FOR ZARN ****"},
    {6, 3, kWhiteOnBlack, "YOU CONTROL THE TARGET AREA OF YOUR"},
    {7, 1, kWhiteOnBlack, "ABM'S THRU THE USE OF THE DIRECTIONAL"},
    {8, 1, kWhiteOnBlack, "KEYS:"},
    {10, 1, kBlinkingRed, "\x18"},
    {10, 2, kWhiteOnBlack, "  -RAISES SIGHTS"},
    {11, 1, kBlinkingRed, "\x19"},
    {11, 2, kWhiteOnBlack, "  -LOWERS SIGHTS"},
    {12, 1, kBlinkingRed, "\x1a"},
    {12, 2, kWhiteOnBlack, "  -MOVES SIGHTS TO RIGHT"},
    {13, 1, kBlinkingRed, "\x1b"},
    {13, 2, kWhiteOnBlack, "  -MOVES SIGHTS TO LEFT"},
    {14, 1, kBlinkingRed, "(Esc)"},
    {14, 6, kWhiteOnBlack, " -KEY LAUNCHES MISSILES"},
    {23, 5, kWhiteOnBlack, "PRESS ANY KEY TO BEGIN....GOOD LUCK!"},
};

TEST_F(FlowTest, BriefingScreensTexts) {
  record_waits();
  // The two answers meet two separate waits: the digit ends the first screen and the space ends
  // the second.
  h.answer('4');
  h.answer(' ');
  briefing_screens(p, s);
  ASSERT_EQ(snapshots.size(), 2U) << "one wait for the warhead, one for the controls screen";
  const Video& instructions = snapshots[0];
  EXPECT_EQ(instructions.mode, machine::AdapterMode::Text40);
  expect_placed(instructions, kInstructions);
  for (int row : {2, 3, 8, 16, 17, 19, 24, 25}) {
    EXPECT_EQ(row_text(instructions, row), std::string(40, ' ')) << "row " << row;
  }
  // Cleared in blue on black, the colour set just before clearing.
  EXPECT_EQ(attribute_at(instructions, 2, 1), 0x01);
  // Column 9 lies just before the title. It still has the colour of the cleared screen, which
  // shows that the blinking attribute starts with the title itself.
  EXPECT_EQ(attribute_at(instructions, 1, 9), 0x01);

  const Video& controls = snapshots[1];
  expect_placed(controls, kControls);
  // The title did not fit after column 18 of row 3 and went to row 4.
  EXPECT_EQ(row_text(controls, 3), std::string(40, ' '));
  // The title is 36 characters long counting its leading space, so it ends in column 36 and the
  // last four columns stay blank.
  EXPECT_EQ(text_at(controls, 4, 37, 4), "    ");
  for (int row : {1, 2, 5, 9, 15, 22, 24, 25}) {
    EXPECT_EQ(row_text(controls, row), std::string(40, ' ')) << "row " << row;
  }
  EXPECT_EQ(s.warhead_size, 4);
}

TEST_F(FlowTest, BriefingIgnoresEveryKeyButADigitAboveZero) {
  // Neither this old size nor the digits typed ahead may survive. A result of 7 would mean that no
  // choice was stored, and 3 or 8 that the buffer was not emptied before the question.
  s.warhead_size = 7;
  m.keys.push(ch('3'));  // typed ahead: discarded before the choice
  m.keys.push(ch('8'));
  record_waits();
  h.answer('0');
  // Five keys in one batch: the screen has to read and drop each of them before the next batches
  // can be used. The arrow and F1 arrive as two-character keys.
  h.answer({ch('a'), kEnter, kUp, kF1, kEsc});
  h.answer({ch('Y'), ch('-')}, 3);
  h.answer('2');
  h.answer(' ');
  briefing_screens(p, s);
  EXPECT_EQ(s.warhead_size, 2) << "2 is taken although the screen offers 3 to 9";
  // Fatal, because the next check indexes from the end of the list. The last snapshot belongs to
  // the controls screen, so the one before it is the last taken at the warhead question.
  ASSERT_GE(snapshots.size(), 4U);
  // Nothing of the ignored keys shows.
  EXPECT_EQ(snapshots[0].cells, snapshots[snapshots.size() - 2].cells);
  EXPECT_FALSE(h.answers_left());
}

TEST_F(FlowTest, BriefingAKeyAfterTheDigitEndsTheControlsScreenAtOnce) {
  // Both keys arrive at the same wait. The warhead question takes the 6 and leaves the x, and the
  // controls screen does not empty the buffer first, so the x ends it before the player can read
  // it.
  h.answer({ch('6'), ch('x')});
  briefing_screens(p, s);
  EXPECT_EQ(s.warhead_size, 6);
  EXPECT_EQ(h.waits, 1) << "the controls screen found its key waiting";
  EXPECT_TRUE(m.keys.empty());
}

TEST_F(FlowTest, BriefingAnArrowAtTheControlsScreenIsConsumedWhole) {
  h.answer('9');
  h.answer({kLeft});
  briefing_screens(p, s);
  EXPECT_EQ(s.warhead_size, 9);
  EXPECT_TRUE(m.keys.empty()) << "nothing of the arrow is left for the first battle pass";
}

TEST_F(FlowTest, BriefingAfterABattleStartsFromTheGraphicsScreen) {
  // Leaves the kind of screen a battle would: graphics mode, a line from corner to corner and text
  // in the bottom row. The briefing has to switch to text mode and clear all of it, and the check
  // of row 25 covers the place where the text stood.
  platform::set_screen_mode(p, 1, 0);
  platform::set_colour(p, 0, 0);
  platform::draw_line(p, platform::Point{0, 0}, platform::Point{319, 199}, 3);
  platform::locate(p, 25, 5);
  platform::print_text(p, "QUA", false);
  record_waits();
  h.answer('5');
  h.answer(' ');
  briefing_screens(p, s);
  ASSERT_EQ(snapshots.size(), 2U);
  EXPECT_EQ(snapshots[0].mode, machine::AdapterMode::Text40);
  expect_placed(snapshots[0], kInstructions);
  EXPECT_EQ(row_text(snapshots[0], 25), std::string(40, ' '));
  EXPECT_EQ(s.warhead_size, 5);
}

// ----------------------------------------------------------------------------------------------
// End screens: the decisions

TEST(EndScreenDecisions, OnlyTheWholeLettersAnswer) {
  struct Case {
    std::string key;
    // This is the type returned by yes_no, not the private struct of the same name inside
    // ScreenHost.
    Answer answer;
  };
  // The whole string has to be the letter. A zero character followed by Y is a key whose scan code
  // happens to equal that letter, and "YY" is too long, so neither is an answer. The empty string
  // stands for no key.
  for (const Case& c : std::vector<Case>{{"Y", Answer::Yes},
                                         {"y", Answer::Yes},
                                         {"N", Answer::No},
                                         {"n", Answer::No},
                                         {"", Answer::Other},
                                         {"x", Answer::Other},
                                         {"\r", Answer::Other},
                                         {"\x1b", Answer::Other},
                                         {std::string("\0Y", 2), Answer::Other},
                                         {std::string("\0H", 2), Answer::Other},
                                         {"YY", Answer::Other}}) {
    EXPECT_EQ(yes_no(c.key), c.answer) << "key " << c.key;
  }
}

TEST(EndScreenDecisions, HighScoreOnlyRisesOnAGreaterScore) {
  EXPECT_EQ(settled_high_score(60, 40), 60);
  EXPECT_EQ(settled_high_score(40, 40), 40);
  EXPECT_EQ(settled_high_score(0, 0), 0);
  EXPECT_EQ(settled_high_score(20, 50), 50);
}

TEST(EndScreenDecisions, HandicapGoesDownByOneNotBelowZero) {
  struct Case {
    int16_t before;
    int16_t after;
  };
  // The lowest value needs care: -32768 minus 1 does not fit in 16 bits and would wrap to 32767,
  // so the limit at 0 has to be applied before the result is narrowed. In the same way -2 gives 0
  // and not -3.
  for (const Case& c :
       std::vector<Case>{{9, 8}, {5, 4}, {1, 0}, {0, 0}, {-2, 0}, {-32768, 0}, {32767, 32766}}) {
    EXPECT_EQ(lowered_handicap(c.before), c.after) << "from " << c.before;
  }
}

TEST(EndScreenDecisions, StandingCitiesAreCounted) {
  GameState s;
  // A new GameState has no city standing, so a test that needs cities has to set them alive first.
  EXPECT_EQ(standing_cities(s), 0);
  for (City& city : s.city_table) city.alive = 1;
  EXPECT_EQ(standing_cities(s), 6);
  s.city_table[1].alive = 0;
  s.city_table[4].alive = 0;
  EXPECT_EQ(standing_cities(s), 4);
}

// ----------------------------------------------------------------------------------------------
// Defeat screen

struct DefeatCase {
  // The score is compared with the high score held before the screen. The row texts that follow
  // are what must be visible afterwards, numbers with the spaces printed around them included.
  float score;
  float high_before;
  float high_after;
  std::string score_row;    // row 14 from column 6, one row above where it was written
  std::string highest_row;  // row 16 from column 1
  std::string next_row;     // row 17
};

class DefeatTest : public FlowTest, public ::testing::WithParamInterface<DefeatCase> {};

TEST_P(DefeatTest, SettlesTheHighScoreBeforeShowingIt) {
  const DefeatCase& c = GetParam();
  s.score = c.score;
  s.high_score = c.high_before;
  s.handicap = 3;
  s.warhead_size = 5;
  platform::set_screen_mode(p, 1, 0);
  h.answer('n');
  // The call returns only after a valid answer, and the checks below read the screen left behind.
  // Scoring 60 against 40 must show 60 as the highest, so the high score is settled before the
  // line is printed.
  EXPECT_EQ(defeat_screen(p, s), Phase::End);
  EXPECT_FLOAT_EQ(s.high_score, c.high_after);
  const Video& v = m.video;
  EXPECT_EQ(text_at(v, 14, 6, c.score_row.size()), c.score_row);
  EXPECT_EQ(row_text(v, 16), c.highest_row);
  EXPECT_EQ(row_text(v, 17), c.next_row);
  // Losing leaves the handicap and the warhead size alone. Of the two end screens, only the
  // victory screen lowers the handicap.
  EXPECT_EQ(s.handicap, 3);
  EXPECT_EQ(s.warhead_size, 5);
}

std::string padded(const std::string& text) {
  // The text must have at most 40 characters. The subtraction is unsigned, so a longer one would
  // ask for a huge number of spaces and the string constructor would throw.
  return text + std::string(40 - text.size(), ' ');
}

// With a two-digit score the highest-score line is exactly 40 characters and needs no padding. One
// digit makes it 39, so it is padded by one space. Three digits would make 41, so " POINTS." as a
// whole moves to row 17.
INSTANTIATE_TEST_SUITE_P(
    Scores, DefeatTest,
    ::testing::Values(DefeatCase{60, 40, 60, "YOUR SCORE IS  60  POINTS.",
                                 " THE HIGHEST SCORE TODAY IS  60  POINTS.", std::string(40, ' ')},
                      DefeatCase{40, 40, 40, "YOUR SCORE IS  40  POINTS.",
                                 " THE HIGHEST SCORE TODAY IS  40  POINTS.", std::string(40, ' ')},
                      DefeatCase{0, 0, 0, "YOUR SCORE IS  0  POINTS.",
                                 padded(" THE HIGHEST SCORE TODAY IS  0  POINTS."),
                                 std::string(40, ' ')},
                      DefeatCase{20, 50, 50, "YOUR SCORE IS  20  POINTS.",
                                 " THE HIGHEST SCORE TODAY IS  50  POINTS.", std::string(40, ' ')},
                      // Three digits leave no room for " POINTS.", which goes to the next row.
                      DefeatCase{105, 80, 105, "YOUR SCORE IS  105  POINTS.",
                                 padded(" THE HIGHEST SCORE TODAY IS  105 "), padded(" POINTS.")}));

TEST_F(FlowTest, DefeatScreenTextsStandOneRowAboveWhereTheyWereWritten) {
  s.score = 12;
  s.high_score = 30;
  platform::set_screen_mode(p, 1, 0);
  record_waits();
  h.answer('y');
  EXPECT_EQ(defeat_screen(p, s), Phase::Battle);
  ASSERT_EQ(snapshots.size(), 1U);
  const Video& v = snapshots[0];
  EXPECT_EQ(row_text(v, 5), padded("        YOU SHOULD BE DEMOTED!"));
  EXPECT_EQ(row_text(v, 9), padded("    ALL CITIES HAVE BEEN DESTROYED"));
  EXPECT_EQ(row_text(v, 14), padded("     YOUR SCORE IS  12  POINTS."));
  EXPECT_EQ(row_text(v, 16), " THE HIGHEST SCORE TODAY IS  30  POINTS.");
  EXPECT_EQ(row_text(v, 23), padded("    DO YOU WISH TO PLAY AGAIN (Y/N)?"));
  // These 20 rows and the five checked above cover all 25, so any stray text fails the test.
  for (int row : {1, 2, 3, 4, 6, 7, 8, 10, 11, 12, 13, 15, 17, 18, 19, 20, 21, 22, 24, 25}) {
    EXPECT_EQ(row_text(v, row), std::string(40, ' ')) << "row " << row;
  }
  // White on red: background 4, palette 1, not the bright set.
  EXPECT_EQ(v.graphics_background, 4);
  EXPECT_EQ(v.palette, 1);
  EXPECT_FALSE(v.bright);
}

struct AnswerCase {
  // The outer list has one entry for each wait, and each inner list holds the keys that arrive
  // together at that wait.
  std::vector<std::vector<Key>> answers;
  Phase next;
};

TEST_F(FlowTest, DefeatScreenAnswers) {
  const std::vector<AnswerCase> cases = {
      {{{ch('y')}}, Phase::Battle},
      {{{ch('Y')}}, Phase::Battle},
      {{{ch('n')}}, Phase::End},
      {{{ch('N')}}, Phase::End},
      // Anything else is read and dropped: other letters, Enter, Esc, arrows (whose second
      // character is the scan code, "H" for up).
      {{{ch('x'), kEnter}, {kEsc}, {kUp, Key{0, 'N'}}, {ch('a'), ch('N')}}, Phase::End},
      {{{kF1}, {ch('q')}, {ch('Y')}}, Phase::Battle},
  };
  // All cases share one host and platform, so each must use up its script and leave the buffer
  // empty. A leftover key would answer the next case. Key{0, 'N'} has the scan code N but no
  // character, so it must not count as a no.
  for (const AnswerCase& c : cases) {
    for (const std::vector<Key>& a : c.answers) h.answer(a);
    EXPECT_EQ(defeat_screen(p, s), c.next);
    EXPECT_FALSE(h.answers_left());
    EXPECT_TRUE(m.keys.empty());
  }
}

// ----------------------------------------------------------------------------------------------
// Victory screen

class VictoryTest : public FlowTest {
 protected:
  // Three of six cities are lost, which leaves the 3 shown on screen. The score of 17 plus 50 for
  // the victory gives 67, which beats the high score of 40, and the handicap goes from 3 to 2.
  void SetUp() override {
    for (City& city : s.city_table) city.alive = 1;
    s.city_table[1].alive = 0;
    s.city_table[3].alive = 0;
    s.city_table[4].alive = 0;
    s.score = 17;
    s.high_score = 40;
    s.handicap = 3;
    s.warhead_size = 3;
    platform::set_screen_mode(p, 1, 0);
  }
};

TEST_F(VictoryTest, TextsBeforeAndAfterTheWarheadQuestion) {
  record_waits();
  h.answer('y');
  h.answer('n');
  EXPECT_EQ(victory_screen(p, s), Phase::Battle);
  ASSERT_EQ(snapshots.size(), 2U);

  // Taken at the play-again question. The same table serves both snapshots: as listed here, and
  // one row higher after the second question has scrolled the screen.
  const Video& first = snapshots[0];
  const std::vector<std::pair<int, std::string>> rows = {
      {4, "           CONGRATULATIONS! "},
      {8, "     YOU HAVE WON THE BATTLE.."},
      {10, "     3  ZOR LOCATIONS REMAIN"},
      {12, "    YOUR SCORE IS : 67 "},
      {13, "    THE HIGHEST SCORE IS: 67  POINTS"},
      {19, "    THE ENEMY'S WARHEAD PERFORMANCE "},
      {20, "      IS NOW  2 "},
      {22, "    DO YOU WISH TO PLAY AGAIN (Y/N)"},
  };
  for (const auto& [row, text] : rows) EXPECT_EQ(row_text(first, row), padded(text)) << row;
  EXPECT_EQ(row_text(first, 23), std::string(40, ' ')) << "no warhead question yet";
  // Bright white on light blue.
  EXPECT_EQ(first.graphics_background, 9);
  EXPECT_TRUE(first.bright);
  EXPECT_EQ(first.palette, 1);

  // The warhead question fills its row to column 40; its line end scrolls everything up a row.
  const Video& second = snapshots[1];
  for (const auto& [row, text] : rows) EXPECT_EQ(row_text(second, row - 1), padded(text)) << row;
  // The question is exactly 40 characters wide. It is written in row 23, the scroll moves it to
  // 22, and the play-again line goes from 22 to 21.
  EXPECT_EQ(row_text(second, 22), "     CHANGE YOU WARHEAD SIZE? (Y/N)     ");
  EXPECT_EQ(row_text(second, 23), std::string(40, ' '));
  EXPECT_EQ(row_text(second, 24), std::string(40, ' '));

  EXPECT_FLOAT_EQ(s.score, 67) << "the flat 50 for a won battle";
  EXPECT_FLOAT_EQ(s.high_score, 67);
  EXPECT_EQ(s.handicap, 2);
  EXPECT_EQ(s.warhead_size, 3);
}

TEST_F(VictoryTest, HighScoreKeptWhenGreater) {
  s.high_score = 300;
  s.handicap = 0;
  h.answer('n');
  EXPECT_EQ(victory_screen(p, s), Phase::End);
  EXPECT_FLOAT_EQ(s.high_score, 300);
  // Rows 13 and 20 are where the lines were written. The warhead question was not asked, so
  // nothing scrolled as it does after a yes.
  EXPECT_EQ(row_text(m.video, 13), padded("    THE HIGHEST SCORE IS: 300  POINTS"));
  EXPECT_EQ(row_text(m.video, 20), padded("      IS NOW  0 "));
  EXPECT_EQ(s.handicap, 0);
  EXPECT_FALSE(screen_contains(m.video, "CHANGE")) << "no at the first question ends at once";
}

TEST_F(VictoryTest, NegativeHandicapBecomesZero) {
  s.handicap = -7;
  h.answer('N');
  EXPECT_EQ(victory_screen(p, s), Phase::End);
  EXPECT_EQ(s.handicap, 0);
}

TEST_F(VictoryTest, Answers) {
  // No at the first question ends the program. Yes leads to the second question, where no goes
  // straight to the next battle and yes goes back to the briefing to choose a new size.
  const std::vector<AnswerCase> cases = {
      {{{ch('n')}}, Phase::End},
      {{{ch('N')}}, Phase::End},
      {{{ch('y')}, {ch('n')}}, Phase::Battle},
      {{{ch('Y')}, {ch('N')}}, Phase::Battle},
      {{{ch('y')}, {ch('y')}}, Phase::Briefing},
      {{{ch('Y')}, {ch('Y')}}, Phase::Briefing},
      {{{kUp, ch('x')}, {kEnter, ch('Y')}, {std::vector<Key>{Key{0, 'Y'}}}, {kEsc, ch('y')}},
       Phase::Briefing},
  };
  // The game state carries over between the cases, so the score rises and the handicap falls to 0
  // on the way. The phase returned depends only on the answers.
  for (const AnswerCase& c : cases) {
    for (const std::vector<Key>& a : c.answers) h.answer(a);
    EXPECT_EQ(victory_screen(p, s), c.next);
    EXPECT_FALSE(h.answers_left());
  }
}

TEST_F(VictoryTest, WarheadQuestionWaitsThroughNoKeyAtAll) {
  h.answer('y');
  // Fifty waits bring no key before the N arrives. The question must keep waiting and not take an
  // empty read as an answer.
  h.answer('N', 50);
  EXPECT_EQ(victory_screen(p, s), Phase::Battle);
  EXPECT_GE(h.waits, 51);
}

TEST_F(VictoryTest, MelodyPlaysInTheBackgroundInTheSettingsInForce) {
  // Ten idle waits of 10 ms add 100 ms, which stays under the limit of 200 ms checked below. If
  // the screen waited for the melody, the limit would be exceeded.
  h.answer('n', 10);
  // Drops the tones recorded so far, so that the list read later holds only those of the victory
  // melody.
  m.tones.take_started();
  const int64_t before = h.now_us();
  EXPECT_EQ(victory_screen(p, s), Phase::End);
  EXPECT_TRUE(p.music.background);
  EXPECT_LT(h.now_us() - before, 200'000) << "the screen does not wait for the notes";
  // The notes are still queued when the screen returns. Moving the clock on by five seconds lets
  // them all start, so they can be collected.
  h.advance_to(h.now_us() + 5'000'000);
  std::vector<double> notes;
  for (const machine::StartedTone& t : m.tones.take_started()) {
    // Entries with a divisor of 0 have no pitch, as in the silence between notes, and are left out
    // of the count.
    if (t.entry.divisor != 0) notes.push_back(machine::sounded_hz(t.entry));
  }
  ASSERT_EQ(notes.size(), 6U) << "C, D, E, F, A, B";
  for (size_t i = 1; i < notes.size(); ++i) EXPECT_GT(notes[i], notes[i - 1]);
  // One octave from C to B.
  EXPECT_LT(notes.back(), 2 * notes.front());
}

// The notes of the victory take the octave and length the last melody left: after the kill
// melody they are sixteenths four octaves lower than before any melody.
TEST_F(VictoryTest, MelodyAfterTheKillMelodyIsLowAndShort) {
  auto victory_notes = [&](bool after_kill) {
    // Each run gets its own machine, host and platform, since the octave and note length stay with
    // the platform between melodies. The copy of the game state gives both runs the same starting
    // point.
    machine::Machine vm;
    ScreenHost vh{vm};
    platform::Platform vp{vm, vh};
    GameState vs = s;
    if (after_kill) {
      // MB plays in the background, L16 sets sixteenth notes and O0 the lowest octave. The two
      // seconds that follow let this melody finish, and its tones are then discarded so that only
      // the victory notes are compared.
      platform::play_music(vp, "MBL16O0DCAB");
      vh.advance_to(vh.now_us() + 2'000'000);
    }
    vm.tones.take_started();
    vh.answer('n');
    EXPECT_EQ(victory_screen(vp, vs), Phase::End);
    vh.advance_to(vh.now_us() + 5'000'000);
    std::vector<machine::ToneEntry> notes;
    for (const machine::StartedTone& t : vm.tones.take_started()) {
      if (t.entry.divisor != 0) notes.push_back(t.entry);
    }
    return notes;
  };
  const std::vector<machine::ToneEntry> fresh = victory_notes(false);
  const std::vector<machine::ToneEntry> low = victory_notes(true);
  ASSERT_EQ(fresh.size(), 6U);
  ASSERT_EQ(low.size(), 6U);
  for (size_t i = 0; i < 6; ++i) {
    // Each octave halves the frequency, so four octaves give a ratio of 2 x 2 x 2 x 2 = 16. The
    // tolerance allows for the whole-number divisors, which cannot hit every pitch exactly.
    EXPECT_NEAR(machine::sounded_hz(fresh[i]) / machine::sounded_hz(low[i]), 16.0, 0.2)
        << "note " << i;
    EXPECT_LT(low[i].length_units, fresh[i].length_units) << "note " << i;
  }
}

}  // namespace
}  // namespace sg::game
