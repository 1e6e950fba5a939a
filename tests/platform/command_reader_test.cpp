// The command reader that both macro languages share: characters, counts and references.
#include "platform/detail/command_reader.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "machine/machine.hpp"
#include "platform/draw_macro.hpp"
#include "platform/fatal.hpp"
#include "platform/platform.hpp"
#include "support/test_host.hpp"

namespace {

using sg::platform::FatalError;
using sg::platform::Fault;
using sg::platform::detail::CommandReader;

class Reader : public ::testing::Test {
 protected:
  // Runs `read` on a fresh reader and returns the fault it raises, checking that the error carries
  // the name given to the reader. If nothing is thrown, the test is marked as failed and Break is
  // returned, a fault that no caller here expects. `read` is a plain function pointer, so only
  // lambdas without captures can be passed.
  Fault fault_reading(const std::string& text, void (*read)(CommandReader&)) {
    CommandReader reader(p, text, "test");
    try {
      read(reader);
    } catch (const FatalError& error) {
      EXPECT_EQ(error.where, "test");
      return error.fault;
    }
    ADD_FAILURE() << "expected a fatal error reading " << text;
    return Fault::Break;
  }

  // Members are built in the order of declaration, and the host and platform are constructed from
  // the ones above them, so this order has to stay.
  sg::machine::Machine machine;
  sg::testing::TestHost host{machine};
  sg::platform::Platform p{machine, host};
};

TEST_F(Reader, LettersComeUpperCaseWithBlanksAndSemicolonsSkipped) {
  const std::string text = " a;b ; >c.";
  CommandReader reader(p, text, "test");
  std::string seen;
  while (const std::optional<char> c = reader.next_command()) seen += *c;
  EXPECT_EQ(seen, "AB>C.");
  EXPECT_FALSE(reader.next_command().has_value()) << "stays at the end";
}

TEST_F(Reader, CountsAndTheirAbsence) {
  // No value for `count` means that no number was there at all, which differs from a count of 0.
  struct Case {
    const char* text = nullptr;
    std::optional<int> count;
    std::optional<char> next;  // the command read after the count
  };
  // A sign or a comma where the number should be still yields a count, 0, and the comma is left
  // for the next command. Values wrap to signed 16 bits: 99999 - 65536 = 34463, and less another
  // 65536 that is -31073.
  for (const Case& c :
       {Case{"", std::nullopt, std::nullopt}, Case{"B", std::nullopt, 'B'},
        Case{" ;b", std::nullopt, 'B'}, Case{"12C", 12, 'C'}, Case{"1 2;3", 123, std::nullopt},
        Case{"+7", 7, std::nullopt}, Case{"-7", -7, std::nullopt}, Case{"- 7", -7, std::nullopt},
        Case{",5", 0, ','}, Case{"-", 0, std::nullopt}, Case{"32767", 32767, {}},
        Case{"32768", -32768, {}}, Case{"65535", -1, {}}, Case{"99999", -31073, {}},
        Case{"-32769", 32767, {}}, Case{"00042", 42, {}}, Case{"7#", 7, '#'}}) {
    CommandReader reader(p, c.text, "test");
    EXPECT_EQ(reader.count(), c.count) << c.text;
    EXPECT_EQ(reader.next_command(), c.next) << c.text;
  }
}

TEST_F(Reader, SixthDigitIsIllegal) {
  EXPECT_EQ(fault_reading("123456", [](CommandReader& r) { r.read_count(); }),
            Fault::IllegalFunctionCall);
  // Blanks do not end a number, so this is six digits too. The limit is on digits, not on the
  // value: 99999 merely wraps.
  EXPECT_EQ(fault_reading("12 34 56", [](CommandReader& r) { r.read_count(); }),
            Fault::IllegalFunctionCall);
}

TEST_F(Reader, RequiredCountMustBeThere) {
  EXPECT_EQ(fault_reading("", [](CommandReader& r) { r.required_count(); }),
            Fault::IllegalFunctionCall);
  EXPECT_EQ(fault_reading("C", [](CommandReader& r) { r.required_count(); }),
            Fault::IllegalFunctionCall);
  const std::string text = "9";
  CommandReader reader(p, text, "test");
  // The first call uses up the text, so the second finds no number and returns its default.
  EXPECT_EQ(reader.count_or(4), 9);
  EXPECT_EQ(reader.count_or(4), 4);
}

TEST_F(Reader, AcceptTakesOnlyTheGivenCharacter) {
  const std::string text = "# +.e";
  CommandReader reader(p, text, "test");
  // A refused character is not consumed: the '#' is still there for the next call. After it,
  // peek() skips the blank and shows the '+' without taking it.
  EXPECT_FALSE(reader.accept('+'));
  EXPECT_TRUE(reader.accept('#'));
  EXPECT_EQ(reader.peek(), '+');
  EXPECT_TRUE(reader.accept('+'));
  EXPECT_TRUE(reader.accept('.'));
  EXPECT_TRUE(reader.accept('E')) << "letters compare upper case";
  EXPECT_FALSE(reader.peek().has_value());
}

TEST_F(Reader, ReferencedStringsAreReadInPlace) {
  sg::platform::TextVariable inner;
  sg::platform::assign_text(p, inner, "xy");
  // The reference follows the X directly. The test reads the X as an ordinary command and then has
  // execute_reference() take the bytes after it.
  const std::string text = "A X" + sg::platform::text_reference(p, inner) + "B";
  CommandReader reader(p, text, "test");
  EXPECT_EQ(reader.next_command(), 'A');
  EXPECT_EQ(reader.next_command(), 'X');
  reader.execute_reference();
  EXPECT_EQ(reader.depth(), 2u);
  EXPECT_EQ(reader.next_command(), 'X');
  EXPECT_EQ(reader.next_command(), 'Y');
  // The inner string is used up but still open here. Only next_command() returns to the outer
  // string, which brings the depth from 2 back to 1.
  EXPECT_FALSE(reader.peek().has_value()) << "peeking stays in the referenced string";
  EXPECT_EQ(reader.next_command(), 'B');
  EXPECT_EQ(reader.depth(), 1u);
  EXPECT_FALSE(reader.next_command().has_value());
}

TEST_F(Reader, ReferenceFaults) {
  EXPECT_EQ(
      fault_reading(std::string("\x03\x00", 2), [](CommandReader& r) { r.execute_reference(); }),
      Fault::IllegalFunctionCall);
  EXPECT_EQ(fault_reading(std::string("\x01\x00\x00", 3),
                          [](CommandReader& r) { r.execute_reference(); }),
            Fault::TypeMismatch);
  EXPECT_EQ(fault_reading(std::string("\x03\x00\x00", 3),
                          [](CommandReader& r) { r.execute_reference(); }),
            Fault::IllegalFunctionCall)
      << "no variable registered";
  EXPECT_EQ(
      fault_reading(std::string("=\x03\x00\x00", 4), [](CommandReader& r) { r.read_count(); }),
      Fault::TypeMismatch);
}

}  // namespace
