// What players that share no code with the engine see in its outputs: a picture keeps its shape
// on a disc and in the formats whose pictures carry no pixel shape (bars where the frame's shape
// differs), the first input's file tags are carried, and an MPEG program stream is muxed with the
// figures the command-line tool gives its muxer.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "Src/AVProbe.h"
#include "Src/AVUtilStubs.h"
#include "TranscodeTestSupport.h"

namespace {

using namespace transcodetest;

// One second of a test picture of AWidth x AHeight square pixels with a 48 kHz tone, tagged.
std::string Source(int AWidth, int AHeight) {
  const std::string size = std::to_string(AWidth) + "x" + std::to_string(AHeight);
  return fixtures::Make("shape-" + size + ".mkv",
                        "-f lavfi -i testsrc=size=" + size + ":rate=25:duration=1 -f lavfi -i "
                        "sine=sample_rate=48000:duration=1 -ac 2 -metadata title=Shape -metadata artist=Tests "
                        "-metadata creation_time=2001-02-03T04:05:06Z -c:v mpeg4 -q:v 3 -c:a pcm_s16le -f matroska");
}

// A 16:9 picture stored landscape and tagged to be shown turned a quarter: a 9:16 portrait.
std::string Portrait() {
  return fixtures::Make("shape-portrait.mp4", "-i " + fixtures::Quoted(Source(256, 144)) +
                                                  " -c:v copy -an -metadata:s:v:0 rotate=90 -f mp4");
}

// The picture keeps its shape in every output: the frame is shown at the shape the output can
// carry, and the picture fills the part of it cropdetect finds, with black bars around.
TEST_F(Transcode, APictureKeepsItsShapeInsideTheFrameItIsShownIn) {
  struct TCase {
    const char* Name;
    std::string Input;
    TOptions Options;
    const char* File;
    double Aspect;                // the frame's display aspect
    int AreaWidth, AreaHeight;  // where the picture is, centred
  } const cases[] = {
      {"4:3 on a DVD fills a 4:3 frame", Source(192, 144), {{"target", "pal-dvd"}}, "43.vob", 4.0 / 3, 720, 576},
      {"16:9 on a DVD fills a 16:9 frame", Source(256, 144), {{"target", "pal-dvd"}}, "169.vob", 16.0 / 9, 720, 576},
      {"2.35:1 on a DVD: letterbox in 16:9", Source(282, 120), {{"target", "pal-dvd"}}, "235.vob", 16.0 / 9, 720, 436},
      {"portrait on a DVD: pillarbox in 4:3", Portrait(), {{"target", "pal-dvd"}}, "portrait.vob", 4.0 / 3, 304, 576},
      {"16:9 on a VCD: letterbox in 4:3", Source(256, 144), {{"target", "pal-vcd"}}, "169.mpg", 4.0 / 3, 352, 216},
      {"16:9 on an SVCD: letterbox in 4:3", Source(256, 144), {{"target", "pal-svcd"}}, "169s.mpg", 4.0 / 3, 480, 432},
      // A shape an option gives is shown as on any output, where the disc can carry it.
      {"16:9 asked on a DVD: the 4:3 picture widened", Source(192, 144), {{"target", "pal-dvd"}, {"aspect", "16:9"}},
       "asked169.vob", 16.0 / 9, 720, 576},
      {"47:20 asked on a DVD: letterbox in 16:9", Source(256, 144), {{"target", "pal-dvd"}, {"aspect", "47:20"}},
       "asked4720.vob", 16.0 / 9, 720, 436},
      {"16:9 asked on a VCD: letterbox in 4:3", Source(192, 144), {{"target", "pal-vcd"}, {"aspect", "16:9"}},
       "asked169.mpg", 4.0 / 3, 352, 216},
      // Pictures without a pixel shape: square pixels, bars in the frame asked for.
      {"16:9 in a 320x240 FLV: letterbox", Source(256, 144), {{"s", "320x240"}, {"ar", "44100"}}, "169.flv", 4.0 / 3, 320, 180},
      {"4:3 in a 1280x720 RealMedia: pillarbox", Source(192, 144), {{"s", "1280x720"}, {"vcodec", "rv10"}},
       "43.rm", 16.0 / 9, 960, 720},
      // An output that carries the pixels' shape shows the whole frame at the picture's shape.
      {"16:9 in a 320x240 MPEG-4 AVI: wide pixels", Source(256, 144), {{"s", "320x240"}, {"vcodec", "mpeg4"}},
       "169.avi", 16.0 / 9, 320, 240},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto engine = enginetest::NewEngine();
    const std::string out = Out(c.File);
    const TJobResult result = RunJob(*engine, {c.Input}, c.Options, out);
    ASSERT_TRUE(result.Finished) << result.Error;
    const auto frame = Probe(out);
    // MPEG-1 writes the nearest pixel shape of its table: within 2 %.
    EXPECT_NEAR(fixtures::DisplayAspect(frame, StreamOf(frame, "video")), c.Aspect, c.Aspect * 0.02);
    const fixtures::TPictureArea area = fixtures::PictureArea(out);
    const int width = std::stoi(StreamValue(frame, "video", "width")), height = std::stoi(StreamValue(frame, "video", "height"));
    // The coded edges of the bars blur by a line or two.
    EXPECT_NEAR(area.Width, c.AreaWidth, 4);
    EXPECT_NEAR(area.Height, c.AreaHeight, 4);
    EXPECT_NEAR(area.X, (width - c.AreaWidth) / 2, 4);
    EXPECT_NEAR(area.Y, (height - c.AreaHeight) / 2, 4);
  }
}

// Every output takes the first input's file tags, as the command-line tool writes them, but not
// those that describe the input file itself; the output's own metadata and a map's win.
TEST_F(Transcode, TheFirstInputsFileTagsAreCarried) {
  const std::string other = fixtures::Make("shape-tags-other.mkv", "-f lavfi -i sine=duration=1 -metadata title=Other "
                                                                    "-metadata album=Elsewhere -c:a pcm_s16le -f matroska");
  struct TCase {
    const char* Name;
    std::vector<std::string> Inputs;
    TOptions Options;
    const char* File;
    std::map<std::string, std::string> Tags;  // "" for a tag that must not be there
  } const cases[] = {
      {"into MP3 as ID3", {Source(192, 144)}, {}, "tags.mp3", {{"title", "Shape"}, {"artist", "Tests"}}},
      {"into Matroska", {Source(192, 144)}, {{"vcodec", "mpeg4"}}, "tags.mkv",
       {{"title", "Shape"}, {"artist", "Tests"}, {"creation_time", ""}}},
      {"the first input's only", {Source(192, 144), other}, {}, "two.mp3", {{"title", "Shape"}, {"album", ""}}},
      {"the output's own title first", {Source(192, 144)}, {{"metadata", "title=Mine"}}, "own.mp3",
       {{"title", "Mine"}, {"artist", "Tests"}}},
      {"a map's input instead", {Source(192, 144), other}, {{"map_meta_data", "0:1"}}, "mapped.mp3",
       {{"title", "Other"}, {"album", "Elsewhere"}, {"artist", ""}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto engine = enginetest::NewEngine();
    const std::string out = Out(c.File);
    const TJobResult result = RunJob(*engine, c.Inputs, c.Options, out);
    ASSERT_TRUE(result.Finished) << result.Error;
    const auto probe = Probe(out);
    for (const auto& [tag, value] : c.Tags) {
      EXPECT_EQ(fixtures::Tag(probe, "format", tag), value) << tag;
    }
  }
}

// The code points of a UTF-8 text, each with its bytes; empty when the text is not whole UTF-8.
std::vector<std::string> Characters(const std::string& AText) {
  std::vector<std::string> characters;
  for (size_t at = 0; at < AText.size();) {
    const auto lead = static_cast<unsigned char>(AText[at]);
    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || at + length > AText.size()) return {};
    for (size_t i = 1; i < length; ++i)
      if ((static_cast<unsigned char>(AText[at + i]) & 0xC0) != 0x80) return {};
    characters.push_back(AText.substr(at, length));
    at += length;
  }
  return characters;
}

// A title of 70,000 characters, Chinese, Latin and one past U+FFFF in turn, placed so that
// neither an FLV's 1023 bytes nor an ASF's 32766 UTF-16 code units end on a character boundary.
std::string LongTitle() {
  std::string title = "长标题开头部分";
  for (int i = 0; i < 11665; ++i) title += "长标题Lo😀";
  return title + "xyz";
}

// One second of pictures and sound tagged with that title, an artist and an album.
std::string LongTitleSource() {
  const std::string tags =
      fixtures::Written("long-title.ffmetadata", ";FFMETADATA1\ntitle=" + LongTitle() + "\nartist=Tests\nalbum=专辑\n");
  return fixtures::Make("long-title.mkv", "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -f lavfi -i "
                                          "sine=duration=1 -i " + fixtures::Quoted(tags) +
                                              " -map 0 -map 1 -map_metadata 2 -c:v mpeg4 -c:a pcm_s16le -f matroska");
}

// A tag longer than its container holds is cut on a character boundary to what the container
// holds, so the file and the other tags read back whole, by ffprobe and by the libraries alike;
// where the container holds it, it is kept whole.
TEST_F(Transcode, ATagLongerThanItsContainerHoldsIsCutAndDamagesNothingElse) {
  const std::string title = LongTitle();
  ASSERT_EQ(Characters(title).size(), 70000u);
  struct TCase {
    const char* File;
    TOptions Options;
    size_t Most;  // of the title: bytes, or UTF-16 code units with Utf16; 0 for the whole title
    bool Utf16;
  } const cases[] = {
      {"long.wmv", {{"vcodec", "wmv2"}, {"acodec", "wmav2"}}, 32766, true},
      {"long.wma", {{"vn", "1"}, {"acodec", "wmav2"}}, 32766, true},
      {"long.flv", {{"ar", "44100"}}, 1023, false},
      {"long.mov", {{"vcodec", "mpeg4"}, {"acodec", "aac"}}, 65535, false},
      {"long.mkv", {{"vcodec", "mpeg4"}, {"acodec", "libmp3lame"}}, 0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    auto engine = enginetest::NewEngine();
    const std::string out = Out(c.File);
    const TJobResult result = RunJob(*engine, {LongTitleSource()}, c.Options, out);
    ASSERT_TRUE(result.Finished) << result.Error;
    EXPECT_EQ(fixtures::DecodeErrors(out), "");
    const auto probe = Probe(out);
    TAVProbe libraries(nullptr);
    ASSERT_TRUE(libraries.LoadFile(out)) << libraries.LastErrMsg();
    const auto tag = [&](const char* AKey) {
      const AVDictionaryEntry* entry = av::av_dict_get(libraries.FileHandle()->metadata, AKey, nullptr, 0);
      return std::string(entry ? entry->value : "");
    };
    EXPECT_EQ(fixtures::Tag(probe, "format", "artist"), "Tests");
    EXPECT_EQ(tag("artist"), "Tests");
    EXPECT_EQ(tag("album"), "专辑");
    const std::string read = tag("title");
    EXPECT_EQ(fixtures::Tag(probe, "format", "title"), read);
    const std::vector<std::string> characters = Characters(read);
    ASSERT_FALSE(characters.empty()) << "whole UTF-8";
    EXPECT_EQ(title.compare(0, read.size(), read), 0) << "the title's start";
    if (c.Most == 0) {
      EXPECT_EQ(read.size(), title.size());
      continue;
    }
    size_t size = read.size();
    if (c.Utf16) {
      size = 0;
      for (const std::string& character : characters) size += character.size() == 4 ? 2 : 1;
    }
    // As much as fits: the next character would not have.
    EXPECT_LE(size, c.Most);
    const auto lead = static_cast<unsigned char>(title[read.size()]);
    const size_t next = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    EXPECT_GT(size + (c.Utf16 ? (next == 4 ? 2 : 1) : next), c.Most);
  }
}

// The pack headers of an MPEG program stream: their number and the mux rate they state.
struct TPacks {
  int Count = 0;
  long long MuxRate = 0;  // bits per second, of the first pack
};
TPacks PacksOf(const std::string& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TPacks packs;
  const std::string start("\0\0\1\xba", 4);
  for (size_t at = data.find(start); at != std::string::npos && at + 12 < data.size(); at = data.find(start, at + 4)) {
    const auto byte = [&](size_t AOffset) { return static_cast<long long>(static_cast<uint8_t>(data[at + AOffset])); };
    if (++packs.Count > 1) continue;
    // MPEG-1 packs: 22 bits after the clock reference; MPEG-2 packs: 22 bits after its extension.
    const long long rate = (byte(4) >> 6) == 1 ? (byte(10) << 14 | byte(11) << 6 | byte(12) >> 2)
                                                : ((byte(9) & 0x7f) << 15 | byte(10) << 7 | byte(11) >> 1);
    packs.MuxRate = rate * 50 * 8;
  }
  return packs;
}

// A program stream is muxed as the command-line tool muxes it with the same options: the
// encoder's rate figures reach the muxer, which then writes a pack header wherever the clock
// moves on. Without them it had one every two seconds, and players that measure a program stream
// from its packs (GStreamer's) gave an 8-second file 1.5 seconds.
TEST_F(Transcode, AProgramStreamIsMuxedAsTheCommandLineToolMuxesIt) {
  const std::string source = fixtures::Make("shape-ps-3s.mkv", "-f lavfi -i testsrc=size=320x240:rate=25:duration=3 "
                                                               "-f lavfi -i sine=sample_rate=48000:duration=3 -ac 2 "
                                                               "-c:v mpeg4 -q:v 3 -c:a pcm_s16le -f matroska");
  const TOptions options = {{"vcodec", "mpeg1video"}, {"b", "816000"}, {"acodec", "mp2"}, {"ab", "128000"}, {"ar", "44100"}};
  auto engine = enginetest::NewEngine();
  const std::string out = Out("ps.mpg");
  const TJobResult result = RunJob(*engine, {source}, options, out);
  ASSERT_TRUE(result.Finished) << result.Error;
  const std::string tool = Out("tool.mpg");
  fixtures::Run("ffmpeg -nostdin -v error -i " + fixtures::Quoted(source) +
                " -c:v mpeg1video -b:v 816000 -c:a mp2 -b:a 128000 -ar 44100 " + fixtures::Quoted(tool));
  const TPacks ours = PacksOf(out), theirs = PacksOf(tool);
  ASSERT_GT(theirs.Count, 0);
  EXPECT_EQ(ours.MuxRate, theirs.MuxRate);
  // The same muxer with the same figures: the same packs, but for the odd packet the two
  // encoders' pictures differ by.
  EXPECT_NEAR(ours.Count, theirs.Count, theirs.Count / 10);
  EXPECT_GT(ours.Count, 40);
}

}  // namespace
