/*
 * Checks the text, number, path, file and environment helpers: printf-style Format with positional
 * and '*' arguments, integer and float parsing and printing, FormatFloat patterns, trimming,
 * comparison and replacement, UTF-8/UTF-16 conversion, path splitting and expansion, file and
 * folder operations, directory search, environment variables and OS error reporting. Most tests
 * run a table of cases in a loop under SCOPED_TRACE, so a failure names its case. The TempFolder
 * fixture gives each file test its own temporary folder and deletes it afterward. One test feeds
 * 20000 seeded random patterns to Format and FormatFloat and requires each call to either format
 * or refuse with EConvertError.
 */
#include "platform/core/SysUtils.h"
#include "platform/core/StringCopyWarnings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Format

struct FormatCase {
  // The text the call must produce; it also serves as the trace label.
  std::string expected;
  // Builds the actual text lazily, so each Format call runs inside its own SCOPED_TRACE.
  std::function<std::string()> run;
};

TEST(Format, ConversionsWidthsAndPrecisions) {
  int8_t small = -2;
  const int x = 7;
  // For %d, the precision pads digits with zeros, so 42 under %.6d gives "000042" and -5 under
  // %.2d gives "-05". %d takes any integer up to unsigned 64-bit. %u and %x read an int, or the
  // int8_t -2, as 32 bits and an int64 as 64 bits. Widths and precisions on %s count characters,
  // not bytes, so "%.2s" keeps two Chinese characters.
  const FormatCase cases[] = {
      {"100%", [] { return Format("100%%"); }},
      {"a=5 b=-3", [] { return Format("a=%d b=%d", 5, -3); }},
      {"01:02:03.004", [] { return Format("%.2d:%.2d:%.2d.%.3d", 1, 2, 3, 4); }},
      {"-05", [] { return Format("%.2d", -5); }},
      {"StartTime: 1.000042", [] { return Format("StartTime: %d.%.6d", 1, 42); }},
      {"9223372036854775807", [] { return Format("%d", INT64_MAX); }},
      {"-9223372036854775808", [] { return Format("%d", INT64_MIN); }},
      {"18446744073709551615", [] { return Format("%d", UINT64_MAX); }},
      {"4294967295", [] { return Format("%u", -1); }},
      {"18446744073709551615", [] { return Format("%u", std::int64_t{-1}); }},
      {"[0x1b]", [] { return Format("[0x%x]", 27); }},
      {"flags=0x1FF", [] { return Format("flags=0x%X", 511u); }},
      {"fffffffe", [&] { return Format("%x", small); }},
      {"0x001f", [] { return Format("0x%04x", 31); }},
      {"0x001F", [] { return Format("0x%04X", 31); }},
      {"    5|", [] { return Format("%5d|", 5); }},
      {"5    |", [] { return Format("%-5d|", 5); }},
      {"-0005", [] { return Format("%05d", -5); }},
      {"   ab|ab   |", [] { return Format("%5s|%-5s|", "ab", std::string("ab")); }},
      {"key             : v", [] { return Format("%-16s: %s", "key", "v"); }},
      {"语言  |", [] { return Format("%-4s|", "语言"); }},  // width counts characters
      {"abc", [] { return Format("%.3s", "abcdef"); }},
      {"视频", [] { return Format("%.2s", "视频文件"); }},
      {"c", [] { return Format("%s", 'c'); }},
      {"", [] { return Format("%s", static_cast<const char*>(nullptr)); }},
      {"1.50", [] { return Format("%f", 1.5); }},
      {"3.14", [] { return Format("%.2f", 3.14159); }},
      {"1.00 KB", [] { return Format("%.2f KB", 1025.0 / 1024); }},
      {"1.235", [] { return Format("%0.3f", 1.2345); }},
      {"3", [] { return Format("%1.0f", 2.5); }},  // half away from zero
      {"-3", [] { return Format("%1.0f", -2.5); }},
      {"0.00", [] { return Format("%.2f", -0.001); }},  // no negative zero
      {"29.97 fps", [] { return Format("%3.2f %s", 30000.0 / 1001, "fps"); }},
      {"   12.5", [] { return Format("%7.1f", 12.5); }},
      {"25", [] { return Format("%1.0f", 25); }},  // integers are taken by float conversions
      {"1.23450000000000E+003", [] { return Format("%e", 1234.5); }},
      {"1.2E-005", [] { return Format("%.2e", 0.0000123); }},
      {"1234.5", [] { return Format("%g", 1234.5); }},
      {"1E-5", [] { return Format("%g", 0.00001); }},
      {"1,234,567.89", [] { return Format("%n", 1234567.891); }},
      {"-1,000", [] { return Format("%.0n", -1000.0); }},
      {"¥1,234.50", [] { return Format("%m", 1234.5); }},
      {"INF NAN", [] { return Format("%f %f", std::numeric_limits<double>::infinity(), std::nan("")); }},
      {"b a b", [] { return Format("%1:s %0:s %s", "a", "b"); }},
      {"   7|7   |", [&] { return Format("%*d|%-*d|", 4, x, 4, x); }},
      {"1.2", [] { return Format("%.*f", 1, 1.23); }},
      {"0000000000001000", [] { return Format("%p", reinterpret_cast<const void*>(0x1000)); }},
      {"SDL_WINDOWID=4096", [] { return Format("SDL_WINDOWID=%u", reinterpret_cast<const void*>(0x1000)); }},
  };
  // %f rounds half away from zero and never prints negative zero. %e gives a 14-decimal mantissa
  // and a three-digit signed exponent. %n adds thousands separators. In "%1:s %0:s %s", the plain
  // %s continues after the last index used, so it takes argument 1. '*' takes a width or precision
  // from the next argument. %p prints 16 hex digits.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.run(), c.expected);
  }
}

TEST(Format, MismatchedOrMissingArgumentRaises) {
  // Each pattern either mismatches its argument's type, runs out of arguments, names an index
  // beyond the list (%5:), uses an unknown conversion or a trailing '%', or asks for an oversized
  // width through '*' or digits.
  const std::function<std::string()> bad[] = {
      [] { return Format("%d", 1.5); },
      [] { return Format("%x", "text"); },
      [] { return Format("%s", 5); },
      [] { return Format("%f", "1.5"); },
      [] { return Format("%d %d", 1); },
      [] { return Format("%d"); },
      [] { return Format("%5:s", "a"); },
      [] { return Format("%q", 1); },
      [] { return Format("tail %", 1); },
      [] { return Format("%*d", "w", 1); },
      [] { return Format("%*d", 2000000000, 1); },
      [] { return Format("%999999999d", 1); },
  };
  for (std::size_t i = 0; i < std::size(bad); ++i) {
    SCOPED_TRACE(i);
    EXPECT_THROW(bad[i](), EConvertError);
  }
  try {
    (void)Format("%d", "x");
    FAIL();
  } catch (const EConvertError& e) {
    // The message embeds the whole pattern in single quotes.
    EXPECT_EQ(e.Message, "Format '%d' invalid or incompatible with argument");
  }
}

// Patterns come from program tables and translations; a malformed one may raise EConvertError
// naming the pattern, but must never read or write out of bounds (the sanitizers watch), and a
// text without a conversion comes back as it is.
TEST(Format, ArbitraryPatternsNeverCrash) {
  // The fixed seed produces the same 20000 patterns on every run, so a failure reproduces.
  std::mt19937 rng(7);
  // Conversion letters, flags, digits, '*', ':' and stray high bytes are mixed so that random
  // patterns of 0 to 9 characters hit both valid and malformed specifications.
  const std::string alphabet = "%0123456789.-*:sdxXpfegnmu#,;E+'\"yhnz/ \xE8\xA7\x86\xFF";
  int formatted = 0, refused = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string pattern;
    for (int k = static_cast<int>(rng() % 10); k > 0; --k) pattern += alphabet[rng() % alphabet.size()];
    try {
      // Six arguments of different kinds give many conversions a matching argument and many others
      // a mismatch.
      const std::string text = Format(pattern, 1, 2.5, "ab", 'c', static_cast<const void*>(nullptr), -7);
      if (pattern.find('%') == std::string::npos) {
        EXPECT_EQ(text, pattern);
      }
      ++formatted;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message, "Format '" + pattern + "' invalid or incompatible with argument");
      ++refused;
    }
    (void)FormatFloat(pattern, static_cast<double>(static_cast<int>(rng() % 20001) - 10000) / 7.0);
    (void)FormatFloat(pattern, 0.0);
  }
  // Both ways out were taken: the patterns reached the conversions and their refusals.
  EXPECT_GT(formatted, 1000);
  EXPECT_GT(refused, 1000);
}

// ---------------------------------------------------------------------------------------------
// Numbers

TEST(NumberText, IntToStrAndIntToHex) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-42), "-42");
  EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(IntToStr(UINT64_MAX), "18446744073709551615");
  // IntToHex pads to at least the requested number of digits and never truncates: 255 with one
  // digit still gives "FF". A negative int gives 8 digits and a negative int64 gives 16.
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(255, 1), "FF");
  EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
  EXPECT_EQ(IntToHex(std::int64_t{-1}, 2), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(IntToHex(0u, 0), "0");
}

TEST(NumberText, StrToIntTable) {
  struct Case {
    const char* text;
    bool valid;
    std::int64_t value32;  // as StrToInt
    bool valid64;
    std::int64_t value64;  // as StrToInt64
  };
  // value32 is the 32-bit result. "$FFFFFFFF" fits as a 32-bit pattern and reads as -1, while
  // "$100000000" needs 33 bits and fails. Decimal text must lie within INT32_MIN..INT32_MAX. "$"
  // and "0x" both introduce hex and may follow a sign. Surrounding whitespace is skipped, but
  // inner spaces, a second sign or a bare prefix fail.
  const Case cases[] = {
      {"0", true, 0, true, 0},
      {"123", true, 123, true, 123},
      {"-123", true, -123, true, -123},
      {"+7", true, 7, true, 7},
      {"  42  ", true, 42, true, 42},
      {"\t-8\n", true, -8, true, -8},
      {"$FF", true, 255, true, 255},
      {"0x1f", true, 31, true, 31},
      {"0X1F", true, 31, true, 31},
      {"-$10", true, -16, true, -16},
      {"$FFFFFFFF", true, -1, true, 0xFFFFFFFF},
      {"$7FFFFFFF", true, INT32_MAX, true, INT32_MAX},
      {"$100000000", false, 0, true, 0x100000000},
      {"2147483647", true, INT32_MAX, true, INT32_MAX},
      {"-2147483648", true, INT32_MIN, true, INT32_MIN},
      {"2147483648", false, 0, true, 2147483648LL},
      {"-2147483649", false, 0, true, -2147483649LL},
      {"9223372036854775807", false, 0, true, INT64_MAX},
      {"-9223372036854775808", false, 0, true, INT64_MIN},
      {"9223372036854775808", false, 0, false, 0},
      {"99999999999999999999999", false, 0, false, 0},
      {"$FFFFFFFFFFFFFFFF", false, 0, true, -1},
      {"$1FFFFFFFFFFFFFFFF", false, 0, false, 0},
      {"", false, 0, false, 0},
      {"   ", false, 0, false, 0},
      {"-", false, 0, false, 0},
      {"$", false, 0, false, 0},
      {"0x", false, 0, false, 0},
      {"12a", false, 0, false, 0},
      {"1 2", false, 0, false, 0},
      {"1.5", false, 0, false, 0},
      {"--1", false, 0, false, 0},
      {"$G1", false, 0, false, 0},
      {"１２", false, 0, false, 0},  // full-width digits are not digits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int v32 = 99;
    // The Try forms report success or failure, and the Def forms return the default -99 on
    // failure.
    EXPECT_EQ(TryStrToInt(c.text, v32), c.valid);
    EXPECT_EQ(StrToIntDef(c.text, -99), c.valid ? c.value32 : -99);
    std::int64_t v64 = 99;
    EXPECT_EQ(TryStrToInt64(c.text, v64), c.valid64);
    EXPECT_EQ(StrToInt64Def(c.text, -99), c.valid64 ? c.value64 : -99);
    if (c.valid) {
      EXPECT_EQ(StrToInt(c.text), c.value32);
    } else {
      EXPECT_EQ(v32, 99);  // untouched on failure
      try {
        (void)StrToInt(c.text);
        ADD_FAILURE() << "no exception";
      } catch (const EConvertError& e) {
        // The rejected text is quoted in the message, for example "'12a' is not a valid integer
        // value".
        EXPECT_EQ(e.Message, "'" + std::string(c.text) + "' is not a valid integer value");
      }
    }
    if (!c.valid64) {
      EXPECT_THROW((void)StrToInt64(c.text), EConvertError);
    }
  }
}

TEST(NumberText, StrToFloatTable) {
  struct Case {
    const char* text;
    bool valid;
    double value;
  };
  // Only decimal text with an optional sign, fraction and exponent is accepted. A dot may stand at
  // either end of the digits. A comma, hex, inner spaces, "inf", "nan", a bare exponent or an
  // overflowing 1e999 are rejected.
  const Case cases[] = {
      {"1.5", true, 1.5},     {"-0.25", true, -0.25}, {"+3", true, 3},   {" 2.5 ", true, 2.5},
      {".5", true, 0.5},      {"5.", true, 5},        {"1e3", true, 1000}, {"1.5E-2", true, 0.015},
      {"", false, 0},         {"abc", false, 0},      {"1,5", false, 0}, {"1.2.3", false, 0},
      {"1e", false, 0},       {"e5", false, 0},       {"inf", false, 0}, {"nan", false, 0},
      {"1e999", false, 0},    {"0x10", false, 0},     {"1 000", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    double v = 0;
    EXPECT_EQ(TryStrToFloat(c.text, v), c.valid);
    if (c.valid) {
      EXPECT_DOUBLE_EQ(v, c.value);
      EXPECT_DOUBLE_EQ(StrToFloat(c.text), c.value);
    } else {
      EXPECT_DOUBLE_EQ(StrToFloatDef(c.text, -1), -1);
      try {
        (void)StrToFloat(c.text);
        ADD_FAILURE() << "no exception";
      } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message, "'" + std::string(c.text) + "' is not a valid floating point value");
      }
    }
  }
}

TEST(NumberText, FloatToStrAndFormatFloat) {
  // FloatToStr shows up to 15 significant digits, so 1/3 prints 15 threes and 0.1+0.2 prints
  // "0.3". Exponent form appears for 1e20 and 1.5e-7, with no plus sign and no leading exponent
  // zeros, while 0.0001 stays fixed.
  const std::pair<double, const char*> general[] = {
      {0, "0"},           {0.5, "0.5"},     {100, "100"},        {-3, "-3"},
      {1.0 / 3, "0.333333333333333"},       {1e20, "1E20"},      {1.5e-7, "1.5E-7"},
      {0.0001, "0.0001"}, {123456789012345.0, "123456789012345"}, {0.1 + 0.2, "0.3"},
  };
  for (const auto& [value, text] : general) {
    SCOPED_TRACE(text);
    EXPECT_EQ(FloatToStr(value), text);
  }
  struct Case {
    const char* pattern;
    double value;
    const char* expected;
  };
  // '0' forces a digit and '#' shows one only when needed, so 0 under "#" prints nothing. ','
  // turns on thousands grouping and quoted text is copied. ';' separates the positive, negative
  // and zero sections, and the negative section prints without a minus, so -5 under "(0)" gives
  // "(5)". "E+" always shows the exponent sign, "E-" shows it only for negatives, and the zeros
  // after it set the minimum exponent digits.
  const Case cases[] = {
      {"0.00", 3.14159, "3.14"},
      {"0.00", 2.005, "2.01"},  // rounds half away from zero on the decimal value shown
      {"0.00", -1.5, "-1.50"},
      {"0.00", -0.001, "0.00"},
      {"#,##0", 1234567, "1,234,567"},
      {"#,##0", 999, "999"},
      {"#,##0.00", 1234.5, "1,234.50"},
      {"#,##0.00", -1234.5, "-1,234.50"},
      {"0", 0.4, "0"},
      {"#", 0, ""},
      {"#.##", 0.5, ".5"},
      {"0.0#", 1.5, "1.5"},
      {"0.0#", 1.257, "1.26"},
      {"000", 7, "007"},
      {"0.00 KB", 12.345, "12.35 KB"},
      {"\"n=\"0", 5, "n=5"},
      {"0;(0);zero", -5, "(5)"},
      {"0;(0);zero", 0, "zero"},
      {"0.00E+00", 1234.5, "1.23E+03"},
      {"0.0E-0", 0.00123, "1.2E-3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(FormatFloat(c.pattern, c.value), c.expected);
  }
}

// ---------------------------------------------------------------------------------------------
// Text

TEST(Text, TrimCaseAndCompare) {
  // Trim strips whitespace only at the ends. The case functions change only ASCII letters, so "中"
  // and "À" pass through.
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim(" 中文 "), "中文");
  EXPECT_EQ(UpperCase("abc 中 xyz"), "ABC 中 XYZ");
  EXPECT_EQ(LowerCase("ÀBC"), "Àbc");  // ASCII letters only
  EXPECT_EQ(AnsiUpperCase("option.ini"), "OPTION.INI");

  struct Case {
    const char* a;
    const char* b;
    int str, text, ansiText;  // signs of CompareStr, CompareText, AnsiCompareText
  };
  // CompareStr and AnsiCompareStr compare bytes, so "Zebra" sorts before "apple" and "abc" after
  // "ABC". AnsiCompareText, unlike CompareText, puts "_" before "a".
  const Case cases[] = {
      {"abc", "abc", 0, 0, 0},      {"abc", "ABC", 1, 0, 0},      {"abc", "abd", -1, -1, -1},
      {"ab", "abc", -1, -1, -1},    {"", "", 0, 0, 0},            {"b", "A", 1, 1, 1},
      {"_", "a", -1, 1, -1},        // upper-case folding puts "_" after letters
      {"视频", "视频", 0, 0, 0},    {"a视", "A视", 1, 0, 0},      {"Zebra", "apple", -1, 1, 1},
  };
  // Reduces any result to -1, 0 or 1, because the table fixes only the sign.
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(sign(CompareStr(c.a, c.b)), c.str);
    EXPECT_EQ(sign(AnsiCompareStr(c.a, c.b)), c.str);
    EXPECT_EQ(sign(CompareText(c.a, c.b)), c.text);
    EXPECT_EQ(sign(AnsiCompareText(c.a, c.b)), c.ansiText);
    EXPECT_EQ(SameText(c.a, c.b), c.text == 0);
    EXPECT_EQ(AnsiSameText(c.a, c.b), c.ansiText == 0);
  }
}

TEST(Text, PosReplaceAndQuote) {
  // Pos is 1-based and returns 0 both when the text is not found and for an empty search string.
  // It counts bytes, so '=' after the three-byte "键" is at 4.
  EXPECT_EQ(Pos("b", "abc"), 2);
  EXPECT_EQ(Pos("x", "abc"), 0);
  EXPECT_EQ(Pos("", "abc"), 0);
  EXPECT_EQ(Pos("=", "键=值"), 4);  // byte position

  struct Case {
    const char* s;
    const char* from;
    const char* to;
    TReplaceFlags flags;
    const char* expected;
  };
  // Without rfReplaceAll only the first match is replaced, and rfIgnoreCase lets any case match.
  // An empty search string leaves the text as it is.
  const Case cases[] = {
      {"a-b-c", "-", "+", {}, "a+b-c"},
      {"a-b-c", "-", "+", {rfReplaceAll}, "a+b+c"},
      {"Ab ab AB", "ab", "x", {rfReplaceAll}, "Ab x AB"},
      {"Ab ab AB", "ab", "x", {rfReplaceAll, rfIgnoreCase}, "x x x"},
      {"Ab ab AB", "ab", "x", {rfIgnoreCase}, "x ab AB"},
      {"aaa", "a", "aa", {rfReplaceAll}, "aaaaaa"},  // replacements are not rescanned
      {"abc", "", "x", {rfReplaceAll}, "abc"},
      {"C:\\a\\b", "\\", "/", {rfReplaceAll}, "C:/a/b"},
      {"输出\\快照", "\\", "/", {rfReplaceAll}, "输出/快照"},
      {"", "a", "b", {rfReplaceAll}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.s);
    EXPECT_EQ(StringReplace(c.s, c.from, c.to, c.flags), c.expected);
  }
  // QuotedStr wraps the text in single quotes and doubles each quote inside it.
  EXPECT_EQ(QuotedStr("O'Neil"), "'O''Neil'");
  EXPECT_EQ(QuotedStr(""), "''");
}

TEST(Text, Utf8Utf16RoundTripAndInvalidInput) {
  const std::string texts[] = {"", "abc", "视频格式转换器", "é", "😀 emoji", "\x7F"};
  for (const auto& t : texts) {
    SCOPED_TRACE(t);
    // Each valid text, including one with a 4-byte character, comes back byte for byte after the
    // round trip.
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(t)), t);
  }
  EXPECT_EQ(Utf8ToUtf16("视"), u"视");
  EXPECT_EQ(Utf8ToUtf16("😀"), u"\U0001F600");

  struct Bad {
    std::string utf8;
    std::u16string utf16;
  };
  // Each bad sequence decodes to U+FFFD and decoding resumes at the next ASCII byte. A truncated
  // sequence gives a single replacement, whether it ends the text or comes before "x".
  const Bad bad[] = {
      {"\xFF", u"\uFFFD"},
      {"a\x80z", u"a\uFFFDz"},                // lone continuation byte
      {"\xC0\xAF", u"\uFFFD\uFFFD"},          // a lead byte never used, then a stray continuation
      {"\xE0\x80\xAF", u"\uFFFD"},            // overlong "/" in three bytes
      {"\xED\xA0\x80", u"\uFFFD"},            // a surrogate code point
      {"\xF4\x90\x80\x80", u"\uFFFD"},        // above U+10FFFF
      {"\xE8\xA7", u"\uFFFD"},                // truncated at the end
      {"\xE8\xA7x", u"\uFFFDx"},              // truncated before ASCII
  };
  GCC12_STRING_COPY_WARNINGS_OFF
  for (const auto& b : bad) {
    SCOPED_TRACE(b.utf8.size());
    EXPECT_EQ(Utf8ToUtf16(b.utf8), b.utf16);
  }
  // An unpaired surrogate, high or low, becomes one three-byte sequence, and the characters around
  // it pass through unchanged.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf16ToUtf8(u"a" + std::u16string(1, char16_t(0xDC00)) + u"b"), "a\xEF\xBF\xBD" "b");
  GCC12_STRING_COPY_WARNINGS_ON
}

// ---------------------------------------------------------------------------------------------
// Paths

TEST(Paths, ExtractParts) {
  struct Case {
    const char* name;
    const char* path;
    const char* dir;
    const char* file;
    const char* ext;
    const char* changed;  // ChangeFileExt(name, ".mp3")
  };
  // ExtractFilePath keeps the trailing '/' and ExtractFileDir drops it, except at the root. The
  // extension starts at the last dot in the file name, and dots in directory names are ignored. A
  // leading-dot name such as ".hidden" is entirely extension, so ChangeFileExt gives "/v/.mp3".
  const Case cases[] = {
      {"/a/b.c/d", "/a/b.c/", "/a/b.c", "d", "", "/a/b.c/d.mp3"},
      {"/a/b.c", "/a/", "/a", "b.c", ".c", "/a/b.mp3"},
      {"x.tar.gz", "", "", "x.tar.gz", ".gz", "x.tar.mp3"},
      {"clip", "", "", "clip", "", "clip.mp3"},
      {"/out/", "/out/", "/out", "", "", "/out/.mp3"},
      {"/b", "/", "/", "b", "", "/b.mp3"},
      {"/", "/", "/", "", "", "/.mp3"},
      {"", "", "", "", "", ".mp3"},
      {"a//b.avi", "a//", "a//", "b.avi", ".avi", "a//b.mp3"},
      {"/home/用户/视频/片段.avi", "/home/用户/视频/", "/home/用户/视频", "片段.avi", ".avi", "/home/用户/视频/片段.mp3"},
      {"/v/a.b.avi", "/v/", "/v", "a.b.avi", ".avi", "/v/a.b.mp3"},
      {"/v/.hidden", "/v/", "/v", ".hidden", ".hidden", "/v/.mp3"},
      {"/v/name.", "/v/", "/v", "name.", ".", "/v/name.mp3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExtractFilePath(c.name), c.path);
    EXPECT_EQ(ExtractFileDir(c.name), c.dir);
    EXPECT_EQ(ExtractFileName(c.name), c.file);
    EXPECT_EQ(ExtractFileExt(c.name), c.ext);
    EXPECT_EQ(ChangeFileExt(c.name, ".mp3"), c.changed);
  }
  EXPECT_EQ(ChangeFileExt("a.avi", ""), "a");
  // The Include form adds '/' only when it is missing, so "" becomes "/". The Exclude form removes
  // one trailing '/', so "/" becomes "".
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter(""), "/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a"), "/a");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "");
}

TEST(Paths, ExpandFileName) {
  const std::string cwd = GetCurrentDir();
  ASSERT_FALSE(cwd.empty());
  // When the working folder is the root, the base is empty, so the expected paths don't start with
  // a double slash.
  const std::string base = cwd == "/" ? "" : cwd;
  // "." and ".." and repeated slashes are resolved even for paths that don't exist, and ".." above
  // the root stays at "/". A trailing slash is kept, relative names are joined to the working
  // folder, and empty input stays empty.
  const std::pair<std::string, std::string> cases[] = {
      {"/a/b/../c", "/a/c"},
      {"/a/./b//c", "/a/b/c"},
      {"/a/b/", "/a/b/"},
      {"/../..", "/"},
      {"/a/..", "/"},
      {"/", "/"},
      {"/不存在/文件.txt", "/不存在/文件.txt"},
      {"x.txt", base + "/x.txt"},
      {"./y/../x.txt", base + "/x.txt"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(ExpandFileName(in), out);
  }
}

// ---------------------------------------------------------------------------------------------
// Files and folders

class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // TempDir() ends with a separator, so the pattern is appended directly, and mkdtemp replaces
    // the XXXXXX in place.
    std::string pattern = ::testing::TempDir() + "sysutils-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern + "/";
  }
  // root_ is single-quoted so the shell receives the folder path as one argument.
  void TearDown() override { std::system(("rm -rf '" + root_ + "'").c_str()); }

  void Touch(const std::string& name, std::size_t size = 0) {
    // Writes size bytes of 'x' in binary mode, creating or truncating the file.
    std::ofstream(root_ + name, std::ios::binary) << std::string(size, 'x');
  }

  std::string root_;
};

TEST_F(TempFolder, ExistenceCreateDeleteRename) {
  Touch("文件.txt", 3);
  EXPECT_TRUE(FileExists(root_ + "文件.txt"));
  EXPECT_FALSE(DirectoryExists(root_ + "文件.txt"));
  // FileExists is false for folders and DirectoryExists is false for files. A folder path is
  // recognised with or without its trailing '/'.
  EXPECT_FALSE(FileExists(root_));
  EXPECT_TRUE(DirectoryExists(root_));
  EXPECT_TRUE(DirectoryExists(ExcludeTrailingPathDelimiter(root_)));
  EXPECT_FALSE(FileExists(root_ + "missing"));
  EXPECT_FALSE(FileExists(""));

  const std::string deep = root_ + "输出/a/b/c";
  // Creates every missing level. It also succeeds when the folder already exists, and fails when a
  // file blocks a level or the path is empty.
  EXPECT_TRUE(ForceDirectories(deep));
  EXPECT_TRUE(DirectoryExists(deep));
  EXPECT_TRUE(ForceDirectories(deep + "/"));  // already there
  EXPECT_FALSE(ForceDirectories(root_ + "文件.txt/sub"));  // a file is in the way
  EXPECT_FALSE(ForceDirectories(""));

  // Failures record the errno value as the last error, which the later checks read as ENOENT and
  // EEXIST.
  EXPECT_FALSE(DeleteFile(root_ + "输出"));  // a folder is not a file
  EXPECT_TRUE(DirectoryExists(root_ + "输出"));
  EXPECT_FALSE(RemoveDir(root_ + "输出/a"));  // not empty
  EXPECT_NE(GetLastError(), 0u);
  EXPECT_TRUE(RemoveDir(deep));
  EXPECT_FALSE(DirectoryExists(deep));

  EXPECT_TRUE(RenameFile(root_ + "文件.txt", root_ + "改名.txt"));
  EXPECT_FALSE(FileExists(root_ + "文件.txt"));
  EXPECT_TRUE(FileExists(root_ + "改名.txt"));
  EXPECT_TRUE(DeleteFile(root_ + "改名.txt"));
  // The second delete fails because the file is already gone.
  EXPECT_FALSE(DeleteFile(root_ + "改名.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ENOENT));

  EXPECT_TRUE(CreateDir(root_ + "new"));
  EXPECT_FALSE(CreateDir(root_ + "new"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(EEXIST));
}

TEST_F(TempFolder, CurrentDirAndFileAge) {
  const std::string saved = GetCurrentDir();
  ASSERT_TRUE(SetCurrentDir(root_));
  // GetCurrentDir returns no trailing '/', while ExpandFileName keeps the one on root_, so the
  // trailing delimiter is added before comparing.
  EXPECT_EQ(IncludeTrailingPathDelimiter(GetCurrentDir()), ExpandFileName(root_));
  Touch("rel.txt");
  EXPECT_TRUE(FileExists("rel.txt"));
  EXPECT_EQ(ExpandFileName("rel.txt"), ExpandFileName(root_) + "rel.txt");
  ASSERT_TRUE(SetCurrentDir(saved));
  EXPECT_FALSE(SetCurrentDir(root_ + "missing"));

  // FileAge returns -1 for a missing path and for a folder. Otherwise it returns a file date that
  // FileDateToDateTime turns into a date-time number.
  EXPECT_EQ(FileAge(root_ + "missing"), -1);
  EXPECT_EQ(FileAge(root_), -1);
  const int age = FileAge(root_ + "rel.txt");
  ASSERT_NE(age, -1);
  const double when = FileDateToDateTime(age);
  EXPECT_GT(when, 40000.0);  // after 2009
}

TEST_F(TempFolder, FindFirstMatchesNamesAndAttributes) {
  Touch("视频.avi", 10);
  Touch("音乐.MP3", 20);
  Touch("clip.avi", 30);
  Touch("clip", 1);
  Touch("a1.txt");
  Touch("ab.txt");
  Touch(".hidden.avi");
  // A folder whose name ends in ".avi" shows that folders are listed only when the attribute mask
  // asks for them.
  ASSERT_TRUE(CreateDir(root_ + "子目录.avi"));

  auto find = [&](const std::string& pattern, int attr) {
    std::vector<std::string> names;
    TSearchRec sr;
    // FindFirst and FindNext return 0 for each match, and the loop stops at the first nonzero
    // code. The names are sorted because the order of the search is not checked.
    for (int r = FindFirst(root_ + pattern, attr, sr); r == 0; r = FindNext(sr)) names.push_back(sr.Name);
    FindClose(sr);
    std::sort(names.begin(), names.end());
    return names;
  };
  using V = std::vector<std::string>;
  struct Case {
    const char* pattern;
    int attr;
    V expected;
  };
  // Attr 0 lists plain files without a leading dot, faDirectory adds folders, and faAnyFile also
  // adds dot-files. Matching ignores case ("*.AVI", "*.mp3"), and "*.*" also matches a name
  // without a dot, such as "clip".
  const Case cases[] = {
      {"*.avi", 0, V{"clip.avi", "视频.avi"}},
      {"*.AVI", faDirectory, V{"clip.avi", "子目录.avi", "视频.avi"}},
      {"*.avi", faAnyFile, V{".hidden.avi", "clip.avi", "子目录.avi", "视频.avi"}},
      {"*.mp3", 0, V{"音乐.MP3"}},
      {"clip.*", 0, V{"clip", "clip.avi"}},
      {"a?.txt", 0, V{"a1.txt", "ab.txt"}},
      {"??.avi", 0, V{"视频.avi"}},  // "?" is one character, not one byte
      {"*", 0, V{"a1.txt", "ab.txt", "clip", "clip.avi", "视频.avi", "音乐.MP3"}},
      {"*.*", 0, V{"a1.txt", "ab.txt", "clip", "clip.avi", "视频.avi", "音乐.MP3"}},
      {"视频.avi", 0, V{"视频.avi"}},
      {"*.none", faAnyFile, V{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(find(c.pattern, c.attr), c.expected);
  }

  TSearchRec sr;
  // A pattern naming one file fills in Size, Attr and Time, and FindNext then reports ENOENT.
  ASSERT_EQ(FindFirst(root_ + "clip.avi", faAnyFile, sr), 0);
  EXPECT_EQ(sr.Size, 30);
  EXPECT_EQ(sr.Attr & faDirectory, 0);
  EXPECT_NE(sr.Time, 0);
  EXPECT_EQ(FindNext(sr), ENOENT);
  FindClose(sr);
  ASSERT_EQ(FindFirst(root_ + "子目录*", faDirectory, sr), 0);
  EXPECT_NE(sr.Attr & faDirectory, 0);
  // A missing folder returns some nonzero code, while an existing folder with no match returns
  // exactly ENOENT.
  EXPECT_NE(FindFirst(root_ + "missing/*", faAnyFile, sr), 0);
  EXPECT_EQ(FindFirst(root_ + "nothing*", faAnyFile, sr), ENOENT);
  EXPECT_EQ(FindNext(sr), ENOENT);  // a failed search leaves nothing to continue
}

// ---------------------------------------------------------------------------------------------
// Environment and errors

TEST(Environment, VariablesAndErrors) {
  // Values may contain '=' and non-ASCII text. A name containing '=' and an empty name are
  // refused, and an unset name reads back as empty.
  EXPECT_TRUE(SetEnvironmentVariable("SYSUTILS_TEST_VAR", "值=1"));
  EXPECT_EQ(GetEnvironmentVariable("SYSUTILS_TEST_VAR"), "值=1");
  EXPECT_EQ(GetEnvironmentVariable("SYSUTILS_TEST_UNSET_VAR"), "");
  EXPECT_FALSE(SetEnvironmentVariable("A=B", "x"));
  EXPECT_FALSE(SetEnvironmentVariable("", "x"));

  // SetLastError sets the code that GetLastError returns, and RaiseLastOSError throws EOSError
  // carrying it, with a message that starts with the code and a line break.
  SetLastError(ENOENT);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ENOENT));
  EXPECT_FALSE(SysErrorMessage(ENOENT).empty());
  try {
    RaiseLastOSError();
    FAIL();
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode, ENOENT);
    EXPECT_EQ(e.Message.rfind("System Error.  Code: 2.\n", 0), 0u) << e.Message;
  }
  SetLastError(0);
  // RaiseLastOSError throws even when the stored code is 0.
  EXPECT_THROW(RaiseLastOSError(), EOSError);
}

}  // namespace

namespace {

TEST(Utf8Characters, CountOffsetAndEncodeAgree) {
  const std::string text = "a视频é😀z";  // 1-, 3-, 3-, 2-, 4- and 1-byte characters
  // Utf8CharCount counts characters, not bytes: 6 here against 14 bytes.
  EXPECT_EQ(Utf8CharCount(text), 6);
  const std::size_t offsets[] = {0, 1, 4, 7, 9, 13, 14, 14};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    // Utf8ByteOffset gives the byte where character i starts. Indexes at or past the character
    // count stop at the byte length, so i = 6 and i = 7 both give 14.
    EXPECT_EQ(Utf8ByteOffset(text, i), offsets[i]);
  }
  EXPECT_EQ(Utf8Encode(U'a') + Utf8Encode(U'视') + Utf8Encode(U'频') + Utf8Encode(U'é') + Utf8Encode(U'😀') +
                Utf8Encode(U'z'),
            text);
  // The highest code point, 0x10FFFF, encodes to UTF-8 and survives a round trip through UTF-16.
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(Utf8Encode(0x10FFFF))), Utf8Encode(0x10FFFF));
}

}  // namespace
