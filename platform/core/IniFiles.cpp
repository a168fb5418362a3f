/*
 * Reads and writes INI files through an in-memory model (detail::TIniModel) that keeps the
 * preamble comments, then the sections in order, each with its keys and comments, and finds
 * section and key names regardless of ASCII case. TCustomIniFile builds integer, boolean and float
 * access on each subclass's ReadString, WriteString and ReadSection. TMemIniFile keeps changes in
 * memory until UpdateFile, which will not overwrite an existing file that does not read as INI.
 * TIniFile reloads the file before every change and writes it back at once through
 * WriteFileSafely, starting over when another writer replaced the file in the meantime.
 */
#include "platform/core/IniFiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

#include "platform/core/SafeWrite.h"
#include "platform/core/Streams.h"
#include "platform/core/Strings.h"
#include "platform/core/Utf8.h"

namespace {

// Every byte up to the space, control bytes included, counts as blank; the cast keeps bytes of
// 0x80 and above, such as UTF-8 sequences, from counting as blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string Trimmed(const std::string& s) {
  std::size_t begin = 0;
  std::size_t end = s.size();
  while (begin < end && IsBlank(s[begin])) ++begin;
  while (end > begin && IsBlank(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

// Only ASCII letters are folded, so "KEY" and "key" match while non-ASCII letters of different
// case stay distinct names.
std::string Folded(const std::string& s) {
  std::string out = s;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

// Decimal within 32 bits, or "0x"/"$" hexadecimal of up to 32 bits taken as signed (so
// "$FFFFFFFF" is -1), each with an optional sign.
bool ParseInteger(const std::string& raw, int& result) {
  // Traces: "$FFFFFFFF" parses to 4294967295 and is cast to -1; "-$1" gives 0u - 1 and so also -1;
  // "0x100000000" overflows 32 bits and is refused; "3000000000" fits in 64 bits but fails the int
  // range check.
  std::string text = Trimmed(raw);
  std::size_t p = 0;
  bool negative = false;
  if (p < text.size() && (text[p] == '-' || text[p] == '+')) negative = text[p++] == '-';
  bool hex = false;
  if (p < text.size() && text[p] == '$') {
    hex = true;
    ++p;
  } else if (p + 1 < text.size() && text[p] == '0' && (text[p + 1] == 'x' || text[p + 1] == 'X')) {
    hex = true;
    p += 2;
  }
  if (p >= text.size()) return false;
  const char* first = text.data() + p;
  const char* last = text.data() + text.size();
  if (hex) {
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(first, last, value, 16);
    if (ec != std::errc() || end != last) return false;
    if (negative) value = 0u - value;
    result = static_cast<int>(value);
    return true;
  }
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(first, last, value, 10);
  if (ec != std::errc() || end != last) return false;
  if (negative) value = -value;
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return false;
  result = static_cast<int>(value);
  return true;
}

// from_chars takes no leading "+", so one is skipped here; out-of-range text, infinities and NaN
// are refused, and the decimal point is always "." whatever FormatSettings says.
bool ParseFloat(const std::string& raw, double& result) {
  std::string text = Trimmed(raw);
  std::size_t p = (!text.empty() && text[0] == '+') ? 1 : 0;
  if (p >= text.size()) return false;
  double value = 0;
  const char* last = text.data() + text.size();
  auto [end, ec] = std::from_chars(text.data() + p, last, value, std::chars_format::general);
  if (ec != std::errc() || end != last || !std::isfinite(value)) return false;
  result = value;
  return true;
}

// Fills a list in one update, so its change events fire once.
void FillList(TStrings* Strings, const std::vector<std::string>& lines) {
  // A null list is ignored; the catch keeps BeginUpdate and EndUpdate paired when Clear or Add
  // throws.
  if (Strings == nullptr) return;
  Strings->BeginUpdate();
  try {
    Strings->Clear();
    for (const auto& line : lines) Strings->Add(line);
  } catch (...) {
    Strings->EndUpdate();
    throw;
  }
  Strings->EndUpdate();
}

// stat follows links, so a dangling link counts as absent, and an empty name is never present.
bool FileExistsAt(const std::string& name) {
  struct stat st {};
  return !name.empty() && ::stat(name.c_str(), &st) == 0;
}

// The whole contents of a regular file. A pipe or a device is refused before it is opened, so
// reading never waits for a writer or reads without end.
std::string ReadFileBytes(const std::string& name) {
  struct stat st {};
  // Only a name stat finds that is neither a regular file nor a folder is refused here; a name
  // stat cannot find is left to TFileStream to report.
  if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
    throw EFOpenError("Cannot open file \"" + name + "\". Not a regular file");
  TFileStream file(name, fmOpenRead | fmShareDenyWrite);
  std::string bytes;
  char block[8192];
  for (;;) {
    // Reads until a read returns zero or less.
    const int64_t n = file.Read(block, sizeof block);
    if (n <= 0) break;
    bytes.append(block, static_cast<std::size_t>(n));
  }
  return bytes;
}

void ParseBytes(const std::string& bytes, detail::TIniModel& model) {
  TStringStream stream(bytes);
  TStringList lines;
  lines.LoadFromStream(&stream);
  model.Parse(lines);
}

// A line is text only if it is valid UTF-8 and has no control character other than tab, and no
// DEL.
bool IsTextLine(const std::string& line) {
  for (std::size_t i = 0; i < line.size();) {
    const TUtf8Char c = Utf8DecodeAt(line, i);
    if (!c.Valid) return false;
    if ((c.CodePoint < 0x20 && c.CodePoint != '\t') || c.CodePoint == 0x7F) return false;
    i += c.Bytes;
  }
  return true;
}

}  // namespace

// Accepts text only when every line is text and each trimmed line is empty, a ";" comment, a
// header closed by "]" with nothing after it but a comment, or a key line with a non-empty name
// under some header. "a=1" before any header, or "[a]x", makes it false.
bool IsIniText(const std::string& Bytes) {
  TStringStream stream(Bytes);
  TStringList lines;
  lines.LoadFromStream(&stream);
  bool inSection = false;
  for (int i = 0, n = lines.Count(); i < n; ++i) {
    if (!IsTextLine(lines[i])) return false;
    const std::string line = Trimmed(lines[i]);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      const std::size_t close = line.find(']');
      if (close == std::string::npos) return false;
      const std::string rest = Trimmed(line.substr(close + 1));
      if (!rest.empty() && rest[0] != ';') return false;
      inSection = true;
      continue;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || !inSection || Trimmed(line.substr(0, eq)).empty()) return false;
  }
  return true;
}

// A failed stat throws, with the system's message; a file that is not regular or is larger than
// kMaxIniFileBytes answers false before any byte is read.
bool FileReadsAsIni(const std::string& FileName) {
  struct stat st {};
  if (::stat(FileName.c_str(), &st) != 0)
    throw EFOpenError("Cannot open file \"" + FileName + "\". " +
                      std::error_code(errno, std::system_category()).message());
  if (!S_ISREG(st.st_mode) || st.st_size > kMaxIniFileBytes) return false;
  return IsIniText(ReadFileBytes(FileName));
}

// ---------------------------------------------------------------------------------------------
// detail::TIniModel

namespace detail {

// keys maps each folded key name to its index in entries.
const TIniModel::Entry* TIniModel::Section::FindKey(const std::string& Key) const {
  auto it = keys.find(Folded(Key));
  return it == keys.end() ? nullptr : &entries[it->second];
}

// The folded name is taken before Item is moved from. Each key behind Position shifts one place
// and is indexed anew; emplace keeps any existing mapping, so callers insert only keys FindKey
// does not find.
void TIniModel::Section::Insert(std::size_t Position, Entry Item) {
  const bool key = !Item.comment;
  std::string folded = key ? Folded(Item.key) : std::string();
  entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(Position), std::move(Item));
  // Only the entries behind the new one move (usually none, or a few closing comments).
  for (std::size_t i = Position + 1; i < entries.size(); ++i) {
    if (!entries[i].comment) keys[Folded(entries[i].key)] = i;
  }
  if (key) keys.emplace(std::move(folded), Position);
}

// Rebuilds every index after an erase has shifted the entries; a folded name met twice keeps its
// first index.
void TIniModel::Section::ReindexKeys() {
  keys.clear();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].comment) keys.emplace(Folded(entries[i].key), i);
  }
}

void TIniModel::Clear() {
  preamble_.clear();
  sections_.clear();
  index_.clear();
}

// Needed after a section is erased, since every later section moves down one place.
void TIniModel::Reindex() {
  index_.clear();
  for (std::size_t i = 0; i < sections_.size(); ++i) index_.emplace(Folded(sections_[i].name), i);
}

const TIniModel::Section* TIniModel::FindSection(const std::string& Name) const {
  auto it = index_.find(Folded(Name));
  return it == index_.end() ? nullptr : &sections_[it->second];
}

// A name found case-insensitively returns the existing section and keeps its first spelling.
// push_back can move every section, so a Section reference taken before this call must not be used
// after it.
TIniModel::Section& TIniModel::AddSection(const std::string& Name) {
  if (const Section* found = FindSection(Name)) return const_cast<Section&>(*found);
  sections_.push_back(Section{Name, {}, {}});
  index_.emplace(Folded(Name), sections_.size() - 1);
  return sections_.back();
}

// Lines are trimmed and blank ones dropped. Comments before the first header go to the preamble; a
// key line without "=", or outside any section, is dropped. Example: "[ Main ] x" opens section
// "Main" and ignores " x"; "[a" followed by "k=1" drops both.
void TIniModel::Parse(const TStrings& Lines) {
  Clear();
  Section* current = nullptr;
  // True under a header that lacks its "]": its lines belong to no section.
  bool lost = false;
  for (int i = 0, n = Lines.Count(); i < n; ++i) {
    std::string line = Trimmed(Lines[i]);
    if (line.empty()) continue;
    if (line[0] == ';') {
      if (current != nullptr) {
        current->Insert(current->entries.size(), Entry{std::string(), line, true});
      } else if (!lost) {
        preamble_.push_back(line);
      }
      continue;
    }
    if (line[0] == '[') {
      auto close = line.find(']');
      if (close == std::string::npos) {
        current = nullptr;
        lost = true;
      } else {
        // A repeated header continues the section it names.
        current = &AddSection(Trimmed(line.substr(1, close - 1)));
        lost = false;
      }
      continue;
    }
    auto eq = line.find('=');
    if (eq == std::string::npos || current == nullptr) continue;
    std::string key = Trimmed(line.substr(0, eq));
    if (key.empty()) continue;
    // A repeated key keeps its first value.
    if (current->FindKey(key) == nullptr) current->Insert(current->entries.size(), Entry{key, Trimmed(line.substr(eq + 1)), false});
  }
}

// A comment entry holds its whole line in value. A blank line follows each section, so text parsed
// and emitted again gains one at the end of each section.
void TIniModel::Emit(TStrings& Lines) const {
  std::vector<std::string> lines = preamble_;
  for (const auto& section : sections_) {
    lines.push_back("[" + section.name + "]");
    for (const auto& entry : section.entries) lines.push_back(entry.comment ? entry.value : entry.key + "=" + entry.value);
    lines.emplace_back();
  }
  FillList(&Lines, lines);
}

const std::string* TIniModel::Find(const std::string& SectionName, const std::string& Key) const {
  const Section* section = FindSection(SectionName);
  if (section == nullptr) return nullptr;
  const Entry* entry = section->FindKey(Key);
  return entry != nullptr ? &entry->value : nullptr;
}

// Trace: entries [k1, k2, ;c1, ;c2] give insertAt 2, so the new key goes before the trailing
// comments; [;c] alone gives insertAt 0, which becomes 1, after the comment.
void TIniModel::Set(const std::string& SectionName, const std::string& Key, const std::string& Value) {
  Section& section = AddSection(SectionName);
  if (const Entry* entry = section.FindKey(Key)) {
    const_cast<Entry*>(entry)->value = Value;
    return;
  }
  // After the last key: comments that end a section usually introduce the next one. A section
  // of comments only gets the key at its end.
  std::size_t insertAt = section.entries.size();
  while (insertAt > 0 && section.entries[insertAt - 1].comment) --insertAt;
  if (insertAt == 0) insertAt = section.entries.size();
  section.Insert(insertAt, Entry{Key, Value, false});
}

// The found pointer's distance from the start of sections_ gives the section's index.
bool TIniModel::EraseSection(const std::string& SectionName) {
  const Section* section = FindSection(SectionName);
  if (section == nullptr) return false;
  sections_.erase(sections_.begin() + (section - sections_.data()));
  Reindex();
  return true;
}

// Answers false when there is nothing to delete, which TIniFile takes as no change to write.
bool TIniModel::DeleteKey(const std::string& SectionName, const std::string& Key) {
  auto* section = const_cast<Section*>(FindSection(SectionName));
  if (section == nullptr) return false;
  auto it = section->keys.find(Folded(Key));
  if (it == section->keys.end()) return false;
  section->entries.erase(section->entries.begin() + static_cast<std::ptrdiff_t>(it->second));
  section->ReindexKeys();
  return true;
}

std::vector<std::string> TIniModel::SectionNames() const {
  std::vector<std::string> names;
  names.reserve(sections_.size());
  for (const auto& section : sections_) names.push_back(section.name);
  return names;
}

std::vector<std::string> TIniModel::KeyNames(const std::string& SectionName) const {
  std::vector<std::string> names;
  if (const Section* section = FindSection(SectionName)) {
    for (const auto& entry : section->entries) {
      if (!entry.comment) names.push_back(entry.key);
    }
  }
  return names;
}

std::vector<std::string> TIniModel::KeyValueLines(const std::string& SectionName) const {
  std::vector<std::string> lines;
  if (const Section* section = FindSection(SectionName)) {
    for (const auto& entry : section->entries) {
      if (!entry.comment) lines.push_back(entry.key + "=" + entry.value);
    }
  }
  return lines;
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// TCustomIniFile

int TCustomIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int Default) const {
  int value = 0;
  return ParseInteger(ReadString(Section, Ident, std::string()), value) ? value : Default;
}

void TCustomIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int Value) {
  WriteString(Section, Ident, std::to_string(Value));
}

// Any non-zero integer reads as true; text that is not an integer, such as "yes", gives Default.
bool TCustomIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) const {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

double TCustomIniFile::ReadFloat(const std::string& Section, const std::string& Ident, double Default) const {
  double value = 0;
  return ParseFloat(ReadString(Section, Ident, std::string()), value) ? value : Default;
}

// to_chars writes the shortest text that reads back as the same double (0.1 becomes "0.1"), so
// ReadFloat returns Value exactly; "0" is written only if formatting fails.
void TCustomIniFile::WriteFloat(const std::string& Section, const std::string& Ident, double Value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, Value);
  WriteString(Section, Ident, ec == std::errc() ? std::string(buffer, end) : std::string("0"));
}

// Goes through the subclass's ReadSection, which lists keys only, so a section holding only
// comments counts as absent here.
bool TCustomIniFile::SectionExists(const std::string& Section) const {
  TStringList keys;
  ReadSection(Section, &keys);
  return keys.Count() > 0;
}

bool TCustomIniFile::ValueExists(const std::string& Section, const std::string& Ident) const {
  TStringList keys;
  ReadSection(Section, &keys);
  return keys.IndexOf(Ident) >= 0;
}

// ---------------------------------------------------------------------------------------------
// TMemIniFile

TMemIniFile::TMemIniFile(const std::string& FileName) : TCustomIniFile(FileName) { LoadValues(); }

// A missing file leaves an empty model; read errors propagate to the caller.
void TMemIniFile::LoadValues() {
  model_.Clear();
  if (!FileExistsAt(fileName_)) return;
  ParseBytes(ReadFileBytes(fileName_), model_);
}

std::string TMemIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                    const std::string& Default) const {
  const std::string* value = model_.Find(Section, Ident);
  return value != nullptr ? *value : Default;
}

void TMemIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
  model_.Set(Section, Ident, Value);
}

bool TMemIniFile::ValueExists(const std::string& Section, const std::string& Ident) const {
  return model_.Find(Section, Ident) != nullptr;
}

void TMemIniFile::ReadSection(const std::string& Section, TStrings* Strings) const {
  FillList(Strings, model_.KeyNames(Section));
}

void TMemIniFile::ReadSections(TStrings* Strings) const { FillList(Strings, model_.SectionNames()); }

void TMemIniFile::ReadSectionValues(const std::string& Section, TStrings* Strings) const {
  FillList(Strings, model_.KeyValueLines(Section));
}

void TMemIniFile::EraseSection(const std::string& Section) { model_.EraseSection(Section); }

void TMemIniFile::DeleteKey(const std::string& Section, const std::string& Ident) { model_.DeleteKey(Section, Ident); }

// An empty name writes nothing. An existing file is overwritten only if it reads as INI: an
// unreadable one raises EFileReplaceError with EACCES, a non-INI one with EINVAL.
void TMemIniFile::UpdateFile() {
  if (fileName_.empty()) return;
  if (FileExistsAt(fileName_)) {
    bool ini = false;
    try {
      ini = FileReadsAsIni(fileName_);
    } catch (const Exception& E) {
      throw EFileReplaceError(fileName_, "The file cannot be read, so it is not replaced (" + E.Message + ")", EACCES);
    }
    if (!ini) throw EFileReplaceError(fileName_, "The file is not an INI file, so it is not replaced", EINVAL);
  }
  TStringList lines;
  model_.Emit(lines);
  lines.SaveToFile(fileName_);
}

void TMemIniFile::GetStrings(TStrings* List) const {
  if (List != nullptr) model_.Emit(*List);
}

// A null list empties the model.
void TMemIniFile::SetStrings(TStrings* List) {
  if (List == nullptr) {
    model_.Clear();
    return;
  }
  model_.Parse(*List);
}

void TMemIniFile::Clear() { model_.Clear(); }

// Without Reload the model is kept, and the next UpdateFile writes it under the new name.
void TMemIniFile::Rename(const std::string& FileName, bool Reload) {
  fileName_ = FileName;
  if (Reload) LoadValues();
}

// ---------------------------------------------------------------------------------------------
// TIniFile

TIniFile::TIniFile(const std::string& FileName, TSafeWriteCalls Calls)
    : TCustomIniFile(FileName), calls_(std::move(Calls)) {
  Reload();
}

// The bytes are parsed even when they are not INI text, so reads still work; foreign_ makes every
// later write refuse.
void TIniFile::Reload() {
  if (!FileExistsAt(fileName_)) {
    foreign_ = false;
    return;
  }
  const std::string bytes = ReadFileBytes(fileName_);
  foreign_ = !IsIniText(bytes);
  ParseBytes(bytes, model_);
}

namespace {

// The file's text for a model, as TStrings::SaveToFile writes it.
std::string IniText(const detail::TIniModel& Model) {
  TStringList lines;
  Model.Emit(lines);
  TStringStream bytes;
  lines.SaveToStream(&bytes);
  return bytes.DataString();
}

}  // namespace

// Each attempt reloads the file and applies change to what is on disk, not to what this object
// read earlier. change answering false, as for a missing key, ends without writing, with the
// reloaded contents kept. Any refusal restores the model from before the call and throws
// EIniFileException. EEXIST from WriteFileSafely means another writer replaced the file since it
// was read; the loop then starts over, at most kWriteRaceRetries attempts in all.
template <typename Change>
void TIniFile::WriteThrough(Change change) {
  detail::TIniModel before = model_;
  const auto refuse = [&](const std::string& Reason, int Error) {
    model_ = std::move(before);
    throw EIniFileException("Unable to write to " + fileName_ + ". " + Reason, Error);
  };
  for (int attempt = 0;; ++attempt) {
    // A file that cannot be read, or whose lines are not all INI, would lose what this object
    // cannot see: it is never rewritten.
    try {
      Reload();
    } catch (const Exception& E) {
      refuse("The file cannot be read: " + E.Message, 0);
    }
    if (foreign_) refuse("The file is not an INI file; it is left as it is", 0);
    // After a lost race: what the other writer left may already be what this change makes.
    const std::string found = attempt > 0 ? IniText(model_) : std::string();
    if (!change(model_)) return;
    const std::string text = IniText(model_);
    // Example: two writers setting the same key to the same value; the loser finds the file
    // already as it would write it and stops.
    if (attempt > 0 && text == found) return;
    try {
      WriteFileSafely(fileName_, text, calls_);
      return;
    } catch (const EFileReplaceError& E) {
      // Another writer replaced the file since it was read: read it anew and change that.
      if (E.ErrorCode == EEXIST && attempt + 1 < kWriteRaceRetries) continue;
      refuse(E.Reason, E.ErrorCode);
    } catch (const Exception& E) {
      refuse(E.Message, 0);
    }
  }
}

// Answers from the model as last loaded or written; the file is not read again here.
std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) const {
  const std::string* value = model_.Find(Section, Ident);
  return value != nullptr ? *value : Default;
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
  WriteThrough([&](detail::TIniModel& model) {
    model.Set(Section, Ident, Value);
    return true;
  });
}

bool TIniFile::ValueExists(const std::string& Section, const std::string& Ident) const {
  return model_.Find(Section, Ident) != nullptr;
}

void TIniFile::ReadSection(const std::string& Section, TStrings* Strings) const {
  FillList(Strings, model_.KeyNames(Section));
}

void TIniFile::ReadSections(TStrings* Strings) const { FillList(Strings, model_.SectionNames()); }

void TIniFile::ReadSectionValues(const std::string& Section, TStrings* Strings) const {
  FillList(Strings, model_.KeyValueLines(Section));
}

// A section that does not exist answers false, so nothing is written.
void TIniFile::EraseSection(const std::string& Section) {
  WriteThrough([&](detail::TIniModel& model) { return model.EraseSection(Section); });
}

void TIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
  WriteThrough([&](detail::TIniModel& model) { return model.DeleteKey(Section, Ident); });
}
