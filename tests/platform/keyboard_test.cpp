// Tests of the key services and of the typed-number prompt with its line editor.
#include "platform/keyboard.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "machine/tone_player.hpp"
#include "platform/fatal.hpp"
#include "platform/platform.hpp"
#include "platform/screen.hpp"
#include "support/keys.hpp"
#include "tests/support/test_host.hpp"

namespace sg::platform {
namespace {

using machine::Key;
using namespace testing::keys;

// Delivers dripped keys one per poll, as a typist would, so that entries longer than the key
// buffer get through; records whether the cursor was shown whenever the program polled.
class DripHost : public testing::TestHost {
 public:
  explicit DripHost(machine::Machine& m) : TestHost(m), machine_(m) {}

  void drip(Key key) { drip_.push_back(key); }
  void drip_text(const std::string& text) {
    // The unsigned type keeps characters above 127 from turning negative. The scan code is 0, so a
    // dripped "\r" has to be taken as Enter by its character alone.
    for (const unsigned char c : text) drip({c, 0});
  }
  void poll_keys() override {
    TestHost::poll_keys();
    cursor_seen.push_back(machine_.video.cursor_shown);
    // The cursor state above is recorded even on polls that deliver nothing, so cursor_seen has
    // one entry for each poll.
    if (input_waits < hold_until_waits || drip_.empty()) return;
    // A key leaves the queue only once push has accepted it. When the key buffer is full it stays
    // at the front for a later poll, so no key is lost or overtaken.
    if (machine_.keys.push(drip_.front())) drip_.pop_front();
  }

  int hold_until_waits = 0;  // keys are held back until the program has waited this often
  std::vector<bool> cursor_seen;

 private:
  machine::Machine& machine_;
  std::deque<Key> drip_;
};

// The tests script the typist in advance: keys queued on h come out while the called service
// polls, and afterwards the rows, cursor and tones are checked.
class KeyboardTest : public ::testing::Test {
 protected:
  KeyboardTest() {
    h.max_idle_waits = 1000;  // a prompt still waiting after the script's keys fails fast
    // The wrap positions expected below depend on 40 columns.
    set_width(p, 40);
  }

  // The characters of a screen row (1-based), trailing blanks dropped.
  std::string row_text(int row) const {
    std::string text;
    // Rows count from 1 here but from 0 in the video cells, hence row - 1.
    for (int c = 0; c < p.screen.width; ++c)
      text += static_cast<char>(m.video.cell(row - 1, c).character);
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the result is an empty
    // string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  // Enter is not added; a list meant to finish a prompt must contain kEnter itself.
  void keys(std::initializer_list<Key> list) {
    for (const Key k : list) h.drip(k);
  }

  // Prompts with "N? " and leaves the cursor behind the entry, as no line end is asked for.
  int16_t ask() { return input_number(p, "N", true, false); }

  // The order matters: h is built on m, and p on both, so they must be declared in this sequence.
  machine::Machine m;
  DripHost h{m};
  Platform p{m, h};
};

// --- read_key, wait_key, flush_key_buffer -----------------------------------------------------

TEST_F(KeyboardTest, ReadKeyGivesCharactersAndExtendedKeys) {
  EXPECT_EQ(read_key(p), "") << "nothing typed";
  h.type_key(kUp);
  h.type_key({'H', 35});
  h.type_key(kF1);
  h.type_key(kEsc);
  // The explicit length 2 is needed because a plain literal would end at the zero character. Up's
  // scan code 72 is also the letter H, so the plain H that follows checks that the leading 0 tells
  // the two apart.
  EXPECT_EQ(read_key(p), std::string("\0H", 2));
  EXPECT_EQ(read_key(p), "H");
  EXPECT_EQ(read_key(p), std::string("\0;", 2)) << "F1: character 0 then scan code 59";
  EXPECT_EQ(read_key(p), "\x1B");
  EXPECT_EQ(read_key(p), "");
}

TEST_F(KeyboardTest, ReadKeyNeitherWaitsNorTouchesTheScreen) {
  locate(p, 3, 7);
  const uint64_t revision = m.video.revision;
  EXPECT_EQ(read_key(p), "");
  EXPECT_EQ(h.input_waits, 0);
  h.type_key({'a', 30});
  EXPECT_EQ(read_key(p), "a");
  EXPECT_EQ(m.video.revision, revision);
  EXPECT_EQ(p.screen.row, 3);
  EXPECT_EQ(p.screen.column, 7);
}

TEST_F(KeyboardTest, WaitKeyDropsTheScanCodeOfAnExtendedKey) {
  h.type_key(kLeft);
  h.type_key({'x', 45});
  EXPECT_EQ(wait_key(p), std::string(1, '\0'));
  EXPECT_EQ(wait_key(p), "x") << "the left arrow's scan code is gone, not left in the buffer";
  EXPECT_TRUE(m.keys.empty());
}

TEST_F(KeyboardTest, WaitKeyWaitsThroughTheHost) {
  // Polls one to five see 0 to 4 waits and deliver nothing; the sixth sees 5 and delivers the key,
  // which gives the 6 polls expected below.
  h.hold_until_waits = 5;
  h.drip({'q', 16});
  EXPECT_EQ(wait_key(p), "q");
  EXPECT_EQ(h.input_waits, 5) << "each empty poll is followed by one wait, never a spin";
  EXPECT_EQ(h.polls, 6);
}

TEST_F(KeyboardTest, FlushDiscardsKeysTypedBeforeIt) {
  h.type_key({'1', 2});
  EXPECT_EQ(read_key(p), "1");
  h.type_key({'2', 3});
  h.type_key(kUp);
  h.type_key({'3', 4});  // typed but not yet seen by the program: flush polls first
  flush_key_buffer(p);
  EXPECT_EQ(read_key(p), "");
  h.type_key({'4', 5});
  EXPECT_EQ(read_key(p), "4") << "a key typed after the flush is read normally";
}

// --- input_number: values ---------------------------------------------------------------------

struct EntryCase {
  std::string typed;
  int16_t expected;
};

TEST_F(KeyboardTest, AcceptedEntries) {
  // Blanks are dropped, so "1 2" is 12, and an empty entry counts as 0. Halves round away from
  // zero: 2.5 gives 3 and -2.5 gives -3. The range applies after rounding, so 32767.4 still fits
  // as 32767.
  const EntryCase cases[] = {
      {"", 0},     {"2.5", 3},   {" 3 ", 3},  {"7", 7},     {"-2", -2},         {"100", 100},
      {"1 2", 12}, {"&H10", 16}, {"12%", 12}, {"-2.5", -3}, {"32767.4", 32767}, {"-32768", -32768},
      {"   ", 0},  {"1E2", 100}, {".4", 0},
  };
  for (const auto& c : cases) {
    h.drip_text(c.typed + "\r");
    EXPECT_EQ(ask(), c.expected) << "for \"" << c.typed << "\"";
    // row_text drops trailing blanks, so the expected text is trimmed the same way; for an empty
    // entry "N? " becomes "N?".
    const std::string shown = "N? " + c.typed;
    EXPECT_EQ(row_text(p.screen.row), shown.substr(0, shown.find_last_not_of(' ') + 1))
        << "the entry is echoed after the prompt; no line end follows";
    clear_screen(p);
  }
}

TEST_F(KeyboardTest, PromptQuestionMarkAndLineEnd) {
  locate(p, 5, 1);
  h.drip_text("3\r");
  EXPECT_EQ(input_number(p, "  4=PRACTICE            5=JUNIOR   ", true, false), 3);
  EXPECT_EQ(row_text(5), "  4=PRACTICE            5=JUNIOR   ? 3");
  EXPECT_EQ(p.screen.row, 5);
  // The prompt takes 35 columns, "? " two more and the digit column 38, so the cursor stands in
  // 39.
  EXPECT_EQ(p.screen.column, 39) << "the cursor stays behind the entry";

  locate(p, 8, 1);
  h.drip_text("4\r");
  EXPECT_EQ(input_number(p, "Go", false, true), 4);
  EXPECT_EQ(row_text(8), "Go4");
  EXPECT_EQ(p.screen.row, 9);
  EXPECT_EQ(p.screen.column, 1);
}

TEST_F(KeyboardTest, BadEntriesAreAskedAgain) {
  // One call consumes all three entries. Without a line end after Enter, the message lands
  // directly behind the refused text, and the next prompt starts on the following row.
  h.drip_text("abc\r3,4\r5\r");
  EXPECT_EQ(ask(), 5);
  EXPECT_EQ(row_text(1), "N? abc?Redo from start");
  EXPECT_EQ(row_text(2), "N? 3,4?Redo from start");
  EXPECT_EQ(row_text(3), "N? 5");
}

TEST_F(KeyboardTest, OutOfRangeNumbersOverflowThenRedo) {
  // 40000 and -32769 lie outside the 16-bit range, the latter by just one; 1E39 is too large even
  // for a 4-byte float. Each refused entry takes two rows, so the accepted one is on row 7.
  h.drip_text("40000\r1E39\r-32769\r6\r");
  EXPECT_EQ(ask(), 6);
  EXPECT_EQ(row_text(1), "N? 40000Overflow");
  EXPECT_EQ(row_text(2), "?Redo from start");
  EXPECT_EQ(row_text(3), "N? 1E39Overflow");
  EXPECT_EQ(row_text(4), "?Redo from start");
  EXPECT_EQ(row_text(5), "N? -32769Overflow");
  EXPECT_EQ(row_text(6), "?Redo from start");
  EXPECT_EQ(row_text(7), "N? 6");
}

TEST_F(KeyboardTest, RedoWithLineEndStartsOnTheRowAfterTheEntry) {
  h.drip_text("x\r8\r");
  EXPECT_EQ(input_number(p, "N", true, true), 8);
  EXPECT_EQ(row_text(1), "N? x");
  EXPECT_EQ(row_text(2), "?Redo from start");
  EXPECT_EQ(row_text(3), "N? 8");
  EXPECT_EQ(p.screen.row, 4);
}

TEST_F(KeyboardTest, CursorShownWhileEditingAndRestoredAfter) {
  // The cursor must start hidden, or the last check of this half could not tell restoring from
  // hiding.
  ASSERT_FALSE(p.screen.cursor_shown);
  h.drip_text("12\r");
  EXPECT_EQ(ask(), 12);
  ASSERT_FALSE(h.cursor_seen.empty());
  EXPECT_TRUE(h.cursor_seen.back()) << "the cursor shows while keys are awaited";
  EXPECT_FALSE(p.screen.cursor_shown) << "hidden again, as it was";

  // Row and column are left out, so only the cursor's visibility changes.
  locate(p, {}, {}, 1);
  h.drip_text("1\r");
  ask();
  EXPECT_TRUE(p.screen.cursor_shown) << "shown before, shown after";
}

// --- input_number: the line editor ------------------------------------------------------------

struct EditCase {
  const char* name;
  std::vector<Key> keys;
  int16_t expected;
  std::string shown;  // row 1 after Enter
};

TEST_F(KeyboardTest, EditingKeys) {
  // In "overwrite" two Lefts put the cursor on the 2 of 123, and 9 replaces it: 193. With Ins
  // first, 9 goes in before it: 1923. The "code" rows use control characters with the same effect
  // as the named keys. Tab moves from screen column 5 to 9 with blanks, which the number ignores,
  // so the value is 12.
  const EditCase cases[] = {
      {"overwrite", {ch('1'), ch('2'), ch('3'), kLeft, kLeft, ch('9')}, 193, "N? 193"},
      {"insert", {ch('1'), ch('2'), ch('3'), kLeft, kLeft, kIns, ch('9')}, 1923, "N? 1923"},
      {"insert code", {ch('1'), ch('2'), {29, 0}, {18, 0}, ch('5'), ch('6')}, 1562, "N? 1562"},
      {"insert off again", {ch('1'), ch('2'), kLeft, kIns, kIns, ch('7')}, 17, "N? 17"},
      {"backspace", {ch('1'), ch('2'), ch('3'), kBackspace, ch('4')}, 124, "N? 124"},
      {"backspace mid",
       {ch('1'), ch('2'), ch('3'), ch('4'), kLeft, kLeft, kBackspace},
       134,
       "N? 134"},
      {"backspace at start", {ch('5'), kLeft, kBackspace}, 5, "N? 5"},
      {"del", {ch('1'), ch('2'), ch('3'), ch('4'), kLeft, kLeft, kLeft, kDel}, 134, "N? 134"},
      {"del code", {ch('1'), ch('2'), ch('3'), kLeft, kLeft, {127, 0}}, 13, "N? 13"},
      {"del at end", {ch('1'), ch('2'), kDel}, 12, "N? 12"},
      {"esc", {ch('9'), ch('9'), kLeft, kEsc, ch('5')}, 5, "N? 5"},
      {"ctrl end", {ch('1'), ch('2'), ch('3'), ch('4'), kLeft, kLeft, kCtrlEnd}, 12, "N? 12"},
      {"ctrl end code", {ch('1'), ch('2'), ch('3'), kLeft, kLeft, {5, 0}, ch('7')}, 17, "N? 17"},
      {"end", {ch('1'), ch('2'), kLeft, kLeft, kEnd, ch('3')}, 123, "N? 123"},
      {"end code", {ch('1'), ch('2'), kLeft, kLeft, {14, 0}, ch('3')}, 123, "N? 123"},
      {"right", {ch('1'), ch('2'), ch('3'), kLeft, kLeft, kLeft, kRight, ch('9')}, 193, "N? 193"},
      {"right code",
       {ch('1'), ch('2'), kLeft, kLeft, {28, 0}, {28, 0}, {28, 0}, ch('3')},
       123,
       "N? 123"},
      {"left stops at start", {ch('1'), kLeft, kLeft, kLeft, ch('2')}, 2, "N? 2"},
      {"tab", {ch('1'), kTab, ch('2')}, 12, "N? 1    2"},
  };
  // All cases share one platform. "insert" ends with inserting switched on, yet "insert code"
  // inserts after a single toggle, so each prompt must start in overwrite mode.
  for (const auto& c : cases) {
    for (const Key k : c.keys) h.drip(k);
    h.drip(kEnter);
    EXPECT_EQ(ask(), c.expected) << c.name;
    EXPECT_EQ(row_text(1), c.shown) << c.name;
    // This also returns the cursor to the top, where the next case expects its prompt in row 1.
    clear_screen(p);
  }
}

TEST_F(KeyboardTest, InsertRedrawsTheTailAcrossTheRowEnd) {
  locate(p, 1, 31);
  // The entry starts at column 34: ".000001" fills row 1, "5" goes to row 2.
  h.drip_text(".0000015");
  // Eight Lefts lead back across the row break to the first character. Inserting 2 makes
  // 2.0000015: seven characters fit in columns 34 to 40 and "15" goes to row 2.
  for (int i = 0; i < 8; ++i) h.drip(kLeft);
  keys({kIns, ch('2'), kEnter});
  EXPECT_EQ(input_number(p, "X", true, false), 2);
  EXPECT_EQ(row_text(1).substr(30), "X? 2.00000");
  EXPECT_EQ(row_text(2), "15");
}

TEST_F(KeyboardTest, DeleteBlanksTheCellsTheEntryNoLongerUses) {
  locate(p, 1, 31);
  h.drip_text("1.0000005");
  // The nine characters occupy seven cells of row 1 and two of row 2. Deleting the first leaves
  // .0000005, which needs only one cell in row 2 and rounds to 0.
  for (int i = 0; i < 9; ++i) h.drip(kLeft);
  keys({kDel, kEnter});
  EXPECT_EQ(input_number(p, "X", true, false), 0);
  EXPECT_EQ(row_text(1).substr(30), "X? .000000");
  EXPECT_EQ(row_text(2), "5") << "the entry's old last character is blanked";
}

TEST_F(KeyboardTest, EditingFollowsTheEntryWhenTheScreenScrolls) {
  // The marker moves from row 2 to row 1 on one scroll; a second would push it off the screen.
  locate(p, 2, 1);
  print_text(p, "marker", false);
  locate(p, 24, 35);
  // The entry starts at column 38 of row 24; its third character ends the row and scrolls.
  h.drip_text(".1234");
  // After the scroll the entry begins in row 23, so the Lefts must climb a row to reach its start.
  // Inserting 9 gives 9.1234, split as "9.1" and "234".
  for (int i = 0; i < 5; ++i) h.drip(kLeft);
  keys({kIns, ch('9'), kEnter});
  EXPECT_EQ(input_number(p, "X", true, false), 9);
  EXPECT_EQ(row_text(1), "marker") << "one scroll";
  EXPECT_EQ(row_text(23).substr(34), "X? 9.1");
  EXPECT_EQ(row_text(24), "234");
}

TEST_F(KeyboardTest, EntryHoldsAtMost255Characters) {
  // Zeros keep the value at 0 however many there are, so a 1 wrongly accepted as the 256th
  // character would change the result.
  h.drip_text(std::string(255, '0'));
  keys({ch('1'), kEnter});
  // Taking out earlier tones first makes the count below cover this prompt alone.
  m.tones.take_started();
  EXPECT_EQ(ask(), 0) << "the 256th character was refused";
  const auto started = m.tones.take_started();
  ASSERT_EQ(started.size(), 2U) << "the refusal tones";
  EXPECT_EQ(started[0].entry.divisor, machine::divisor_for(1000));
  EXPECT_EQ(started[1].entry.divisor, machine::divisor_for(500));
  // The prompt's 3 characters and 255 zeros fill 6 rows of 40 and 18 cells of row 7.
  EXPECT_EQ(row_text(6), std::string(40, '0'));
  EXPECT_EQ(row_text(7), std::string(18, '0'));
}

TEST_F(KeyboardTest, RefusedKeysSoundTwoTonesAndChangeNothing) {
  const Key refused[] = {kUp,    kDown,  kHome,   {0, 119}, {0, 115}, {0, 116}, kF1,
                         {2, 0}, {6, 0}, {10, 0}, {11, 0},  {12, 0},  {30, 0},  {31, 0}};
  for (const Key k : refused) {
    // The refused key sits between two digits: had it moved the cursor, added a character or ended
    // the entry, the result would not be 51.
    keys({ch('5'), k, ch('1'), kEnter});
    m.tones.take_started();
    EXPECT_EQ(ask(), 51) << "key " << int{k.character} << "/" << int{k.scan};
    const auto started = m.tones.take_started();
    ASSERT_EQ(started.size(), 2U) << "key " << int{k.character} << "/" << int{k.scan};
    EXPECT_EQ(started[0].entry, (machine::ToneEntry{32, machine::divisor_for(1000)}))
        << "1000 Hz for one clock tick";
    EXPECT_EQ(started[1].entry, (machine::ToneEntry{32, machine::divisor_for(500)}))
        << "then 500 Hz for one clock tick";
    // The start times differ by exactly the first tone's 32 units, so there is neither a gap nor
    // an overlap.
    EXPECT_EQ(started[1].at_cycles - started[0].at_cycles, 32 * machine::kCyclesPerUnit)
        << "the second follows the first";
    EXPECT_EQ(row_text(1), "N? 51");
    clear_screen(p);
  }
}

TEST_F(KeyboardTest, CtrlCBreaks) {
  // The keys after Ctrl+C would complete the entry, so if the break were ignored, ask would return
  // and reach FAIL instead of waiting for more input.
  keys({ch('1'), ch('2'), kCtrlC, ch('3'), kEnter});
  try {
    ask();
    FAIL() << "Ctrl+C ends the program";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.fault, Fault::Break);
    EXPECT_STREQ(e.what(), "*Break*");
  }
}

}  // namespace
}  // namespace sg::platform
