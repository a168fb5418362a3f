/*
 * Tests of TAVProbe against files the fixtures generate. Each case loads a file with LoadFile and
 * compares the probe's figures with what the command-line probe prints for the same file, as a
 * flattened map such as "format.size". It then drives Decode, the step and key-frame moves and
 * Seek, and checks landing times in microseconds, the LastErrMsg texts and CopyToBitmap's pixels
 * against the command-line decoder. A file must be loaded before figures are read or pictures
 * decoded, and a picture decoded before it is copied. Every case gets a fresh probe_ and a scratch
 * folder that is made on first use and removed afterwards.
 */
#include "Src/AVProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include "MediaFixtures.h"
#include "Src/AVFormatStubs.h"
#include "Src/AVUtilStubs.h"
#include "Src/FFmpegLogger.h"
#include "Src/MyUtils.h"
#include "Src/UnicodeProtocol.h"

namespace {

namespace fs = std::filesystem;

// The suite holds the libraries for all its cases; each case owns one probe and at most one
// scratch folder.
class ProbeTest : public ::testing::Test {
 protected:
  // The libraries are loaded once per suite. A failure here fails the set-up with the loader's
  // reason rather than letting every case crash on its first call.
  static void SetUpTestSuite() { ASSERT_TRUE(FFLoader().Load(ProbeLibraries)) << FFLoader().LastErrMsg(); }
  static void TearDownTestSuite() { FFLoader().Unload(ProbeLibraries); }
  // dir_ is set only by Dir(), so cases that wrote no files leave nothing to remove.
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  // Created on first call, so later calls in the same case reuse one folder.
  fs::path Dir() {
    if (dir_.empty()) dir_ = fixtures::ScratchFolder("probe");
    return dir_;
  }
  // The probe is also the sender the logger reports, as the log-capturing case checks against
  // &probe_.
  TAVProbe probe_{nullptr};
  fs::path dir_;
};

// Seconds as ffprobe prints them, in microseconds; -1 for "N/A".
long long Micro(const std::string& ASeconds) {
  // llround turns printed decimals into whole microseconds: "2.000000" gives 2000000 and
  // "0.0333335" gives 33334.
  return ASeconds == "N/A" ? -1 : std::llround(std::stod(ASeconds) * 1000000.0);
}

// {25, 1} gives "25/1", the unreduced form ffprobe prints for r_frame_rate, so the strings compare
// exactly.
std::string Rational(AVRational ARate) { return std::to_string(ARate.num) + "/" + std::to_string(ARate.den); }

TEST_F(ProbeTest, FiguresAgreeWithTheCommandLineProbe) {
  for (const fixtures::TFixture& f : fixtures::ContainerTable()) {
    SCOPED_TRACE(f.Name);
    const std::string file = fixtures::Container(f.Name);
    // at() on this map throws for an absent key, so every key read below without a contains() or
    // "N/A" check must be printed for every fixture.
    const auto expected = fixtures::Probe(file);
    ASSERT_TRUE(probe_.LoadFile(file)) << probe_.LastErrMsg();

    EXPECT_EQ(probe_.FileName(), file);
    EXPECT_EQ(probe_.FormatName(), expected.at("format.format_name"));
    EXPECT_EQ(probe_.FormatLongName(), expected.at("format.format_long_name"));
    EXPECT_EQ(probe_.FileSize(), std::stoll(expected.at("format.size")));
    EXPECT_EQ(probe_.StreamCount(), std::stoi(expected.at("format.nb_streams")));
    EXPECT_EQ(probe_.ProgramCount(), std::stoi(expected.at("format.nb_programs")));

    const TFileStreamInfo info = probe_.FileStreamInfo();
    // A tolerance of one microsecond absorbs rounding the six printed decimals.
    EXPECT_NEAR(info.Duration, Micro(expected.at("format.duration")), 1);
    EXPECT_NEAR(info.StartTime, Micro(expected.at("format.start_time")), 1);
    EXPECT_EQ(info.BitRate, std::stoi(expected.at("format.bit_rate")));
    // Only fixtures that carry a title tag are checked for it.
    if (expected.contains("format.tags.title")) {
      EXPECT_EQ(info.Title, expected.at("format.tags.title"));
    }

    int video = 0, audio = 0;
    for (int i = 0; i < probe_.StreamCount(); ++i) {
      SCOPED_TRACE(i);
      const std::string key = "streams.stream." + std::to_string(i) + ".";
      const std::string type = expected.at(key + "codec_type");
      EXPECT_EQ(probe_.IsVideoStream(i), type == "video");
      EXPECT_EQ(probe_.IsAudioStream(i), type == "audio");
      if (type == "video") {
        // Post-increment: only the first video stream met is compared with FirstVideoStreamIndex.
        if (video++ == 0) {
          EXPECT_EQ(probe_.FirstVideoStreamIndex(), i);
        }
        const TVideoStreamInfo v = probe_.GetVideoStreamInfo(i);
        // The codec name is expected to end with the command-line long name in parentheses.
        EXPECT_TRUE(v.CodecName.ends_with("(" + expected.at(key + "codec_long_name") + ")")) << v.CodecName;
        EXPECT_EQ(v.Width, std::stoi(expected.at(key + "width")));
        EXPECT_EQ(v.Height, std::stoi(expected.at(key + "height")));
        EXPECT_EQ(Rational(v.FrameRate), expected.at(key + "r_frame_rate"));
        // PixFmt is held as an int, so it is cast back to AVPixelFormat to get the libraries' name
        // for it.
        EXPECT_STREQ(av::av_get_pix_fmt_name(static_cast<AVPixelFormat>(v.PixFmt)), expected.at(key + "pix_fmt").c_str());
        // Streams whose start is printed as "N/A" are not compared.
        if (expected.at(key + "start_time") != "N/A") {
          EXPECT_NEAR(v.StartTimeScaled, Micro(expected.at(key + "start_time")), 1);
        }
      } else if (type == "audio") {
        if (audio++ == 0) {
          EXPECT_EQ(probe_.FirstAudioStreamIndex(), i);
        }
        const TAudioStreamInfo a = probe_.GetAudioStreamInfo(i);
        EXPECT_TRUE(a.CodecName.ends_with("(" + expected.at(key + "codec_long_name") + ")")) << a.CodecName;
        EXPECT_EQ(a.SampleRate, std::stoi(expected.at(key + "sample_rate")));
        EXPECT_EQ(a.Channels, std::stoi(expected.at(key + "channels")));
        // Some audio streams have no printed bit rate; only those with one are compared.
        if (expected.at(key + "bit_rate") != "N/A") {
          EXPECT_EQ(a.BitRate, std::stoi(expected.at(key + "bit_rate")));
        }
      }
    }
    EXPECT_EQ(probe_.VideoStreamCount(), video);
    EXPECT_EQ(probe_.AudioStreamCount(), audio);
    // No fixture in the table carries subtitles.
    EXPECT_EQ(probe_.SubtitleStreamCount(), 0);
    EXPECT_EQ(probe_.FirstSubtitleStreamIndex(), -1);
  }
}

TEST_F(ProbeTest, FileInfoTextReport) {
  // The libraries describe a stream in more detail at the verbose level, which a case run before
  // in the process may have left the logger at: the report is checked at the information level.
  const TLogLevel level = GetLogger()->LogLevel();
  GetLogger()->SetLogLevel(TLogLevel::llInfo);
  // The destructor restores the caller's level even when an ASSERT below returns from the case
  // early.
  struct TRestore {
    TLogLevel Level;
    ~TRestore() { GetLogger()->SetLogLevel(Level); }
  } const restore{level};
  const std::string file = fixtures::Mp4();
  ASSERT_TRUE(probe_.LoadFile(file));
  const auto expected = fixtures::Probe(file);
  const std::string text = probe_.FileInfoText();
  const TFileStreamInfo info = probe_.FileStreamInfo();
  const std::string lines[] = {
      "File Name: " + file + "\n",
      "Format Name: mov,mp4,m4a,3gp,3g2,mj2\n",
      "File Size: " + FormatByteSize(probe_.FileSize()) + "\n",
      "Duration: " + FormatMicroseconds(info.Duration) + "\n",
      "StartTime: 0.000000\n",
      "Bit Rate: " + std::to_string(info.BitRate / 1000) + " kb/s\n",
      "Metadata:\n",
      "  title           : Fixture\n",
      "  comment         : made-by-tests\n",
      "Stream #0[0x1](und), 1/12800: Video: mpeg4 (Simple Profile) (mp4v / 0x7634706D), yuv420p, 160x120",
      ", 25 fps, 25 tbr, 12800 tbn, StartTime: 0.000000, Duration: 00:00:02.000\n",
      "Stream #1[0x2](und), 1/44100: Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, mono",
  };
  // Each line is searched for anywhere in the report, so their order is not checked. A miss prints
  // the line in brackets and the whole text.
  for (const std::string& line : lines) EXPECT_NE(text.find(line), std::string::npos) << "[" << line << "]\nin\n" << text;
  // The streams' own metadata (a handler name) follows each stream line, indented.
  EXPECT_NE(text.find("\n    handler_name    : "), std::string::npos) << text;
  // The mp4 streams carry language tags ("und" above), yet no "language" entry appears in the
  // metadata lists.
  EXPECT_EQ(text.find("language"), std::string::npos) << "language entries are not listed";
}

TEST_F(ProbeTest, NamesWithChineseAndColons) {
  // One name outside ASCII and one holding a colon, which POSIX paths allow.
  for (const char* name : {"测试视频.mp4", "片:段.mp4"}) {
    SCOPED_TRACE(name);
    // u8path reads the name as UTF-8, and string() gives the narrow path that LoadFile receives.
    const fs::path target = Dir() / fs::u8path(name);
    fs::copy_file(fixtures::Mp4(), target);
    ASSERT_TRUE(probe_.LoadFile(target.string())) << probe_.LastErrMsg();
    EXPECT_EQ(probe_.FileName(), target.string());
    EXPECT_EQ(probe_.StreamCount(), 2);
    // Decoding checks that reading the packets works with the name as well as opening the file.
    EXPECT_TRUE(probe_.Decode());
  }
}

TEST_F(ProbeTest, FormatsByName) {
  // An unknown forced format fails before the file is touched. It leaves the probe unloaded, so
  // StreamCount is -1.
  EXPECT_FALSE(probe_.LoadFile(fixtures::Container("a.wav"), "nosuchformat"));
  EXPECT_EQ(probe_.LastErrMsg(), "Unknown input format: nosuchformat");
  EXPECT_EQ(probe_.StreamCount(), -1);
  // The same file opens when its real format is forced, and the probe keeps the name.
  ASSERT_TRUE(probe_.LoadFile(fixtures::Container("a.wav"), "wav"));
  EXPECT_EQ(probe_.ForceFormat(), "wav");
  EXPECT_EQ(probe_.AudioStreamCount(), 1);
}

TEST_F(ProbeTest, WithoutAFileAndWrongStreams) {
  // With no file, every figure is -1 or empty and the reason is "file not loaded.".
  EXPECT_EQ(probe_.StreamCount(), -1);
  EXPECT_EQ(probe_.FileSize(), -1);
  EXPECT_EQ(probe_.FileName(), "");
  EXPECT_EQ(probe_.LastErrMsg(), "file not loaded.");
  EXPECT_EQ(probe_.FileInfoText(), "");
  EXPECT_EQ(probe_.FileStreamInfo().Duration, -1);
  EXPECT_EQ(probe_.Position(), -1);
  EXPECT_FALSE(probe_.Decode());

  ASSERT_TRUE(probe_.LoadFile(fixtures::Mp4()));
  struct TCase {
    int Index;
    const char* Error;
  };
  // In the mp4, stream 1 is the audio stream and 5 is past its two streams: each has its own
  // reason.
  const TCase cases[] = {{1, "stream #1 is not video stream."}, {5, "stream index #5 is invalid."}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Index);
    EXPECT_EQ(probe_.GetVideoStreamInfo(c.Index).Width, -1);
    EXPECT_EQ(probe_.LastErrMsg(), c.Error);
    EXPECT_FALSE(probe_.Decode(c.Index));
  }
  // The mp3 has no video, so the first video record is empty and Decode has nothing to decode.
  ASSERT_TRUE(probe_.LoadFile(fixtures::Container("a.mp3")));
  EXPECT_EQ(probe_.FirstVideoStreamInfo().Width, -1);
  EXPECT_EQ(probe_.LastErrMsg(), "no video stream.");
  EXPECT_FALSE(probe_.Decode());
  // Author comes from the fixture's tags.
  EXPECT_EQ(probe_.FileStreamInfo().Author, "Tests");
}

TEST_F(ProbeTest, LibrariesMissing) {
  // With the suite's hold released, loading a file through the probe throws.
  FFLoader().Unload(ProbeLibraries);
  EXPECT_THROW(probe_.LoadFile(fixtures::Mp4()), Exception);
  // An empty argument is accepted, and the probe then holds the libraries itself.
  EXPECT_TRUE(probe_.LoadAVLib(""));
  EXPECT_TRUE(probe_.AVLibLoaded());
  EXPECT_TRUE(probe_.LoadFile(fixtures::Mp4()));
  // The suite's hold is taken back before the probe lets go, so the libraries stay loaded for the
  // rest of the suite, as the next check shows.
  ASSERT_TRUE(FFLoader().Load(ProbeLibraries));
  probe_.UnloadAVLib();
  EXPECT_TRUE(probe_.AVLibLoaded()) << "the test suite still holds the libraries";
}

// Files that are not what they claim: each gives False with a reason, or opens and then decodes
// to its end; nothing crashes (the sanitizers watch).
TEST_F(ProbeTest, CorruptAndHostileFiles) {
  const std::string good = fixtures::Mp4();
  std::ifstream in(good, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A fixed seed gives the same noise and scrambling on every run.
  std::mt19937 random(7);
  auto noise = [&](size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(random());
    return s;
  };
  std::string zeroedMiddle = bytes;
  // Zeroes 6000 bytes from offset 3000, which presumes the fixture is longer than 9000 bytes.
  std::fill(zeroedMiddle.begin() + 3000, zeroedMiddle.begin() + 9000, '\0');
  std::string scrambledMiddle = bytes;
  // Every seventh byte from offset 4000 to the end is replaced.
  for (size_t i = 4000; i < scrambledMiddle.size(); i += 7) scrambledMiddle[i] = static_cast<char>(random());

  struct TCase {
    const char* Name;
    std::string Content;
    // False where the file must be refused; true where opening is allowed but not required.
    bool MayOpen;
  };
  const TCase cases[] = {
      {"empty.mp4", "", false},
      {"text.avi", "This is a note, not a video.\n", false},
      {"noise.mkv", noise(20000), false},
      {"header-only.mp4", bytes.substr(0, 64), false},
      {"truncated.mp4", bytes.substr(0, bytes.size() / 3), true},
      {"zeroed-middle.mp4", zeroedMiddle, true},
      {"scrambled.mp4", scrambledMiddle, true},
      {"riff-noise.wav", "RIFF\xff\xff\xff\xffWAVEfmt " + noise(4000), true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path file = Dir() / c.Name;
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // LoadFile reads them.
    std::ofstream(file, std::ios::binary) << c.Content;
    const bool opened = probe_.LoadFile(file.string());
    // A refusal must carry a reason and leave no streams behind.
    if (!opened) {
      EXPECT_FALSE(probe_.LastErrMsg().empty());
      EXPECT_EQ(probe_.StreamCount(), -1);
      continue;
    }
    // A refused case that opened fails here but still goes on to be decoded.
    EXPECT_TRUE(c.MayOpen) << "opened: " << probe_.FileInfoText();
    (void)probe_.FileInfoText();
    int pictures = 0;
    // Decoding is capped at 1000 pictures so a decoder that never reports an end fails the check
    // below instead of hanging.
    if (probe_.FirstVideoStreamIndex() >= 0)
      while (probe_.Decode() && pictures < 1000) ++pictures;
    EXPECT_LT(pictures, 1000);
    (void)probe_.DecodePreviousKeyFrame();
    (void)probe_.DecodePreviousFrame();
  }
  // The reason for a missing file is its path followed by the system's error text.
  EXPECT_FALSE(probe_.LoadFile((Dir() / "missing.mp4").string()));
  EXPECT_EQ(probe_.LastErrMsg(), (Dir() / "missing.mp4").string() + ": No such file or directory");
  // A folder is not a media file, and opening it fails with some reason.
  EXPECT_FALSE(probe_.LoadFile(Dir().string()));
  EXPECT_FALSE(probe_.LastErrMsg().empty());
}

TEST_F(ProbeTest, OpenFailuresGoToTheLogWithTheProbeAsSender) {
  struct TEntry {
    TObject* Sender;
    TLogLevel Level;
    std::string Text;
  };
  std::vector<TEntry> entries;
  // Every log line is collected together with its sender and level.
  GetLogger()->OnLog = [&](TObject* Sender, DWORD, TLogLevel ALevel, const std::string& AText) {
    entries.push_back({Sender, ALevel, AText});
  };
  const fs::path file = Dir() / "note.mp4";
  std::ofstream(file) << "not a video";
  EXPECT_FALSE(probe_.LoadFile(file.string()));
  // Cleared before the checks, so the handler, which captures the local vector, is never called
  // after the case returns.
  GetLogger()->OnLog = nullptr;
  const std::string expected = file.string() + ": Invalid data found when processing input";
  EXPECT_EQ(probe_.LastErrMsg(), expected);
  bool logged = false;
  // One entry must match all three: the probe as sender, the error level and the same text as
  // LastErrMsg.
  for (const TEntry& e : entries) logged = logged || (e.Sender == &probe_ && e.Level == TLogLevel::llError && e.Text == expected);
  EXPECT_TRUE(logged);
}

TEST_F(ProbeTest, FileDeletedWhileOpen) {
  const fs::path file = Dir() / "gone.mp4";
  fs::copy_file(fixtures::Mp4(), file);
  ASSERT_TRUE(probe_.LoadFile(file.string()));
  // On POSIX the open handle keeps the removed file's data readable.
  fs::remove(file);
  int pictures = 0;
  while (probe_.Decode()) ++pictures;
  // 50 pictures, the whole file at 25 a second (2 s): nothing is lost after the removal.
  EXPECT_EQ(pictures, 50);
  EXPECT_FALSE(probe_.FileInfoText().empty());
}

TEST_F(ProbeTest, HandedInContextIsReadOnly) {
  AVFormatContext* context = nullptr;
  // The context is opened and analysed outside the probe, and this case stays its owner.
  ASSERT_EQ(OpenInputFile(&context, fixtures::Mp4(), nullptr, nullptr), 0);
  ASSERT_GE(av::avformat_find_stream_info(context, nullptr), 0);
  probe_.SetFileHandle(context);
  EXPECT_EQ(probe_.StreamCount(), 2);
  // With a handed-in context, Decode and Seek throw, since both would need to move in the file.
  EXPECT_THROW(probe_.Decode(), Exception);
  EXPECT_EQ(probe_.LastErrMsg(), "file cannot be seeked, handle is readonly.");
  EXPECT_THROW(probe_.Seek(0), Exception);
  probe_.CloseFile();
  // After CloseFile the context is still intact, so the probe neither freed nor emptied it.
  // CloseInputFile then releases it.
  EXPECT_EQ(context->nb_streams, 2u) << "the context is still the owner's";
  CloseInputFile(&context);
}

// ---- seeking and decoding ----

// Pictures of the test file: 25 a second, a key frame every 12 pictures, no B-frames.
constexpr int64_t Frame = 40000;
// 12 × 40000 = 480000, so key frames fall at 0, 480000, 960000, 1440000 and 1920000.
constexpr int64_t Gop = 12 * Frame;

// Bytes of picture AIndex of the command-line decoder's reference (160x120, B, G, R).
std::string ReferencePicture(const std::string& AReference, int AIndex) {
  // 160 × 120 × 3 = 57600 bytes a picture, so picture 1 starts at byte 57600.
  const size_t size = 160 * 120 * 3;
  return AReference.substr(size * AIndex, size);
}

// Mean absolute difference between the bitmap and a reference picture.
double Difference(TBitmap& ABitmap, const std::string& APicture) {
  // The sum runs over 480 bytes a row and 120 rows; the bitmap must be 160x120 at three bytes a
  // pixel.
  double sum = 0;
  for (int y = 0; y < 120; ++y) {
    const auto* row = static_cast<const uint8_t*>(ABitmap.ScanLine(y));
    for (int x = 0; x < 160 * 3; ++x) sum += std::abs(row[x] - static_cast<uint8_t>(APicture[y * 160 * 3 + x]));
  }
  // The result is the mean difference per byte on a 0–255 scale: 0 for identical pictures.
  return sum / (160 * 120 * 3);
}

TEST_F(ProbeTest, DecodingStepsAndSeeks) {
  const std::string file = fixtures::Mp4();
  ASSERT_EQ(fixtures::KeyFrameTimes(file), (std::vector<long long>{0, Gop, 2 * Gop, 3 * Gop, 4 * Gop}));
  ASSERT_TRUE(probe_.LoadFile(file));
  // Nothing is ready until the first Decode.
  EXPECT_FALSE(probe_.FrameInfo().Ready);

  ASSERT_TRUE(probe_.Decode());
  EXPECT_EQ(probe_.FrameInfo().PTS, 0);
  EXPECT_TRUE(probe_.FrameInfo().IsKeyFrame);
  EXPECT_EQ(probe_.FrameInfo().PictureType, TPictureType::ptI);
  EXPECT_EQ(probe_.FrameInfo().Width, 160);
  // There is no key frame before the first picture, so the call returns the first picture again.
  EXPECT_TRUE(probe_.DecodePreviousKeyFrame()) << "on the first picture it ends with the first picture";
  EXPECT_EQ(probe_.FrameInfo().PTS, 0);

  ASSERT_TRUE(probe_.Decode());
  ASSERT_TRUE(probe_.Decode());
  EXPECT_EQ(probe_.FrameInfo().PTS, 2 * Frame);
  EXPECT_EQ(probe_.FrameInfo().PictureType, TPictureType::ptP);
  ASSERT_TRUE(probe_.DecodePreviousFrame());
  EXPECT_EQ(probe_.FrameInfo().PTS, Frame) << "the third picture's previous one is the second";

  struct TSeekCase {
    int64_t Time;
    TSeekFlags Flags;
    int64_t Landing;
  };
  // 1000000 backward lands on 960000, the last key frame before it. 960000 forward is exact.
  // 520000 backward goes back to 480000.
  const TSeekCase seeks[] = {
      {1000000, {TSeekFlag::sfBackward}, 2 * Gop},
      {2 * Gop, {}, 2 * Gop},
      {0, {}, 0},
      {Gop + Frame, {TSeekFlag::sfBackward}, Gop},
  };
  for (const TSeekCase& s : seeks) {
    SCOPED_TRACE(s.Time);
    ASSERT_TRUE(probe_.Seek(s.Time, s.Flags)) << probe_.LastErrMsg();
    // A seek leaves no picture ready until the next Decode.
    EXPECT_FALSE(probe_.FrameInfo().Ready);
    ASSERT_TRUE(probe_.Decode());
    EXPECT_EQ(probe_.FrameInfo().PTS, s.Landing);
    EXPECT_TRUE(probe_.FrameInfo().IsKeyFrame);
  }

  // The loop ended at 480000, so the next key frames are 960000 and then 1440000.
  ASSERT_TRUE(probe_.DecodeNextKeyFrame());
  EXPECT_EQ(probe_.FrameInfo().PTS, 2 * Gop);
  ASSERT_TRUE(probe_.DecodeNextKeyFrame());
  EXPECT_EQ(probe_.FrameInfo().PTS, 3 * Gop);
  ASSERT_TRUE(probe_.DecodePreviousKeyFrame());
  EXPECT_EQ(probe_.FrameInfo().PTS, 2 * Gop);
  // One picture after 960000 the previous key frame is the group's own, not the one before.
  ASSERT_TRUE(probe_.Decode());
  ASSERT_TRUE(probe_.DecodePreviousKeyFrame()) << "from inside a group: its own key frame";
  EXPECT_EQ(probe_.FrameInfo().PTS, 2 * Gop);
  // The picture before 960000 is 920000, the last one of the previous group.
  ASSERT_TRUE(probe_.DecodePreviousFrame()) << "across a key frame";
  EXPECT_EQ(probe_.FrameInfo().PTS, 2 * Gop - Frame);
}

TEST_F(ProbeTest, EndOfFileStopsUntilTheNextSeek) {
  ASSERT_TRUE(probe_.LoadFile(fixtures::Mp4()));
  int pictures = 0;
  while (probe_.Decode()) ++pictures;
  // 50 pictures of 40000 microseconds make the file's 2 s.
  EXPECT_EQ(pictures, 50);
  EXPECT_TRUE(probe_.Eof());
  EXPECT_EQ(probe_.LastErrMsg(), "stream eof reached.");
  const int64_t position = probe_.Position();
  // A further Decode after the end reads nothing, so Position stays where it was.
  EXPECT_FALSE(probe_.Decode());
  EXPECT_EQ(probe_.Position(), position) << "nothing is read after the end";
  // From the end, the last key frame is 4 × 480000 = 1920000.
  EXPECT_TRUE(probe_.DecodePreviousKeyFrame()) << "from the end, the last key frame";
  EXPECT_EQ(probe_.FrameInfo().PTS, 4 * Gop);
  // A seek clears the end state, and decoding starts again from the first picture.
  ASSERT_TRUE(probe_.Seek(0));
  EXPECT_FALSE(probe_.Eof());
  EXPECT_TRUE(probe_.Decode());
  EXPECT_EQ(probe_.FrameInfo().PTS, 0);
}

TEST_F(ProbeTest, SeekingOtherContainers) {
  for (const char* name : {"av.avi", "av.mkv", "av.mpg", "av.flv"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(probe_.LoadFile(fixtures::Container(name)));
    ASSERT_TRUE(probe_.Seek(1000000, {TSeekFlag::sfBackward}));
    ASSERT_TRUE(probe_.Decode());
    EXPECT_TRUE(probe_.FrameInfo().IsKeyFrame);
    // Within a group of the target: a program stream's seek finds a packet by its time, and
    // decoding starts at the next key frame.
    EXPECT_LE(std::llabs(probe_.FrameInfo().PTS - 1000000), Gop + Frame) << probe_.FrameInfo().PTS;
    ASSERT_TRUE(probe_.Decode());
    ASSERT_TRUE(probe_.Decode());
    const int64_t third = probe_.FrameInfo().PTS;
    ASSERT_TRUE(probe_.DecodePreviousFrame());
    // After a seek, stepping back from the third picture gives the one 40000 earlier.
    EXPECT_EQ(probe_.FrameInfo().PTS, third - Frame);
  }
}

// Files whose key frames are far apart: a transport stream (no index of key frames) with key
// frames at 0 and 2.92 s of 8 s, and a variable-rate MP4 with B-frames and key frames at 0 and
// 1 s of 8 s.
std::string SparseKeyFramesTs() {
  // -g 1000 in 8 s of 200 pictures puts no key frame anywhere but the two forced ones.
  return fixtures::Make("sparse-keys.ts", "-f lavfi -i testsrc=size=160x120:rate=25:duration=8 -c:v libx264 "
                                          "-g 1000 -keyint_min 1000 -sc_threshold 0 -force_key_frames 0,2.92 -bf 0 "
                                          "-f mpegts");
}
std::string SparseKeyFramesVfrMp4() {
  // The select keeps the first 50 pictures (up to 1.96 s) and then every third one, so the rate
  // drops after that point.
  return fixtures::Make("sparse-keys-vfr.mp4",
                        "-f lavfi -i testsrc=size=160x120:rate=25:duration=8 -vf select='lt(n\\,50)+not(mod(n\\,3))' "
                        "-fps_mode vfr -c:v libx264 -g 1000 -keyint_min 1000 -sc_threshold 0 -force_key_frames 0,1 "
                        "-bf 2 -f mp4");
}

// Wherever the target lies, a seek lands on the nearest key frame at or before it (a forward
// seek: the first at or after it when there is one) and decoding goes on from there.
TEST_F(ProbeTest, SeeksLandOnAUsableKeyFrame) {
  struct TCase {
    std::string File;
    int64_t Time;
    TSeekFlags Flags;
    int64_t Landing;  // the key frame's time from the stream's start
  };
  // Each landing follows from the only two key frames. Past 2.92 s no key frame follows, so both
  // directions land on 2920000. At 2 s, backward lands on 0 and forward on 2920000. At 0.5 s in
  // the mp4, forward lands on 1000000.
  const TCase cases[] = {
      {SparseKeyFramesTs(), 5060000, {TSeekFlag::sfBackward}, 2920000},
      {SparseKeyFramesTs(), 5060000, {}, 2920000},
      {SparseKeyFramesTs(), 7590000, {TSeekFlag::sfBackward}, 2920000},
      {SparseKeyFramesTs(), 7590000, {}, 2920000},
      {SparseKeyFramesTs(), 2000000, {TSeekFlag::sfBackward}, 0},
      {SparseKeyFramesTs(), 2000000, {}, 2920000},
      {SparseKeyFramesTs(), 0, {}, 0},
      {SparseKeyFramesVfrMp4(), 2000000, {}, 1000000},
      {SparseKeyFramesVfrMp4(), 4000000, {}, 1000000},
      {SparseKeyFramesVfrMp4(), 6000000, {TSeekFlag::sfBackward}, 1000000},
      {SparseKeyFramesVfrMp4(), 500000, {}, 1000000},
  };
  // Each file holds its two key frames (read once a file: the cases share two files).
  for (const std::string& file : {SparseKeyFramesTs(), SparseKeyFramesVfrMp4()}) {
    ASSERT_EQ(fixtures::KeyFrameTimes(file).size(), 2u) << file;
  }
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File + " at " + std::to_string(c.Time) + (c.Flags.Empty() ? " forward" : " backward"));
    ASSERT_TRUE(probe_.LoadFile(c.File)) << probe_.LastErrMsg();
    ASSERT_TRUE(probe_.Seek(c.Time, c.Flags)) << probe_.LastErrMsg();
    ASSERT_TRUE(probe_.Decode()) << probe_.LastErrMsg();
    EXPECT_TRUE(probe_.FrameInfo().IsKeyFrame);
    // A tolerance of 1000 microseconds allows for time-base rounding.
    EXPECT_NEAR(probe_.FrameInfo().PTS, c.Landing, 1000);
    const int64_t key = probe_.FrameInfo().PTS;
    ASSERT_TRUE(probe_.Decode()) << "decoding goes on after the key frame";
    EXPECT_GT(probe_.FrameInfo().PTS, key);
    // The picture after the key frame must be an ordinary one, so decoding did not jump to another
    // key frame.
    EXPECT_FALSE(probe_.FrameInfo().IsKeyFrame);
  }
  // Without a key frame after the current picture there is no next one.
  ASSERT_TRUE(probe_.LoadFile(SparseKeyFramesTs()));
  // This lands on 2920000, after which the file holds no further key frame.
  ASSERT_TRUE(probe_.Seek(3000000, {TSeekFlag::sfBackward}));
  ASSERT_TRUE(probe_.Decode());
  EXPECT_FALSE(probe_.DecodeNextKeyFrame());
}

// The last error is the reason an operation failed, never a diagnostic line logged after it.
TEST_F(ProbeTest, LastErrorIsTheFailureNotADiagnostic) {
  ASSERT_TRUE(probe_.LoadFile(fixtures::Mp4()));
  std::vector<std::string> logged;
  GetLogger()->OnLog = [&](TObject*, DWORD, TLogLevel, const std::string& AText) { logged.push_back(AText); };
  const TLogLevel level = GetLogger()->LogLevel();
  // At the debug level the seek also logs a line of its own.
  GetLogger()->SetLogLevel(TLogLevel::llDebug);
  // Byte seeks fail on this MP4.
  EXPECT_FALSE(probe_.Seek(1000, {TSeekFlag::sfByte})) << "this container has no byte positions";
  GetLogger()->SetLogLevel(level);
  GetLogger()->OnLog = nullptr;
  EXPECT_EQ(probe_.LastErrMsg(), "could not seek to position 1000 bytes");
  ASSERT_FALSE(logged.empty());
  // rfind at 0 is a prefix test: the last logged line is the position line, yet LastErrMsg keeps
  // the failure's reason.
  EXPECT_EQ(logged.back().rfind("seek to position ", 0), 0u) << "the position line is still logged: " << logged.back();

  // A later operation's end-of-file is its own reason.
  ASSERT_TRUE(probe_.Seek(0));
  while (probe_.Decode()) {
  }
  EXPECT_EQ(probe_.LastErrMsg(), "stream eof reached.");
}

// The stream records name the codec as the command-line probe does, not the decoder the
// libraries picked for it.
TEST_F(ProbeTest, StreamRecordsNameTheCodec) {
  const fs::path subtitles = Dir() / "cues.srt";
  std::ofstream(subtitles) << "1\n00:00:00,000 --> 00:00:01,000\nHello\n\n";
  // The video, sound and subtitle streams are mapped in that order, so their indexes are 0, 1 and
  // 2.
  const std::string file =
      fixtures::Make("msmpeg4-mp3-srt.mkv", "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -f lavfi -i "
                                            "sine=duration=1 -i " + fixtures::Quoted(subtitles.string()) +
                                            " -map 0 -map 1 -map 2 -c:v msmpeg4 -c:a libmp3lame -c:s srt -f matroska");
  const auto expected = fixtures::Probe(file);
  ASSERT_TRUE(probe_.LoadFile(file)) << probe_.LastErrMsg();
  const std::string names[] = {probe_.FirstVideoStreamInfo().CodecName, probe_.FirstAudioStreamInfo().CodecName,
                               probe_.FirstSubtitleStreamInfo().CodecName};
  const char* codecs[] = {"msmpeg4v3", "mp3", "subrip"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(codecs[i]);
    // This first confirms the command-line names, then compares them with the probe's names up to
    // their first '('.
    EXPECT_EQ(expected.at("streams.stream." + std::to_string(i) + ".codec_name"), codecs[i]);
    EXPECT_EQ(names[i].substr(0, names[i].find('(')), codecs[i]) << names[i];
  }
}

TEST_F(ProbeTest, CopyToBitmapMatchesTheDecodedReference) {
  const std::string file = fixtures::Mp4();
  // The reference holds the first three pictures as B, G, R bytes.
  const std::string reference = fixtures::DecodedBGR(file, 3);
  ASSERT_EQ(reference.size(), 3u * 160 * 120 * 3);
  ASSERT_TRUE(probe_.LoadFile(file));

  TBitmap bitmap;
  // With nothing decoded, the copy fails with a reason and leaves the bitmap empty.
  EXPECT_FALSE(probe_.CopyToBitmap(&bitmap));
  EXPECT_EQ(probe_.LastErrMsg(), "picture not ready, please decode first");
  EXPECT_EQ(bitmap.Width(), 0);

  // Decoding three pictures and stepping back one leaves the second picture, index 1, current.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(probe_.Decode());
  ASSERT_TRUE(probe_.DecodePreviousFrame());
  ASSERT_TRUE(probe_.CopyToBitmap(&bitmap));
  EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_EQ(bitmap.Width(), 160);
  EXPECT_EQ(bitmap.Height(), 120);
  const double second = Difference(bitmap, ReferencePicture(reference, 1));
  const double first = Difference(bitmap, ReferencePicture(reference, 0));
  EXPECT_LT(second, 0.5) << "the second picture";
  // The first picture must differ at least four times as much, so a copy of the wrong neighbour
  // cannot pass.
  EXPECT_GT(first, 4 * second) << "and not the first";
}

}  // namespace
