// The window's keys as PC key pairs, and the pairing of key presses with the desktop's text.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "host/sdl/keymap.hpp"

namespace sg::host {
namespace {

using machine::Key;

// The shared key map's answers for SDL's codes, composed as the window composes them.
WindowKey window_key_for(SDL_Keycode key, uint16_t modifiers) {
  // The host:: picks the shared function; this wrapper has the same name and would be found first
  // without it.
  return host::window_key_for(key_press_for_sdl(key), modifiers_for_sdl(modifiers));
}
std::optional<Key> pc_key_for(SDL_Keycode key, uint16_t modifiers) {
  return host::pc_key_for(key_press_for_sdl(key), modifiers_for_sdl(modifiers));
}
bool takes_text_input(SDL_Keycode key, uint16_t modifiers) {
  return host::takes_text_input(key_press_for_sdl(key), modifiers_for_sdl(modifiers));
}

// One row of the table. An empty expected value means the press types nothing, which differs from
// a key whose character is 0: that one is typed and known by its scan code.
struct Case {
  const char* name;
  SDL_Keycode key;
  uint16_t modifiers;
  std::optional<Key> expected;
};

// GoogleTest finds this by its name and signature and prints the row's label; without it a failure
// would show the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class PcKeyTable : public ::testing::TestWithParam<Case> {};

// Runs once for each row of kCases.
TEST_P(PcKeyTable, TypesThePcKeyPair) {
  const Case& c = GetParam();
  const std::optional<Key> got = pc_key_for(c.key, c.modifiers);
  // Must be an assertion that stops the test: once both sides agree on having a value, testing got
  // alone is enough to read expected as well.
  ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
  if (got) {
    EXPECT_EQ(got->character, c.expected->character) << c.name << ": character code";
    EXPECT_EQ(got->scan, c.expected->scan) << c.name << ": scan code";
  }
}

// Short names for the table, left-hand keys where there are two; rows about the right-hand ones
// spell out KMOD_R names. They are constexpr because kCaps | kShift is an int, and only a constant
// that fits may narrow to uint16_t inside braces.
constexpr uint16_t kNone = KMOD_NONE;
constexpr uint16_t kShift = KMOD_LSHIFT;
constexpr uint16_t kCtrl = KMOD_LCTRL;
constexpr uint16_t kAlt = KMOD_LALT;
constexpr uint16_t kCaps = KMOD_CAPS;
constexpr uint16_t kNum = KMOD_NUM;

// Each pair is the character and then the scan code. Shift changes only the character of key 1,
// from {'1', 2} to {'!', 2}, while Alt gives it a scan code of its own, {0, 120}. Ctrl turns a
// letter into its place in the alphabet, so Ctrl+C is {3, 46}. Keypad 8 keeps scan 72 whether it
// types a digit or acts as an arrow.
const Case kCases[] = {
    // Letters: Shift and Caps Lock make capitals, both together small letters again.
    {"a", SDLK_a, kNone, Key{'a', 30}},
    {"Shift+a", SDLK_a, kShift, Key{'A', 30}},
    {"Caps a", SDLK_a, kCaps, Key{'A', 30}},
    {"Caps Shift+a", SDLK_a, kCaps | kShift, Key{'a', 30}},
    {"y", SDLK_y, kNone, Key{'y', 21}},
    {"Shift+n (right Shift)", SDLK_n, KMOD_RSHIFT, Key{'N', 49}},
    {"Ctrl+C", SDLK_c, kCtrl, Key{3, 46}},
    {"Ctrl+a (right Ctrl)", SDLK_a, KMOD_RCTRL, Key{1, 30}},
    {"Alt+x", SDLK_x, kAlt, Key{0, 45}},
    // Digits and punctuation: Caps Lock leaves them alone, Shift gives the US symbols.
    {"1", SDLK_1, kNone, Key{'1', 2}},
    {"0", SDLK_0, kNone, Key{'0', 11}},
    {"Caps 5", SDLK_5, kCaps, Key{'5', 6}},
    {"Shift+1", SDLK_1, kShift, Key{'!', 2}},
    {"Shift+2", SDLK_2, kShift, Key{'@', 3}},
    {"-", SDLK_MINUS, kNone, Key{'-', 12}},
    {"Shift+=", SDLK_EQUALS, kShift, Key{'+', 13}},
    {". ", SDLK_PERIOD, kNone, Key{'.', 52}},
    {"Shift+;", SDLK_SEMICOLON, kShift, Key{':', 39}},
    {"Shift+'", SDLK_QUOTE, kShift, Key{'"', 40}},
    {"Shift+`", SDLK_BACKQUOTE, kShift, Key{'~', 41}},
    {"space", SDLK_SPACE, kNone, Key{' ', 57}},
    {"Alt+1", SDLK_1, kAlt, Key{0, 120}},
    {"Alt+=", SDLK_EQUALS, kAlt, Key{0, 131}},
    {"Ctrl+[", SDLK_LEFTBRACKET, kCtrl, Key{27, 26}},
    {"Ctrl+1 types nothing", SDLK_1, kCtrl, std::nullopt},
    // The keys with codes of their own.
    {"Enter", SDLK_RETURN, kNone, Key{13, 28}},
    {"Ctrl+Enter", SDLK_RETURN, kCtrl, Key{10, 28}},
    {"keypad Enter", SDLK_KP_ENTER, kNone, Key{13, 28}},
    {"keypad Enter with Num Lock", SDLK_KP_ENTER, kNum, Key{13, 28}},
    {"Esc", SDLK_ESCAPE, kNone, Key{27, 1}},
    {"Shift+Esc", SDLK_ESCAPE, kShift, Key{27, 1}},
    {"Backspace", SDLK_BACKSPACE, kNone, Key{8, 14}},
    {"Tab", SDLK_TAB, kNone, Key{9, 15}},
    {"Shift+Tab", SDLK_TAB, kShift, Key{0, 15}},
    // Arrows and the navigation block, alone and with Ctrl.
    {"up", SDLK_UP, kNone, Key{0, 72}},
    {"down", SDLK_DOWN, kNone, Key{0, 80}},
    {"right", SDLK_RIGHT, kNone, Key{0, 77}},
    {"left", SDLK_LEFT, kNone, Key{0, 75}},
    {"Shift+up", SDLK_UP, kShift, Key{0, 72}},
    {"up with Num Lock", SDLK_UP, kNum, Key{0, 72}},
    {"Home", SDLK_HOME, kNone, Key{0, 71}},
    {"End", SDLK_END, kNone, Key{0, 79}},
    {"Ins", SDLK_INSERT, kNone, Key{0, 82}},
    {"Del", SDLK_DELETE, kNone, Key{0, 83}},
    {"Page Up", SDLK_PAGEUP, kNone, Key{0, 73}},
    {"Ctrl+End", SDLK_END, kCtrl, Key{0, 117}},
    {"Ctrl+Home", SDLK_HOME, kCtrl, Key{0, 119}},
    {"Ctrl+left", SDLK_LEFT, kCtrl, Key{0, 115}},
    {"Ctrl+right", SDLK_RIGHT, kCtrl, Key{0, 116}},
    {"Ctrl+up types nothing", SDLK_UP, kCtrl, std::nullopt},
    // Function keys.
    {"F1", SDLK_F1, kNone, Key{0, 59}},
    {"F10", SDLK_F10, kNone, Key{0, 68}},
    {"Shift+F1", SDLK_F1, kShift, Key{0, 84}},
    {"Ctrl+F10", SDLK_F10, kCtrl, Key{0, 103}},
    {"Alt+F2", SDLK_F2, kAlt, Key{0, 105}},
    {"Ctrl+F4", SDLK_F4, kCtrl, Key{0, 97}},
    // The keypad: digits under Num Lock, arrows without it, Shift turning that round.
    {"keypad 8 with Num Lock", SDLK_KP_8, kNum, Key{'8', 72}},
    {"keypad 0 with Num Lock", SDLK_KP_0, kNum, Key{'0', 82}},
    {"keypad 5 with Num Lock", SDLK_KP_5, kNum, Key{'5', 76}},
    {"keypad point with Num Lock", SDLK_KP_PERIOD, kNum, Key{'.', 83}},
    {"keypad 8", SDLK_KP_8, kNone, Key{0, 72}},
    {"keypad 2", SDLK_KP_2, kNone, Key{0, 80}},
    {"keypad 4", SDLK_KP_4, kNone, Key{0, 75}},
    {"keypad 6", SDLK_KP_6, kNone, Key{0, 77}},
    {"keypad 7", SDLK_KP_7, kNone, Key{0, 71}},
    {"keypad 1", SDLK_KP_1, kNone, Key{0, 79}},
    {"keypad 0", SDLK_KP_0, kNone, Key{0, 82}},
    {"keypad point", SDLK_KP_PERIOD, kNone, Key{0, 83}},
    {"keypad 5 types nothing", SDLK_KP_5, kNone, std::nullopt},
    {"Shift+keypad 8 with Num Lock", SDLK_KP_8, kNum | kShift, Key{0, 72}},
    {"Shift+keypad 8", SDLK_KP_8, kShift, Key{'8', 72}},
    {"Ctrl+keypad 1", SDLK_KP_1, kCtrl, Key{0, 117}},
    {"keypad /", SDLK_KP_DIVIDE, kNone, Key{'/', 53}},
    {"keypad *", SDLK_KP_MULTIPLY, kNum, Key{'*', 55}},
    {"keypad -", SDLK_KP_MINUS, kNone, Key{'-', 74}},
    {"keypad +", SDLK_KP_PLUS, kNone, Key{'+', 78}},
    // Keys that type nothing: the window's own, and modifiers alone.
    {"F11", SDLK_F11, kNone, std::nullopt},
    {"F12", SDLK_F12, kNone, std::nullopt},
    {"Pause", SDLK_PAUSE, kNone, std::nullopt},
    {"Alt+Enter", SDLK_RETURN, kAlt, std::nullopt},
    {"Alt+F4", SDLK_F4, kAlt, std::nullopt},
    {"Alt+keypad Enter", SDLK_KP_ENTER, KMOD_RALT, std::nullopt},
    {"Shift alone", SDLK_LSHIFT, kShift, std::nullopt},
    {"Caps Lock alone", SDLK_CAPSLOCK, kCaps, std::nullopt},
    {"a key of another layout", 0xE4 /* a with diaeresis */, kNone, std::nullopt},
};

// Test names may hold only letters, digits and underscores and must differ. "Shift+;" and
// "Shift+'" both turn into "Shift__", so the row's index goes in front: the second row becomes
// "1_Shift_a".
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  std::string name = std::to_string(info.index) + "_";
  for (const char* c = info.param.name; *c; ++c) {
    // isalnum is undefined for negative values, which a plain char can hold, hence the cast.
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Keys, PcKeyTable, ::testing::ValuesIn(kCases), case_name);

// The modifiers decide as much as the key: Enter and F4 belong to the window only with Alt. The
// None answers guard the presses next to them, which the program must still get, such as
// Ctrl+Enter as {10, 28}.
TEST(WindowKeys, AreFullscreenCloseScreenshotAndPauseOnly) {
  EXPECT_EQ(window_key_for(SDLK_F11, kNone), WindowKey::ToggleFullscreen);
  EXPECT_EQ(window_key_for(SDLK_RETURN, kAlt), WindowKey::ToggleFullscreen);
  EXPECT_EQ(window_key_for(SDLK_RETURN, KMOD_RALT), WindowKey::ToggleFullscreen);
  EXPECT_EQ(window_key_for(SDLK_KP_ENTER, kAlt), WindowKey::ToggleFullscreen);
  EXPECT_EQ(window_key_for(SDLK_F4, kAlt), WindowKey::Close);
  EXPECT_EQ(window_key_for(SDLK_F4, kNone), WindowKey::None);
  EXPECT_EQ(window_key_for(SDLK_F12, kNone), WindowKey::Screenshot);
  EXPECT_EQ(window_key_for(SDLK_PAUSE, kNone), WindowKey::Pause);
  EXPECT_EQ(window_key_for(SDLK_RETURN, kNone), WindowKey::None);
  EXPECT_EQ(window_key_for(SDLK_RETURN, kCtrl), WindowKey::None);
  EXPECT_EQ(window_key_for(SDLK_F10, kNone), WindowKey::None);
  EXPECT_EQ(window_key_for(SDLK_ESCAPE, kAlt), WindowKey::None);
}

// A yes means the character should come from the desktop's text, a no that the key map's own
// answer stands. Keys with Ctrl or left Alt are a no, since their codes are not the text's.
TEST(TextInput, IsTakenForPrintableKeysOnly) {
  EXPECT_TRUE(takes_text_input(SDLK_a, kNone));
  EXPECT_TRUE(takes_text_input(SDLK_2, kShift));
  EXPECT_TRUE(takes_text_input(SDLK_SPACE, kNone));
  EXPECT_TRUE(takes_text_input(0xE4, kNone)) << "a key of another layout types its own letter";
  // Right Alt differs from left Alt here: with a letter it counts as AltGr and leaves the
  // character to the layout.
  EXPECT_TRUE(takes_text_input(SDLK_q, KMOD_RALT)) << "AltGr types the layout's third symbol";
  EXPECT_FALSE(takes_text_input(SDLK_c, kCtrl));
  EXPECT_FALSE(takes_text_input(SDLK_x, kAlt));
  EXPECT_FALSE(takes_text_input(SDLK_KP_8, kNum)) << "the keypad's scan codes are its own";
  EXPECT_FALSE(takes_text_input(SDLK_RETURN, kNone));
  EXPECT_FALSE(takes_text_input(SDLK_DELETE, kNone));
  EXPECT_FALSE(takes_text_input(SDLK_ESCAPE, kNone));
  EXPECT_FALSE(takes_text_input(SDLK_UP, kNone));
}

// Goes from a character back to a key pair. A character on the US keyboard gets that key's scan
// code, so '?' has 53, the same as '/'. One that has no US key but is in the set gets scan 0.
TEST(CodePoints, BecomeCodePage437Characters) {
  EXPECT_EQ(key_for_code_point(U'7'), (Key{'7', 8}));
  EXPECT_EQ(key_for_code_point(U'?'), (Key{'?', 53}));
  EXPECT_EQ(key_for_code_point(U'\u00e4'), (Key{132, 0})) << "a with diaeresis";
  EXPECT_EQ(key_for_code_point(U'\u00a3'), (Key{156, 0})) << "pound sign";
  EXPECT_EQ(key_for_code_point(U'\u20ac'), std::nullopt) << "the euro sign is not in the set";
  EXPECT_EQ(key_for_code_point(U'\t'), std::nullopt) << "control codes come from key presses";
}

// A stream of events as the desktop delivers them, each drain ended by a flush.
struct Event {
  // Down comes first and the later fields have defaults, so a press without modifiers needs only
  // its key; Text rows fill the key and modifiers with zeros to reach the text.
  enum Kind { Down, Text, Flush, Ignored } kind = Down;
  SDL_Keycode key = 0;
  uint16_t modifiers = 0;
  // UTF-8, possibly several characters, and read for Text events only.
  const char* text = "";
};

// Starts with a new joiner on each call, so no press waits over from one expectation to the next.
std::vector<Key> join(std::initializer_list<Event> events) {
  KeyJoiner joiner;
  std::vector<Key> typed;
  for (const Event& e : events) {
    switch (e.kind) {
      case Event::Down:
        joiner.key_down(e.key, e.modifiers, typed);
        break;
      case Event::Text:
        joiner.text_input(e.text, typed);
        break;
      case Event::Flush:
        joiner.flush(typed);
        break;
      case Event::Ignored:
        // Takes the output list too, because a press still waiting for its text has to be typed
        // before the repeat is left out.
        joiner.ignore_press(typed);
        break;
    }
  }
  // Types a press that is still waiting at the end, so a stream needs no Flush of its own. With
  // nothing waiting it adds nothing.
  joiner.flush(typed);
  return typed;
}

// A printable press is held back with the US layout's answer as its guess, here {'&', 8} for
// Shift+7. The text that follows replaces the whole pair, scan code included, so "/" gives {'/',
// 53} and not {'/', 8}.
TEST(KeyJoiner, APrintablePressTakesItsCharacterFromTheText) {
  // A German layout: Shift+7 types "/", whose US key is the "/" key (scan 53).
  EXPECT_EQ(join({{Event::Down, SDLK_7, kShift}, {Event::Text, 0, 0, "/"}}),
            (std::vector<Key>{{'/', 53}}));
  // The same press on a US layout, with the desktop's text agreeing with the guess.
  EXPECT_EQ(join({{Event::Down, SDLK_7, kShift}, {Event::Text, 0, 0, "&"}}),
            (std::vector<Key>{{'&', 8}}));
}

// Between them the cases cover the ways a waiting press is settled: by its text, by the next
// press, or by a flush. In the a and b case, b's arrival types a's guess, and the flush at the end
// of join() types b's.
TEST(KeyJoiner, EveryPressTypesExactlyOneKey) {
  // Held keys repeat as presses, each followed by its text.
  EXPECT_EQ(join({{Event::Down, SDLK_3},
                  {Event::Text, 0, 0, "3"},
                  {Event::Down, SDLK_3},
                  {Event::Text, 0, 0, "3"},
                  {Event::Down, SDLK_RETURN},
                  {Event::Flush}}),
            (std::vector<Key>{{'3', 4}, {'3', 4}, {13, 28}}));
  // A press whose text never comes types its guess, once, before the next press.
  EXPECT_EQ(join({{Event::Down, SDLK_a}, {Event::Down, SDLK_b}}),
            (std::vector<Key>{{'a', 30}, {'b', 48}}));
  // The flush types the guess and forgets the press, so the later "Y" has nothing to pair with and
  // counts as a key of its own; hence two.
  EXPECT_EQ(join({{Event::Down, SDLK_y, kShift}, {Event::Flush}, {Event::Text, 0, 0, "Y"}}),
            (std::vector<Key>{{'Y', 21}, {'Y', 21}}))
      << "text arriving after the drain stands on its own (an input method's)";
}

// These presses are typed at once and their text is then dropped. Taking the character from the
// text would lose what sets them apart: a "4" read as text would get the top row's scan code 5
// instead of the keypad's 75.
TEST(KeyJoiner, KeysWithCodesOfTheirOwnIgnoreTheText) {
  // The keypad under Num Lock: the desktop also makes a "4" of it, which must not type twice.
  EXPECT_EQ(join({{Event::Down, SDLK_KP_4, kNum}, {Event::Text, 0, 0, "4"}}),
            (std::vector<Key>{{'4', 75}}));
  EXPECT_EQ(join({{Event::Down, SDLK_c, kCtrl}, {Event::Text, 0, 0, "c"}}),
            (std::vector<Key>{{3, 46}}));
  // Neither key brings any text, and they come out in the order pressed without a flush between
  // them.
  EXPECT_EQ(join({{Event::Down, SDLK_UP}, {Event::Down, SDLK_ESCAPE}}),
            (std::vector<Key>{{0, 72}, {27, 1}}));
}

TEST(KeyJoiner, WindowKeysTypeNothing) {
  // Alt+Enter switches to full screen, so the carriage return the desktop may send with it has to
  // be dropped as well, or the program would see an Enter.
  EXPECT_TRUE(join({{Event::Down, SDLK_RETURN, kAlt}, {Event::Text, 0, 0, "\r"}}).empty());
  EXPECT_TRUE(join({{Event::Down, SDLK_F11}}).empty());
  // A modifier pressed alone types nothing; it only shows in the modifiers of the presses after
  // it.
  EXPECT_TRUE(join({{Event::Down, SDLK_LSHIFT, kShift}, {Event::Down, SDLK_LCTRL, kCtrl}}).empty());
}

TEST(KeyJoiner, TextWithoutAPressTypesEachCharacter) {
  // One event can carry several characters: the bytes c3 a4 are the single character U+00E4, so
  // three bytes give two keys.
  EXPECT_EQ(join({{Event::Text, 0, 0, "n\xc3\xa4"}}), (std::vector<Key>{{'n', 49}, {132, 0}}));
  // These bytes are the euro sign, well formed but without a key pair.
  EXPECT_TRUE(join({{Event::Text, 0, 0, "\xe2\x82\xac"}}).empty()) << "no code page 437 glyph";
  // The byte ff never occurs in valid UTF-8.
  EXPECT_TRUE(join({{Event::Text, 0, 0, "\xff"}}).empty()) << "malformed text types nothing";
}

// Step by step, the first 5 types with its text, and the repeat is left out along with the second
// "5". Then a waits, the next left-out press makes it type its guess {'a', 30}, and the "a" that
// follows is dropped as that press's text. One 5 and one a remain.
TEST(KeyJoiner, APressLeftOutTakesItsTextWithIt) {
  // A desktop's repeat of a printable key, which the host leaves out: neither it nor the text
  // the desktop makes of it types; a press waiting for its text before it still types once.
  EXPECT_EQ(join({{Event::Down, SDLK_5},
                  {Event::Text, 0, 0, "5"},
                  {Event::Ignored},
                  {Event::Text, 0, 0, "5"},
                  {Event::Down, SDLK_a},
                  {Event::Ignored},
                  {Event::Text, 0, 0, "a"}}),
            (std::vector<Key>{{'5', 6}, {'a', 30}}));
}

}  // namespace
}  // namespace sg::host
