#include "Src/ContainerTags.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "Src/AVFormatStubs.h"
#include "Src/AVUtilStubs.h"
#include "Src/FFMediaUtils.h"
#include "platform/core/SysUtils.h"

namespace {

enum class TScope { tsFile, tsStream };
enum class TMeasure { tmBytes, tmUtf16 };

// The room one muxer has for a tag's value. Key nullptr: every tag of the scope. KeysToo: the
// name is stored the same way, and a tag whose name does not fit is left out.
struct TTagRoom {
  const char* Muxer;
  TScope Scope;
  const char* Key;
  TMeasure Measure;
  std::size_t Most;
  bool KeysToo;
};

// What each muxer can hold, found by writing tags of growing length and reading them back with
// the libraries; a muxer not named holds any value a tag can have (MP4, 3GP, AVI, MP3, Ogg, WAV,
// AIFF; the MPEG, SWF and raw audio muxers write no tags).
constexpr TTagRoom kRooms[] = {
    // ASF (WMV, WMA): the content description's fields and the extended descriptors' names and
    // values are UTF-16 with a terminator, their byte counts 16 bits: 32766 code units.
    {"asf", TScope::tsFile, nullptr, TMeasure::tmUtf16, 32766, true},
    {"asf_stream", TScope::tsFile, nullptr, TMeasure::tmUtf16, 32766, true},
    // FLV: names and values are AMF strings of the onMetaData object. The format counts 16 bits
    // of bytes, but the libraries' reader takes no string past 1023 bytes and then loses every
    // tag of the file.
    {"flv", TScope::tsFile, nullptr, TMeasure::tmBytes, 1023, true},
    // QuickTime: a user-data string counts 16 bits of bytes; the handler name is a Pascal string
    // whose reader takes the count for the text's first character from 128 bytes on.
    {"mov", TScope::tsFile, nullptr, TMeasure::tmBytes, 65535, false},
    {"mov", TScope::tsStream, "handler_name", TMeasure::tmBytes, 127, false},
    // RealMedia: the content description's four fields count 16 bits of bytes.
    {"rm", TScope::tsFile, "title", TMeasure::tmBytes, 65535, false},
    {"rm", TScope::tsFile, "author", TMeasure::tmBytes, 65535, false},
    {"rm", TScope::tsFile, "copyright", TMeasure::tmBytes, 65535, false},
    {"rm", TScope::tsFile, "comment", TMeasure::tmBytes, 65535, false},
    // Matroska: the libraries' reader takes no string element past 16 MiB.
    {"matroska", TScope::tsFile, nullptr, TMeasure::tmBytes, 0xFFFFFF, false},
    {"matroska", TScope::tsStream, nullptr, TMeasure::tmBytes, 0xFFFFFF, false},
    {"webm", TScope::tsFile, nullptr, TMeasure::tmBytes, 0xFFFFFF, false},
    {"webm", TScope::tsStream, nullptr, TMeasure::tmBytes, 0xFFFFFF, false},
};

// FLAC keeps every file tag in one Vorbis comment block whose length is 24 bits: each tag takes
// 4 + name + 1 + value bytes of it, beside the writer's own name (kept a kilobyte here).
constexpr std::size_t kFlacCommentBlock = 0xFFFFFF - 1024;

// The bytes of the UTF-8 sequence AText[AAt] starts: 1 for a byte that starts none.
std::size_t SequenceLength(const std::string& AText, std::size_t AAt) {
  const auto lead = static_cast<unsigned char>(AText[AAt]);
  const std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3
                                              : (lead & 0xF8) == 0xF0 ? 4 : 1;
  if (AAt + length > AText.size()) return 1;
  for (std::size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(AText[AAt + i]) & 0xC0) != 0x80) return 1;
  return length;
}

// The bytes of AText's longest start whose characters' ACost adds up to at most AMost.
template <typename TCost>
std::size_t FittingBytes(const std::string& AText, std::size_t AMost, TCost ACost) {
  std::size_t at = 0, used = 0;
  while (at < AText.size()) {
    const std::size_t length = SequenceLength(AText, at);
    const std::size_t cost = ACost(length);
    if (used + cost > AMost) break;
    used += cost;
    at += length;
  }
  return at;
}

std::size_t Measure(const std::string& AText, TMeasure AMeasure) {
  if (AMeasure == TMeasure::tmBytes) return AText.size();
  std::size_t units = 0;
  for (std::size_t at = 0; at < AText.size();) {
    const std::size_t length = SequenceLength(AText, at);
    units += length == 4 ? 2 : 1;
    at += length;
  }
  return units;
}

std::string Cut(const std::string& AText, std::size_t AMost, TMeasure AMeasure) {
  return AMeasure == TMeasure::tmBytes ? CutUtf8(AText, AMost) : CutUtf16(AText, AMost);
}

const TTagRoom* RoomFor(const char* AMuxer, TScope AScope, const char* AKey) {
  for (const TTagRoom& room : kRooms)
    if (room.Scope == AScope && std::strcmp(room.Muxer, AMuxer) == 0 &&
        (!room.Key || LowerCase(AKey) == room.Key))
      return &room;
  return nullptr;
}

// What becomes of one tag: a new value, or left out (Keep false).
struct TTagChange {
  std::string Key;
  bool Keep = true;
  std::string Value;
};

void Apply(AVDictionary*& ATags, const std::vector<TTagChange>& AChanges) {
  for (const TTagChange& change : AChanges)
    av::av_dict_set(&ATags, change.Key.c_str(), change.Keep ? change.Value.c_str() : nullptr, 0);
}

// The changes the table's rooms ask of one dictionary.
std::vector<TTagChange> FitToRooms(const AVDictionary* ATags, const char* AMuxer, TScope AScope) {
  std::vector<TTagChange> changes;
  const AVDictionaryEntry* tag = nullptr;
  while ((tag = av::av_dict_get(ATags, "", tag, AV_DICT_IGNORE_SUFFIX))) {
    const TTagRoom* room = RoomFor(AMuxer, AScope, tag->key);
    if (!room) continue;
    const std::string value = tag->value;
    if (room->KeysToo && Measure(tag->key, room->Measure) > room->Most)
      changes.push_back(TTagChange{tag->key, false, {}});
    else if (Measure(value, room->Measure) > room->Most)
      changes.push_back(TTagChange{tag->key, true, Cut(value, room->Most, room->Measure)});
  }
  return changes;
}

// The changes that fit a FLAC file's tags into its comment block: the short ones whole, the room
// left shared out from the shortest on, so one huge tag is cut rather than the others lost.
std::vector<TTagChange> FitToFlacBlock(const AVDictionary* ATags) {
  std::vector<std::pair<std::string, std::string>> tags;
  const AVDictionaryEntry* tag = nullptr;
  while ((tag = av::av_dict_get(ATags, "", tag, AV_DICT_IGNORE_SUFFIX))) tags.emplace_back(tag->key, tag->value);
  std::stable_sort(tags.begin(), tags.end(), [](const auto& A, const auto& B) {
    return A.first.size() + A.second.size() < B.first.size() + B.second.size();
  });
  std::vector<TTagChange> changes;
  std::size_t left = kFlacCommentBlock;
  for (const auto& [key, value] : tags) {
    const std::size_t overhead = 4 + key.size() + 1;
    if (overhead > left) {
      changes.push_back(TTagChange{key, false, {}});
      continue;
    }
    std::string kept = CutUtf8(value, left - overhead);
    left -= overhead + kept.size();
    if (kept.size() != value.size()) changes.push_back(TTagChange{key, true, std::move(kept)});
  }
  return changes;
}

void Tell(const std::vector<TTagChange>& AChanges, const AVDictionary* ATags, const char* AMuxer,
          const std::string& AWhere, const std::function<void(const std::string&)>& ANote) {
  if (!ANote) return;
  for (const TTagChange& change : AChanges) {
    const AVDictionaryEntry* was = av::av_dict_get(ATags, change.Key.c_str(), nullptr, 0);
    const std::size_t before = was && was->value ? std::strlen(was->value) : 0;
    ANote(change.Keep ? Printf("Tag \"%s\" of %s cut from %zu to %zu bytes: the %s container holds no more",
                               change.Key.c_str(), AWhere.c_str(), before, change.Value.size(), AMuxer)
                      : Printf("Tag \"%s\" of %s left out: the %s container cannot hold its name",
                               change.Key.c_str(), AWhere.c_str(), AMuxer));
  }
}

void Fit(AVDictionary*& ATags, std::vector<TTagChange> AChanges, const char* AMuxer, const std::string& AWhere,
         const std::function<void(const std::string&)>& ANote) {
  if (AChanges.empty()) return;
  Tell(AChanges, ATags, AMuxer, AWhere, ANote);
  Apply(ATags, AChanges);
}

}  // namespace

std::string CutUtf8(const std::string& AText, std::size_t AMost) {
  if (AText.size() <= AMost) return AText;
  return AText.substr(0, FittingBytes(AText, AMost, [](std::size_t ALength) { return ALength; }));
}

std::string CutUtf16(const std::string& AText, std::size_t AMost) {
  return AText.substr(
      0, FittingBytes(AText, AMost, [](std::size_t ALength) -> std::size_t { return ALength == 4 ? 2 : 1; }));
}

void FitTagsToContainer(AVFormatContext* AOutput, const std::function<void(const std::string&)>& ANote) {
  if (!AOutput || !AOutput->oformat || !AOutput->oformat->name) return;
  const char* muxer = AOutput->oformat->name;
  if (std::strcmp(muxer, "flac") == 0)
    Fit(AOutput->metadata, FitToFlacBlock(AOutput->metadata), muxer, "the file", ANote);
  else
    Fit(AOutput->metadata, FitToRooms(AOutput->metadata, muxer, TScope::tsFile), muxer, "the file", ANote);
  for (unsigned i = 0; i < AOutput->nb_streams; ++i) {
    AVStream* stream = AOutput->streams[i];
    Fit(stream->metadata, FitToRooms(stream->metadata, muxer, TScope::tsStream), muxer,
        Printf("stream #%u", i), ANote);
  }
}
