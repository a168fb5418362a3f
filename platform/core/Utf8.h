#pragma once

// UTF-8, the one encoding of every std::string in the program: encoding a code point, decoding
// one character at a time, counting characters and cutting text without splitting a character.
//
// Decoding rule (every reader of UTF-8 text follows it, so a caret, a glyph run and a character
// count always agree on where characters start):
//   - a lead byte C2..DF, E0..EF or F0..F4 takes 1, 2 or 3 continuation bytes (80..BF);
//   - a complete sequence that is overlong, a surrogate (U+D800..U+DFFF) or above U+10FFFF is
//     one invalid character covering the whole sequence;
//   - a lead byte whose continuation bytes stop early is one invalid character covering only the
//     bytes that were valid: "\xC3A" is an invalid character, then "A";
//   - any other byte (a stray continuation byte, C0, C1, F5..FF) is one invalid character.
// An invalid character decodes as U+FFFD.

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// One decoded character: its code point (U+FFFD when invalid), the bytes it covers (0 only past
// the text's end) and whether the bytes were a valid sequence.
struct TUtf8Char {
  char32_t CodePoint = kReplacementCharacter;
  std::size_t Bytes = 0;
  bool Valid = false;
};

// The character starting at byte Pos of S.
[[nodiscard]] TUtf8Char Utf8DecodeAt(std::string_view S, std::size_t Pos);

// The code point at byte Pos of S (U+FFFD when invalid); Pos moves past the character.
// Pos must be below S.size().
char32_t Utf8Next(std::string_view S, std::size_t& Pos);

// Appends a code point as UTF-8; a surrogate or a value above U+10FFFF is written as U+FFFD.
void Utf8Append(std::string& Out, char32_t CodePoint);
[[nodiscard]] std::string Utf8Encode(char32_t CodePoint);

// Number of characters of S.
[[nodiscard]] std::size_t Utf8Length(std::string_view S);

// The byte where character Index of S starts; S.size() for an Index at or past the end.
[[nodiscard]] std::size_t Utf8OffsetOfChar(std::string_view S, std::size_t Index);

// The first Count characters of S (all of S when it is shorter).
[[nodiscard]] std::string_view Utf8Left(std::string_view S, std::size_t Count);

// The longest start of S at most MaxBytes long that ends on a character boundary.
[[nodiscard]] std::string_view Utf8Truncate(std::string_view S, std::size_t MaxBytes);
