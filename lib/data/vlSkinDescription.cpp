/*
 * Reads and writes the text values of a skin description kept in an INI file: integers (decimal,
 * or hexadecimal after "$" or "0x"), comma-separated rectangles and points, font-style lists,
 * alignments and the keyword enumerations, each written back in the form its reader parses.
 * TvlSkinKeys walks its bound key/field pairs and sends each field through the reader or writer
 * for its type. Integers outside SKINCOLORS, rectangles and points are range-checked; a refused
 * value puts a fallback in the field and goes as one log line to an installable sink, or to
 * stderr, and is counted per thread. IsSkinIniFile decides whether a file is a skin description at
 * all.
 */
#include "lib/data/vlSkinDescription.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/core/Exceptions.h"

namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Answers -1 for any character that is not a hex digit, which vlParseInteger turns into "no
// number".
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One part of a rectangle or point value: digits only, "-" before the first digit negates.
int ParseNumberPart(std::string_view part, std::string_view whole) {
  // Characters other than digits and a leading '-' are skipped, so " 12 " reads 12, "1 2" reads 12
  // and "3-4" reads 34, because a '-' after a digit is ignored.
  bool negative = false;
  bool anyDigit = false;
  std::int64_t value = 0;
  for (char c : part) {
    if (c >= '0' && c <= '9') {
      anyDigit = true;
      value = value * 10 + (c - '0');
      // The cap is INT32_MAX + 1 (2147483648), so "-2147483648" still fits after negation; the
      // positive case of that value is caught after the loop.
      if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
        throw EConvertError("'" + std::string(whole) + "' is not a valid integer value");
    } else if (c == '-' && !anyDigit) {
      negative = true;
    }
  }
  // A part without a digit, such as the empty middle of "1,,3,4", raises rather than reading 0.
  if (!anyDigit) throw EConvertError("'" + std::string(whole) + "' is not a valid integer value");
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max())
    throw EConvertError("'" + std::string(whole) + "' is not a valid integer value");
  return static_cast<int>(value);
}

// Splits text at commas into exactly N numbers. Parts past the Nth are ignored: "1,2,3,4,5" with N
// = 4 gives 1,2,3,4.
template <std::size_t N>
std::array<int, N> ParseNumberList(std::string_view text) {
  std::array<int, N> values{};
  std::size_t start = 0;
  for (std::size_t i = 0; i < N; ++i) {
    // start only passes the end after a part had no comma behind it, so this raises for too few
    // parts: "1,2" with N = 4 reads 1 (start 2), then 2 (start 4 > size 3), then throws.
    if (start > text.size()) throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    std::size_t comma = text.find(',', start);
    std::string_view part = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    values[i] = ParseNumberPart(part, text);
    start = comma == std::string_view::npos ? text.size() + 1 : comma + 1;
  }
  return values;
}

struct FontStyleWord {
  TFontStyle Style;
  const char* Word;
};
// Keyword order here is also the order the writer lists the styles in.
constexpr FontStyleWord kFontStyleWords[] = {
    {TFontStyle::fsBold, "fsbold"},
    {TFontStyle::fsItalic, "fsitalic"},
    {TFontStyle::fsUnderline, "fsunderline"},
    {TFontStyle::fsStrikeOut, "fsstrikeout"},
};

// In each of these tables a word's position is its enumerator's value; the reads cast the matched
// index to the enum and the writers index by the enum, so the word order must follow the enum
// order.
constexpr const char* kStretchWords[] = {"stfull", "sthorz", "stvert"};
constexpr const char* kMorphWords[] = {"mkdefault",       "mkgradient",  "mkleftgradient", "mkrightgradient",
                                       "mkleftslide",     "mkrightslide", "mkpush"};
constexpr const char* kInActiveWords[] = {"iebrightness", "iedarkness", "iegrayscale",
                                          "ienoise",      "iesplitblur", "ieinvert"};
constexpr const char* kCommandWords[] = {"cmclose", "cmmaximize", "cmminimize",      "cmsysmenu",
                                         "cmdefault", "cmrollup", "cmminimizetotray"};

// A section counts as present only when it holds at least one key.
bool SectionHasKeys(TCustomIniFile* IniFile, const std::string& Section) {
  auto keys = std::make_unique<TStringList>();
  IniFile->ReadSection(Section, keys.get());
  return keys->Count() > 0;
}

}  // namespace

// Surrounding blanks are trimmed, then one optional sign, then a "$" or "0x"/"0X" prefix for
// hexadecimal. Empty text, a lone sign or prefix, any other character and overflow answer nullopt
// rather than raising.
std::optional<std::int32_t> vlParseInteger(std::string_view Text) {
  std::string_view s = TrimBlanks(Text);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  bool hex = false;
  if (s.front() == '$') {
    hex = true;
    s.remove_prefix(1);
  } else if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    hex = true;
    s.remove_prefix(2);
  }
  if (s.empty()) return std::nullopt;
  std::uint64_t value = 0;
  if (hex) {
    for (char c : s) {
      const int d = HexDigit(c);
      if (d < 0) return std::nullopt;
      value = value * 16 + static_cast<unsigned>(d);
      // Hexadecimal is limited to 32 bits, so "$100000000" gives nullopt.
      if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    // Hexadecimal text names the 32 bits; "$FFFFFFFF" is -1.
    auto bits = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    // A sign in front of hexadecimal negates modulo 2^32: "-$1" gives -1 and "-$FFFFFFFF" gives 1.
    return negative ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(bits)) : bits;
  }
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Decimal may reach 2^31 so that "-2147483648" parses; the unsigned check below refuses
    // "2147483648".
    if (value > 0x80000000ull) return std::nullopt;
  }
  if (negative) return static_cast<std::int32_t>(-static_cast<std::int64_t>(value));
  if (value > 0x7FFFFFFFull) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// Values are taken in the order Left, Top, Right, Bottom; malformed text raises EConvertError.
TRect ParseRectText(std::string_view Text) {
  auto v = ParseNumberList<4>(Text);
  return TRect{v[0], v[1], v[2], v[3]};
}

TPoint ParsePointText(std::string_view Text) {
  auto v = ParseNumberList<2>(Text);
  return TPoint{v[0], v[1]};
}

// A missing key reads "" and text that is no integer gives nullopt, and both quietly give Default;
// only a parsed value can later be refused as out of range.
std::int32_t ReadIniInteger(TCustomIniFile* IniFile, const std::string& Section, const std::string& Key,
                            std::int32_t Default) {
  return vlParseInteger(IniFile->ReadString(Section, Key, "")).value_or(Default);
}

// A missing key gives the zero rectangle, but present malformed text raises EConvertError for the
// caller to handle.
TRect ReadIniRect(TCustomIniFile* IniFile, const std::string& Section, const std::string& Key) {
  return ParseRectText(IniFile->ReadString(Section, Key, "0,0,0,0"));
}

TPoint ReadIniPoint(TCustomIniFile* IniFile, const std::string& Section, const std::string& Key) {
  return ParsePointText(IniFile->ReadString(Section, Key, "0,0"));
}

// True only for an integer equal to exactly 1, so "2" or "true" read false while "$1" reads true.
bool ReadIniBoolean(TCustomIniFile* IniFile, const std::string& Section, const std::string& Key) {
  return ReadIniInteger(IniFile, Section, Key, 0) == 1;
}

// Each style whose keyword appears anywhere in the text is included, separators and order aside;
// the search is case-sensitive, so "FSBOLD" gives no style.
TFontStyles ReadIniFontStyles(TCustomIniFile* IniFile, const std::string& Section, const std::string& Key) {
  const std::string text = IniFile->ReadString(Section, Key, "");
  TFontStyles styles;
  for (const FontStyleWord& w : kFontStyleWords)
    if (text.find(w.Word) != std::string::npos) styles.Include(w.Style);
  return styles;
}

// A missing key gives centre; any text other than the two matched words, a typo included, gives
// right-justify.
TAlignment ReadIniAlignment(TCustomIniFile* IniFile, const std::string& Section, const std::string& Key) {
  const std::string text = IniFile->ReadString(Section, Key, "tacenter");
  if (text == "tacenter") return TAlignment::taCenter;
  if (text == "taleftjustify") return TAlignment::taLeftJustify;
  return TAlignment::taRightJustify;
}

// Only "stvert" gives vertical; "sthorz" and any unknown word both give horizontal.
TvlStretchType ReadStretchType(TCustomIniFile* IniFile, const std::string& Section, const std::string& Key) {
  const std::string text = IniFile->ReadString(Section, Key, "stfull");
  if (text == "stfull") return TvlStretchType::vlstFull;
  if (text == "stvert") return TvlStretchType::vlstVert;
  return TvlStretchType::vlstHorz;
}

TvlMorphKind ReadMorphKind(TCustomIniFile* IniFile, const std::string& Section, const std::string& Key) {
  const std::string text = IniFile->ReadString(Section, Key, "mkdefault");
  for (std::size_t i = 0; i < std::size(kMorphWords); ++i)
    if (text == kMorphWords[i]) return static_cast<TvlMorphKind>(i);
  return TvlMorphKind::mkDefault;
}

// A missing key gives brightness through the default text, but an unknown word gives greyscale.
TvlInActiveEffect ReadInActiveEffect(TCustomIniFile* IniFile, const std::string& Section, const std::string& Key) {
  const std::string text = IniFile->ReadString(Section, Key, "iebrightness");
  for (std::size_t i = 0; i < std::size(kInActiveWords); ++i)
    if (text == kInActiveWords[i]) return static_cast<TvlInActiveEffect>(i);
  return TvlInActiveEffect::ieGrayScale;
}

// A missing key reads "cmdefault" and gives cmDefault; an unknown word gives cmMinimizeToTray.
TvlStdCommand ReadStdCommand(TCustomIniFile* IniFile, const std::string& Section, const std::string& Key) {
  const std::string text = IniFile->ReadString(Section, Key, "cmdefault");
  for (std::size_t i = 0; i < std::size(kCommandWords); ++i)
    if (text == kCommandWords[i]) return static_cast<TvlStdCommand>(i);
  return TvlStdCommand::cmMinimizeToTray;
}

// Answers one past the largest key made only of digits, 0 when there is none; keys "0", "1" and
// "7" give 8, and "007" counts as 7.
int vlHighestNumberedKey(TCustomIniFile* IniFile, const std::string& Section) {
  auto keys = std::make_unique<TStringList>();
  IniFile->ReadSection(Section, keys.get());
  int highest = 0;
  for (int i = 0; i < keys->Count(); ++i) {
    const std::string key = keys->Strings(i);
    if (key.empty() || key.size() > 10) continue;
    bool digits = true;
    for (char c : key) digits = digits && c >= '0' && c <= '9';
    if (!digits) continue;
    const auto n = vlParseInteger(key);
    // A key equal to INT32_MAX is skipped so that n + 1 cannot overflow.
    if (n && *n < std::numeric_limits<std::int32_t>::max() && *n + 1 > highest) highest = *n + 1;
  }
  return highest;
}

// Appends without clearing Strings. The count under "<Key>count" is capped by the numbered keys
// present: count 10 with keys 0..2 reads three strings. Items sit under the bare keys "0", "1",
// ..., so a section holds one such list.
void ReadIniStrings(TCustomIniFile* IniFile, const std::string& Section, const std::string& Key, TStrings* Strings) {
  int count = ReadIniInteger(IniFile, Section, Key + "count", 0);
  if (count <= 0) return;
  count = std::min(count, vlHighestNumberedKey(IniFile, Section));
  for (int i = 0; i < count; ++i) Strings->Add(IniFile->ReadString(Section, std::to_string(i), ""));
}

// Writes the "L,T,R,B" form that ReadIniRect parses back.
void WriteIniRect(TCustomIniFile* IniFile, const std::string& Section, const std::string& Key, const TRect& Value) {
  IniFile->WriteString(Section, Key,
                       std::to_string(Value.Left) + "," + std::to_string(Value.Top) + "," +
                           std::to_string(Value.Right) + "," + std::to_string(Value.Bottom));
}

void WriteIniPoint(TCustomIniFile* IniFile, const std::string& Section, const std::string& Key, const TPoint& Value) {
  IniFile->WriteString(Section, Key, std::to_string(Value.X) + "," + std::to_string(Value.Y));
}

void WriteIniBoolean(TCustomIniFile* IniFile, const std::string& Section, const std::string& Key, bool Value) {
  IniFile->WriteString(Section, Key, Value ? "1" : "0");
}

// Styles are joined with commas in table order; an empty set writes "", which reads back as no
// style.
void WriteIniFontStyles(TCustomIniFile* IniFile, const std::string& Section, const std::string& Key,
                        TFontStyles Value) {
  std::string text;
  for (const FontStyleWord& w : kFontStyleWords) {
    if (!Value.Contains(w.Style)) continue;
    if (!text.empty()) text += ",";
    text += w.Word;
  }
  IniFile->WriteString(Section, Key, text);
}

void WriteIniAlignment(TCustomIniFile* IniFile, const std::string& Section, const std::string& Key,
                       TAlignment Value) {
  const char* word = Value == TAlignment::taLeftJustify    ? "taleftjustify"
                     : Value == TAlignment::taRightJustify ? "tarightjustify"
                                                           : "tacenter";
  IniFile->WriteString(Section, Key, word);
}

// Each keyword is found by the enumerator's value as a table index, the inverse of the
// index-to-enum cast in the reads.
std::string_view StretchTypeKeyword(TvlStretchType Value) { return kStretchWords[static_cast<int>(Value)]; }
std::string_view MorphKindKeyword(TvlMorphKind Value) { return kMorphWords[static_cast<int>(Value)]; }
std::string_view InActiveEffectKeyword(TvlInActiveEffect Value) { return kInActiveWords[static_cast<int>(Value)]; }
std::string_view StdCommandKeyword(TvlStdCommand Value) { return kCommandWords[static_cast<int>(Value)]; }

void WriteStretchType(TCustomIniFile* IniFile, const std::string& Section, const std::string& Key,
                      TvlStretchType Value) {
  IniFile->WriteString(Section, Key, std::string(StretchTypeKeyword(Value)));
}

void WriteMorphKind(TCustomIniFile* IniFile, const std::string& Section, const std::string& Key, TvlMorphKind Value) {
  IniFile->WriteString(Section, Key, std::string(MorphKindKeyword(Value)));
}

void WriteInActiveEffect(TCustomIniFile* IniFile, const std::string& Section, const std::string& Key,
                         TvlInActiveEffect Value) {
  IniFile->WriteString(Section, Key, std::string(InActiveEffectKeyword(Value)));
}

void WriteStdCommand(TCustomIniFile* IniFile, const std::string& Section, const std::string& Key,
                     TvlStdCommand Value) {
  IniFile->WriteString(Section, Key, std::string(StdCommandKeyword(Value)));
}

// Writes the count key and items "0".."count-1", the layout ReadIniStrings expects; numbered keys
// above the new count are left in place, and the reader stops at the count.
void WriteIniStrings(TCustomIniFile* IniFile, const std::string& Section, const std::string& Key, TStrings* Strings) {
  IniFile->WriteInteger(Section, Key + "count", Strings->Count());
  for (int i = 0; i < Strings->Count(); ++i) IniFile->WriteString(Section, std::to_string(i), Strings->Strings(i));
}

// All five sections must hold a key; POPUPWINDOW, LAYERFRAME, HINTWINDOW and SKINCOLORS are not
// required.
bool IsSkinIniFile(TCustomIniFile* IniFile) {
  for (const char* section : {"VERSION", "PICTURES", "FORMINFO", "SKINOBJECTS", "SKINCONTROLS"})
    if (!SectionHasKeys(IniFile, section)) return false;
  return true;
}

// ---- refused values ----

namespace {

// One lock guards both replacing the sink and calling it, and the sink runs with the lock held, so
// it must not report a refusal or swap the sink itself.
std::mutex& LogSinkLock() {
  static std::mutex lock;
  return lock;
}

TvlSkinLogSink& LogSink() {
  static TvlSkinLogSink sink;
  return sink;
}

// Each thread counts only its own refusals, and vlSkinRefusalCount answers the calling thread's
// count.
thread_local std::uint64_t tRefusals = 0;

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }
bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Both ends of the range are inclusive.
bool IsCoordinate(std::int32_t v) { return v >= -vlSkinCoordinateLimit && v <= vlSkinCoordinateLimit; }

std::string Range(std::int32_t low, std::int32_t high) {
  return "outside " + std::to_string(low) + ".." + std::to_string(high);
}

// A rectangle or point read with Read and checked with Check. A text that is no such value (a
// part without a digit, too few parts, a part past 32 bits) is refused with the reader's reason.
template <typename T, typename Read, typename Check>
std::pair<T, std::optional<std::string>> ReadChecked(Read read, Check check) {
  // Only EConvertError from parsing is turned into a refusal, paired with a zero value; a value
  // that parses is passed to check, whose reason may still refuse it.
  try {
    const T value = read();
    return {value, check(value)};
  } catch (const EConvertError& E) {
    return {T{}, E.Message};
  }
}

}  // namespace

// The sinks are swapped under the lock and the old one is returned, so a caller can put it back;
// an empty sink sends lines to stderr.
TvlSkinLogSink vlSetSkinLogSink(TvlSkinLogSink Sink) {
  std::lock_guard<std::mutex> hold(LogSinkLock());
  TvlSkinLogSink previous = std::move(LogSink());
  LogSink() = std::move(Sink);
  return previous;
}

// The count rises before the lock is taken; a line reads like "skin element 'FORMINFO' key
// 'borderwidth' refused: -3 is outside 0..L; built-in look used".
void vlReportSkinRefusal(const std::string& Element, const std::string& Key, const std::string& Reason) {
  ++tRefusals;
  const std::string line =
      "skin element '" + Element + "' key '" + Key + "' refused: " + Reason + "; built-in look used";
  std::lock_guard<std::mutex> hold(LogSinkLock());
  if (LogSink())
    LogSink()(line);
  else
    std::fprintf(stderr, "%s\n", line.c_str());
}

std::uint64_t vlSkinRefusalCount() { return tRefusals; }

// Check order matters: any key containing "color", in any letter case, is never refused; the
// suffix tests below compare the key as written, so "PictureIndex" falls through to the general
// coordinate range.
std::optional<std::string> vlIntegerRefusal(std::string_view Key, std::int32_t Value) {
  const auto outside = [&](std::int32_t low, std::int32_t high) -> std::optional<std::string> {
    if (Value >= low && Value <= high) return std::nullopt;
    return std::to_string(Value) + " is " + Range(low, high);
  };
  std::string lower(Key);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (Contains(lower, "color")) return std::nullopt;
  // A picture index may be -1 (no picture) up to the limit, so "bgpictureindex" = -2 is refused as
  // "-2 is outside -1..limit".
  if (EndsWith(Key, "pictureindex")) return outside(-1, vlSkinCoordinateLimit);
  if (EndsWith(Key, "alphablendvalue")) return outside(0, 255);
  // "countframes" is listed on its own because it does not end in "count".
  if (EndsWith(Key, "count") || EndsWith(Key, "countframes") || EndsWith(Key, "size") || Key == "borderwidth" ||
      Key == "formminwidth")
    return outside(0, vlSkinCoordinateLimit);
  return outside(-vlSkinCoordinateLimit, vlSkinCoordinateLimit);
}

// Coordinates are checked before size, so a rectangle failing both reports the coordinate;
// "5,0,3,10" is refused for a negative size, while the zero rectangle passes.
std::optional<std::string> vlRectRefusal(const TRect& Value) {
  const std::string text = std::to_string(Value.Left) + "," + std::to_string(Value.Top) + "," +
                           std::to_string(Value.Right) + "," + std::to_string(Value.Bottom);
  for (std::int32_t v : {Value.Left, Value.Top, Value.Right, Value.Bottom})
    if (!IsCoordinate(v)) return text + " has a coordinate " + Range(-vlSkinCoordinateLimit, vlSkinCoordinateLimit);
  if (Value.Right < Value.Left || Value.Bottom < Value.Top) return text + " has a negative size";
  return std::nullopt;
}

std::optional<std::string> vlPointRefusal(const TPoint& Value) {
  if (IsCoordinate(Value.X) && IsCoordinate(Value.Y)) return std::nullopt;
  return std::to_string(Value.X) + "," + std::to_string(Value.Y) + " has a coordinate " +
         Range(-vlSkinCoordinateLimit, vlSkinCoordinateLimit);
}

// ---- TvlSkinKeys ----

void TvlSkinKeys::Read(TCustomIniFile* IniFile, const std::string& Section) const {
  // Only integers, rectangles and points are checked; booleans, texts, font styles, alignment and
  // the keyword enums take whatever their reader answers.
  for (const Entry& e : entries_) {
    const std::string key = e.Key;
    std::visit(
        [&](auto* field) {
          using T = std::remove_pointer_t<decltype(field)>;
          // A refused value leaves the default in the field.
          auto keep = [&](auto value, auto fallback, const std::optional<std::string>& refusal) {
            *field = refusal ? fallback : value;
            // The section name stands as the element name in the log line.
            if (refusal) vlReportSkinRefusal(Section, key, *refusal);
          };
          if constexpr (std::is_same_v<T, std::int32_t>) {
            // Unparsable text already gives IntDefault here without a report; only a parsed value
            // outside its range is reported and replaced by IntDefault.
            const std::int32_t value = ReadIniInteger(IniFile, Section, key, e.IntDefault);
            // Every SKINCOLORS key is a colour.
            keep(value, e.IntDefault, Section == "SKINCOLORS" ? std::nullopt : vlIntegerRefusal(key, value));
          } else if constexpr (std::is_same_v<T, bool>) *field = ReadIniBoolean(IniFile, Section, key);
          else if constexpr (std::is_same_v<T, std::string>) *field = IniFile->ReadString(Section, key, e.TextDefault);
          else if constexpr (std::is_same_v<T, TRect>) {
            const auto [value, refusal] =
                ReadChecked<TRect>([&] { return ReadIniRect(IniFile, Section, key); }, vlRectRefusal);
            // A refused rectangle becomes the zero rectangle, not the value the field held before.
            keep(value, TRect{}, refusal);
          } else if constexpr (std::is_same_v<T, TPoint>) {
            const auto [value, refusal] =
                ReadChecked<TPoint>([&] { return ReadIniPoint(IniFile, Section, key); }, vlPointRefusal);
            keep(value, TPoint{}, refusal);
          }
          else if constexpr (std::is_same_v<T, TFontStyles>) *field = ReadIniFontStyles(IniFile, Section, key);
          else if constexpr (std::is_same_v<T, TAlignment>) *field = ReadIniAlignment(IniFile, Section, key);
          else if constexpr (std::is_same_v<T, TvlStretchType>) *field = ReadStretchType(IniFile, Section, key);
          else if constexpr (std::is_same_v<T, TvlMorphKind>) *field = ReadMorphKind(IniFile, Section, key);
          else if constexpr (std::is_same_v<T, TvlInActiveEffect>) *field = ReadInActiveEffect(IniFile, Section, key);
          else if constexpr (std::is_same_v<T, TvlStdCommand>) *field = ReadStdCommand(IniFile, Section, key);
        },
        e.Value);
  }
}

// Every bound entry is written, in the order it was bound, with no range check, so the file order
// follows the binding order.
void TvlSkinKeys::Write(TCustomIniFile* IniFile, const std::string& Section) const {
  for (const Entry& e : entries_) {
    const std::string key = e.Key;
    std::visit(
        [&](auto* field) {
          using T = std::remove_pointer_t<decltype(field)>;
          if constexpr (std::is_same_v<T, std::int32_t>) IniFile->WriteInteger(Section, key, *field);
          else if constexpr (std::is_same_v<T, bool>) WriteIniBoolean(IniFile, Section, key, *field);
          else if constexpr (std::is_same_v<T, std::string>) IniFile->WriteString(Section, key, *field);
          else if constexpr (std::is_same_v<T, TRect>) WriteIniRect(IniFile, Section, key, *field);
          else if constexpr (std::is_same_v<T, TPoint>) WriteIniPoint(IniFile, Section, key, *field);
          else if constexpr (std::is_same_v<T, TFontStyles>) WriteIniFontStyles(IniFile, Section, key, *field);
          else if constexpr (std::is_same_v<T, TAlignment>) WriteIniAlignment(IniFile, Section, key, *field);
          else if constexpr (std::is_same_v<T, TvlStretchType>) WriteStretchType(IniFile, Section, key, *field);
          else if constexpr (std::is_same_v<T, TvlMorphKind>) WriteMorphKind(IniFile, Section, key, *field);
          else if constexpr (std::is_same_v<T, TvlInActiveEffect>) WriteInActiveEffect(IniFile, Section, key, *field);
          else if constexpr (std::is_same_v<T, TvlStdCommand>) WriteStdCommand(IniFile, Section, key, *field);
        },
        e.Value);
  }
}
