// A recorded game as a link: base64url, the DEFLATE writer and reader (zlib) against each other
// and against streams another compressor made, hostile streams refused within bounds, and links
// read as the native program and the page read them.
#include "host/recording/record_link.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace sg::host {
namespace {

std::string from_hex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

// Bits packed as DEFLATE packs them, to build broken streams by hand.
struct Bits {
  std::string out;
  uint32_t buffer = 0;
  int count = 0;
  Bits& put(uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i) {
      buffer |= ((value >> i) & 1u) << count;
      if (++count == 8) {
        out.push_back(static_cast<char>(buffer));
        buffer = 0;
        count = 0;
      }
    }
    return *this;
  }
  Bits& code(uint32_t value, int bits) {  // a Huffman code, most significant bit first
    for (int i = bits - 1; i >= 0; --i) put((value >> i) & 1u, 1);
    return *this;
  }
  std::string done() {
    if (count > 0) out.push_back(static_cast<char>(buffer));
    return out;
  }
};

// The kind of text a recording is, long enough for another compressor to choose its own codes.
std::string recording_like() {
  static const char* keys[] = {"up", "down", "esc", "left"};
  std::string text;
  for (int i = 0; i < 40; ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "reads %d\nkey %s\nclock 09:%02d:%02d.%02d\n", i * 37,
                  keys[i % 4], i % 60, (i * 7) % 60, (i * 13) % 100);
    text += line;
  }
  return text;
}

std::string random_bytes(size_t n, uint32_t seed, int alphabet = 256) {
  std::mt19937 random(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(random() % alphabet);
  return out;
}

std::optional<std::string> inflate(std::string_view data, size_t max = 1 << 20) {
  std::string error;
  auto out = inflate_raw(data, max, error);
  if (!out) {
    EXPECT_FALSE(error.empty()) << "a refusal says why";
  }
  return out;
}

TEST(Base64Url, EncodesAndDecodesTheStandardVectorsWithoutPadding) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},           {"f", "Zg"},          {"fo", "Zm8"},          {"foo", "Zm9v"},
      {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff", "-_8"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(base64url_encode(bytes), text) << "bytes " << bytes;
    EXPECT_EQ(base64url_decode(text), bytes) << "text " << text;
  }
  const std::string all = random_bytes(1000, 7);
  EXPECT_EQ(base64url_decode(base64url_encode(all)), all);
}

TEST(Base64Url, RefusesCharactersOutsideItsAlphabetAndImpossibleLengths) {
  for (const char* bad : {"Zm9vY", "Zm+v", "Zm/v", "Zm9v=", "Zm 9", "Z\xc3\xa9"}) {
    EXPECT_FALSE(base64url_decode(bad).has_value()) << bad;
  }
}

TEST(Deflate, OurStreamsInflateToWhatWentIn) {
  std::string long_run(100000, 'a');  // matches of the longest length
  std::string far_repeat = random_bytes(40000, 3) + random_bytes(40000, 3);  // beyond the window
  const std::string cases[] = {"",
                               "a",
                               "abc",
                               "abcabcabcabcabcabc",
                               long_run,
                               far_repeat,
                               random_bytes(70000, 1),
                               random_bytes(70000, 2, 4),
                               recording_like()};
  for (const std::string& input : cases) {
    const std::string packed = deflate_raw(input);
    EXPECT_EQ(inflate(packed, 1 << 20), input) << "an input of " << input.size() << " bytes";
  }
  // Matches are found: a recording packs to well under half its size (fixed codes alone, with
  // no match, would make it larger than it is).
  EXPECT_LT(deflate_raw(recording_like()).size() * 2, recording_like().size());
  EXPECT_LT(deflate_raw(long_run).size(), 1000u);
}

TEST(Inflate, ReadsStreamsAnotherCompressorMade) {
  // Dynamic codes (a level-9 raw stream of recording_like()).
  const std::string dynamic = from_hex(
#include "record_link_dynamic.inc"
  );
  ASSERT_EQ((static_cast<uint8_t>(dynamic[0]) >> 1) & 3, 2) << "the fixture uses dynamic codes";
  EXPECT_EQ(inflate(dynamic), recording_like());
  // Two stored blocks, the first not final, with an empty one flushed between them.
  EXPECT_EQ(inflate(from_hex("000d00f2ff73746f7265642c207477696365000000ffff010500faff206f766572")),
            "stored, twice over");
  // Bytes after the final block are not part of it.
  EXPECT_EQ(inflate(from_hex("010500faff68656c6c6f") + "trailing"), "hello");
}

TEST(Inflate, RefusesMalformedStreams) {
  const std::pair<std::string, std::string> cases[] = {
      {"nothing at all", ""},
      {"block type 3", from_hex("07")},
      {"a stored length and its complement disagree", from_hex("010500000068656c6c6f")},
      {"a stored block cut short", from_hex("010500faff68656c")},
      {"a match before any byte",  // fixed codes: length 3 (symbol 257), distance 1
       Bits().put(1, 1).put(1, 2).code(1, 7).code(0, 5).code(0, 7).done()},
      {"a distance code of 30",  // literal 'a', then length 3, distance symbol 30
       Bits().put(1, 1).put(1, 2).code(0x30 + 'a', 8).code(1, 7).code(30, 5).done()},
      {"a length symbol of 286", Bits().put(1, 1).put(1, 2).code(0xc0 + 6, 8).done()},
      {"a fixed block with no end", Bits().put(1, 1).put(1, 2).code(0x30 + 'a', 8).done()},
      {"more than 286 literal codes",  // and the bits after, so that nothing ends early
       Bits().put(1, 1).put(2, 2).put(30, 5).put(0, 5).put(0, 4).put(0, 32).done()},
      // A code-length code that is over-full: three lengths of 1.
      {"an over-full code-length code", Bits()
                                            .put(1, 1)
                                            .put(2, 2)
                                            .put(0, 5)
                                            .put(0, 5)
                                            .put(0, 4)
                                            .put(1, 3)
                                            .put(1, 3)
                                            .put(1, 3)
                                            .put(0, 3)
                                            .done()},
      // A code-length code of 16 and 0 (one bit each; 0 is code 0, 16 is code 1), whose first
      // length is a "16": repeat the length before, of which there is none.
      {"a repeat with nothing before it", Bits()
                                              .put(1, 1)
                                              .put(2, 2)
                                              .put(0, 5)
                                              .put(0, 5)
                                              .put(0, 4)
                                              .put(1, 3)
                                              .put(0, 3)
                                              .put(0, 3)
                                              .put(1, 3)
                                              .code(1, 1)
                                              .put(0, 2)
                                              .done()},
  };
  for (const auto& [what, stream] : cases) {
    EXPECT_FALSE(inflate(stream).has_value()) << what;
  }
  // Dynamic blocks built by hand: HLIT, HDIST, HCLEN, then the code-length code's lengths in
  // their order (16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1 15), then the lengths themselves.
  // A code-length code giving 0, 1, 2 and 18 two bits each (codes 00, 01, 10, 11).
  const auto dynamic_header = [](Bits& b, int hlit, int hdist) {
    b.put(1, 1).put(2, 2).put(hlit, 5).put(hdist, 5).put(15, 4);
    for (const int length : {0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0}) {
      b.put(length, 3);
    }
  };
  // Literal 'a' and end of block, each as given; `distances`: the lengths of the distance codes.
  const auto lengths_then = [&](int a_bits, int end_bits, const std::vector<int>& distances) {
    Bits b;
    dynamic_header(b, 0, static_cast<int>(distances.size()) - 1);
    b.code(3, 2).put(97 - 11, 7);   // 97 zeros
    b.code(a_bits, 2);              // 'a'
    b.code(3, 2).put(138 - 11, 7);  // 138 zeros
    b.code(3, 2).put(20 - 11, 7);   // 20 zeros, to 255
    b.code(end_bits, 2);            // end of block
    for (const int d : distances) b.code(d, 2);
    return b;
  };
  struct Case {
    std::string what;
    std::string stream;
  };
  std::vector<Case> dynamic_cases;
  {
    // 'a' and end 2 bits each: an incomplete literal/length code of two codes.
    Bits b = lengths_then(2, 2, {1});
    b.code(0, 2).code(1, 2);
    dynamic_cases.push_back({"an incomplete literal/length code", b.done()});
  }
  {
    // Two distance codes of 2 bits: incomplete, and more than one code.
    Bits b = lengths_then(1, 1, {2, 2});
    b.code(0, 1).code(1, 1);
    dynamic_cases.push_back({"an incomplete distance code of several codes", b.done()});
  }
  {
    // The one distance code 2 bits long: a single code must be 1 bit.
    Bits b = lengths_then(1, 1, {2});
    b.code(0, 1).code(1, 1);
    dynamic_cases.push_back({"a single distance code longer than 1 bit", b.done()});
  }
  {
    // A code-length code with only 0 and 1, 2 bits each: incomplete.
    Bits b;
    b.put(1, 1).put(2, 2).put(0, 5).put(0, 5).put(15, 4);
    for (const int length : {0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0}) {
      b.put(length, 3);
    }
    b.code(0, 2).code(0, 2);
    dynamic_cases.push_back({"an incomplete code-length code", b.done()});
  }
  {
    // A well-formed block, to show the cases above fail for their fault alone: 'a' and end 1
    // bit each, one distance code of 1 bit.
    Bits b = lengths_then(1, 1, {1});
    b.code(0, 1).code(1, 1);
    EXPECT_EQ(inflate(b.done()), "a") << "the hand-built dynamic block is well formed";
  }
  for (const Case& c : dynamic_cases) {
    EXPECT_FALSE(inflate(c.stream).has_value()) << c.what;
  }
  // Every cut of a good stream is refused, never taken for a shorter game.
  const std::string good = deflate_raw(recording_like());
  for (size_t n = 0; n < good.size(); ++n) {
    EXPECT_FALSE(inflate(good.substr(0, n)).has_value()) << "cut at " << n;
  }
}

// Stored blocks and literals are bound like matches: one byte past the bound is refused.
TEST(Inflate, StoredBlocksAndLiteralsKeepWithinTheBound) {
  const std::string stored = from_hex("010500faff68656c6c6f");  // "hello", stored
  EXPECT_EQ(inflate(stored, 5), "hello");
  EXPECT_FALSE(inflate(stored, 4).has_value());
  Bits literals;
  literals.put(1, 1).put(1, 2);
  for (const char c : std::string("abcdef")) literals.code(0x30 + c, 8);
  literals.code(0, 7);  // end of block
  const std::string fixed = literals.done();
  EXPECT_EQ(inflate(fixed, 6), "abcdef");
  EXPECT_FALSE(inflate(fixed, 5).has_value());
}
TEST(Inflate, KeepsWithinItsBoundWhateverTheStream) {
  // A small stream that unpacks a hundredfold and more is refused at the bound, not followed.
  const std::string bomb = deflate_raw(std::string(1 << 20, 'x'));
  ASSERT_LT(bomb.size() * 100, size_t{1} << 20);
  EXPECT_FALSE(inflate(bomb, 100000).has_value());
  EXPECT_EQ(inflate(bomb, 1 << 20)->size(), size_t{1} << 20) << "exactly the bound is allowed";
  // Random bytes and damaged streams end in a refusal or in output within the bound (the
  // sanitizers watch the reads).
  const std::string good = deflate_raw(recording_like());
  std::mt19937 random(11);
  for (int round = 0; round < 3000; ++round) {
    std::string stream = round % 2 ? random_bytes(1 + random() % 600, round) : good;
    if (round % 2 == 0) stream[random() % stream.size()] ^= static_cast<char>(1 << (random() % 8));
    std::string error;
    const auto out = inflate_raw(stream, 5000, error);
    if (out) {
      EXPECT_LE(out->size(), 5000u);
    }
  }
}

TEST(RecordLink, ALinkCarriesTheRecordingWhereverItSits) {
  const std::string recording = recording_like();
  const std::string fragment = record_link_fragment(recording);
  ASSERT_EQ(fragment.rfind("#replay=", 0), 0u);
  for (const std::string& link :
       {fragment, "https://example.org/games/skyward/" + fragment + "\n",
        "  http://127.0.0.1:8000/index.html" + fragment + "&then=more\r\n"}) {
    std::string error;
    EXPECT_EQ(recording_from_link(link, error), recording) << link.substr(0, 60) << ": " << error;
    EXPECT_TRUE(is_record_link(link));
  }
  EXPECT_FALSE(is_record_link("# a recording\nreads 3\nkey up\n"));
}

TEST(RecordLink, ABadLinkSaysWhy) {
  const std::string fragment = record_link_fragment(recording_like());
  const std::pair<std::string, std::string> cases[] = {
      {"key up\n", "no \"#replay=\""},
      {"https://example.org/#replay=", "carries no game"},
      {fragment.substr(0, 8 + 4 * 20 + 1), "cut short"},
      {fragment.substr(0, fragment.size() - 8), "damaged"},
  };
  for (const auto& [link, reason] : cases) {
    std::string error;
    EXPECT_FALSE(recording_from_link(link, error).has_value()) << link;
    EXPECT_NE(error.find(reason), std::string::npos) << "said: " << error;
  }
}

}  // namespace
}  // namespace sg::host
