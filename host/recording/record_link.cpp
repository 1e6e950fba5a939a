// A recorded game as a link: base64url, and a small raw DEFLATE writer and reader of our own.
#include "host/recording/record_link.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace sg::host {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int alphabet_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

// ---- DEFLATE's tables (RFC 1951, 3.2.5)
// ----------------------------------------------------------

constexpr std::array<uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                  15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                  67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                    4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                    9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr int kMaxCodeBits = 15;
constexpr size_t kWindow = 32768;
constexpr int kMaxMatch = 258;

// ---- Writing
// -------------------------------------------------------------------------------------

struct BitWriter {
  std::string out;
  uint32_t buffer = 0;
  int count = 0;

  void put(uint32_t value, int bits) {
    buffer |= value << count;
    count += bits;
    while (count >= 8) {
      out.push_back(static_cast<char>(buffer & 0xff));
      buffer >>= 8;
      count -= 8;
    }
  }
  // Huffman codes go most significant bit first.
  void put_code(uint32_t code, int bits) {
    uint32_t reversed = 0;
    for (int i = 0; i < bits; ++i) reversed |= ((code >> i) & 1u) << (bits - 1 - i);
    put(reversed, bits);
  }
  void flush() {
    if (count > 0) out.push_back(static_cast<char>(buffer & 0xff));
    buffer = 0;
    count = 0;
  }
};

// The fixed literal/length code (RFC 1951, 3.2.6).
void put_fixed_symbol(BitWriter& w, int symbol) {
  if (symbol < 144) {
    w.put_code(0x30 + symbol, 8);
  } else if (symbol < 256) {
    w.put_code(0x190 + (symbol - 144), 9);
  } else if (symbol < 280) {
    w.put_code(symbol - 256, 7);
  } else {
    w.put_code(0xc0 + (symbol - 280), 8);
  }
}

void put_match(BitWriter& w, int length, int distance) {
  int code = 28;
  while (kLengthBase[code] > length) --code;
  put_fixed_symbol(w, 257 + code);
  w.put(length - kLengthBase[code], kLengthExtra[code]);
  code = 29;
  while (kDistanceBase[code] > distance) --code;
  w.put_code(code, 5);
  w.put(distance - kDistanceBase[code], kDistanceExtra[code]);
}

// ---- Reading
// -------------------------------------------------------------------------------------

// What makes a stream unreadable; thrown inside the reader only.
struct Malformed {
  const char* why;
};

struct BitReader {
  std::string_view data;
  size_t at = 0;
  uint32_t buffer = 0;
  int count = 0;

  int bits(int need) {
    uint32_t value = buffer;
    while (count < need) {
      if (at >= data.size()) throw Malformed{"the data ends early"};
      value |= uint32_t{static_cast<uint8_t>(data[at++])} << count;
      count += 8;
    }
    buffer = value >> need;
    count -= need;
    return static_cast<int>(value & ((1u << need) - 1));
  }
};

// A canonical Huffman code: how many codes of each length, and the symbols in code order.
struct Huffman {
  std::array<uint16_t, kMaxCodeBits + 1> count{};
  std::vector<uint16_t> symbol;
};

// Builds the code from each symbol's length; returns 0 for a complete code, more for an
// incomplete one, less than 0 for one with more codes than lengths allow.
int build(Huffman& h, const uint8_t* lengths, int n) {
  h.count.fill(0);
  for (int s = 0; s < n; ++s) ++h.count[lengths[s]];
  if (h.count[0] == n) return 0;  // no codes: decoding with it fails
  int left = 1;
  for (int len = 1; len <= kMaxCodeBits; ++len) {
    left = left * 2 - h.count[len];
    if (left < 0) return left;
  }
  std::array<uint16_t, kMaxCodeBits + 1> next{};
  for (int len = 1; len < kMaxCodeBits; ++len) next[len + 1] = next[len] + h.count[len];
  h.symbol.assign(n, 0);
  for (int s = 0; s < n; ++s) {
    if (lengths[s] != 0) h.symbol[next[lengths[s]]++] = static_cast<uint16_t>(s);
  }
  return left;
}

int decode(BitReader& in, const Huffman& h) {
  int code = 0, first = 0, index = 0;
  for (int len = 1; len <= kMaxCodeBits; ++len) {
    code |= in.bits(1);
    const int count = h.count[len];
    if (code - first < count) return h.symbol[index + code - first];
    index += count;
    first = (first + count) << 1;
    code <<= 1;
  }
  throw Malformed{"a code no table holds"};
}

struct Inflater {
  BitReader in;
  std::string out;
  size_t max_bytes;

  void room_for(size_t more) {
    if (more > max_bytes - out.size()) throw Malformed{"it holds more than a recording may"};
  }

  void stored() {
    in.buffer = 0;  // the block starts at the next whole byte
    in.count = 0;
    if (in.data.size() - in.at < 4) throw Malformed{"the data ends early"};
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(in.data[in.at + i]); };
    const unsigned length = byte(0) | (byte(1) << 8);
    const unsigned check = byte(2) | (byte(3) << 8);
    if ((length ^ 0xffffu) != check) throw Malformed{"a stored block's length is damaged"};
    in.at += 4;
    if (in.data.size() - in.at < length) throw Malformed{"the data ends early"};
    room_for(length);
    out.append(in.data.substr(in.at, length));
    in.at += length;
  }

  void codes(const Huffman& lengths, const Huffman& distances) {
    for (;;) {
      int symbol = decode(in, lengths);
      if (symbol < 256) {
        room_for(1);
        out.push_back(static_cast<char>(symbol));
        continue;
      }
      if (symbol == 256) return;
      symbol -= 257;
      if (symbol >= 29) throw Malformed{"a length code out of range"};
      const size_t length = kLengthBase[symbol] + in.bits(kLengthExtra[symbol]);
      symbol = decode(in, distances);
      if (symbol >= 30) throw Malformed{"a distance code out of range"};
      const size_t distance = kDistanceBase[symbol] + in.bits(kDistanceExtra[symbol]);
      if (distance > out.size()) throw Malformed{"a match reaches before the start"};
      room_for(length);
      for (size_t i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
    }
  }

  void fixed() {
    static const auto tables = [] {
      std::array<uint8_t, 288 + 30> lengths{};
      for (int s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
      for (int s = 0; s < 30; ++s) lengths[288 + s] = 5;
      std::pair<Huffman, Huffman> built;
      build(built.first, lengths.data(), 288);
      build(built.second, lengths.data() + 288, 30);
      return built;
    }();
    codes(tables.first, tables.second);
  }

  void dynamic() {
    static constexpr std::array<uint8_t, 19> kOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                       11, 4,  12, 3, 13, 2, 14, 1, 15};
    const int literal_count = in.bits(5) + 257;
    const int distance_count = in.bits(5) + 1;
    const int length_count = in.bits(4) + 4;
    if (literal_count > 286 || distance_count > 30) throw Malformed{"too many codes"};
    std::array<uint8_t, 286 + 30> lengths{};
    for (int i = 0; i < length_count; ++i) lengths[kOrder[i]] = static_cast<uint8_t>(in.bits(3));
    Huffman length_code;
    if (build(length_code, lengths.data(), 19) != 0) throw Malformed{"a bad code-length code"};
    const int total = literal_count + distance_count;
    lengths.fill(0);
    for (int index = 0; index < total;) {
      const int symbol = decode(in, length_code);
      if (symbol < 16) {
        lengths[index++] = static_cast<uint8_t>(symbol);
        continue;
      }
      uint8_t value = 0;
      int repeat = 0;
      if (symbol == 16) {
        if (index == 0) throw Malformed{"a repeat with nothing before it"};
        value = lengths[index - 1];
        repeat = 3 + in.bits(2);
      } else if (symbol == 17) {
        repeat = 3 + in.bits(3);
      } else {
        repeat = 11 + in.bits(7);
      }
      if (index + repeat > total) throw Malformed{"code lengths run past their count"};
      while (repeat-- > 0) lengths[index++] = value;
    }
    if (lengths[256] == 0) throw Malformed{"no end-of-block code"};
    Huffman literal_code, distance_code;
    // An incomplete code is allowed only when it holds a single code (RFC 1951 permits it).
    int left = build(literal_code, lengths.data(), literal_count);
    if (left < 0 || (left > 0 && literal_count - literal_code.count[0] != 1)) {
      throw Malformed{"a bad literal/length code"};
    }
    left = build(distance_code, lengths.data() + literal_count, distance_count);
    if (left < 0 || (left > 0 && distance_count - distance_code.count[0] != 1)) {
      throw Malformed{"a bad distance code"};
    }
    codes(literal_code, distance_code);
  }
};

}  // namespace

std::string base64url_encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() * 4 + 2) / 3);
  uint32_t buffer = 0;
  int count = 0;
  for (const char c : bytes) {
    buffer = (buffer << 8) | static_cast<uint8_t>(c);
    count += 8;
    while (count >= 6) {
      count -= 6;
      out.push_back(kAlphabet[(buffer >> count) & 63]);
    }
  }
  if (count > 0) out.push_back(kAlphabet[(buffer << (6 - count)) & 63]);
  return out;
}

std::optional<std::string> base64url_decode(std::string_view text) {
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() * 3 / 4);
  uint32_t buffer = 0;
  int count = 0;
  for (const char c : text) {
    const int value = alphabet_value(c);
    if (value < 0) return std::nullopt;
    buffer = (buffer << 6) | static_cast<uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((buffer >> count) & 0xff));
    }
  }
  return out;
}

std::string deflate_raw(std::string_view bytes) {
  BitWriter w;
  w.put(1, 1);  // the final block
  w.put(1, 2);  // fixed codes
  constexpr int kHashBits = 15;
  constexpr int kChainLimit = 128;
  std::vector<int32_t> head(size_t{1} << kHashBits, -1);
  std::vector<int32_t> previous(bytes.size(), -1);
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  const auto hash_at = [&](size_t i) {
    return ((byte(i) << 10) ^ (byte(i + 1) << 5) ^ byte(i + 2)) & ((1u << kHashBits) - 1);
  };
  const auto insert = [&](size_t i) {
    if (i + 3 > bytes.size()) return;
    const uint32_t h = hash_at(i);
    previous[i] = head[h];
    head[h] = static_cast<int32_t>(i);
  };
  size_t i = 0;
  while (i < bytes.size()) {
    int best_length = 0;
    size_t best_distance = 0;
    if (i + 3 <= bytes.size()) {
      const size_t limit = std::min<size_t>(kMaxMatch, bytes.size() - i);
      int32_t candidate = head[hash_at(i)];
      for (int chain = 0; candidate >= 0 && chain < kChainLimit; ++chain) {
        const size_t from = static_cast<size_t>(candidate);
        if (i - from > kWindow) break;
        size_t length = 0;
        while (length < limit && bytes[from + length] == bytes[i + length]) ++length;
        if (static_cast<int>(length) > best_length) {
          best_length = static_cast<int>(length);
          best_distance = i - from;
          if (length == limit) break;
        }
        candidate = previous[from];
      }
    }
    if (best_length >= 3) {
      put_match(w, best_length, static_cast<int>(best_distance));
      for (int k = 0; k < best_length; ++k) insert(i + k);
      i += best_length;
    } else {
      put_fixed_symbol(w, byte(i));
      insert(i);
      ++i;
    }
  }
  put_fixed_symbol(w, 256);
  w.flush();
  return w.out;
}

std::optional<std::string> inflate_raw(std::string_view data, size_t max_bytes,
                                       std::string& error) {
  Inflater inflater{BitReader{data}, {}, max_bytes};
  try {
    for (bool last = false; !last;) {
      last = inflater.in.bits(1) == 1;
      switch (inflater.in.bits(2)) {
        case 0:
          inflater.stored();
          break;
        case 1:
          inflater.fixed();
          break;
        case 2:
          inflater.dynamic();
          break;
        default:
          throw Malformed{"a block of an unknown type"};
      }
    }
  } catch (const Malformed& malformed) {
    error = malformed.why;
    return std::nullopt;
  }
  return std::move(inflater.out);
}

bool is_record_link(std::string_view text) {
  return text.find(kRecordLinkMarker) != std::string_view::npos;
}

std::optional<std::string> recording_text(std::string_view text, std::string& error) {
  if (is_record_link(text)) return recording_from_link(text, error);
  return std::string(text);
}

std::optional<std::string> recording_from_link(std::string_view link, std::string& error) {
  const size_t marker = link.find(kRecordLinkMarker);
  if (marker == std::string_view::npos) {
    error = "not a link to a game (no \"#replay=\")";
    return std::nullopt;
  }
  std::string_view data = link.substr(marker + kRecordLinkMarker.size());
  size_t end = 0;
  while (end < data.size() && alphabet_value(data[end]) >= 0) ++end;
  data = data.substr(0, end);
  if (data.empty()) {
    error = "the link carries no game after \"#replay=\"";
    return std::nullopt;
  }
  const auto compressed = base64url_decode(data);
  if (!compressed) {
    error = "the link's game is cut short (its length is no base64url length)";
    return std::nullopt;
  }
  std::string why;
  auto recording = inflate_raw(*compressed, kMaxLinkedRecordingBytes, why);
  if (!recording) {
    error = "the link's game is damaged: " + why;
    return std::nullopt;
  }
  return recording;
}

std::string record_link_fragment(std::string_view recording) {
  return std::string(kRecordLinkMarker) + base64url_encode(deflate_raw(recording));
}

}  // namespace sg::host
