// Tags fitted to what each muxer can hold, on an output context before its header is written: what
// is cut, to how much, what is left out, and that every other tag stays as it was.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "FFmpegTestSupport.h"
#include "Src/ContainerTags.h"

namespace {

// Repeated builds the long values the cases need by appending AText ATimes times into one reserved
// buffer. For example, Repeated("中", 40000) is 120000 bytes, because that character takes three
// bytes in UTF-8.
std::string Repeated(const std::string& AText, size_t ATimes) {
  std::string text;
  text.reserve(AText.size() * ATimes);
  for (size_t i = 0; i < ATimes; ++i) text += AText;
  return text;
}

using TTags = std::map<std::string, std::string>;

// ReadTags walks every entry: an empty key with AV_DICT_IGNORE_SUFFIX matches any key, and passing
// the previous entry makes each call continue after it. Keys land in a sorted map, so the
// comparisons below do not depend on the order in which entries were set.
TTags ReadTags(const AVDictionary* ATags) {
  TTags tags;
  const AVDictionaryEntry* tag = nullptr;
  while ((tag = av::av_dict_get(ATags, "", tag, AV_DICT_IGNORE_SUFFIX))) tags[tag->key] = tag->value;
  return tags;
}

// ATags is taken by reference because av_dict_set allocates the dictionary when the pointer is
// still null, and so changes it.
void WriteTags(AVDictionary*& ATags, const TTags& AValues) {
  for (const auto& [key, value] : AValues) av::av_dict_set(&ATags, key.c_str(), value.c_str(), 0);
}

// Worked limits: ASF keeps 32766 units, which is 32766 of "中" but only 16383 of "😀", since each
// takes two units. FLV keeps 511 "é" (1022 bytes), because a 512th would need 1024 bytes.
// QuickTime keeps 21845 "长", which is exactly 65535 bytes. RealMedia leaves a 65535-byte comment
// whole, so only the title gives a note.
TEST(ContainerTags, AValueIsCutToItsMuxersRoomAndTheOthersStay) {
  enginetest::LoadLibraries();
  // A key this long is what the FLV case expects to be left out, together with its value.
  const std::string longKey(1024, 'k');
  struct TCase {
    const char* Name;
    const char* Muxer;
    TTags File, Stream;
    TTags FileAfter, StreamAfter;  // the tags afterwards: a missing one was left out
    // The number of messages FitTagsToContainer is expected to pass to its callback: one for each
    // tag it cuts or leaves out.
    int Notes;
  } const cases[] = {
      {"ASF counts UTF-16 code units, a character past U+FFFF two",
       "asf",
       {{"title", Repeated("中", 40000)}, {"album", Repeated("😀", 20000)}, {"artist", "Tests"}},
       {},
       {{"title", Repeated("中", 32766)}, {"album", Repeated("😀", 16383)}, {"artist", "Tests"}},
       {},
       2},
      {"ASF: a broken byte counts as one unit", "asf", {{"title", std::string(40000, '\xFF')}}, {},
       {{"title", std::string(32766, '\xFF')}}, {}, 1},
      {"FLV: 1023 bytes, on a character boundary; a longer name is left out",
       "flv",
       {{"title", Repeated("é", 2000)}, {longKey, "v"}, {"artist", "Tests"}},
       {},
       {{"title", Repeated("é", 511)}, {"artist", "Tests"}},
       {},
       2},
      {"QuickTime: 65535 bytes a string, a handler name 127",
       "mov",
       {{"title", Repeated("长", 30000)}, {"artist", "Tests"}},
       {{"handler_name", std::string(300, 'h')}, {"language", "eng"}},
       {{"title", Repeated("长", 21845)}, {"artist", "Tests"}},
       {{"handler_name", std::string(127, 'h')}, {"language", "eng"}},
       2},
      {"RealMedia: its four fields 65535 bytes", "rm",
       {{"title", std::string(70000, 'a')}, {"comment", std::string(65535, 'c')}},
       {},
       {{"title", std::string(65535, 'a')}, {"comment", std::string(65535, 'c')}},
       {},
       1},
      {"MP4 holds it whole", "mp4", {{"title", std::string(70000, 'a')}}, {{"handler_name", std::string(300, 'h')}},
       {{"title", std::string(70000, 'a')}}, {{"handler_name", std::string(300, 'h')}}, 0},
      {"FLAC: one comment block of 24 bits, a huge tag cut and the short ones whole",
       "flac",
       {{"title", std::string(17000000, 'a')}, {"artist", "Tests"}, {"album", "专辑"}},
       {},
       {{"title", std::string(0xFFFFFF - 1024 - (4 + 6 + 1 + 5) - (4 + 5 + 1 + 6) - (4 + 5 + 1), 'a')},
        {"artist", "Tests"},
        {"album", "专辑"}},
       {},
       1},
  };
  // In the FLAC case, each kept comment costs a 4-byte length plus its key, '=' and value.
  // "artist=Tests" costs 4+6+1+5, "album=专辑" costs 4+5+1+6 (the value is 6 bytes), and the title's
  // own length, key and '=' cost 4+5+1. The title gets what is left of 0xFFFFFF after those and
  // the 1024.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    AVFormatContext* output = nullptr;
    // The muxer is chosen by its short name alone, with no file name, and the header is never
    // written: only the tag fitting runs on the context.
    ASSERT_GE(av::avformat_alloc_output_context2(&output, nullptr, c.Muxer, nullptr), 0);
    AVStream* stream = av::avformat_new_stream(output, nullptr);
    ASSERT_NE(stream, nullptr);
    WriteTags(output->metadata, c.File);
    WriteTags(stream->metadata, c.Stream);
    std::vector<std::string> notes;
    FitTagsToContainer(output, [&](const std::string& ANote) { notes.push_back(ANote); });
    // Both dictionaries are copied out before avformat_free_context, because freeing the context
    // also frees its streams and their metadata.
    const TTags file = ReadTags(output->metadata), streamTags = ReadTags(stream->metadata);
    av::avformat_free_context(output);
    ASSERT_EQ(file.size(), c.FileAfter.size());
    for (const auto& [key, value] : c.FileAfter) {
      // Checking the size before the content makes a mismatch on a multi-megabyte value report two
      // lengths, and EXPECT_TRUE on == keeps gtest from printing the whole strings.
      ASSERT_EQ(file.count(key), 1u) << key;
      EXPECT_EQ(file.at(key).size(), value.size()) << key;
      EXPECT_TRUE(file.at(key) == value) << key;
    }
    // Stream tags in these cases are short, so plain map equality gives a readable failure.
    EXPECT_EQ(streamTags, c.StreamAfter);
    EXPECT_EQ(static_cast<int>(notes.size()), c.Notes) << testing::PrintToString(notes);
  }
}

}  // namespace
