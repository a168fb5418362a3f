// Conversions to sound-only files (as the audio presets ask: no video), checked with ffprobe, and the audio path's conversions: sample
// rate change keeping the length, channel change, volume, and the sound placed at its times through
// a late start, holes and an overlap.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "Src/FFmpegLogger.h"
#include "TranscodeTestSupport.h"

namespace {

using namespace transcodetest;

struct TAudioConversion {
  const char* Name;
  const char* File;
  TOptions Options;
  const char* Format;
  const char* Codec;
  int SampleRate, Channels;
};

void PrintTo(const TAudioConversion& AConversion, std::ostream* AOut) { *AOut << AConversion.Name; }

class AudioConversion : public Transcode, public ::testing::WithParamInterface<TAudioConversion> {};

TEST_P(AudioConversion, ProducesOnlySoundOfTheAskedKind) {
  const TAudioConversion& c = GetParam();
  auto engine = enginetest::NewEngine();
  const std::string out = Out(c.File);
  const TJobResult result = RunJob(*engine, {Clip()}, c.Options, out);
  ASSERT_TRUE(result.Started) << result.Error;
  ASSERT_TRUE(result.Finished) << result.Error;

  const auto probe = Probe(out);
  const std::string format = Value(probe, "format.format_name");
  EXPECT_EQ(format.substr(0, format.find(',')), c.Format);
  EXPECT_EQ(StreamOf(probe, "video"), -1);
  EXPECT_EQ(StreamValue(probe, "audio", "codec_name"), c.Codec);
  EXPECT_EQ(StreamValue(probe, "audio", "sample_rate"), std::to_string(c.SampleRate));
  EXPECT_EQ(StreamValue(probe, "audio", "channels"), std::to_string(c.Channels));
  // The sound's length, its samples counted.
  const fixtures::TCoded coded = fixtures::Coded(out);
  EXPECT_EQ(coded.SampleRate, c.SampleRate);
  EXPECT_NEAR(coded.SoundSeconds(), 3.0, 0.1);
}

const TAudioConversion AudioConversions[] = {
    {"Mp3", "a.mp3", {{"vn", "1"}, {"ab", "128k"}, {"ar", "44100"}}, "mp3", "mp3", 44100, 2},
    {"Wav", "a.wav", {{"vn", "1"}}, "wav", "pcm_s16le", 48000, 2},
    {"WavMono22k", "m.wav", {{"vn", "1"}, {"ar", "22050"}, {"ac", "1"}}, "wav", "pcm_s16le", 22050, 1},
    {"Flac", "a.flac", {{"vn", "1"}}, "flac", "flac", 48000, 2},
    {"Ogg", "a.ogg", {{"vn", "1"}, {"acodec", "libvorbis"}}, "ogg", "vorbis", 48000, 2},
    {"Ac3", "a.ac3", {{"vn", "1"}, {"ab", "192k"}}, "ac3", "ac3", 48000, 2},
    {"M4a", "a.m4a", {{"vn", "1"}, {"acodec", "aac"}, {"ab", "128k"}}, "mov", "aac", 48000, 2},
    {"Wma", "a.wma", {{"vn", "1"}, {"ar", "44100"}}, "asf", "wmav2", 44100, 2},
};

INSTANTIATE_TEST_SUITE_P(Table, AudioConversion, ::testing::ValuesIn(AudioConversions),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// Peak absolute 16-bit sample of a file's first seconds, decoded by the command-line tool.
int PeakSample(const std::string& AFile) {
  const std::string raw = fixtures::Run("ffmpeg -nostdin -v error -i " + fixtures::Quoted(AFile) +
                                        " -f s16le -ac 1 -");
  int peak = 0;
  for (size_t i = 0; i + 1 < raw.size(); i += 2) {
    const int16_t v = static_cast<int16_t>(static_cast<uint8_t>(raw[i]) | (static_cast<uint8_t>(raw[i + 1]) << 8));
    peak = std::max(peak, std::abs(static_cast<int>(v)));
  }
  return peak;
}

TEST_F(Transcode, ResamplingFrom48To44kKeepsTheLength) {
  auto engine = enginetest::NewEngine();
  const std::string out = Out("r.wav");
  const TJobResult result = RunJob(*engine, {Clip()}, {{"ar", "44100"}}, out);
  ASSERT_TRUE(result.Finished) << result.Error;
  const auto probe = Probe(out);
  EXPECT_EQ(StreamValue(probe, "audio", "sample_rate"), "44100");
  // 3 s at 44.1 kHz, within a few milliseconds.
  EXPECT_NEAR(static_cast<double>(DecodedAudioSamples(out)), 3 * 44100.0, 44100 * 0.01);
}

TEST_F(Transcode, VolumeScalesTheSamplesInEveryFormat) {
  const int reference = PeakSample(Clip());
  ASSERT_GT(reference, 1000);
  struct TCase {
    const char* File;
    const char* Codec;  // a 16-bit integer and a float encoder
  };
  for (const TCase& c : {TCase{"half.wav", "pcm_s16le"}, TCase{"half-f.wav", "pcm_f32le"}}) {
    SCOPED_TRACE(c.File);
    auto engine = enginetest::NewEngine();
    engine->SetAudioVolume(128);
    const std::string out = Out(c.File);
    const TJobResult result = RunJob(*engine, {Clip()}, {{"acodec", c.Codec}}, out);
    ASSERT_TRUE(result.Finished) << result.Error;
    EXPECT_NEAR(PeakSample(out), reference / 2.0, reference * 0.03);
  }
}

// Inputs with two sound tracks that differ in rate and channels: the output's sound format is the
// one of the track it encodes (the first, unless a map names another), whatever the other holds.
std::string StereoThenMono8k() {
  return fixtures::Make("stereo48k-mono8k.mkv",
                        "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=2 "
                        "-f lavfi -i sine=frequency=880:sample_rate=8000:duration=2 "
                        "-map 0 -map 1 -ac:a:0 2 -ac:a:1 1 -c:a pcm_s16le -f matroska");
}
std::string Vorbis44kThen22k() {
  return fixtures::Make("vorbis44k-22k.mkv",
                        "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 "
                        "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 "
                        "-f lavfi -i sine=frequency=880:sample_rate=22050:duration=2 "
                        "-map 0 -map 1 -map 2 -ac 2 -c:v mpeg4 -c:a libvorbis -f matroska");
}

TEST_F(Transcode, SoundSettingsComeFromTheEncodedTrack) {
  struct TCase {
    const char* Name;
    std::string Input;
    TOptions Options;
    const char* Output;
    int SampleRate, Channels;
  };
  const TCase cases[] = {
      {"first of two", StereoThenMono8k(), {}, "first.wav", 48000, 2},
      {"first of two, encoder's rates", StereoThenMono8k(), {}, "first.mp3", 48000, 2},
      {"with video", Vorbis44kThen22k(), {{"acodec", "libmp3lame"}}, "first.avi", 44100, 2},
      {"mapped second", StereoThenMono8k(), {{"map", "0:1"}}, "second.wav", 8000, 1},
      {"given rate kept", StereoThenMono8k(), {{"ar", "22050"}}, "given.wav", 22050, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto engine = enginetest::NewEngine();
    const std::string out = Out(c.Output);
    const TJobResult result = RunJob(*engine, {c.Input}, c.Options, out);
    ASSERT_TRUE(result.Finished) << result.Error;
    const auto probe = Probe(out);
    EXPECT_EQ(StreamValue(probe, "audio", "sample_rate"), std::to_string(c.SampleRate));
    EXPECT_EQ(StreamValue(probe, "audio", "channels"), std::to_string(c.Channels));
    EXPECT_NEAR(DecodedAudioSamples(out) / static_cast<double>(c.SampleRate), 2.0, 0.1);
  }
}

// An input opened at a start position is read from the key frame before it: the sound from there
// to the start position is cut off, so the output's sound starts with the sound due at the start
// position and lines up with the pictures.
TEST_F(Transcode, SoundBeforeAnInputsStartPositionIsCutOff) {
  auto engine = enginetest::NewEngine();
  const std::string out = Out("from-1s.wav");
  const TJobResult result = RunJob(*engine, {Clip()}, {{"vn", "1"}}, out, false, {{"ss", "1.1"}});
  ASSERT_TRUE(result.Finished) << result.Error;
  EXPECT_NEAR(DecodedAudioSamples(out) / 48000.0, 1.9, 0.005);
}

// Four seconds of a 48 kHz sound (16-bit PCM, in steps of 10 ms), silent but for the last 0.1 s of
// every second, a 1 kHz beep, beside a picture from 0 s on; the sound's times are moved so that
// it starts 0.25 s after the picture, its second second 2 s later still (a hole), its third 7 ms
// later again (a hole shorter than most encoders' frames) and its fourth 5 ms back (an overlap).
// Each hole and the overlap follow a beep's last sample. The beeps are due at 1.15, 4.15, 5.157
// and 6.152 s.
std::string SoundWithHolesClip() {
  return fixtures::Make("sound-with-holes.mkv",
                        "-f lavfi -i color=c=gray:s=32x32:r=5:d=6.4 -itsoffset 0.25 -f lavfi -i " +
                            fixtures::Quoted("sine=f=1000:sample_rate=48000:samples_per_frame=480:d=4,"
                                             "volume=volume=0:enable='lt(mod(t,1),0.895)',"
                                             "asetpts='PTS+(2*gte(T,0.995)+0.007*gte(T,1.995)"
                                             "-0.005*gte(T,2.995))/TB'") +
                            " -fps_mode passthrough -c:v mpeg4 -c:a pcm_s16le -f matroska");
}

// The 16-bit mono samples of a WAV file, read from its data chunk.
std::vector<int16_t> WavSamples(const std::string& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    uint32_t size = 0;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    if (bytes.compare(at, 4, "data") == 0) {
      const size_t end = std::min(bytes.size(), at + 8 + size);
      for (size_t i = at + 8; i + 1 < end; i += 2)
        samples.push_back(
            static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8)));
      break;
    }
    at += 8 + size + (size & 1);
  }
  return samples;
}

// The samples at which the beeps start: the first loud one after at least 10 ms of quiet ones.
std::vector<long> BeepStarts(const std::vector<int16_t>& ASamples, int ARate) {
  std::vector<long> starts;
  long quiet = ARate;
  for (size_t i = 0; i < ASamples.size(); ++i) {
    if (std::abs(ASamples[i]) < 1000) {
      ++quiet;
      continue;
    }
    if (quiet >= ARate / 100) starts.push_back(static_cast<long>(i));
    quiet = 0;
  }
  return starts;
}

// Sound written without times (WAV) is laid out as its times ask, counted in samples: silence
// before a late start and in the 2 s hole, through a change of rate too, while the sound runs on
// over the small hole and the overlap (a few milliseconds, no more than noisy times give). With
// drift handling ("async") the same: only what passes its threshold is corrected.
TEST_F(Transcode, SoundIsPlacedAtItsTimesThroughALateStartHolesAndAnOverlap) {
  struct TCase {
    const char* Name;
    int Rate;
    const char* Async;  // nullptr: none
    std::vector<double> Beeps;
  };
  const TCase cases[] = {
      {"48 kHz", 48000, nullptr, {1.15, 4.15, 5.15, 6.15}},
      {"44.1 kHz", 44100, nullptr, {1.15, 4.15, 5.15, 6.15}},
      {"async", 48000, "1", {1.15, 4.15, 5.15, 6.15}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto engine = enginetest::NewEngine();
    const std::string out = Out(std::string(c.Name) + ".wav");
    TOptions options = {{"vn", "1"}, {"acodec", "pcm_s16le"}, {"ac", "1"}, {"ar", std::to_string(c.Rate)}};
    if (c.Async) options.emplace_back("async", c.Async);
    const TJobResult result = RunJob(*engine, {SoundWithHolesClip()}, options, out);
    ASSERT_TRUE(result.Finished) << result.Error;
    const std::vector<int16_t> samples = WavSamples(out);
    const std::vector<long> starts = BeepStarts(samples, c.Rate);
    ASSERT_EQ(starts.size(), c.Beeps.size()) << testing::PrintToString(starts);
    // A beep's first loud sample comes a few samples after its start (the wave rises from 0).
    for (size_t i = 0; i < starts.size(); ++i)
      EXPECT_NEAR(starts[i], c.Beeps[i] * c.Rate + 3, 4) << "beep " << i;
    // The sound ends where its last sample is due, with its last beep.
    EXPECT_NEAR(static_cast<double>(samples.size()), (c.Beeps.back() + 0.1) * c.Rate, c.Rate * 0.001);
  }
}

// ---- continuous sound: noisy times and damaged times ----------------------------------------------

// Six seconds of a 1 kHz tone, 16-bit PCM in packets of 1024 samples: at 48 kHz in Matroska with
// its times (whole milliseconds) moved by 0, 1 and 2 ms in turn, as live captures write them; at
// 44.1 kHz in FLV with its times cut to the whole millisecond (a packet every 23.2 ms, from 1 s:
// 999.5 ms later, rounded).
std::string JitteredTone() {
  return fixtures::Make("tone-jittered.mkv",
                        "-f lavfi -i sine=f=1000:sample_rate=48000:samples_per_frame=1024:d=6 -c:a pcm_s16le "
                        "-bsf:a " + fixtures::Quoted("setts=ts=PTS+mod(N\\,3)") + " -f matroska");
}
std::string WholeMillisecondTone() {
  return fixtures::Make("tone-whole-ms.flv", "-copyts -f lavfi -i " +
                                                fixtures::Quoted("sine=f=1000:sample_rate=44100:samples_per_frame=1024:"
                                                                 "d=6,asetpts=PTS+44078") +
                                                " -c:a pcm_s16le -f flv");
}

// Eight seconds of the tone as MP3 in Matroska, a cluster a second (with APictures, beside a small
// picture at 5 a second, MPEG-4 with a key picture a second and reordered pictures, whose decoding
// times the demuxer reckons from the presentation times before them).
std::string ClusteredTone(bool APictures) {
  if (!APictures)
    return fixtures::Make("tone-8s-clusters.mkv", "-f lavfi -i sine=f=1000:sample_rate=48000:d=8 -ac 1 -c:a libmp3lame "
                                                 "-b:a 64k -cluster_time_limit 1000 -f matroska");
  return fixtures::Make("clip-8s-clusters.mkv",
                        "-f lavfi -i color=c=gray:s=32x32:r=5:d=8 -f lavfi -i sine=f=1000:sample_rate=48000:d=8 "
                        "-ac 1 -c:v mpeg4 -g 5 -bf 2 -c:a libmp3lame -b:a 64k -cluster_time_limit 1000 -f matroska");
}

// The length of the Matroska number at AAt (its first byte's leading zeros tell it) and its value
// (with the length's marker taken out).
std::pair<int, uint64_t> MatroskaNumber(const std::string& ABytes, size_t AAt) {
  const auto first = static_cast<uint8_t>(ABytes[AAt]);
  int length = 1;
  while (length < 8 && !(first & (0x80 >> (length - 1)))) ++length;
  uint64_t value = first & ((0x80 >> (length - 1)) - 1);
  for (int i = 1; i < length; ++i) value = value << 8 | static_cast<uint8_t>(ABytes[AAt + i]);
  return {length, value};
}

// The Matroska file ASource with the times of some clusters moved: cluster i of AClusters moved
// AMovesMs[i] on (the last of them for the rest; back when below 0), or to 65.5 s for 0xFFFF,
// their two bytes set to 0xFFFF. Written as AName and the clusters moved.
std::string MovedClusters(const std::string& ASource, std::string AName, const std::vector<int>& AClusters,
                          const std::vector<int>& AMovesMs) {
  std::string bytes = fixtures::Bytes(ASource);
  int cluster = 0;
  for (size_t at = bytes.find("\x1F\x43\xB6\x75"); at != std::string::npos;
       at = bytes.find("\x1F\x43\xB6\x75", at + 4), ++cluster) {
    const auto which = std::find(AClusters.begin(), AClusters.end(), cluster);
    if (which == AClusters.end()) continue;
    const int move = AMovesMs[std::min(static_cast<size_t>(which - AClusters.begin()), AMovesMs.size() - 1)];
    // The cluster's size, its CRC, then its time: 0xE7, a length of two bytes (0x82), the milliseconds.
    size_t time = at + 4 + MatroskaNumber(bytes, at + 4).first;
    if (bytes.compare(time, 2, "\xBF\x84") == 0) time += 6;
    if (bytes.compare(time, 2, "\xE7\x82") != 0) throw std::runtime_error("unexpected cluster layout");
    const int was = static_cast<uint8_t>(bytes[time + 2]) << 8 | static_cast<uint8_t>(bytes[time + 3]);
    const int ms = std::clamp(was + move, 0, 0xFFFF);
    bytes[time + 2] = static_cast<char>(ms >> 8);
    bytes[time + 3] = static_cast<char>(ms & 0xFF);
    AName += "-" + std::to_string(cluster) + (move == 0xFFFF ? "" : (move > 0 ? "+" : "") + std::to_string(move));
  }
  return fixtures::Written(AName + ".mkv", bytes);
}

// The clusters of ClusteredTone with the times of some damaged: cluster i of AClusters moved
// AForwardMs[i] on (the last of them for the rest), or (by default) to 65.5 s.
std::string DamagedTone(const std::vector<int>& AClusters, const std::vector<int>& AForwardMs = {0xFFFF},
                        bool APictures = false) {
  return MovedClusters(ClusteredTone(APictures),
                       std::string(APictures ? "clip" : "tone") + (AForwardMs[0] == 0xFFFF ? "-damaged" : "-forward"),
                       AClusters, AForwardMs);
}

// Twenty seconds of the tone, a cluster a second, whose clusters 5 to 13 were written 3 s early:
// damage that lasts longer than the look-ahead holds, and then comes back.
std::string LongDamagedTone() {
  const std::string tone = fixtures::Make("tone-20s-clusters.mkv",
                                          "-f lavfi -i sine=f=1000:sample_rate=48000:d=20 -ac 1 -c:a libmp3lame "
                                          "-b:a 64k -cluster_time_limit 1000 -f matroska");
  return MovedClusters(tone, "tone-20s-back", {5, 6, 7, 8, 9, 10, 11, 12, 13}, {-3000});
}

// ClusteredTone whose times creep 100000 s (under 28 hours) further on every second, never
// coming back: each step under the 30-hour rule, 194 hours in all, and the header states that end.
std::string CreepingTone() {
  return fixtures::Make("tone-creeping.mkv", "-i " + fixtures::Quoted(ClusteredTone(false)) + " -c copy -bsf:a " +
                                                 fixtures::Quoted("setts=ts=TS+floor(TS/1000)*100000000") +
                                                 " -f matroska");
}

// ClusteredTone in NUT, its times 2^62 ticks of 1/48000 s on: past what microseconds hold, so the
// libraries know no start.
std::string TimesPastTheLimitTone() {
  return fixtures::Make("tone-past-the-limit.nut", "-i " + fixtures::Quoted(ClusteredTone(false)) +
                                                       " -c copy -bsf:a " +
                                                       fixtures::Quoted("setts=ts=TS+4611686018427387904") + " -f nut");
}

// Eight seconds of the tone as MP3 in FLV whose every tag is timed 20 ms before the one before it
// (times running backwards, as a broken recorder writes them).
std::string BackwardTone() {
  std::string bytes = fixtures::Bytes(fixtures::Make(
      "tone-8s.flv", "-f lavfi -i sine=f=1000:sample_rate=44100:d=8 -c:a libmp3lame -b:a 64k -f flv"));
  // The header, the size of no tag before the first (4 bytes), then each tag: its kind, the size of
  // its data (3 bytes), its time (3 bytes and 1 above them), its stream (3), its data, its size.
  const auto number = [&](size_t AAt, int ASize) {
    uint32_t value = 0;
    for (int i = 0; i < ASize; ++i) value = value << 8 | static_cast<uint8_t>(bytes[AAt + i]);
    return value;
  };
  uint32_t ms = 100000;
  for (size_t at = number(5, 4) + 4; at + 11 <= bytes.size(); at += 11 + number(at + 1, 3) + 4) {
    if ((bytes[at] & 0x1F) != 8) continue;
    for (int i = 0; i < 3; ++i) bytes[at + 4 + i] = static_cast<char>(ms >> (8 * (2 - i)));
    bytes[at + 7] = static_cast<char>(ms >> 24);
    ms -= 20;
  }
  return fixtures::Written("tone-backward.flv", bytes);
}

// The clip of ClusteredTone with the presentation time of its 17th picture (in the fourth
// cluster) moved 30 s on: the block's time within its cluster, two bytes after its track number.
std::string DamagedPictureTime() {
  std::string bytes = fixtures::Bytes(ClusteredTone(true));
  int picture = 0;
  const std::string cluster = "\x1F\x43\xB6\x75";
  for (size_t at = bytes.find(cluster); at != std::string::npos; at = bytes.find(cluster, at + 4)) {
    const auto [sizeLength, size] = MatroskaNumber(bytes, at + 4);
    const size_t end = std::min(bytes.size(), at + 4 + sizeLength + size);
    // The cluster's children: its time, then simple blocks (0xA3).
    for (size_t child = at + 4 + sizeLength; child < end;) {
      const auto [idLength, id] = MatroskaNumber(bytes, child);
      const auto [lengthLength, length] = MatroskaNumber(bytes, child + idLength);
      const size_t body = child + idLength + lengthLength;
      if (static_cast<uint8_t>(bytes[child]) == 0xA3 && MatroskaNumber(bytes, body).second == 1 && picture++ == 16) {
        const size_t time = body + MatroskaNumber(bytes, body).first;
        const auto high = static_cast<uint8_t>(bytes[time]), low = static_cast<uint8_t>(bytes[time + 1]);
        const int ms = static_cast<int16_t>(high << 8 | low) + 30000;
        bytes[time] = static_cast<char>(ms >> 8);
        bytes[time + 1] = static_cast<char>(ms & 0xFF);
        return fixtures::Written("clip-picture-shown-30s-late.mkv", bytes);
      }
      child = body + length;
    }
  }
  throw std::runtime_error("unexpected cluster layout");
}

// A 1 kHz tone's continuity in a file, as the command-line tool decodes it: its phase and level in
// blocks of 10 ms (ten periods at 44.1 and 48 kHz). A sample put in or left out moves the phase of
// every later block by a step (7.5 degrees at 48 kHz); a silence is a block far below the tone. The
// first and last 50 ms (the encoders' start and end) are not judged.
struct TToneContinuity {
  int PhaseSteps = 0, SilentBlocks = 0;
  double Seconds = 0;  // of the samples decoded
};
TToneContinuity ToneContinuity(const std::string& AFile) {
  const int rate = std::atoi(StreamValue(Probe(AFile), "audio", "sample_rate").c_str());
  const std::string raw =
      fixtures::Run("ffmpeg -nostdin -v error -i " + fixtures::Quoted(AFile) + " -ac 1 -f s16le -");
  TToneContinuity result;
  if (rate <= 0) return result;
  const size_t samples = raw.size() / 2;
  result.Seconds = static_cast<double>(samples) / rate;
  const size_t block = static_cast<size_t>(rate / 100);
  std::vector<double> phase, level;
  for (size_t first = 0; first + block <= samples; first += block) {
    double i = 0, q = 0;
    for (size_t k = 0; k < block; ++k) {
      const size_t at = 2 * (first + k);
      const double x = static_cast<int16_t>(static_cast<uint8_t>(raw[at]) | (static_cast<uint8_t>(raw[at + 1]) << 8));
      const double angle = 2 * M_PI * 1000.0 * static_cast<double>(k) / rate;
      i += x * std::cos(angle);
      q += x * std::sin(angle);
    }
    phase.push_back(std::atan2(q, i));
    level.push_back(std::hypot(i, q));
  }
  if (level.size() < 12) return result;
  const double loudest = *std::max_element(level.begin(), level.end());
  for (size_t b = 5; b + 5 < level.size(); ++b) {
    if (level[b] < loudest / 4) {
      ++result.SilentBlocks;
      continue;
    }
    if (level[b - 1] >= loudest / 4 && std::fabs(std::remainder(phase[b] - phase[b - 1], 2 * M_PI)) > 2 * M_PI / 180)
      ++result.PhaseSteps;
  }
  return result;
}

// A steady sound goes through untouched whatever its times' noise (jitter, whole milliseconds):
// no sample is put in or taken out. A time damaged far past the file's end, or a few seconds on
// before the times come back (each damaged part by its own amount), or a damaged tail that never
// comes back, is no hole: the sound around it goes on as it came, none lost, and the output is as
// long as the input. A picture's damaged presentation time costs no picture and no length.
TEST_F(Transcode, ASteadySoundStaysWholeThroughNoisyAndDamagedTimes) {
  struct TCase {
    const char* Name;
    std::string Input;
    double Seconds;
    int Pictures = 0;  // of the input's picture, kept in the AVI output
  };
  const TCase cases[] = {
      {"jittered", JitteredTone(), 6},
      {"whole-ms", WholeMillisecondTone(), 6},
      {"one-damaged", DamagedTone({3}), 8},
      {"many-damaged", DamagedTone({2, 4, 6}), 8},
      {"one-forward", DamagedTone({3}, {4000}), 8},
      {"some-forward", DamagedTone({1, 2, 5}, {2500}), 8},
      // Two clusters in a row, each moved on by its own amount: each goes back by its own.
      {"two-jumps", DamagedTone({2, 3}, {4000, 2500}), 8},
      // The last cluster far on, never coming back: a damaged tail, not a hole of a minute.
      {"damaged-tail", DamagedTone({7}), 8},
      {"pictures-forward", DamagedTone({3}, {4000}, true), 8, 40},
      // One picture shown 30 s late: the output no longer than the input, every picture kept.
      {"picture-shown-late", DamagedPictureTime(), 8, 40},
      // Damage longer than the look-ahead holds, back and then on again: taken for a restart
      // until it comes back, which puts it where it belongs.
      {"long-back", LongDamagedTone(), 20},
      // Times creeping on by steps under the 30-hour rule, with a header that states their end.
      {"creeping", CreepingTone(), 8},
      // Times running backwards: each packet goes on at its stream's step.
      {"backward", BackwardTone(), 8},
      // Times past what microseconds hold: taken as no times, the tone as it comes.
      {"past-the-limit", TimesPastTheLimitTone(), 8},
  };
  for (const TCase& c : cases) {
    for (const char* extension : {"mp3", "avi"}) {
      SCOPED_TRACE(std::string(c.Name) + "." + extension);
      auto engine = enginetest::NewEngine();
      const std::string out = Out(std::string(c.Name) + "." + extension);
      const TJobResult result = RunJob(*engine, {c.Input}, {{"acodec", "libmp3lame"}, {"ab", "128k"}}, out);
      ASSERT_TRUE(result.Finished) << result.Error;
      const TToneContinuity tone = ToneContinuity(out);
      EXPECT_EQ(tone.PhaseSteps, 0);
      EXPECT_EQ(tone.SilentBlocks, 0);
      EXPECT_NEAR(tone.Seconds, c.Seconds, 0.1);
      if (c.Pictures && std::string(extension) == "avi") {
        EXPECT_EQ(fixtures::Coded(out).Pictures, c.Pictures);
      }
    }
  }
}

// Where the gap of a GapClip lies: in both streams (a recording paused), or in one of them while
// the other goes on through it.
enum class TGapIn { Both, Sound, Pictures };

// Two seconds of a small picture at 5 a second and a tone, MPEG-2 and MP3 in Matroska, whose
// second second comes AGapSeconds after the first (a recording paused that long); with AIn, only
// the sound's or only the pictures' second second does, the other stream going on through the gap.
std::string GapClip(int AGapSeconds, TGapIn AIn = TGapIn::Both) {
  const std::string gap = std::to_string(AGapSeconds);
  const std::string moved = "PTS+gte(T\\,1)*" + gap + "/TB";
  const std::string length = std::to_string(AIn == TGapIn::Both ? 2 : AGapSeconds + 2);
  const std::string pictures = "color=c=gray:s=32x32:r=5:d=" + length;
  const std::string sound = "sine=f=1000:sample_rate=48000:d=" + length;
  const char* name = AIn == TGapIn::Both ? "gap-" : AIn == TGapIn::Sound ? "sound-gap-" : "picture-gap-";
  return fixtures::Make(
      name + gap + "s.mkv",
      "-f lavfi -i " + fixtures::Quoted(AIn == TGapIn::Sound ? pictures : pictures + ",setpts=" + moved) +
          " -f lavfi -i " + fixtures::Quoted(AIn == TGapIn::Pictures ? sound : sound + ",asetpts=" + moved) +
          " -fps_mode passthrough -c:v mpeg2video -c:a libmp3lame -ac 1 -f matroska");
}

// The fills of a gap: silence for a sound-only output, copies of the last picture for a
// picture-only one, and both in an MPEG program stream (whose muxer holds what it is given of one
// stream until the other reaches it), the gap in both streams or in one while the other goes on;
// in MP4 the pictures keep the gap as one while the sound fills it. The stop case's gap is long:
// of ten hours where both streams have it.
struct TFillCase {
  const char* Name;
  TOptions Options;
  const char* Extension;
  TGapIn In = TGapIn::Both;
  int LongGap = 600;  // seconds
};
const TOptions kProgramStream = {{"vcodec", "mpeg1video"}, {"r", "25"}, {"acodec", "mp2"}};
const TFillCase kFillCases[] = {
    {"sound", {{"vn", "1"}, {"acodec", "libmp3lame"}}, "mp3"},
    {"pictures", {{"an", "1"}, {"vcodec", "mpeg1video"}, {"r", "25"}}, "mpg"},
    {"both", kProgramStream, "mpg", TGapIn::Both, 36000},
    {"sound-gap", kProgramStream, "mpg", TGapIn::Sound},
    {"picture-gap", kProgramStream, "mpg", TGapIn::Pictures},
    {"both-mp4", {{"vcodec", "mpeg4"}, {"acodec", "aac"}}, "mp4", TGapIn::Both, 36000},
    {"picture-gap-mp4", {{"vcodec", "mpeg4"}, {"acodec", "aac"}}, "mp4", TGapIn::Pictures},
};

// A long gap is filled (silence for the sound, copies of the last picture at a constant rate)
// step by step: the progress moves on while the output grows, and a stop given on a report from
// inside the fill ends it there, not hours of output later. Where both streams fill the gap, or
// one fills it while the other goes on, they go on together: what is written when the row shows
// 3 s reaches no further than the muxer's interleaving window on (the fill of one no longer went
// to the muxer whole before the other's, which it then held, while the row stood still).
TEST_F(Transcode, AStopInsideTheFillOfALongGapEndsIt) {
  for (const TFillCase& c : kFillCases) {
    SCOPED_TRACE(c.Name);
    auto engine = enginetest::NewEngine();
    engine->ReportInterval = 0;
    int64_t stoppedAt = -1;
    engine->OnProgress = [&](TObject*, int, int, int, float, float, int64_t, int64_t ACurrent, int64_t) {
      if (ACurrent > 3000000 && stoppedAt < 0) {
        stoppedAt = ACurrent;
        engine->Stop(false);
      }
    };
    const std::string out = Out(std::string("gap-stopped-") + c.Name + "." + c.Extension);
    RunJob(*engine, {GapClip(c.LongGap, c.In)}, c.Options, out);
    // The stop came from a report inside the gap, and the output ends there.
    EXPECT_GT(stoppedAt, 3000000);
    EXPECT_LT(stoppedAt, 10000000);
    EXPECT_LT(fixtures::Coded(out).Seconds(), 10.0);
  }
}

// The bytes of the files in AFolder.
uintmax_t FolderBytes(const fs::path& AFolder) {
  uintmax_t bytes = 0;
  for (const auto& entry : fs::directory_iterator(AFolder))
    if (entry.is_regular_file()) bytes += entry.file_size();
  return bytes;
}

// The checksums of everything the command-line tool decodes from a file, stream by stream (one
// checksum of all the streams together would depend on the order the tool happens to interleave
// their decoded frames in, which varies between its runs on the same bytes).
std::string DecodedChecksum(const std::string& AFile) {
  return fixtures::Run("ffmpeg -nostdin -v error -i " + fixtures::Quoted(AFile) + " -map 0 -f streamhash -hash md5 -");
}

// A pause asked from a report inside the fill of a long gap holds the fill there: the worker
// sleeps at its gate, writing and reporting nothing, until it is resumed, and then makes the
// output an unpaused run makes; a stop while it is held ends the run there.
TEST_F(Transcode, APauseInsideTheFillOfALongGapHoldsItThere) {
  using namespace std::chrono_literals;
  for (const TFillCase& c : kFillCases) {
    SCOPED_TRACE(c.Name);
    const std::string output = std::string("gap-") + c.Name + "." + c.Extension;
    const std::string unpaused = Out("unpaused-" + output);
    ASSERT_TRUE(RunJob(*enginetest::NewEngine(), {GapClip(60, c.In)}, c.Options, unpaused).Finished);
    for (const bool resume : {true, false}) {
      SCOPED_TRACE(resume ? "resumed" : "stopped");
      const fs::path held = folder / (std::string(resume ? "resumed-" : "stopped-") + c.Name);
      fs::create_directory(held);
      const std::string out = (held / output).string();
      auto engine = enginetest::NewEngine();
      engine->ReportInterval = 0;
      std::atomic<int64_t> pausedAt{-1};
      std::atomic<int> reportsSincePause{0};
      engine->OnProgress = [&](TObject*, int, int, int, float, float, int64_t, int64_t ACurrent, int64_t) {
        if (pausedAt >= 0) {
          ++reportsSincePause;
        } else if (ACurrent > 3000000) {
          pausedAt = ACurrent;
          engine->Pause();
        }
      };
      ASSERT_EQ(SetUpJob(*engine, {GapClip(60, c.In)}, c.Options, out), "");
      TThread* worker = engine->StartConvert(true);
      ASSERT_NE(worker, nullptr);
      worker->Start();
      ASSERT_TRUE(test_wait::PollUntil(
          [&] { return pausedAt >= 0 && enginetest::SleepsWithoutDeadline(worker->ThreadID()); }));
      EXPECT_LT(pausedAt, 10000000) << "paused inside the gap";
      const uintmax_t written = FolderBytes(held);
      // A fill that goes on past the pause shows here, by its reports and its bytes; a slow
      // machine can only hide such a fault, never fail a held one.
      std::this_thread::sleep_for(150ms);
      EXPECT_EQ(reportsSincePause, 0);
      EXPECT_EQ(FolderBytes(held), written);
      if (resume) {
        engine->Resume();
        // The rest of the run reports as it goes: only a run that stands still fails the wait,
        // however slowly a loaded machine lets it move.
        ASSERT_TRUE(test_wait::PollWhileMoving([&] { return engine->Terminated(); },
                                               [&] { return reportsSincePause.load(); }, [] {}))
            << reportsSincePause << " reports since the pause";
        engine->Stop(true);
        EXPECT_TRUE(engine->Finished()) << engine->FatalMessage();
        EXPECT_GT(reportsSincePause, 0) << "reports again once resumed";
        EXPECT_EQ(DecodedChecksum(out), DecodedChecksum(unpaused));
      } else {
        engine->Stop(true);
        EXPECT_FALSE(engine->Finished());
        EXPECT_FALSE(engine->FatalException()) << "a stop is no failure";
        EXPECT_LT(fixtures::Coded(out).Seconds(), 10.0) << "the output ends where it was paused";
      }
    }
  }
}

// Seconds of AFile's sound where it first grows loud after AFrom, as the tool decodes it.
double SoundOnsetAfter(const std::string& AFile, double AFrom) {
  const std::string bytes = fixtures::Run("ffmpeg -nostdin -v error -ss " + std::to_string(AFrom) + " -i " +
                                          fixtures::Quoted(AFile) + " -t 4 -map 0:a -ac 1 -ar 48000 -f s16le -");
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto sample = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
    if (std::abs(sample) > 1000) return AFrom + static_cast<double>(i / 2) / 48000;
  }
  return -1;
}

// MP4's muxer keeps an index entry for every packet until it ends the file, so a fill there goes
// on packet by packet only for ten minutes past a stream's own last picture or sound, then writes
// one picture and one frame of silence a second, the times the container states jumping over the
// rest: a pause of 590 s (1 s of pictures and tone before it, 1 s after) is filled whole; one of
// 620 s has its last 20 s written as 20 pictures where a whole fill writes 100, and 18 frames of
// sound where it writes 844: the last two seconds of silence before the tone are whole (its
// encoder's first frame follows the silence right before it). Pictures and tone come at their
// times after either.
TEST_F(Transcode, AFillInMP4PassesOverAllButASecondsPacketPastTenMinutes) {
  for (const int gap : {590, 620}) {
    SCOPED_TRACE(gap);
    const std::string out = Out("long-fill-" + std::to_string(gap) + ".mp4");
    const TJobResult result =
        RunJob(*enginetest::NewEngine(), {GapClip(gap)}, {{"vcodec", "mpeg4"}, {"acodec", "aac"}}, out);
    ASSERT_TRUE(result.Finished) << result.Error;
    std::vector<double> pictures = PacketTimes(out, "v:0");
    std::vector<double> sounds = PacketTimes(out, "a:0");
    std::sort(pictures.begin(), pictures.end());
    ASSERT_FALSE(pictures.empty());
    ASSERT_FALSE(sounds.empty());
    const double end = gap + 2;
    // Whole: 5 pictures a second, a frame of 1024 samples at 48 kHz; passed over from 601 s (ten
    // minutes past the end of the first second) to the hole's end, but for the tone's last 2 s.
    const double passed = std::max(0, gap - 600);
    EXPECT_NEAR(static_cast<double>(pictures.size()), end * 5 - passed * 4, 8);
    EXPECT_NEAR(static_cast<double>(sounds.size()), end * 48000 / 1024 - (passed - 2) * (48000.0 / 1024 - 1) * (passed > 0),
                16);
    EXPECT_NEAR(pictures.back(), end - 0.2, 0.01);
    EXPECT_NEAR(sounds.back(), end, 0.05);
    EXPECT_EQ(fixtures::DecodeErrors(out), "");
    // After the hole: the next picture at its own slot, the tone's packets a frame apart from two
    // seconds before it, the tone itself at its time.
    const auto after = std::lower_bound(pictures.begin(), pictures.end(), gap + 0.9);
    ASSERT_NE(after, pictures.end());
    EXPECT_NEAR(*after, gap + 1, 0.01);
    const auto tail = std::lower_bound(sounds.begin(), sounds.end(), gap - 0.9);
    for (auto it = tail; it + 1 != sounds.end(); ++it) EXPECT_NEAR(it[1] - it[0], 1024.0 / 48000, 1e-4) << *it;
    const std::vector<double> source = PacketTimes(GapClip(gap), "a:0");
    const auto resumes = std::lower_bound(source.begin(), source.end(), gap + 0.5);
    ASSERT_NE(resumes, source.end());
    EXPECT_NEAR(SoundOnsetAfter(out, gap - 0.5), *resumes, 0.002);
  }
}

// One second of a small picture with 5.1 sound.
std::string SurroundClip() {
  return fixtures::Make("surround-1s.mkv",
                        "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 "
                        "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 "
                        "-af aformat=channel_layouts=5.1 -c:v mpeg4 -c:a pcm_s16le -f matroska");
}

// Without an asked channel count the output keeps the input's layout when its encoder takes it,
// and otherwise gets the nearest one the encoder takes, remixed.
TEST_F(Transcode, SurroundSoundFollowsTheLayoutsOfTheEncoder) {
  struct TCase {
    const char* File;
    TOptions Options;
    const char* Codec;
    int Channels;  // 0: the job fails opening the encoder
  };
  const TCase cases[] = {
      {"default.avi", {}, "mp3", 2},  // the format's own audio encoder
      {"a.mp2", {{"vn", "1"}}, "mp2", 2},
      {"lame.mp3", {{"vn", "1"}, {"acodec", "libmp3lame"}}, "mp3", 2},
      {"a.ac3", {{"vn", "1"}}, "ac3", 6},
      {"asked.mp2", {{"vn", "1"}, {"ac", "6"}}, nullptr, 0},  // the caller's own count is kept
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    auto engine = enginetest::NewEngine();
    const std::string out = Out(c.File);
    const TJobResult result = RunJob(*engine, {SurroundClip()}, c.Options, out);
    ASSERT_TRUE(result.Started) << result.Error;
    if (!c.Channels) {
      EXPECT_FALSE(result.Finished);
      EXPECT_NE(result.Error.find("Error while opening encoder for output stream #0.0 (Audio)"), std::string::npos)
          << result.Error;
      continue;
    }
    ASSERT_TRUE(result.Finished) << result.Error;
    const auto probe = Probe(out);
    EXPECT_EQ(StreamValue(probe, "audio", "codec_name"), c.Codec);
    EXPECT_EQ(StreamValue(probe, "audio", "channels"), std::to_string(c.Channels));
    if (&c == &cases[0]) {
      EXPECT_GT(PeakSample(out), 1000) << "the tone is in the remix";
    }
  }
}

// A rate the encoder cannot take becomes the nearest one it can, and the log says so.
TEST_F(Transcode, AnUnsupportedSampleRateBecomesTheNearestSupportedOne) {
  struct TCase {
    const char* File;
    const char* Codec;
    int Rate;
  };
  std::mutex lock;
  std::vector<std::string> lines;
  GetLogger()->SetTriggerEventInMainThread(false);
  GetLogger()->OnLog = [&](TObject*, DWORD, TLogLevel, const std::string& AText) {
    std::lock_guard<std::mutex> guard(lock);
    lines.push_back(AText);
  };
  for (const TCase& c : {TCase{"n.mp3", "libmp3lame", 12000}, TCase{"n.mp2", "mp2", 16000}}) {
    SCOPED_TRACE(c.File);
    auto engine = enginetest::NewEngine();
    const std::string out = Out(c.File);
    const TJobResult result = RunJob(*engine, {Clip()}, {{"vn", "1"}, {"acodec", c.Codec}, {"ar", "12345"}}, out);
    ASSERT_TRUE(result.Finished) << result.Error;
    EXPECT_EQ(StreamValue(Probe(out), "audio", "sample_rate"), std::to_string(c.Rate));
    EXPECT_NEAR(DecodedAudioSamples(out) / static_cast<double>(c.Rate), 3.0, 0.1);
    const std::string said = "Requested sampling rate unsupported using closest supported (" + std::to_string(c.Rate) + ")";
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_NE(std::find(lines.begin(), lines.end(), said), lines.end());
  }
  GetLogger()->OnLog = nullptr;
}

}  // namespace
