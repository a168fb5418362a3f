/*
 * Implements the text, number, path, file and folder routines declared in SysUtils.h on top of
 * POSIX and the C library. FormatArgs hands the format and its arguments to a Formatter, which
 * walks the format once and sends each float conversion through SignedFixed, Scientific or
 * General; those build on SignificantDigits and FixedAbs, which FormatFloat also uses after
 * splitting its pattern into sections. Separators and currency text are read from FormatSettings()
 * at each call. File and folder calls that fail through Fail, and the search routines, store an
 * error code in a thread-local value that GetLastError and RaiseLastOSError read. FindFirst opens
 * a folder into a FindState owned by the TSearchRec, FindNext keeps reading it, and FindClose
 * releases it.
 */
#include "platform/core/SysUtils.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <vector>

#include "platform/core/DateTime.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Small text helpers

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
// Only A to Z and a to z are mapped, so every byte above 0x7F, including each byte of a UTF-8
// sequence, passes through unchanged.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Builds the text from the lowest nibble upward, inserting each digit in front; the do-while makes
// a value of 0 give "0". For example, 255 gives "ff" or "FF".
std::string HexDigits(std::uint64_t value, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  do {
    out.insert(out.begin(), digits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  return out;
}

// Pads on the left with zeros and never truncates; a minDigits of 0 or less (Formatter's kNone is
// -1) leaves the digits as they are. For example, "7" with 3 gives "007".
std::string ZeroExtend(std::string digits, int minDigits) {
  if (minDigits > 0 && digits.size() < static_cast<std::size_t>(minDigits))
    digits.insert(0, static_cast<std::size_t>(minDigits) - digits.size(), '0');
  return digits;
}

// Inserts the thousand separator into a run of integer digits.
std::string GroupThousands(const std::string& digits, char separator) {
  // A separator follows a digit when the number of digits still to come is a positive multiple of
  // three. For example, "1234567" gets one after '1' (6 left) and one after '4' (3 left):
  // "1,234,567".
  std::string out;
  const std::size_t n = digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    out += digits[i];
    const std::size_t left = n - i - 1;
    if (left > 0 && left % 3 == 0) out += separator;
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Floating-point digits

// Significant digits of A (> 0, finite): Count digits without a point, and the decimal
// exponent of the first digit (A = d.ddd x 10^exponent).
void SignificantDigits(double a, int count, std::string& digits, int& exponent) {
  char buf[64];
  // "%.*e" with count-1 decimals gives exactly count significant digits, rounded by the C library,
  // in the form "d.ddde+XX".
  std::snprintf(buf, sizeof buf, "%.*e", std::max(count, 1) - 1, a);
  const char* e = std::strchr(buf, 'e');
  exponent = std::atoi(e + 1);
  digits.clear();
  // Keeps only the digit characters, so the point and the exponent are dropped. For example,
  // 1234.56 with count 3 prints "1.23e+03" and yields digits "123" and exponent 3.
  for (const char* p = buf; p != e; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
}

// Decimal text of A (>= 0, finite) with Decimals fraction digits. The value is first taken to
// 15 significant digits, the precision a double holds, and that decimal is rounded half away
// from zero: 2.005 shows as 2.01 and 2.5 as 3, as a reader of the decimal expects, although
// the binary value of 2.005 lies a little below the half.
std::string FixedAbs(double a, int decimals) {
  // whole starts as "0", so zero and any value below 1 get a leading "0".
  std::string whole = "0", fraction;
  if (a != 0) {
    std::string digits;
    int x = 0;
    SignificantDigits(a, 15, digits, x);
    const int point = x + 1;  // digits before the decimal point
    // The value is below 1, so the fraction is the digits after -point zeros. For example, 0.00123
    // has exponent -3, so point is -2 and the fraction begins "00123".
    if (point <= 0) {
      fraction = std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (point >= static_cast<int>(digits.size())) {
      whole = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
    } else {
      whole = digits.substr(0, static_cast<std::size_t>(point));
      fraction = digits.substr(static_cast<std::size_t>(point));
    }
  }
  const auto keep = static_cast<std::size_t>(decimals);
  // Only the first dropped digit decides, which gives half away from zero on the 15-digit decimal.
  const bool roundUp = fraction.size() > keep && fraction[keep] >= '5';
  // resize both cuts the fraction to decimals and pads a short fraction with zeros.
  fraction.resize(keep, '0');
  if (roundUp) {
    bool carry = true;
    // The carry runs from the last kept fraction digit leftward, turning each 9 into 0, then
    // continues into the whole part.
    for (std::size_t i = fraction.size(); carry && i-- > 0;) {
      if (fraction[i] == '9') {
        fraction[i] = '0';
      } else {
        ++fraction[i];
        carry = false;
      }
    }
    for (std::size_t i = whole.size(); carry && i-- > 0;) {
      if (whole[i] == '9') {
        whole[i] = '0';
      } else {
        ++whole[i];
        carry = false;
      }
    }
    // A carry out of every digit adds a new leading 1. For example, 9.996 with 2 decimals: "99"
    // becomes "00", then "9" becomes "0" with a carry, giving "10.00".
    if (carry) whole.insert(whole.begin(), '1');
  }
  // With 0 decimals no point is written, so 2.5 gives "3".
  return keep > 0 ? whole + "." + fraction : whole;
}

// True when no digit 1 to 9 appears, so a point, a separator or a sign counts as zero. Callers use
// it to decide whether a negative value keeps its minus after rounding.
bool AllZeroDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c < '1' || c > '9'; });
}

std::string NonFinite(double v) {
  // NaN carries no sign in its text.
  if (std::isnan(v)) return "NAN";
  return v < 0 ? "-INF" : "INF";
}

std::string WithDecimalSeparator(std::string text) {
  // FixedAbs always writes '.'; it is replaced here by the separator from FormatSettings.
  const char sep = FormatSettings().DecimalSeparator;
  for (char& c : text)
    if (c == '.') c = sep;
  return text;
}

// "123.45" with thousand separators in the integer part.
std::string GroupedFixed(const std::string& fixed) {
  // Without a point, substr takes the whole text and no fraction is appended.
  const std::size_t dot = fixed.find('.');
  const std::string whole = fixed.substr(0, dot);
  std::string out = GroupThousands(whole, FormatSettings().ThousandSeparator);
  if (dot != std::string::npos) out += FormatSettings().DecimalSeparator + fixed.substr(dot + 1);
  return out;
}

std::string SignedFixed(double v, int decimals, bool grouped) {
  if (!std::isfinite(v)) return NonFinite(v);
  std::string digits = FixedAbs(std::fabs(v), decimals);
  // The sign is decided on the rounded digits, so -0.001 with 2 decimals gives "0.00", not
  // "-0.00".
  const bool negative = v < 0 && !AllZeroDigits(digits);
  digits = grouped ? GroupedFixed(digits) : WithDecimalSeparator(digits);
  return negative ? "-" + digits : digits;
}

// "d.ddddE+ddd" with Precision significant digits.
std::string Scientific(double v, int precision) {
  if (!std::isfinite(v)) return NonFinite(v);
  // The precision is clamped to 1 through 18. Zero yields precision zeros with exponent 0.
  precision = std::clamp(precision, 1, 18);
  std::string digits;
  int exponent = 0;
  if (v == 0)
    digits.assign(static_cast<std::size_t>(precision), '0');
  else
    SignificantDigits(std::fabs(v), precision, digits, exponent);
  std::string out = v < 0 ? "-" : "";
  out += digits[0];
  if (digits.size() > 1) out += FormatSettings().DecimalSeparator + digits.substr(1);
  out += exponent < 0 ? "E-" : "E+";
  // The exponent has at least three digits. For example, 12345 with precision 3 gives "1.23E+004".
  out += ZeroExtend(std::to_string(std::abs(exponent)), 3);
  return out;
}

// Shortest text of up to Precision significant digits.
std::string General(double v, int precision) {
  if (!std::isfinite(v)) return NonFinite(v);
  if (v == 0) return "0";
  precision = std::clamp(precision, 1, 18);
  std::string digits;
  int x = 0;
  SignificantDigits(std::fabs(v), precision, digits, x);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const char sep = FormatSettings().DecimalSeparator;
  std::string out = v < 0 ? "-" : "";
  // The exponent form is used when the exponent reaches the precision or falls below -4. For
  // example, 0.00001 gives "1E-5", and 1e15 at precision 15 gives "1E15".
  if (x >= precision || x < -4) {
    out += digits[0];
    if (digits.size() > 1) out += sep + digits.substr(1);
    out += 'E';
    out += std::to_string(x);
    return out;
  }
  // For example, 123.45 yields digits "12345" with exponent 2, so three digits go before the
  // separator: "123.45".
  if (x >= 0) {
    const std::size_t whole = static_cast<std::size_t>(x) + 1;
    if (digits.size() <= whole) {
      out += digits + std::string(whole - digits.size(), '0');
    } else {
      out += digits.substr(0, whole) + sep + digits.substr(whole);
    }
  } else {
    // A negative exponent x puts -x-1 zeros after "0." and before the digits, so 0.05 (x = -2)
    // gives "0.05".
    out += "0";
    out += sep;
    out += std::string(static_cast<std::size_t>(-x - 1), '0') + digits;
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Format

[[noreturn]] void FormatError(std::string_view fmt) {
  // Every fault in a format, such as a bad argument kind, too few arguments or an unknown type
  // letter, ends here with EConvertError.
  throw EConvertError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
}

// Walks the format once, copying literal characters and turning "%%" into '%'. Every other '%'
// starts a conversion that draws the next argument from next_.
class Formatter {
 public:
  Formatter(std::string_view fmt, std::span<const TFormatArg> args) : fmt_(fmt), args_(args) {}

  std::string Run() {
    while (pos_ < fmt_.size()) {
      const char c = fmt_[pos_++];
      if (c != '%') {
        out_ += c;
        continue;
      }
      if (pos_ < fmt_.size() && fmt_[pos_] == '%') {
        out_ += '%';
        ++pos_;
        continue;
      }
      Conversion();
    }
    return std::move(out_);
  }

 private:
  static constexpr int kNone = -1;
  // Cap on every width, precision and index, whether written as digits or taken from a "*"
  // argument.
  static constexpr int kMaxNumber = 100000;

  char Peek() const { return pos_ < fmt_.size() ? fmt_[pos_] : '\0'; }

  const TFormatArg& NextArg() {
    // Asking for more arguments than were given raises EConvertError.
    if (next_ >= args_.size()) FormatError(fmt_);
    return args_[next_++];
  }

  // Digits or "*"; kNone when neither is there. Leading zero reported through zero.
  int Number(bool* zero = nullptr) {
    if (Peek() == '*') {
      ++pos_;
      const TFormatArg& a = NextArg();
      // A width beyond any sensible text is refused rather than allocated.
      if (a.ArgKind() == TFormatArg::Kind::Signed && std::llabs(a.Signed()) <= kMaxNumber)
        return static_cast<int>(a.Signed());
      if (a.ArgKind() == TFormatArg::Kind::Unsigned && a.Unsigned() <= kMaxNumber)
        return static_cast<int>(a.Unsigned());
      FormatError(fmt_);
    }
    if (Peek() < '0' || Peek() > '9') return kNone;
    if (zero) *zero = Peek() == '0';
    long value = 0;
    while (Peek() >= '0' && Peek() <= '9') {
      value = value * 10 + (fmt_[pos_++] - '0');
      // The check runs after each digit, so the value never grows past kMaxNumber times 10 plus 9.
      if (value > kMaxNumber) FormatError(fmt_);
    }
    return static_cast<int>(value);
  }

  // Reads [index ":"] ["-"] [width] ["." precision] type. A number followed by ':' was an index,
  // not a width, so it resets next_ and is read again as a width.
  void Conversion() {
    bool zeroPad = false;
    int width = Number(&zeroPad);
    if (Peek() == ':') {
      ++pos_;
      if (width < 0) FormatError(fmt_);
      // Indexes are zero-based: "%1:s" takes the second argument, and later conversions without an
      // index continue from there.
      next_ = static_cast<std::size_t>(width);
      zeroPad = false;
      width = kNone;
    }
    bool left = false;
    // A '-' is accepted only before the width, and not after digits already read as a width.
    if (width == kNone && Peek() == '-') {
      left = true;
      ++pos_;
    }
    if (width == kNone) width = Number(&zeroPad);
    // kNone means no width was written and becomes 0. Any other negative value came from a "*"
    // argument and turns into a left-justified width of its size.
    if (width < 0) {  // a negative "*" width justifies left
      if (width != kNone) left = true;
      width = width == kNone ? 0 : -width;
    }
    int precision = kNone;
    if (Peek() == '.') {
      ++pos_;
      precision = Number();
      // A "." without digits means precision 0; a negative "*" precision counts as no precision at
      // all.
      if (precision == kNone) precision = 0;
      if (precision < 0) precision = kNone;
    }
    // A format that ends inside a conversion, such as "abc%5", raises EConvertError.
    if (pos_ >= fmt_.size()) FormatError(fmt_);
    const char type = fmt_[pos_++];
    bool numeric = true;
    std::string text = Convert(type, precision, numeric);
    // Zero padding applies only to numeric conversions that are not left-justified, so "%-05d"
    // pads with blanks on the right.
    Pad(text, width, left, zeroPad && numeric && !left);
  }

  std::string Convert(char type, int precision, bool& numeric) {
    const TFormatArg& a = NextArg();
    using K = TFormatArg::Kind;
    // Pointer arguments count as integers for the integer conversions.
    const bool integral = a.ArgKind() == K::Signed || a.ArgKind() == K::Unsigned || a.ArgKind() == K::Pointer;
    switch (type) {
      case 'd':
      case 'D':
        if (!integral) FormatError(fmt_);
        if (a.ArgKind() == K::Signed) {
          const std::int64_t v = a.Signed();
          // The magnitude is taken in unsigned arithmetic, so the most negative 64-bit value does
          // not overflow. The precision zero-extends the digits after the sign: "%.3d" of -5 gives
          // "-005".
          const std::uint64_t mag = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
          return (v < 0 ? "-" : "") + ZeroExtend(std::to_string(mag), precision);
        }
        return ZeroExtend(std::to_string(a.Unsigned()), precision);
      case 'u':
      case 'U':
        if (!integral) FormatError(fmt_);
        // A negative signed argument prints its bit pattern (see Bits), so a 32-bit -1 gives
        // 4294967295.
        return ZeroExtend(std::to_string(Bits(a)), precision);
      case 'x':
      case 'X':
        if (!integral) FormatError(fmt_);
        return ZeroExtend(HexDigits(Bits(a), type == 'X'), precision);
      case 'p':
      case 'P':
        if (!integral) FormatError(fmt_);
        // Always upper-case, padded to two digits per pointer byte, for example 16 digits with
        // 8-byte pointers.
        return ZeroExtend(HexDigits(Bits(a), true), static_cast<int>(sizeof(void*) * 2));
      case 'f':
      case 'F':
        // The default is 2 decimals, and an explicit precision is capped at 40.
        return SignedFixed(FloatOf(a), precision == kNone ? 2 : std::min(precision, 40), false);
      case 'n':
      case 'N':
        return SignedFixed(FloatOf(a), precision == kNone ? 2 : std::min(precision, 40), true);
      case 'm':
      case 'M': {
        const double v = FloatOf(a);
        // With no precision, the decimals come from FormatSettings().CurrencyDecimals.
        const int decimals = precision == kNone ? FormatSettings().CurrencyDecimals : std::min(precision, 40);
        // The body is formatted from the absolute value so that the sign goes before the currency
        // string. For example, -1234.5 gives "-", then CurrencyString, then "1,234.50" when ','
        // and '.' are the separators.
        std::string body = SignedFixed(std::fabs(v), decimals, true);
        const bool negative = v < 0 && !AllZeroDigits(FixedAbs(std::fabs(v), decimals));
        return (negative ? "-" : "") + FormatSettings().CurrencyString + body;
      }
      case 'e':
      case 'E':
        // The default is 15 significant digits, the same as FloatToStr.
        return Scientific(FloatOf(a), precision == kNone ? 15 : precision);
      case 'g':
      case 'G':
        return General(FloatOf(a), precision == kNone ? 15 : precision);
      case 's':
      case 'S': {
        // Only String and Char arguments are accepted. A precision shortens the text through
        // Utf8Left, and numeric is cleared so the result is never zero-padded.
        if (a.ArgKind() != K::String && a.ArgKind() != K::Char) FormatError(fmt_);
        numeric = false;
        std::string_view t = a.Text();
        if (precision != kNone) t = Utf8Left(t, static_cast<std::size_t>(precision));
        return std::string(t);
      }
      default:
        FormatError(fmt_);
    }
  }

  // The value's bits for unsigned and hexadecimal forms: negative integers narrower than 64
  // bits show in 32 bits (or their own width when wider).
  static std::uint64_t Bits(const TFormatArg& a) {
    // For a signed argument whose Bits() is 32 or less, only the low 32 bits are kept. A 32-bit -1
    // gives FFFFFFFF, while a 64-bit -1 gives sixteen Fs.
    if (a.ArgKind() != TFormatArg::Kind::Signed) return a.Unsigned();
    const auto v = static_cast<std::uint64_t>(a.Signed());
    return a.Bits() <= 32 ? (v & 0xFFFFFFFFu) : v;
  }

  // Float conversions also take integer arguments, converted to double; any other kind raises
  // EConvertError.
  double FloatOf(const TFormatArg& a) const {
    switch (a.ArgKind()) {
      case TFormatArg::Kind::Float:
        return a.Float();
      case TFormatArg::Kind::Signed:
        return static_cast<double>(a.Signed());
      case TFormatArg::Kind::Unsigned:
        return static_cast<double>(a.Unsigned());
      default:
        FormatError(fmt_);
    }
  }

  void Pad(const std::string& text, int width, bool left, bool zeros) {
    // The width is compared with Utf8Length of the text, not its byte size.
    const std::size_t chars = Utf8Length(text);
    const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
    if (chars >= w) {
      out_ += text;
      return;
    }
    const std::size_t fill = w - chars;
    if (left) {
      out_ += text;
      out_.append(fill, ' ');
    } else if (zeros) {
      // Zeros go after a leading '-', so -42 at width 5 gives "-0042".
      const std::size_t sign = (!text.empty() && text[0] == '-') ? 1 : 0;
      out_ += text.substr(0, sign);
      out_.append(fill, '0');
      out_ += text.substr(sign);
    } else {
      out_.append(fill, ' ');
      out_ += text;
    }
  }

  // A view into the caller's format, which must outlive the Formatter; FormatArgs keeps it alive
  // for the whole Run.
  std::string_view fmt_;
  std::span<const TFormatArg> args_;
  std::size_t pos_ = 0;
  // Index of the next argument to consume; an explicit "n:" index overwrites it.
  std::size_t next_ = 0;
  std::string out_;
};

// ---------------------------------------------------------------------------------------------
// Number parsing

std::string_view TrimView(std::string_view s) {
  // Every byte up to and including a blank counts as space, so control characters are trimmed too.
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses an integer of Bits width (32 or 64); false for junk and out-of-range values.
bool ParseInteger(std::string_view s, int bits, std::int64_t& out) {
  std::string_view t = TrimView(s);
  bool negative = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  bool hex = false;
  if (!t.empty() && t[0] == '$') {
    hex = true;
    t.remove_prefix(1);
  } else if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    hex = true;
    t.remove_prefix(2);
  }
  if (t.empty()) return false;
  // Mask of the result width: 0xFFFFFFFF for 32 bits, and all ones for 64 bits, where a shift by
  // 64 would be undefined.
  const std::uint64_t full = bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
  std::uint64_t value = 0;
  if (hex) {
    for (char c : t) {
      const int d = HexValue(c);
      // The check comes before the shift, so a digit that would push bits past the width fails
      // instead of being lost.
      if (d < 0 || value > (full >> 4)) return false;
      value = (value << 4) | static_cast<std::uint64_t>(d);
    }
    // Hexadecimal texts name a bit pattern of the result's width.
    std::int64_t v = bits >= 64 ? static_cast<std::int64_t>(value)
                                : static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
    out = negative ? static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(v)) : v;
    if (bits < 64) out = static_cast<std::int32_t>(static_cast<std::uint32_t>(out));
    return true;
  }
  // Decimal limits are asymmetric: on 32 bits, 2147483647 for positive text and 2147483648 for
  // negative text.
  const std::uint64_t limit = (full >> 1) + (negative ? 1 : 0);
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Checks that value*10+d stays within limit without overflowing. "2147483648" fails on 32 bits
    // while "-2147483648" passes.
    if (value > (limit - d) / 10) return false;
    value = value * 10 + d;
  }
  // Negation is done in unsigned arithmetic, so "-9223372036854775808" maps to the 64-bit minimum
  // without overflow.
  out = negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
  return true;
}

[[noreturn]] void NotAnInteger(std::string_view s) {
  throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
}

// Accepts an optional sign, digits with an optional decimal separator from FormatSettings, and an
// optional exponent; it rewrites them with '.' for std::from_chars. ".5" and "5." parse, while
// ".", "1e", "1,000" (with '.' as separator) and trailing text are refused.
bool ParseFloat(std::string_view s, double& out) {
  std::string_view t = TrimView(s);
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  const char sep = FormatSettings().DecimalSeparator;
  std::string text;
  std::size_t i = 0;
  if (i < t.size() && t[i] == '-') text += t[i++];
  std::size_t mantissaDigits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') text += t[i++], ++mantissaDigits;
  if (i < t.size() && t[i] == sep) {
    text += '.';
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') text += t[i++], ++mantissaDigits;
  }
  if (mantissaDigits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    text += 'e';
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) text += t[i++];
    std::size_t expDigits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') text += t[i++], ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != t.size()) return false;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars reports an out-of-range value through ec, and a non-finite result is refused too,
  // so out keeps its old value on every failure.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return false;
  out = value;
  return true;
}

// ---------------------------------------------------------------------------------------------
// FormatFloat

struct FloatSection {
  // A view into the caller's pattern text.
  std::string_view pattern;
  // All '0' and '#' placeholders before the point, or before the exponent marker when there is no
  // point.
  int intPlaceholders = 0;
  // For example, "#00" gives 2 and "#,##0" gives 1.
  int intMin = 0;  // digits from the first "0" of the integer part
  // Position of the last '0' among the fraction placeholders, so "0.0#0#" has fracMin 3 and
  // fracMax 4.
  int fracMin = 0;
  int fracMax = 0;
  // Set by a ',' anywhere before the point; the comma's place does not matter.
  bool thousands = false;
  bool scientific = false;
  // "E+" writes '+' for a positive exponent; "E-" writes a sign only when the exponent is
  // negative.
  bool expPlus = false;
  // Number of '0's after the exponent sign, which gives the exponent's minimum digit count.
  int expDigits = 0;
};

// Splits at ';' outside quotes into at most three sections; any further ';' stays in the third.
// The result always has at least one entry, which may be empty.
std::vector<std::string_view> SplitSections(std::string_view pattern) {
  std::vector<std::string_view> sections;
  std::size_t start = 0;
  char quote = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';' && sections.size() < 2) {
      sections.push_back(pattern.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(pattern.substr(start));
  return sections;
}

// Quoted text is skipped, and an unclosed quote runs to the end of the pattern. Scanning stops at
// the exponent marker, so placeholders after it are not counted.
FloatSection AnalyseSection(std::string_view p) {
  FloatSection s;
  s.pattern = p;
  bool inFraction = false;
  bool seenZero = false;
  int fracCount = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const char c = p[i];
    if (c == '"' || c == '\'') {
      const std::size_t close = p.find(c, i + 1);
      i = close == std::string_view::npos ? p.size() : close;
    } else if (c == '0' || c == '#') {
      if (inFraction) {
        ++fracCount;
        if (c == '0') s.fracMin = fracCount;
      } else {
        ++s.intPlaceholders;
        if (c == '0') seenZero = true;
        if (seenZero) ++s.intMin;
      }
    } else if (c == '.') {
      inFraction = true;
    } else if (c == ',') {
      if (!inFraction) s.thousands = true;
    } else if ((c == 'E' || c == 'e') && i + 1 < p.size() && (p[i + 1] == '+' || p[i + 1] == '-')) {
      s.scientific = true;
      s.expPlus = p[i + 1] == '+';
      std::size_t j = i + 2;
      while (j < p.size() && p[j] == '0') ++j, ++s.expDigits;
      break;
    }
  }
  s.fracMax = fracCount;
  return s;
}

// The digits a float section shows: before and after the point, and the exponent's text.
struct SectionDigits {
  std::string whole, fraction, exponentText;
};

// Scientific: the significant digits split after the integer placeholders, the exponent
// adjusted to match.
SectionDigits ScientificDigits(const FloatSection& s, double a) {
  // For example, pattern "00.00E+00" with 1234.56 asks for 4 digits, "1235", with exponent 3.
  // Shifting two digits before the point lowers the exponent to 2, giving "12.35E+02".
  SectionDigits d;
  // Even a pattern with no integer placeholder shows one digit before the point.
  const int intDigits = std::max(s.intPlaceholders, 1);
  std::string digits;
  int x = 0;
  if (a == 0)
    digits.assign(static_cast<std::size_t>(intDigits + s.fracMax), '0');
  else
    SignificantDigits(a, intDigits + s.fracMax, digits, x);
  x -= intDigits - 1;
  d.whole = digits.substr(0, static_cast<std::size_t>(intDigits));
  d.fraction = digits.substr(static_cast<std::size_t>(intDigits));
  d.exponentText = x < 0 ? "-" : (s.expPlus ? "+" : "");
  d.exponentText += ZeroExtend(std::to_string(std::abs(x)), s.expDigits);
  return d;
}

// Fixed: rounded to the fraction placeholders, the whole part padded to the "0" placeholders
// and grouped when asked.
SectionDigits FixedDigits(const FloatSection& s, double a, char thousandSeparator) {
  SectionDigits d;
  // Rounds to every fraction placeholder; ApplySection later drops the zeros it may.
  const std::string fixed = FixedAbs(a, s.fracMax);
  const std::size_t dot = fixed.find('.');
  d.whole = fixed.substr(0, dot);
  if (dot != std::string::npos) d.fraction = fixed.substr(dot + 1);
  // Leading zeros are stripped, so "0" becomes "" and is padded back only to intMin. With "#.##",
  // 0.5 therefore shows as ".5".
  d.whole.erase(0, std::min(d.whole.find_first_not_of('0'), d.whole.size()));
  d.whole = ZeroExtend(d.whole, s.intMin);
  if (s.thousands) d.whole = GroupThousands(d.whole, thousandSeparator);
  return d;
}

// Writes the section's pattern with the digits in place of its placeholders.
std::string FillSection(const FloatSection& s, const SectionDigits& d, bool negative, char decimalSeparator) {
  // The whole part, with its sign, is emitted once, at the first integer placeholder, point or
  // exponent. In "#,##0" all the digits come out at the first '#' and the later placeholders write
  // nothing. Fraction placeholders take one digit each, surplus ones write nothing, and every
  // other character is copied as it is.
  std::string out;
  bool wholeDone = false;
  bool inFraction = false;
  std::size_t fracPos = 0;
  const std::string_view p = s.pattern;
  auto emitWhole = [&] {
    if (wholeDone) return;
    wholeDone = true;
    if (negative) out += '-';
    out += d.whole;
  };
  for (std::size_t i = 0; i < p.size(); ++i) {
    const char c = p[i];
    if (c == '"' || c == '\'') {
      const std::size_t close = p.find(c, i + 1);
      const std::size_t end = close == std::string_view::npos ? p.size() : close;
      out += p.substr(i + 1, end - i - 1);
      i = end;
    } else if (c == '0' || c == '#') {
      if (inFraction) {
        if (fracPos < d.fraction.size()) out += d.fraction[fracPos++];
      } else {
        emitWhole();
      }
    } else if (c == '.') {
      if (!inFraction) {
        emitWhole();
        inFraction = true;
        // The separator is written only when some fraction digit remains after trimming.
        if (!d.fraction.empty()) out += decimalSeparator;
      }
    } else if (c == ',') {
      // a flag, not a character of the result
    } else if (s.scientific && (c == 'E' || c == 'e') && i + 1 < p.size() && (p[i + 1] == '+' || p[i + 1] == '-')) {
      emitWhole();
      out += c;
      out += d.exponentText;
      // Skips the exponent sign and its '0's, which exponentText already covers.
      i += 1 + static_cast<std::size_t>(s.expDigits);
    } else {
      out += c;
    }
  }
  // Digits only after the point ("#.##"): the sign still leads.
  if (!wholeDone && (s.intPlaceholders > 0 || s.fracMax > 0) && negative) out.insert(0, "-");
  return out;
}

std::string ApplySection(const FloatSection& s, double a, bool negative) {
  const auto& fs = FormatSettings();
  SectionDigits d = s.scientific ? ScientificDigits(s, a) : FixedDigits(s, a, fs.ThousandSeparator);
  // Trailing fraction zeros are dropped down to fracMin. With "0.##", 1.2 gives "1.2" and 1 gives
  // "1".
  while (static_cast<int>(d.fraction.size()) > s.fracMin && !d.fraction.empty() && d.fraction.back() == '0')
    d.fraction.pop_back();
  return FillSection(s, d, negative, fs.DecimalSeparator);
}

// ---------------------------------------------------------------------------------------------
// Case-insensitive helpers

int Sign(int v) { return (v > 0) - (v < 0); }

template <typename Fold>
int CompareFolded(std::string_view a, std::string_view b, Fold fold) {
  // Compares the folded bytes as unsigned values. When one text is a prefix of the other, the
  // shorter one sorts first. The result is always -1, 0 or 1.
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(fold(a[i]));
    const auto cb = static_cast<unsigned char>(fold(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return Sign(static_cast<int>(a.size() > b.size()) - static_cast<int>(a.size() < b.size()));
}

// Tries each start position from from onward, comparing with ASCII folding; npos when the pattern
// cannot fit.
std::size_t FindIgnoringCase(std::string_view s, std::string_view pattern, std::size_t from) {
  if (pattern.size() > s.size()) return std::string_view::npos;
  for (std::size_t i = from; i + pattern.size() <= s.size(); ++i) {
    bool match = true;
    for (std::size_t j = 0; j < pattern.size() && match; ++j) match = AsciiLower(s[i + j]) == AsciiLower(pattern[j]);
    if (match) return i;
  }
  return std::string_view::npos;
}

// ---------------------------------------------------------------------------------------------
// Last error

thread_local DWORD t_lastError = 0;

bool Fail() {
  // Copies errno and answers false, so a caller can write "return call() == 0 || Fail();".
  t_lastError = static_cast<DWORD>(errno);
  return false;
}

// Copies the view so the C calls get a null-terminated path.
std::string PathString(std::string_view s) { return std::string(s); }

}  // namespace

// -----------------------------------------------------------------------------------------------

std::string FormatArgs(std::string_view fmt, std::span<const TFormatArg> args) {
  return Formatter(fmt, args).Run();
}

namespace detail {
std::string IntToStr64(std::int64_t value) { return std::to_string(value); }
std::string UIntToStr64(std::uint64_t value) { return std::to_string(value); }
// Upper-case hexadecimal, zero-extended to at least digits characters.
std::string IntToHexBits(std::uint64_t value, int digits) { return ZeroExtend(HexDigits(value, true), digits); }
}  // namespace detail

// Parses in the 32-bit range, with "$" and "0x" hexadecimal accepted, and raises EConvertError
// quoting the text otherwise.
int StrToInt(std::string_view s) {
  std::int64_t v = 0;
  if (!ParseInteger(s, 32, v)) NotAnInteger(s);
  // ParseInteger keeps the value within 32 bits, so the cast loses nothing.
  return static_cast<int>(v);
}

std::int64_t StrToInt64(std::string_view s) {
  std::int64_t v = 0;
  if (!ParseInteger(s, 64, v)) NotAnInteger(s);
  return v;
}

int StrToIntDef(std::string_view s, int defaultValue) {
  std::int64_t v = 0;
  return ParseInteger(s, 32, v) ? static_cast<int>(v) : defaultValue;
}

std::int64_t StrToInt64Def(std::string_view s, std::int64_t defaultValue) {
  std::int64_t v = 0;
  return ParseInteger(s, 64, v) ? v : defaultValue;
}

// On failure, value is left unchanged.
bool TryStrToInt(std::string_view s, int& value) {
  std::int64_t v = 0;
  if (!ParseInteger(s, 32, v)) return false;
  value = static_cast<int>(v);
  return true;
}

// ParseInteger writes value only on success, so a failed parse leaves it unchanged.
bool TryStrToInt64(std::string_view s, std::int64_t& value) { return ParseInteger(s, 64, value); }

double StrToFloat(std::string_view s) {
  double v = 0;
  if (!ParseFloat(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
  return v;
}

double StrToFloatDef(std::string_view s, double defaultValue) {
  double v = 0;
  return ParseFloat(s, v) ? v : defaultValue;
}

bool TryStrToFloat(std::string_view s, double& value) { return ParseFloat(s, value); }

// Fifteen significant digits with trailing zeros dropped, so 0.1 gives "0.1" and 1/3 gives
// "0.333333333333333".
std::string FloatToStr(double value) { return General(value, 15); }

std::string FormatFloat(std::string_view pattern, double value) {
  if (!std::isfinite(value)) return NonFinite(value);
  const std::vector<std::string_view> sections = SplitSections(pattern);
  const double a = std::fabs(value);
  const FloatSection first = AnalyseSection(sections[0]);
  // Only an empty pattern gets here, and it falls back to FloatToStr.
  if (first.intPlaceholders == 0 && first.fracMax == 0 && sections.size() == 1 && pattern.empty())
    return FloatToStr(value);
  // Zero is judged on the value as the first section would show it.
  const bool showsZero = first.scientific ? a == 0 : AllZeroDigits(FixedAbs(a, first.fracMax));
  // The third section is used when the value shows as zero in the first. For example,
  // "0.00;(0.00);Zero" turns 0.001 into "Zero".
  if (showsZero && sections.size() >= 3 && !sections[2].empty()) return ApplySection(AnalyseSection(sections[2]), a, false);
  // The negative section gets no minus of its own: -5 under "0;(0)" gives "(5)".
  if (value < 0 && sections.size() >= 2 && !sections[1].empty()) return ApplySection(AnalyseSection(sections[1]), a, false);
  // The first section carries the minus only while the rounded value is not zero.
  return ApplySection(first, a, value < 0 && !showsZero);
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

std::string TrimLeft(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size() && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
  std::size_t e = s.size();
  while (e > 0 && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return std::string(s.substr(0, e));
}

// Only ASCII letters change, and the Ansi variants below behave identically.
std::string UpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

std::string LowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

std::string AnsiUpperCase(std::string_view s) { return UpperCase(s); }
std::string AnsiLowerCase(std::string_view s) { return LowerCase(s); }

// Plain byte order, with bytes compared as unsigned.
int CompareStr(std::string_view a, std::string_view b) {
  return CompareFolded(a, b, [](char c) { return c; });
}
int CompareText(std::string_view a, std::string_view b) { return CompareFolded(a, b, AsciiUpper); }
int AnsiCompareStr(std::string_view a, std::string_view b) { return CompareStr(a, b); }
// Folding to lower case rather than upper changes the order of characters between 'Z' and 'a'. '_'
// sorts after 'a' in CompareText but before it here.
int AnsiCompareText(std::string_view a, std::string_view b) { return CompareFolded(a, b, AsciiLower); }
bool SameText(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }
bool AnsiSameText(std::string_view a, std::string_view b) { return AnsiCompareText(a, b) == 0; }

// Answers a 1-based position, or 0 when substr is empty or absent.
int Pos(std::string_view substr, std::string_view s) {
  if (substr.empty()) return 0;
  const std::size_t at = s.find(substr);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

// Searching resumes after each inserted replacement, so the new text is never scanned again.
// Replacing every "a" in "aaa" with "aa" gives "aaaaaa". An empty oldPattern returns s unchanged.
std::string StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                          TReplaceFlags flags) {
  if (oldPattern.empty()) return std::string(s);
  const bool ignoreCase = flags.Contains(rfIgnoreCase);
  const bool all = flags.Contains(rfReplaceAll);
  std::string out;
  std::size_t from = 0;
  while (from <= s.size()) {
    const std::size_t at = ignoreCase ? FindIgnoringCase(s, oldPattern, from) : s.find(oldPattern, from);
    if (at == std::string_view::npos) break;
    out += s.substr(from, at - from);
    out += newPattern;
    from = at + oldPattern.size();
    if (!all) break;
  }
  out += s.substr(std::min(from, s.size()));
  return out;
}

// Doubles each quote inside, so it's becomes 'it''s' in quotes.
std::string QuotedStr(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

// -----------------------------------------------------------------------------------------------
// UTF-8 <-> UTF-16

int Utf8CharCount(std::string_view s) { return static_cast<int>(Utf8Length(s)); }

std::size_t Utf8ByteOffset(std::string_view s, int Index) {
  // A negative Index is treated as 0.
  return Utf8OffsetOfChar(s, static_cast<std::size_t>(std::max(Index, 0)));
}

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = Utf8Next(s, i);
    // Code points above U+FFFF become a surrogate pair. For example, U+1F600 gives D83D DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    // A high surrogate is combined only when a low surrogate follows it directly.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    Utf8Append(out, cp);  // an unpaired surrogate becomes U+FFFD
  }
  return out;
}

// -----------------------------------------------------------------------------------------------
// Paths

std::string ExtractFilePath(std::string_view fileName) {
  // Keeps the trailing '/': "a/b.txt" gives "a/", and a name without '/' gives "".
  const std::size_t slash = fileName.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(fileName.substr(0, slash + 1));
}

// "/a/b" gives "/a" and "/b" gives "/"; a name without '/' gives "".
std::string ExtractFileDir(std::string_view fileName) {
  const std::size_t slash = fileName.rfind('/');
  if (slash == std::string_view::npos) return std::string();
  // Keep the delimiter when it is the root or follows another delimiter.
  if (slash == 0 || fileName[slash - 1] == '/') return std::string(fileName.substr(0, slash + 1));
  return std::string(fileName.substr(0, slash));
}

std::string ExtractFileName(std::string_view fileName) {
  const std::size_t slash = fileName.rfind('/');
  return std::string(slash == std::string_view::npos ? fileName : fileName.substr(slash + 1));
}

std::string ExtractFileExt(std::string_view fileName) {
  // Only a '.' after the last '/' starts an extension. "dir.d/file" has none, and ".bashrc" is
  // wholly extension.
  const std::size_t at = fileName.find_last_of("./");
  if (at == std::string_view::npos || fileName[at] != '.') return std::string();
  return std::string(fileName.substr(at));
}

std::string ChangeFileExt(std::string_view fileName, std::string_view extension) {
  const std::size_t at = fileName.find_last_of("./");
  // The new extension replaces everything from that dot on, so it should carry its own dot.
  // "a.txt" with "" gives "a".
  const std::size_t stem = (at == std::string_view::npos || fileName[at] != '.') ? fileName.size() : at;
  return std::string(fileName.substr(0, stem)) + std::string(extension);
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
  std::string out(path);
  if (out.empty() || out.back() != '/') out += '/';
  return out;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
  std::string out(path);
  if (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

std::string ExpandFileName(std::string_view fileName) {
  if (fileName.empty()) return std::string();
  // A relative name is resolved against the current folder; if that cannot be read, it is resolved
  // against "/".
  std::string full = fileName[0] == '/' ? std::string(fileName) : IncludeTrailingPathDelimiter(GetCurrentDir()) + std::string(fileName);
  const bool trailing = full.back() == '/';
  std::vector<std::string_view> parts;
  std::string_view rest = full;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    // Empty, "." and ".." parts are resolved as text only, without consulting the file system or
    // links. A ".." at the root stays at the root.
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (std::string_view part : parts) {
    out += '/';
    out += part;
  }
  // A trailing '/' on the input is kept, and a path with no parts left becomes "/".
  if (out.empty() || trailing) out += '/';
  if (out == "//") out = "/";
  return out;
}

// -----------------------------------------------------------------------------------------------
// Files and folders

bool FileExists(std::string_view fileName) {
  // A folder answers false without touching the last error; only a failed stat or an empty name
  // sets it.
  struct stat st {};
  if (fileName.empty() || ::stat(PathString(fileName).c_str(), &st) != 0) return Fail();
  return !S_ISDIR(st.st_mode);
}

bool DirectoryExists(std::string_view directory) {
  struct stat st {};
  if (directory.empty() || ::stat(PathString(directory).c_str(), &st) != 0) return Fail();
  return S_ISDIR(st.st_mode);
}

// Makes only the last folder of the path; its parent must already exist. The mode is further
// reduced by the process umask.
bool CreateDir(std::string_view directory) {
  if (directory.empty()) {
    errno = ENOENT;
    return Fail();
  }
  return ::mkdir(PathString(directory).c_str(), 0777) == 0 || Fail();
}

namespace {

// Whether the system takes Path as a name at all: shorter than its path limit, each part within
// its name limit.
bool NameFitsTheSystem(std::string_view Path) {
  // Checks against PATH_MAX and NAME_MAX from <climits>, scanning every part, the one after a
  // final '/' included.
  if (Path.size() >= PATH_MAX) return false;
  for (std::size_t start = 0; start <= Path.size();) {
    std::size_t end = Path.find('/', start);
    if (end == std::string_view::npos) end = Path.size();
    if (end - start > NAME_MAX) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

// Creates the missing folders from the nearest existing ancestor down, by recursion on the parent.
bool ForceDirectories(std::string_view directory) {
  std::string dir = ExcludeTrailingPathDelimiter(directory);
  if (dir.empty()) {
    // Only "/" trims down to empty here, and the root always exists.
    if (!directory.empty()) return true;  // the root
    errno = ENOENT;
    return Fail();
  }
  if (DirectoryExists(dir)) return true;
  // A folder the system cannot take is not begun: none of its parents is made for nothing.
  if (!NameFitsTheSystem(dir)) {
    errno = ENAMETOOLONG;
    return Fail();
  }
  const std::string parent = ExtractFileDir(dir);
  // The parent != dir test stops the recursion when ExtractFileDir returns its own input, as it
  // does for "//".
  if (!parent.empty() && parent != dir && !ForceDirectories(parent)) return false;
  if (::mkdir(dir.c_str(), 0777) == 0) return true;
  const int error = errno;
  if (DirectoryExists(dir)) return true;  // made meanwhile by someone else
  // errno is restored because DirectoryExists may have changed it, so Fail records the mkdir
  // error.
  errno = error;
  return Fail();
}

// rmdir removes only empty folders.
bool RemoveDir(std::string_view directory) { return ::rmdir(PathString(directory).c_str()) == 0 || Fail(); }

bool DeleteFile(std::string_view fileName) {
  // Folders are refused with EISDIR before unlink is tried.
  if (DirectoryExists(fileName)) {
    errno = EISDIR;
    return Fail();
  }
  return ::unlink(PathString(fileName).c_str()) == 0 || Fail();
}

bool RenameFile(std::string_view oldName, std::string_view newName) {
  // POSIX rename replaces an existing target file.
  return ::rename(PathString(oldName).c_str(), PathString(newName).c_str()) == 0 || Fail();
}

std::string GetCurrentDir() {
  std::vector<char> buf(512);
  // Doubles the buffer while getcwd reports ERANGE. Any other error answers "" and sets the last
  // error.
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) {
      Fail();
      return std::string();
    }
    buf.resize(buf.size() * 2);
  }
  return std::string(buf.data());
}

bool SetCurrentDir(std::string_view directory) { return ::chdir(PathString(directory).c_str()) == 0 || Fail(); }

namespace {

// Packs local time into 32 bits: year-1980 from bit 25, month from 21, day from 16, hour from 11,
// minute from 5, and seconds halved in the low 5 bits. The year is clamped to 1980 through 2107 so
// it fits its 7 bits, and an odd second reads back one less.
int PackedFileTime(std::time_t t) {
  struct tm lt {};
  localtime_r(&t, &lt);
  const int year = std::clamp(lt.tm_year + 1900, 1980, 2107);
  const auto packed = (static_cast<std::uint32_t>(year - 1980) << 25) | (static_cast<std::uint32_t>(lt.tm_mon + 1) << 21) |
                      (static_cast<std::uint32_t>(lt.tm_mday) << 16) | (static_cast<std::uint32_t>(lt.tm_hour) << 11) |
                      (static_cast<std::uint32_t>(lt.tm_min) << 5) | (static_cast<std::uint32_t>(lt.tm_sec / 2));
  return static_cast<int>(packed);
}

}  // namespace

int FileAge(std::string_view fileName) {
  struct stat st {};
  if (::stat(PathString(fileName).c_str(), &st) != 0) {
    Fail();
    return -1;
  }
  // A folder answers -1 but leaves the last error as it was.
  if (S_ISDIR(st.st_mode)) return -1;
  return PackedFileTime(st.st_mtime);
}

double FileDateToDateTime(int fileDate) {
  const auto v = static_cast<std::uint32_t>(fileDate);
  // Unpacks the fields of PackedFileTime's layout, doubling the seconds again.
  const TDateTime date = EncodeDate(static_cast<WORD>((v >> 25) + 1980), static_cast<WORD>((v >> 21) & 0xF),
                                    static_cast<WORD>((v >> 16) & 0x1F));
  const TDateTime time = EncodeTime(static_cast<WORD>((v >> 11) & 0x1F), static_cast<WORD>((v >> 5) & 0x3F),
                                    static_cast<WORD>((v & 0x1F) * 2), 0);
  return date + time;
}

// -----------------------------------------------------------------------------------------------
// Folder search

struct detail::FindState {
  struct DirCloser {
    // Closes the folder when the unique_ptr lets it go, as FindClose's reset does.
    void operator()(DIR* d) const { ::closedir(d); }
  };
  std::unique_ptr<DIR, DirCloser> dir;
  std::string folder;   // with a trailing "/"
  // The name part of the path given to FindFirst, matched against each entry.
  std::string pattern;  // the name pattern
};

// Defined here, where FindState is a complete type, so the header can hold the pointer without its
// layout.
void detail::FindStateDeleter::operator()(FindState* state) const { delete state; }

namespace {

// Decodes one code point at s[i] and advances i; a byte of an invalid sequence stands for itself,
// so names with such bytes match only themselves.
char32_t NextChar(std::string_view s, std::size_t& i) {
  const TUtf8Char c = Utf8DecodeAt(s, i);
  if (!c.Valid) return static_cast<unsigned char>(s[i++]);
  i += c.Bytes;
  // Only ASCII letters are folded; other code points must match exactly.
  return c.CodePoint < 0x80 ? static_cast<char32_t>(AsciiLower(static_cast<char>(c.CodePoint))) : c.CodePoint;
}

std::u32string Folded(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) out += NextChar(s, i);
  return out;
}

// '?' matches one code point and '*' any run. On a mismatch, matching restarts just after the last
// '*', which takes one more name character. For "a*c" against "abbc", the '*' grows over "b" and
// then "bb" before 'c' matches.
bool WildMatch(const std::u32string& p, std::size_t pi, const std::u32string& n, std::size_t ni) {
  // Iterative matching with one backtrack point for the last "*".
  std::size_t starP = std::u32string::npos, starN = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == U'?' || p[pi] == n[ni])) {
      ++pi, ++ni;
    } else if (pi < p.size() && p[pi] == U'*') {
      starP = pi++;
      starN = ni;
    } else if (starP != std::u32string::npos) {
      pi = starP + 1;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == U'*') ++pi;
  return pi == p.size();
}

bool NameMatchesMask(std::string_view pattern, std::string_view name) {
  // These two masks match every name, even one without a dot.
  if (pattern == "*" || pattern == "*.*") return true;
  const std::u32string p = Folded(pattern);
  const std::u32string n = Folded(name);
  if (WildMatch(p, 0, n, 0)) return true;
  // "name.*" also names a file without extension.
  if (p.size() >= 2 && p.compare(p.size() - 2, 2, U".*") == 0 && n.find(U'.') == std::u32string::npos)
    return WildMatch(p.substr(0, p.size() - 2), 0, n, 0);
  return false;
}

// Reads entries until one matches; 0 with F filled, or ENOENT at the end.
int FindMatching(TSearchRec& f) {
  detail::FindState& state = *f.FindHandle;
  while (dirent* entry = ::readdir(state.dir.get())) {
    const std::string_view name = entry->d_name;
    // "." and ".." are never reported.
    if (name == "." || name == ".." || !NameMatchesMask(state.pattern, name)) continue;
    const std::string full = state.folder + std::string(name);
    struct stat st {};
    // stat follows links, and lstat still reports a link whose target is missing. Entries neither
    // call can read are skipped.
    if (::stat(full.c_str(), &st) != 0 && ::lstat(full.c_str(), &st) != 0) continue;
    int attr = 0;
    if (S_ISDIR(st.st_mode))
      attr |= faDirectory;
    else
      attr |= faArchive;
    // Names starting with '.' count as hidden.
    if (name[0] == '.') attr |= faHidden;
    // Read-only means the process lacks write access, as access() reports.
    if (::access(full.c_str(), W_OK) != 0) attr |= faReadOnly;
    // Entries carrying any excluded attribute are skipped and reading continues.
    if ((attr & f.ExcludeAttr) != 0) continue;
    f.Name = std::string(name);
    f.Attr = attr;
    f.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::int64_t>(st.st_size);
    f.Time = PackedFileTime(st.st_mtime);
    return 0;
  }
  // At the end of the folder the last error is set directly, without Fail.
  t_lastError = ENOENT;
  return ENOENT;
}

}  // namespace

int FindFirst(std::string_view path, int attr, TSearchRec& f) {
  // Any earlier search in f is closed first, so a TSearchRec can be reused.
  FindClose(f);
  const std::size_t slash = path.rfind('/');
  // With no '/', the search runs in "./". The folder keeps its trailing '/', so each entry name is
  // simply appended to it.
  std::string folder = slash == std::string_view::npos ? "./" : std::string(path.substr(0, slash + 1));
  // The state is built by make_unique and handed over to a pointer with the deleter type that
  // TSearchRec stores.
  std::unique_ptr<detail::FindState, detail::FindStateDeleter> state(std::make_unique<detail::FindState>().release());
  state->pattern = std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
  state->dir.reset(::opendir(folder.c_str()));
  if (!state->dir) {
    const int error = errno;
    t_lastError = static_cast<DWORD>(error);
    // On failure the errno value is both stored and returned, and f holds no handle.
    return error;
  }
  state->folder = std::move(folder);
  // Hidden, system, volume and folder entries are reported only when attr asks for them; other
  // entries are not filtered by attr.
  f.ExcludeAttr = ~attr & (faHidden | faSysFile | faVolumeID | faDirectory);
  f.FindHandle = std::move(state);
  const int result = FindMatching(f);
  // With no match the search is closed at once, so a later FindNext answers ENOENT.
  if (result != 0) FindClose(f);
  return result;
}

int FindNext(TSearchRec& f) {
  if (!f.FindHandle) {
    t_lastError = ENOENT;
    return ENOENT;
  }
  return FindMatching(f);
}

void FindClose(TSearchRec& f) { f.FindHandle.reset(); }

bool MatchesFileMask(std::string_view mask, std::string_view name) { return NameMatchesMask(mask, name); }

// -----------------------------------------------------------------------------------------------
// Environment and errors

std::string GetEnvironmentVariable(std::string_view name) {
  // An unset variable and an empty one both give "".
  const char* value = std::getenv(std::string(name).c_str());
  return value ? std::string(value) : std::string();
}

bool SetEnvironmentVariable(std::string_view name, std::string_view value) {
  // An empty name or one containing '=' is refused with EINVAL. An existing value is overwritten.
  if (name.empty() || name.find('=') != std::string_view::npos) {
    errno = EINVAL;
    return Fail();
  }
  return ::setenv(std::string(name).c_str(), std::string(value).c_str(), 1) == 0 || Fail();
}

// The code is per thread, so each thread sees only its own last failure.
DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD code) { t_lastError = code; }

namespace {
// strerror_r comes in two shapes; take the text from either.
[[maybe_unused]] const char* ErrorText(int result, const char* buffer) { return result == 0 ? buffer : "Unknown error"; }
[[maybe_unused]] const char* ErrorText(const char* result, const char*) { return result; }
}  // namespace

std::string SysErrorMessage(int errorCode) {
  char buffer[256] = {};
  // The overload chosen by the strerror_r variant the library declares decides where the text
  // lives; an int result other than 0 gives "Unknown error".
  return ErrorText(::strerror_r(errorCode, buffer, sizeof buffer), buffer);
}

void RaiseLastOSError() { RaiseLastOSError(static_cast<int>(GetLastError())); }

void RaiseLastOSError(int errorCode) {
  // A code of 0 gives a generic message; any other code gives its number and the system text.
  if (errorCode == 0) throw EOSError("A call to an OS function failed", 0);
  throw EOSError(Format("System Error.  Code: %d.\n%s", errorCode, SysErrorMessage(errorCode)), errorCode);
}
