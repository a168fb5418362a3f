/*
 * Converts between calendar dates with times of day and a floating-point day count, and formats
 * such values as text from a pattern. Encoding goes through DaysFromCivil and a count of
 * milliseconds in the day. Decoding goes through Split, which rounds to the millisecond, and then
 * CivilFromDays. A value that is out of range decodes to zeros. The whole part counts days and the
 * size of the fraction is the time of day, even for negative values. FormatDateTime decodes the
 * value once into a DateFormatter, which walks the pattern and expands formats named by the
 * settings, nesting at most two deep.
 */
#include "platform/core/DateTime.h"

#include <sys/time.h>

#include <cmath>
#include <ctime>

#include "platform/core/Exceptions.h"
#include "platform/core/FormatSettings.h"

namespace {

constexpr std::int64_t kMsPerDay = 86400000;
constexpr double kMinDateTime = -693593.0;       // 0001-01-01
constexpr double kMaxDateTime = 2958466.0;       // 10000-01-01, exclusive

// Days since 1970-01-01 of a proleptic Gregorian date (eras of 400 years).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // The year is made to start in March, so a leap day falls at the end of its year. Worked
  // example: 1970-01-01 gives y=1969, era=4, yoe=369, doy=306 and doe=135080, and
  // 4*146097+135080-719468 is 0.
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  // Floor division by the 146097 days of a 400-year era, so negative day counts land in the era
  // before rather than rounding toward zero.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  // The month index counts from March, so mp 10 and 11 are January and February of the following
  // year, which is why one is added to y.
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0);
}

// Splits a value into its day number and milliseconds of the day, rounding to the millisecond.
bool Split(TDateTime dt, std::int64_t& day, std::int64_t& ms) {
  // The range is checked before scaling, so llround only ever sees values that fit in 64 bits.
  if (!std::isfinite(dt) || dt < kMinDateTime - 1 || dt >= kMaxDateTime) return false;
  const std::int64_t total = std::llround(dt * static_cast<double>(kMsPerDay));
  // Division truncates toward zero and the remainder is made positive, so the fraction's size is
  // the time of day. For example, -1.25 gives day -1 and ms 21600000 (06:00).
  day = total / kMsPerDay;
  ms = total % kMsPerDay;
  if (ms < 0) ms = -ms;
  // The one day of slack allowed above lets a small negative fraction truncate into kMinDateTime;
  // anything else outside the range fails here.
  return day >= static_cast<std::int64_t>(kMinDateTime) && day < static_cast<std::int64_t>(kMaxDateTime);
}

TDateTime LocalNow(TDateTime* timeOnly) {
  timeval tv{};
  ::gettimeofday(&tv, nullptr);
  std::time_t secs = tv.tv_sec;
  tm lt{};
  ::localtime_r(&secs, &lt);
  const TDateTime date = EncodeDate(static_cast<WORD>(lt.tm_year + 1900), static_cast<WORD>(lt.tm_mon + 1),
                                    static_cast<WORD>(lt.tm_mday));
  // A leap second of 60 is clamped to 59 because EncodeTime throws for sec 60.
  const TDateTime time = EncodeTime(static_cast<WORD>(lt.tm_hour), static_cast<WORD>(lt.tm_min),
                                    static_cast<WORD>(std::min(lt.tm_sec, 59)), static_cast<WORD>(tv.tv_usec / 1000));
  if (timeOnly) *timeOnly = time;
  return date + time;
}

// ---------------------------------------------------------------------------------------------
// FormatDateTime

class DateFormatter {
 public:
  // Decodes all fields once. A value outside the calendar leaves them all 0 rather than failing.
  explicit DateFormatter(TDateTime dt) : dt_(dt) {
    DecodeDateTime(dt, year_, month_, day_, hour_, min_, sec_, msec_);
  }

  void Append(std::string_view p, int level) {
    // The outer call is level 0 and each nested setting format adds one, so a format that names
    // itself stops at level 2.
    if (level > 2) return;  // settings that name themselves cannot loop
    char lastToken = ' ';
    std::size_t i = 0;
    while (i < p.size()) {
      char token = Upper(p[i]);
      if (token >= 'A' && token <= 'Z') {
        // An M run after an H, even with separators in between, is read as minutes. For example,
        // "hh:mm" gives hour, separator, minute. lastToken changes only on letters, so ':' does
        // not break the link.
        if (token == 'M' && lastToken == 'H') token = 'N';
        lastToken = token;
      }
      i = AppendToken(p, i, token, level);
    }
  }

  std::string Take() { return std::move(out_); }

 private:
  // Appends the token starting at p[i] (a letter run, a separator, a quoted literal or a
  // character as it is); answers where the next token starts.
  std::size_t AppendToken(std::string_view p, std::size_t i, char token, int level) {
    const std::size_t count = Run(p, i);
    switch (token) {
      case 'Y':
      case 'M':
      case 'N':
      case 'D':
      case 'H':
      case 'S':
      case 'Z':
      case 'T':
        AppendField(token, count, p.substr(i + count), level);
        return i + count;
      case 'C': AppendShortDateTime(level); return i + 1;
      case 'A': return i + HalfOfDay(p.substr(i));
      case '/': out_ += FormatSettings().DateSeparator; return i + 1;
      case ':': out_ += FormatSettings().TimeSeparator; return i + 1;
      case '"':
      case '\'': return AppendQuoted(p, i);
      // Letters without a meaning of their own and other characters are copied one at a time, in
      // their original case.
      default: out_ += p[i]; return i + 1;
    }
  }

  // A run of `count` field letters; `rest` is the pattern after it.
  void AppendField(char token, std::size_t count, std::string_view rest, int level) {
    switch (token) {
      // "y" and "yy" give the last two digits (2024 gives "24"); three or more letters give four
      // digits.
      case 'Y': out_ += count <= 2 ? Number(year_ % 100, 2) : Number(year_, 4); break;
      case 'M':
        // One or two letters give the number; "mmm" gives the short name and four or more give the
        // long name.
        if (count <= 2)
          out_ += Number(month_, count);
        else
          out_ += MonthName(count == 3);
        break;
      case 'N': out_ += Number(min_, std::min<std::size_t>(count, 2)); break;
      case 'D': Day(count, level); break;
      case 'H': Hour(rest, count); break;
      case 'S': out_ += Number(sec_, std::min<std::size_t>(count, 2)); break;
      // "z" gives at least one digit; any longer run gives three, so 7 ms becomes "007".
      case 'Z': out_ += Number(msec_, count == 1 ? 1 : 3); break;
      case 'T':
        // "t" gives the short time format and any longer run gives the long one, each expanded one
        // level deeper.
        Append(count == 1 ? FormatSettings().ShortTimeFormat : FormatSettings().LongTimeFormat, level + 1);
        break;
      default: break;
    }
  }

  // "c": the short date, and the long time unless the value is midnight.
  void AppendShortDateTime(int level) {
    Append(FormatSettings().ShortDateFormat, level + 1);
    // Midnight gives the date alone, with no trailing time.
    if (hour_ != 0 || min_ != 0 || sec_ != 0 || msec_ != 0) {
      out_ += ' ';
      Append(FormatSettings().LongTimeFormat, level + 1);
    }
  }

  // Text between quotes (either kind) as it stands, up to the closing quote or the end.
  std::size_t AppendQuoted(std::string_view p, std::size_t i) {
    const std::size_t close = p.find(p[i], i + 1);
    const std::size_t end = close == std::string_view::npos ? p.size() : close;
    out_ += p.substr(i + 1, end - i - 1);
    // An unterminated quote takes the rest of the pattern as literal text. Otherwise the index
    // just past the closing quote is returned.
    return end == p.size() ? end : end + 1;
  }

  static char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

  // Length of the run of the same letter (either case) at i; 1 for non-letters.
  static std::size_t Run(std::string_view p, std::size_t i) {
    const char u = Upper(p[i]);
    if (u < 'A' || u > 'Z') return 1;
    std::size_t j = i + 1;
    while (j < p.size() && Upper(p[j]) == u) ++j;
    return j - i;
  }

  static std::string Number(unsigned value, std::size_t digits) {
    std::string s = std::to_string(value);
    // Pads with zeros but never truncates: Number(5, 2) gives "05" and Number(2024, 2) gives
    // "2024".
    if (s.size() < digits) s.insert(0, digits - s.size(), '0');
    return s;
  }

  std::string MonthName(bool shortName) const {
    if (month_ < 1 || month_ > 12) return std::string();
    return shortName ? FormatSettings().ShortMonthNames[month_ - 1] : FormatSettings().LongMonthNames[month_ - 1];
  }

  void Day(std::size_t count, int level) {
    // DayOfWeek counts Sunday as 1, so this is a zero-based index into the day-name tables.
    const int weekday = DayOfWeek(dt_) - 1;  // -1 for a value outside the calendar
    switch (count) {
      case 1:
      case 2:
        out_ += Number(day_, count);
        break;
      case 3:
        if (weekday >= 0) out_ += FormatSettings().ShortDayNames[weekday];
        break;
      case 4:
        if (weekday >= 0) out_ += FormatSettings().LongDayNames[weekday];
        break;
      // "ddddd" expands the short date format and six or more letters expand the long date format.
      case 5:
        Append(FormatSettings().ShortDateFormat, level + 1);
        break;
      default:
        Append(FormatSettings().LongDateFormat, level + 1);
        break;
    }
  }

  static bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t k = 0; k < prefix.size(); ++k)
      if (Upper(s[k]) != Upper(prefix[k])) return false;
    return true;
  }

  // Whether the rest of the pattern asks for a 12-hour clock.
  static bool TwelveHour(std::string_view rest) {
    // Looks anywhere later in the pattern, not just right after the hour, so "hh:nn am/pm"
    // switches the hour to a 12-hour clock.
    for (std::size_t k = 0; k < rest.size(); ++k) {
      const std::string_view tail = rest.substr(k);
      if (StartsWithNoCase(tail, "am/pm") || StartsWithNoCase(tail, "a/p") || StartsWithNoCase(tail, "ampm")) return true;
    }
    return false;
  }

  void Hour(std::string_view rest, std::size_t count) {
    unsigned h = hour_;
    if (TwelveHour(rest)) {
      h %= 12;
      // Hours 0 and 12 both show as 12; hour 13 shows as 1.
      if (h == 0) h = 12;
    }
    out_ += Number(h, std::min<std::size_t>(count, 2));
  }

  // "am/pm", "a/p" or "ampm" at the start of Rest; returns the pattern characters used.
  std::size_t HalfOfDay(std::string_view rest) {
    const bool pm = hour_ >= 12;
    if (StartsWithNoCase(rest, "am/pm")) {
      // Copies the pattern's own text, so its case is kept: at 15:00 "AM/PM" gives "PM" and
      // "am/pm" gives "pm".
      out_ += pm ? rest.substr(3, 2) : rest.substr(0, 2);
      return 5;
    }
    if (StartsWithNoCase(rest, "a/p")) {
      out_ += pm ? rest[2] : rest[0];
      return 3;
    }
    if (StartsWithNoCase(rest, "ampm")) {
      out_ += pm ? FormatSettings().TimePMString : FormatSettings().TimeAMString;
      return 4;
    }
    // A lone 'a' that starts none of the three forms is copied as it is.
    out_ += rest[0];
    return 1;
  }

  TDateTime dt_;
  // Filled by the constructor; all zero when the value lies outside the calendar.
  WORD year_ = 0, month_ = 0, day_ = 0, hour_ = 0, min_ = 0, sec_ = 0, msec_ = 0;
  std::string out_;
};

}  // namespace

// Worked example: 1900 is not a leap year and 2000 is.
bool IsLeapYear(WORD year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

WORD DaysInAMonth(WORD year, WORD month) {
  static constexpr WORD kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Returning 0 makes TryEncodeDate reject the bad month, since every day is at least 1.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(WORD year, WORD month, WORD day, TDateTime& date) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month)) return false;
  date = static_cast<double>(DaysFromCivil(year, month, day)) + UnixDateDelta;
  return true;
}

TDateTime EncodeDate(WORD year, WORD month, WORD day) {
  TDateTime date = 0;
  if (!TryEncodeDate(year, month, day, date)) throw EConvertError("Invalid argument to date encode");
  return date;
}

bool TryEncodeTime(WORD hour, WORD min, WORD sec, WORD msec, TDateTime& time) {
  if (hour >= 24 || min >= 60 || sec >= 60 || msec >= 1000) return false;
  // The largest sum is 86399999, which fits in an int. For example, 12:30 gives 45000000/86400000
  // = 0.520833…
  time = static_cast<double>(((hour * 60 + min) * 60 + sec) * 1000 + msec) / static_cast<double>(kMsPerDay);
  return true;
}

TDateTime EncodeTime(WORD hour, WORD min, WORD sec, WORD msec) {
  TDateTime time = 0;
  if (!TryEncodeTime(hour, min, sec, msec, time)) throw EConvertError("Invalid argument to time encode");
  return time;
}

TDateTime EncodeDateTime(WORD year, WORD month, WORD day, WORD hour, WORD min, WORD sec, WORD msec) {
  const TDateTime date = EncodeDate(year, month, day);
  const TDateTime time = EncodeTime(hour, min, sec, msec);
  // A negative date holds its time in the size of its fraction, so the time is subtracted to keep
  // the fraction growing away from zero.
  return date < 0 ? date - time : date + time;
}

void DecodeDate(TDateTime dt, WORD& year, WORD& month, WORD& day) {
  std::int64_t d = 0, ms = 0;
  if (!Split(dt, d, ms)) {
    year = month = day = 0;
    return;
  }
  std::int64_t y = 0;
  unsigned m = 0, dd = 0;
  CivilFromDays(d - static_cast<std::int64_t>(UnixDateDelta), y, m, dd);
  year = static_cast<WORD>(y);
  month = static_cast<WORD>(m);
  day = static_cast<WORD>(dd);
}

void DecodeTime(TDateTime dt, WORD& hour, WORD& min, WORD& sec, WORD& msec) {
  std::int64_t d = 0, ms = 0;
  if (!Split(dt, d, ms)) {
    hour = min = sec = msec = 0;
    return;
  }
  msec = static_cast<WORD>(ms % 1000);
  sec = static_cast<WORD>(ms / 1000 % 60);
  min = static_cast<WORD>(ms / 60000 % 60);
  // The millisecond count of the day is below 86400000, so the hour is always below 24.
  hour = static_cast<WORD>(ms / 3600000);
}

void DecodeDateTime(TDateTime dt, WORD& year, WORD& month, WORD& day, WORD& hour, WORD& min, WORD& sec,
                    WORD& msec) {
  DecodeDate(dt, year, month, day);
  DecodeTime(dt, hour, min, sec, msec);
}

WORD DayOfWeek(TDateTime dt) {
  std::int64_t d = 0, ms = 0;
  if (!Split(dt, d, ms)) return 0;
  // Day 0 (1899-12-30) was a Saturday.
  return static_cast<WORD>(((d + 6) % 7 + 7) % 7 + 1);
}

TDateTime Now() { return LocalNow(nullptr); }

TDateTime Date() { return std::trunc(Now()); }

TDateTime Time() {
  TDateTime time = 0;
  LocalNow(&time);
  return time;
}

// Rounds to whole seconds and treats the value as linear days.
std::int64_t DateTimeToUnix(TDateTime dt) { return std::llround((dt - UnixDateDelta) * 86400.0); }

TDateTime UnixToDateTime(std::int64_t seconds) { return static_cast<double>(seconds) / 86400.0 + UnixDateDelta; }

TDateTime IncSecond(TDateTime dt, std::int64_t seconds) { return IncMilliSecond(dt, seconds * 1000); }

TDateTime IncMilliSecond(TDateTime dt, std::int64_t milliseconds) {
  // Step on the continuous time line (day start + time of day), so negative dates move the
  // right way, then write the result back in the value's own form.
  std::int64_t d = 0, ms = 0;
  // A value outside the calendar is stepped by plain arithmetic.
  if (!Split(dt, d, ms)) return dt + static_cast<double>(milliseconds) / static_cast<double>(kMsPerDay);
  const std::int64_t linear = d * kMsPerDay + ms + milliseconds;
  // Floor division of the linear millisecond count. Worked example: -1.25 plus 18 hours gives
  // linear 0, so day 0 and frac 0, and the result is 0.0.
  const std::int64_t day = linear >= 0 ? linear / kMsPerDay : -((-linear + kMsPerDay - 1) / kMsPerDay);
  const double frac = static_cast<double>(linear - day * kMsPerDay) / static_cast<double>(kMsPerDay);
  // Rebuilds the sign convention: for -1.25 with nothing added, day is -1 and frac is 0.25, which
  // gives back -1.25.
  return day < 0 ? static_cast<double>(day) - frac : static_cast<double>(day) + frac;
}

std::string FormatDateTime(std::string_view pattern, TDateTime dt) {
  DateFormatter f(dt);
  // An empty pattern formats as "c": the short date, plus the long time unless the value is
  // midnight.
  f.Append(pattern.empty() ? std::string_view("c") : pattern, 0);
  return f.Take();
}

std::string DateTimeToStr(TDateTime dt) { return FormatDateTime("c", dt); }
