/*
 * Checks the UTF-8 helpers against tables of byte strings: decoding character by character,
 * encoding code points, and cutting text by characters or by bytes. DecodeEveryCharacter walks a
 * string with Utf8DecodeAt, advancing by each result's byte count, so each case lists exactly the
 * characters a caller stepping through the text would see. Invalid input decodes to
 * kReplacementCharacter, and the byte count fixed for each bad sequence decides where decoding
 * resumes. The boundary test uses one mixed string so that character limits and byte limits can be
 * compared side by side.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Utf8.h"

namespace {

// One decoded character as the tests compare it; the defaulted == lets EXPECT_EQ compare whole
// vectors of them.
struct TDecodedChar {
  char32_t code_point;
  std::size_t bytes;
  bool valid;
  bool operator==(const TDecodedChar&) const = default;
};

// Each decode starts where the previous one ended, so a sequence judged too long or too short
// shifts every later character. For "a\x80z" this gives a at 0, an invalid one-byte character at 1
// and z at 2.
std::vector<TDecodedChar> DecodeEveryCharacter(const std::string& s) {
  std::vector<TDecodedChar> out;
  for (std::size_t i = 0; i < s.size();) {
    const TUtf8Char c = Utf8DecodeAt(s, i);
    out.push_back({c.CodePoint, c.Bytes, c.Valid});
    if (c.Bytes == 0) break;  // never loop forever on a decoder fault
    i += c.Bytes;
  }
  return out;
}

// Short name for the value every invalid sequence decodes to, which keeps the case table readable.
constexpr char32_t kInvalid = kReplacementCharacter;

TEST(Utf8, DecodesValidAndReplacesInvalidSequences) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<TDecodedChar> chars;
  };
  // The byte count of an invalid entry is the rule under test. E8 A7 followed by x is one invalid
  // character of 2 bytes, because both bytes form a valid prefix, while C3 followed by A gives 1,
  // so the A is still decoded.
  const Case cases[] = {
      {"ascii", "aZ", {{U'a', 1, true}, {U'Z', 1, true}}},
      {"two bytes", "\xC3\xA9", {{0xE9, 2, true}}},
      {"three bytes", "视", {{0x89C6, 3, true}}},
      {"four bytes", "\xF0\x9F\x98\x80", {{0x1F600, 4, true}}},
      {"smallest of each length", std::string("\x00", 1) + "\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80",
       {{0, 1, true}, {0x80, 2, true}, {0x800, 3, true}, {0x10000, 4, true}}},
      {"largest of each length", "\x7F\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF",
       {{0x7F, 1, true}, {0x7FF, 2, true}, {0xFFFF, 3, true}, {0x10FFFF, 4, true}}},
      {"next to the surrogates", "\xED\x9F\xBF\xEE\x80\x80", {{0xD7FF, 3, true}, {0xE000, 3, true}}},
      // Overlong forms: one invalid character over the whole sequence; C0 and C1 start none.
      {"overlong slash in three bytes", "\xE0\x80\xAF", {{kInvalid, 3, false}}},
      {"overlong slash in four bytes", "\xF0\x80\x80\xAF", {{kInvalid, 4, false}}},
      {"C0 lead", "\xC0\xAF", {{kInvalid, 1, false}, {kInvalid, 1, false}}},
      {"C1 lead", "\xC1\x81", {{kInvalid, 1, false}, {kInvalid, 1, false}}},
      // Surrogates and values past U+10FFFF.
      {"high surrogate", "\xED\xA0\x80", {{kInvalid, 3, false}}},
      {"low surrogate", "\xED\xBF\xBFx", {{kInvalid, 3, false}, {U'x', 1, true}}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {{kInvalid, 4, false}}},
      {"F5 lead", "\xF5\x80", {{kInvalid, 1, false}, {kInvalid, 1, false}}},
      {"FF byte", "\xFF" "a", {{kInvalid, 1, false}, {U'a', 1, true}}},
      // Truncated: only the bytes that were valid are consumed.
      {"lead then ASCII", "\xC3" "A", {{kInvalid, 1, false}, {U'A', 1, true}}},
      {"three-byte lead cut before ASCII", "\xE8\xA7x", {{kInvalid, 2, false}, {U'x', 1, true}}},
      {"cut at the end", "a\xF0\x9F\x98", {{U'a', 1, true}, {kInvalid, 3, false}}},
      {"lead then another lead", "\xE8\xC3\xA9", {{kInvalid, 1, false}, {0xE9, 2, true}}},
      {"stray continuation", "a\x80z", {{U'a', 1, true}, {kInvalid, 1, false}, {U'z', 1, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DecodeEveryCharacter(c.text), c.chars);
    // Utf8Length counts each invalid sequence as one character, the same way the decoder steps.
    EXPECT_EQ(Utf8Length(c.text), c.chars.size());
  }
  // A position at the end yields a zero byte count, the value the guard in DecodeEveryCharacter
  // breaks on.
  EXPECT_EQ(Utf8DecodeAt("a", 1).Bytes, 0u);  // past the end
}

TEST(Utf8, EncodesCodePointsAndReplacesNonCharacters) {
  struct Case {
    char32_t code_point;
    std::string utf8;
  };
  // Surrogates and values past U+10FFFF encode as the replacement character's three bytes.
  const Case cases[] = {
      {U'a', "a"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x89C6, "视"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, "\xEF\xBF\xBD"},
      {0xDFFF, "\xEF\xBF\xBD"},
      {0x110000, "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.code_point));
    EXPECT_EQ(Utf8Encode(c.code_point), c.utf8);
    std::size_t pos = 0;
    // Decoding the encoded bytes gives back a valid code point, or U+FFFD for the ones encoded as
    // the replacement. Pos landing at the end shows Utf8Next consumes exactly one character.
    EXPECT_EQ(Utf8Next(c.utf8, pos), c.code_point <= 0x10FFFF && (c.code_point < 0xD800 || c.code_point > 0xDFFF)
                                         ? c.code_point
                                         : kInvalid);
    EXPECT_EQ(pos, c.utf8.size());
  }
}

TEST(Utf8, CutsOnlyAtCharacterBoundaries) {
  const std::string text = "a视\xC3" "A😀";  // characters start at bytes 0, 1, 4, 5 and 6; 10 bytes
  struct Case {
    std::size_t limit;
    std::size_t left_bytes;      // Utf8Left with Limit characters
    std::size_t truncate_bytes;  // Utf8Truncate with Limit bytes
  };
  // Limit 2 as characters keeps a and the 3-byte 视, so 4 bytes; as bytes it would split 视, so
  // Utf8Truncate backs off to 1. Limit 3 as characters ends after the lone C3, at byte 5. Limit 9
  // as bytes would split the emoji and falls back to 6.
  const Case cases[] = {
      {0, 0, 0}, {1, 1, 1}, {2, 4, 1}, {3, 5, 1}, {4, 6, 4}, {5, 10, 5}, {6, 10, 6}, {9, 10, 6}, {10, 10, 10}, {99, 10, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    EXPECT_EQ(Utf8Left(text, c.limit), text.substr(0, c.left_bytes));
    EXPECT_EQ(Utf8Truncate(text, c.limit), text.substr(0, c.truncate_bytes));
  }
  // Character 3, counted from zero, is the A at byte 5. An index past the last character gives the
  // string's size.
  EXPECT_EQ(Utf8OffsetOfChar(text, 3), 5u);
  EXPECT_EQ(Utf8OffsetOfChar(text, 7), text.size());
}

}  // namespace
