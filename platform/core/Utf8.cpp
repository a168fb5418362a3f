/*
 * Decodes, encodes and measures UTF-8 text by the rules the header sets out. Utf8DecodeAt is the
 * single decoder: Utf8Next, Utf8Length, Utf8OffsetOfChar and Utf8Truncate all step through text by
 * the byte count it reports. Because that count is at least 1 for any position inside the text,
 * each of these loops always moves forward and ends.
 */
#include "platform/core/Utf8.h"

namespace {

bool IsContinuation(unsigned char B) { return (B & 0xC0) == 0x80; }

// Continuation bytes a lead byte takes, the bits it carries and the smallest code point its
// sequence may encode; Extra < 0 marks a byte that starts no sequence.
struct TLead {
  int Extra = -1;
  char32_t Bits = 0;
  char32_t Min = 0;
};

// C0 and C1 are left out because every sequence they could start is overlong. F5..FF are left out
// because they could only encode values above U+10FFFF.
TLead LeadOf(unsigned char B) {
  if (B < 0x80) return {0, B, 0};
  if (B >= 0xC2 && B <= 0xDF) return {1, static_cast<char32_t>(B & 0x1F), 0x80};
  if (B >= 0xE0 && B <= 0xEF) return {2, static_cast<char32_t>(B & 0x0F), 0x800};
  if (B >= 0xF0 && B <= 0xF4) return {3, static_cast<char32_t>(B & 0x07), 0x10000};
  return {};
}

bool IsScalarValue(char32_t C) { return C <= 0x10FFFF && !(C >= 0xD800 && C <= 0xDFFF); }

}  // namespace

TUtf8Char Utf8DecodeAt(std::string_view S, std::size_t Pos) {
  if (Pos >= S.size()) return {};
  const auto lead = LeadOf(static_cast<unsigned char>(S[Pos]));
  if (lead.Extra < 0) return {kReplacementCharacter, 1, false};
  char32_t cp = lead.Bits;
  std::size_t taken = 1;
  for (int k = 0; k < lead.Extra; ++k, ++taken) {
    // A sequence cut off by the end of the text covers only the bytes read so far, so the next
    // call starts at the byte that stopped it. For "\xC3A", 'A' fails the continuation test with
    // taken = 1, so 'A' decodes on its own next.
    if (Pos + taken >= S.size()) return {kReplacementCharacter, taken, false};
    const auto b = static_cast<unsigned char>(S[Pos + taken]);
    if (!IsContinuation(b)) return {kReplacementCharacter, taken, false};
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong and out-of-range sequences are checked only once they are complete. For example,
  // "\xE0\x80\x80" yields cp 0, which is below Min 0x800, so all 3 bytes become one invalid
  // character.
  if (cp < lead.Min || !IsScalarValue(cp)) return {kReplacementCharacter, taken, false};
  return {cp, taken, true};
}

char32_t Utf8Next(std::string_view S, std::size_t& Pos) {
  const TUtf8Char c = Utf8DecodeAt(S, Pos);
  Pos += c.Bytes;
  return c.CodePoint;
}

void Utf8Append(std::string& Out, char32_t CodePoint) {
  const char32_t c = IsScalarValue(CodePoint) ? CodePoint : kReplacementCharacter;
  if (c < 0x80) {
    Out += static_cast<char>(c);
  } else if (c < 0x800) {
    // For U+00E9, c >> 6 is 3, giving 0xC3, and c & 0x3F is 0x29, giving 0xA9.
    Out += static_cast<char>(0xC0 | (c >> 6));
    Out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    Out += static_cast<char>(0xE0 | (c >> 12));
    Out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (c >> 18));
    Out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Utf8Encode(char32_t CodePoint) {
  std::string out;
  Utf8Append(out, CodePoint);
  return out;
}

std::size_t Utf8Length(std::string_view S) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < S.size(); i += Utf8DecodeAt(S, i).Bytes) ++n;
  return n;
}

std::size_t Utf8OffsetOfChar(std::string_view S, std::size_t Index) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < Index && i < S.size(); ++n) i += Utf8DecodeAt(S, i).Bytes;
  return i;
}

std::string_view Utf8Left(std::string_view S, std::size_t Count) { return S.substr(0, Utf8OffsetOfChar(S, Count)); }

std::string_view Utf8Truncate(std::string_view S, std::size_t MaxBytes) {
  std::size_t end = 0;
  while (end < S.size()) {
    const std::size_t next = end + Utf8DecodeAt(S, end).Bytes;
    // Stops before a character that would cross MaxBytes. For "a\xC3\xA9" with MaxBytes 2, the
    // second character would end at byte 3, so the result is "a".
    if (next > MaxBytes) break;
    end = next;
  }
  return S.substr(0, end);
}
