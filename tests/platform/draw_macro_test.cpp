// The drawing macro language: moves, prefixes, settings, references, errors, and the skyline.
#include "platform/draw_macro.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "graphics_fixture.hpp"
#include "platform/fatal.hpp"
#include "platform/graphics.hpp"
#include "support/fault.hpp"

namespace {

using sg::platform::assign_text;
using sg::platform::draw_macro;
using sg::platform::Fault;
using sg::platform::Point;
using sg::platform::set_pixel;
using sg::platform::text_of;
using sg::platform::text_reference;
using sg::platform::TextVariable;

using sg::testing::fault_of;

// The pen is the graphics state's last point, so tests can place it and read it back without
// running a command. The lists compared with lit() run row by row from the top, and from left to
// right within a row.
class DrawMacro : public GraphicsScreen {
 protected:
  // Puts the pen at `pen` without drawing anything.
  void pen_at(Point pen) { p.graphics.last_point = pen; }
  Point pen() const { return p.graphics.last_point; }
};

TEST_F(DrawMacro, UpTwoRightFourFromTheGroundCorner) {
  // Setting the pixel also puts the pen there, which is why no pen_at() is needed: U2 leads to (0,
  // 178) and R4 on to (4, 178).
  set_pixel(p, {0, 180}, 3);
  draw_macro(p, "U2R4");
  EXPECT_EQ(lit(), (std::vector<Point>{
                       {0, 178}, {1, 178}, {2, 178}, {3, 178}, {4, 178}, {0, 179}, {0, 180}}));
  EXPECT_EQ(pen(), (Point{4, 178}));
}

TEST_F(DrawMacro, DiagonalsUpRightThenDownRight) {
  pen_at({10, 100});
  // A diagonal count applies to both axes: E2 goes from (10, 100) to (12, 98), and F2 comes down
  // to (14, 100).
  draw_macro(p, "E2F2");
  EXPECT_EQ(lit(), (std::vector<Point>{{12, 98}, {11, 99}, {13, 99}, {10, 100}, {14, 100}}));
  EXPECT_EQ(pen(), (Point{14, 100}));
}

struct Equivalence {
  const char* text;
  const char* same_as;
};

class SpellingsOfOneMove : public DrawMacro, public ::testing::WithParamInterface<Equivalence> {};

// Each string draws the same pixels and leaves the pen at the same point as its plain spelling.
TEST_P(SpellingsOfOneMove, DrawLikeThePlainSpelling) {
  pen_at({100, 100});
  draw_macro(p, GetParam().same_as);
  const std::vector<Point> expected = lit();
  const Point expected_pen = pen();
  // Without this check, two spellings that both draw nothing would pass as equal.
  ASSERT_FALSE(expected.empty());
  // Wipes the pixels of the first drawing, so that the second string has to produce all of them
  // itself.
  for (auto& pixel : machine.video.pixels) pixel = 0;

  pen_at({100, 100});
  draw_macro(p, GetParam().text);
  EXPECT_EQ(lit(), expected);
  EXPECT_EQ(pen(), expected_pen);
}

// Every pair starts at (100, 100), which is what makes the absolute M105,100 equal to R5. A sign
// on the first number makes M relative for both, so M+0,5 is D5. A missing count is 1, a negative
// one reverses the move, and 65535 wraps to -1, turning R into L1.
INSTANTIATE_TEST_SUITE_P(
    DrawMacro, SpellingsOfOneMove,
    ::testing::Values(Equivalence{"R16;", "R16"}, Equivalence{"R1 6", "R16"},
                      Equivalence{"r;1;6", "R16"}, Equivalence{" R 16 ", "R16"},
                      Equivalence{"U", "U1"}, Equivalence{"UR", "U1R1"}, Equivalence{"ur;", "U1R1"},
                      Equivalence{"R+5", "R5"}, Equivalence{"R-5", "L5"}, Equivalence{"U-3", "D3"},
                      Equivalence{"M105,100", "R5"}, Equivalence{"M+5,-5", "E5"},
                      Equivalence{"M-5,+5", "G5"}, Equivalence{"m 1 0 5 , 9 5", "E5"},
                      Equivalence{"M-5,-5", "H5"}, Equivalence{"M+0,5", "D5"},
                      Equivalence{"R65535", "L1"}, Equivalence{"R00016", "R16"}));

TEST_F(DrawMacro, ZeroAndWrappedCounts) {
  pen_at({100, 100});
  draw_macro(p, "R0");
  EXPECT_EQ(lit(), (std::vector<Point>{{100, 100}})) << "a zero move sets the pen's pixel";
  draw_macro(p, "BR99999");  // 99999 - 65536 = 34463, as a signed 16-bit number -31073
  EXPECT_EQ(pen(), (Point{100 - 31073, 100}));
  // Five digits wrap, as above, but a sixth is refused whatever the value.
  EXPECT_EQ(fault_of([&] { draw_macro(p, "R123456"); }), Fault::IllegalFunctionCall);
}

TEST_F(DrawMacro, BlanksAndSemicolonsOnlyDrawNothing) {
  pen_at({50, 60});
  draw_macro(p, "");
  draw_macro(p, "  ;; ; ");
  EXPECT_TRUE(lit().empty());
  EXPECT_EQ(pen(), (Point{50, 60}));
}

TEST_F(DrawMacro, NoDrawAndNoMovePrefixesLastOneMove) {
  pen_at({100, 100});
  // B covers R5 alone, taking the pen to (105, 100) unseen; R2 then draws three pixels, its start
  // included.
  draw_macro(p, "BR5R2");
  EXPECT_EQ(lit(), (std::vector<Point>{{105, 100}, {106, 100}, {107, 100}}));
  // N draws down to (107, 103) and returns to (107, 100), so D1 starts there again and retraces
  // one pixel. Only rows 101 to 103 are new, which gives the second 3 in the count below.
  draw_macro(p, "ND3D1");
  EXPECT_EQ(pen(), (Point{107, 101}));
  EXPECT_EQ(at(107, 103), 3) << "N still draws";
  EXPECT_EQ(lit().size(), 3u + 3u);
}

TEST_F(DrawMacro, PenLeavesTheScreenUnclampedAndNoMoveBringsItBackClamped) {
  pen_at({310, 100});
  // The end point would be x = 710; the line stops at 319, the last column, and N returns the pen
  // to its start.
  draw_macro(p, "NR400");
  std::vector<Point> expected;
  for (int x = 310; x <= 319; ++x) expected.push_back({x, 100});
  EXPECT_EQ(lit(), expected) << "drawn to the clamped end";
  EXPECT_EQ(pen(), (Point{310, 100}));

  pen_at({100, 50});
  // An ordinary move stores its end as computed, 100 - 400 = -300. Only the drawn line and the
  // point restored by N are clamped, so a pen left outside stays there until a later move.
  draw_macro(p, "BL400");
  EXPECT_EQ(pen(), (Point{-300, 50}));
  draw_macro(p, "NR5");
  EXPECT_EQ(at(0, 50), 3) << "the line (-300,50)-(-295,50) clamps to the one pixel (0,50)";
  EXPECT_EQ(pen(), (Point{0, 50})) << "N puts the pen back at its old point, clamped";
}

TEST_F(DrawMacro, ScaleAppliesToRelativeMovesOnly) {
  pen_at({100, 100});
  // The scale counts in quarters, so S8 doubles: 5 * 8 / 4 = 10.
  draw_macro(p, "S8BR5");
  EXPECT_EQ(pen(), (Point{110, 100}));
  draw_macro(p, "S3BL5");  // 3 * -5 / 4 = -3.75, truncated towards 0
  EXPECT_EQ(pen(), (Point{107, 100}));
  // Each part is scaled and truncated by itself: 5 * 2 / 4 = 2.5 gives 2, and 3 * 2 / 4 = 1.5
  // gives 1, so the pen goes from (107, 100) to (109, 101).
  draw_macro(p, "S2BM+5,3");
  EXPECT_EQ(pen(), (Point{109, 101}));
  draw_macro(p, "S8BM10,20");
  EXPECT_EQ(pen(), (Point{10, 20})) << "absolute M is not scaled";
  EXPECT_EQ(p.draw.scale, 8) << "the scale stays for later strings";
}

TEST_F(DrawMacro, AngleTurnsMovesWithTheAspectCorrected) {
  struct Turn {
    const char* text;
    Point pen;
  };
  // Angle 1: (dx, dy) -> (dy * 307/256, -dx * 213/256) rounded; angle 2 negates; 3 does both.
  for (const Turn& turn : std::vector<Turn>{{"A0BR10", {110, 100}},
                                            {"A1BR10", {100, 92}},
                                            {"A1BU10", {88, 100}},
                                            {"A2BR10", {90, 100}},
                                            {"A3BR10", {100, 108}},
                                            {"A3BU10", {112, 100}},
                                            {"A1BM+3,0", {100, 98}},
                                            {"A1BM30,40", {30, 40}}}) {
    pen_at({100, 100});
    draw_macro(p, turn.text);
    EXPECT_EQ(pen(), turn.pen) << turn.text;
  }
}

TEST_F(DrawMacro, ColourCommandSetsTheDrawingColourForLaterDrawing) {
  pen_at({20, 20});
  // The two lines meet at (22, 20), drawn first in colour 2 and then in colour 1. The pen ends at
  // (22, 22), where the L2 below starts.
  draw_macro(p, "C2R2C1D2");
  EXPECT_EQ(at(21, 20), 2);
  EXPECT_EQ(at(22, 22), 1);
  EXPECT_EQ(at(22, 20), 1) << "the shared corner is set again by the next line";
  draw_macro(p, "L2");
  EXPECT_EQ(at(20, 22), 1) << "the colour stays for the next string";
  EXPECT_EQ(p.graphics.colour, 1);
}

TEST_F(DrawMacro, BadCommandsAndCountsAreIllegalFunctionCalls) {
  // A, S and C need a count and are tried just outside their ranges, as with S0 and S256. M10;20
  // fails because the semicolon is skipped: the digits join into 1020 and no comma follows. X
  // needs a whole reference, and X\x03 has only its first byte.
  for (const char* text : {"Q", "A", "A4", "A-1", "S", "S0", "S256", "C", "C4", "M10", "M10;20",
                           "R5,", "R.", "1", "X", "X\x03", "R123456", "U1234567"}) {
    EXPECT_EQ(fault_of([&] { draw_macro(p, text); }), Fault::IllegalFunctionCall) << text;
  }
}

TEST_F(DrawMacro, ErrorStopsAfterTheMovesBeforeIt) {
  pen_at({100, 100});
  // Kept from before the call, to show that the revision goes up even when the macro ends in a
  // fault.
  const uint64_t revision = machine.video.revision;
  // Commands run as they are read rather than being checked first, so the R3 before the Q is drawn
  // and the one after it is not.
  EXPECT_EQ(fault_of([&] { draw_macro(p, "R3QR3"); }), Fault::IllegalFunctionCall);
  EXPECT_EQ(lit(), (std::vector<Point>{{100, 100}, {101, 100}, {102, 100}, {103, 100}}));
  EXPECT_EQ(pen(), (Point{103, 100}));
  EXPECT_GT(machine.video.revision, revision) << "the moves drawn before the error are shown";
}

TEST_F(DrawMacro, NeedsTheGraphicsMode) {
  machine.video.mode = sg::machine::AdapterMode::Text40;
  EXPECT_EQ(fault_of([&] { draw_macro(p, "R1"); }), Fault::IllegalFunctionCall);
}

// ---- references ----

// A command with a reference in it: the text before, the reference, the text after. Built by
// appending (GCC 12 warns wrongly of overlap about "literal" + std::string).
std::string around(const char* before, const std::string& reference, const char* after = "") {
  std::string command = before;
  command += reference;
  command += after;
  return command;
}

// A reference names the variable: "X" reads the text the variable holds when the command runs.
TEST_F(DrawMacro, AReferenceReadsTheVariableWhenTheCommandRuns) {
  TextVariable shape;
  assign_text(p, shape, "R10");
  const std::string command = around("X", text_reference(p, shape));
  // The command was built before this assignment, so it can reach the new text only by looking the
  // variable up when it runs.
  assign_text(p, shape, "R20");
  pen_at({0, 100});
  draw_macro(p, command);
  EXPECT_EQ(pen(), (Point{20, 100})) << "the variable's text now, not the one it had";
}

TEST_F(DrawMacro, VariablesWithEqualTextsKeepTheirOwnIdentities) {
  TextVariable first;
  TextVariable second;
  assign_text(p, first, "U1");
  assign_text(p, second, "U1");
  const std::string a = text_reference(p, first);
  const std::string b = text_reference(p, second);
  // Byte 3 marks a text variable, and the identity follows with the low byte first. Identities are
  // handed out in order from 0, so the second variable gets 1, 0.
  EXPECT_EQ(a, std::string("\x03\x00\x00", 3));
  EXPECT_EQ(b, std::string("\x03\x01\x00", 3));
  EXPECT_EQ(text_reference(p, first), a) << "one variable, one identity";
  assign_text(p, first, "U1");
  EXPECT_EQ(p.texts.values.size(), 2u) << "assigning again keeps the identity";

  assign_text(p, second, "D3");
  pen_at({100, 100});
  // U1 takes the pen from y = 100 to 99; the D3 of the second variable then leads on from there to
  // 102.
  draw_macro(p, "X" + a);
  EXPECT_EQ(pen(), (Point{100, 99})) << "first still holds U1";
  draw_macro(p, "X" + b);
  EXPECT_EQ(pen(), (Point{100, 102})) << "second now holds D3";
}

// A variable is brought into being by its first reference, empty, and an empty text draws nothing.
TEST_F(DrawMacro, AVariableReferencedBeforeAssignmentIsEmpty) {
  TextVariable later;
  // Taking the reference registers the variable, so the assignment further down fills the same
  // identity and this unchanged command finds D4 on its second run: x goes 102, 103, 104 and y
  // goes 100 to 104.
  const std::string command = around("R1X", text_reference(p, later), "R1");
  EXPECT_EQ(text_of(p, later), "");
  pen_at({100, 100});
  draw_macro(p, command);
  EXPECT_EQ(pen(), (Point{102, 100}));
  assign_text(p, later, "D4");
  draw_macro(p, command);
  EXPECT_EQ(pen(), (Point{104, 104}));
}

TEST_F(DrawMacro, ReferencedStringsRunInPlaceAndNest) {
  TextVariable inner;
  TextVariable middle;
  assign_text(p, inner, "U2");
  assign_text(p, middle, around("R1X", text_reference(p, inner), "R1"));
  // The pen passes through all three levels without a reset: R2 to x = 102, R1 to 103, U2 up to y
  // = 98, R1 to 104, and the outer D2 back down to y = 100. The outer string resumes right after
  // the reference.
  const std::string outer = around("R2X", text_reference(p, middle), ";D2");
  pen_at({100, 100});
  draw_macro(p, outer);
  EXPECT_EQ(lit(), (std::vector<Point>{{103, 98},
                                       {104, 98},
                                       {103, 99},
                                       {104, 99},
                                       {100, 100},
                                       {101, 100},
                                       {102, 100},
                                       {103, 100},
                                       {104, 100}}));
  EXPECT_EQ(pen(), (Point{104, 100}));
}

TEST_F(DrawMacro, CountsDoNotReachIntoTheOuterString) {
  // The inner string ends right after its "R": count 1, and the "5" that follows the reference
  // is read as a command of its own.
  TextVariable inner;
  assign_text(p, inner, "R");
  pen_at({100, 100});
  EXPECT_EQ(fault_of([&] { draw_macro(p, around("X", text_reference(p, inner), "5")); }),
            Fault::IllegalFunctionCall);
  // One step is the default count of the bare R. Had the count been read on past the reference,
  // the pen would be at 105 and there would be no fault.
  EXPECT_EQ(pen(), (Point{101, 100}));
}

TEST_F(DrawMacro, ReferenceFaults) {
  TextVariable shape;
  assign_text(p, shape, "R1");
  // Lengths are given because the identity holds zero bytes, which would otherwise cut the string
  // short. The type byte is wrong here, the next string is one byte short, and the third names
  // identity 7 while only identity 0 exists.
  EXPECT_EQ(fault_of([&] { draw_macro(p, std::string("X\x04\x00\x00", 4)); }), Fault::TypeMismatch);
  EXPECT_EQ(fault_of([&] { draw_macro(p, std::string("X\x03\x00", 3)); }),
            Fault::IllegalFunctionCall);
  EXPECT_EQ(fault_of([&] { draw_macro(p, std::string("X\x03\x07\x00", 4)); }),
            Fault::IllegalFunctionCall)
      << "an identity that names no variable";
  EXPECT_EQ(fault_of([&] { draw_macro(p, around("R=", text_reference(p, shape))); }),
            Fault::TypeMismatch)
      << "a count taken from a text variable";
  EXPECT_EQ(fault_of([&] { draw_macro(p, std::string("R=\x02\x00\x00", 5)); }),
            Fault::IllegalFunctionCall)
      << "no numeric variables can be referenced";
}

TEST_F(DrawMacro, AStringThatRunsItselfRunsOutOfMemory) {
  TextVariable self;
  // Taking the reference registers the variable before it has a text, which is what lets the text
  // contain a reference to itself.
  assign_text(p, self, around("BR1X", text_reference(p, self)));
  pen_at({0, 0});
  // The string passed in is the first level. Each level moves the pen one pixel before it opens
  // the next, so the pen's x counts the levels that ran before the depth limit raised the fault.
  EXPECT_EQ(fault_of([&] { draw_macro(p, std::string(text_of(p, self))); }), Fault::OutOfMemory);
  EXPECT_EQ(pen(), (Point{32, 0})) << "thirty-two levels deep";
}

// ---- the battlefield skyline ----

TEST_F(DrawMacro, BattlefieldSkyline) {
  TextVariable city_shape_a;
  TextVariable city_shape_b;
  TextVariable city_shape_c;
  assign_text(p, city_shape_a, "U2R4U18R7D8R3D3R3U9R3D7R5D4R3D5R5D2");
  assign_text(p, city_shape_b,
              "U5R1U3R1D3R2U3R1D3R2U3R1D3R2U3R1D3R2D3R1U1R1U10R1U1R3D1R1D6R3U10R4D14R5D3");
  assign_text(p, city_shape_c, "U20R6D18R1U5R2U8E2F2D5R1D9R2U9R1U9R4D13R3U9R6D5R2D10");
  const std::string a = text_reference(p, city_shape_a);
  const std::string b = text_reference(p, city_shape_b);
  const std::string c = text_reference(p, city_shape_c);

  set_pixel(p, {0, 180}, 3);
  // The shapes start and end on the ground line, y = 180, and are 33, 32 and 32 pixels wide for a,
  // b and c. So x goes 32, 64, 80 and 113.
  draw_macro(p, "R32;X" + b + "R16;X" + a);
  EXPECT_EQ(pen(), (Point{113, 180}));
  // The last R16 runs from 307 to 323, past the right edge, and is drawn as far as column 319. The
  // outline thus joins both sides of the screen, which keeps the fill below from getting round its
  // ends.
  draw_macro(p, "R16;X" + c + "R5U10R6D10R5;X" + a + "R16;X" + b + "R16;X" + a + "R16;");
  EXPECT_EQ(pen(), (Point{323, 180}));
  // The start lies ten rows under the ground line, and the fill stops at colour 3, the colour of
  // the outline. The cities are open towards the ground, so this one fill reaches their interiors.
  sg::platform::fill_area(p, {120, 190}, 3, 3);
  save_png("skyline.png");

  // Each column is background down to the outline's top, then colour 3 to the bottom: the
  // outline is unbroken, every interior is filled and nothing above it.
  std::vector<int> top(320, -1);
  for (int x = 0; x < 320; ++x) {
    int y = 0;
    while (y < 200 && at(x, y) == 0) ++y;
    // The first row from the top that is not background. A fill that leaked through the outline
    // would show up here as a top that is too high.
    top[static_cast<std::size_t>(x)] = y;
    for (; y < 200; ++y) ASSERT_EQ(at(x, y), 3) << "gap at " << x << "," << y;
  }
  struct Piece {
    int from;
    int to;
    int top;
  };
  // Pieces by their pen positions; ground pieces checked strictly inside.
  for (const Piece& piece : std::vector<Piece>{{1, 31, 180},
                                               {32, 64, 163},
                                               {65, 79, 180},
                                               {80, 113, 160},
                                               {114, 128, 180},
                                               {129, 161, 160},
                                               {161, 177, 170},
                                               {177, 210, 160},
                                               {211, 225, 180},
                                               {226, 258, 163},
                                               {259, 273, 180},
                                               {274, 307, 160},
                                               {308, 319, 180}}) {
    // Rows count downwards, so the highest point is the smallest y, and 200 lies below every row
    // of the screen.
    int highest = 200;
    for (int x = piece.from; x <= piece.to; ++x) {
      highest = std::min(highest, top[static_cast<std::size_t>(x)]);
    }
    EXPECT_EQ(highest, piece.top) << "piece from x " << piece.from;
  }
  // The piece check alone could pass on column 161, where the last wall of the city before it also
  // tops out at 170. The block is therefore checked column by column, with the ground on either
  // side of it.
  for (int x = 166; x <= 172; ++x) EXPECT_EQ(top[static_cast<std::size_t>(x)], 170) << x;
  EXPECT_EQ(top[165], 180);
  EXPECT_EQ(top[173], 180);
  EXPECT_EQ(top[0], 180);
  // The aim of each city lies inside its outline.
  for (const int aim : {48, 96, 144, 192, 240, 288}) {
    EXPECT_LT(top[static_cast<std::size_t>(aim)], 180) << aim;
  }
  EXPECT_EQ(pen(), (Point{120, 190})) << "the fill leaves the pen at its start";
  EXPECT_LT(p.graphics.fill_queue_peak, sg::platform::kFillQueueCapacity / 8)
      << "the game's fill stays far from the queue's bound";
}

// A program with many text variables: a reference names its variable by all 16 bits of the
// identity, so variables 256 apart are never taken for one another.
TEST_F(DrawMacro, AReferenceNamesVariablesPastTheFirst256) {
  std::vector<TextVariable> variables(700);
  for (std::size_t i = 0; i < variables.size(); ++i) {
    // Each variable moves the pen to a point of its own that fits on the screen: variable 513
    // holds BM213,1.
    assign_text(p, variables[i], "BM" + std::to_string(i % 300) + "," + std::to_string(i / 300));
  }
  // These indices lie on both sides of 256 and 512, where the low byte starts again. With the low
  // byte alone, variable 256 would be taken for variable 0, and the pen would land at (0, 0)
  // instead of (256, 0).
  for (const std::size_t i : {0U, 1U, 255U, 256U, 257U, 511U, 512U, 513U, 699U}) {
    pen_at({150, 100});
    draw_macro(p, around("X", text_reference(p, variables[i])));
    EXPECT_EQ(pen(), (Point{static_cast<int>(i % 300), static_cast<int>(i / 300)}))
        << "variable " << variables[i].identity;
  }
}

}  // namespace
