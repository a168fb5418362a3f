// Times through the application's path (the preset picked, the row converted at start): a
// recording with a gap in its times, and one whose clock starts again (a transport stream, an
// FLV), keep sound and picture in step through the MKV, MP4 and VCD presets, the picture during a
// gap being the one before it; recordings whose headers state too little (dropped pictures,
// slides, real holes) keep every flash with its beep through the MP4 and MPG presets; a
// gap and a sound that starts late keep them in step in every container, AVI and RealMedia
// (which keep no times for the sound) among them, as GStreamer reads the outputs, and the AVI
// outputs (H.264 with B-frames among them) as ffmpeg reads them too; and every 29.97 and 30 fps
// preset writes as many pictures of a 25 fps clip as the ffmpeg tool does at the same rate.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/ConversionControl.h"
#include "tests/app/ConversionControlWorld.h"
#include "tests/app/OutputClients.h"
#include "platform/Watchdog.h"
#include "tests/Src/ConvexaTestSupport.h"

namespace {

namespace fs = std::filesystem;
using enum TJobSubItem;

// ---- the clips ----------------------------------------------------------------------------------

// A picture of 160x120 at 25 a second: dark grey until 6 s, lighter grey from then on, white for
// 0.2 s from every half second (a flash); a 48 kHz sound silent but for a 1 kHz beep with every
// flash. AFrom and ATo (seconds) bound the part shown.
std::string PictureGraph(double AFrom, double ATo) {
  return "color=c=0x303030:s=160x120:r=25:d=" + std::to_string(ATo) +
         ",drawbox=c=0x707070:t=fill:enable='gte(t,6)',drawbox=c=white:t=fill:enable='between(mod(t,1),0.5,0.7)'"
         ",trim=start=" + std::to_string(AFrom);
}
std::string SoundGraph(double AFrom, double ATo) {
  return "sine=f=1000:sample_rate=48000:samples_per_frame=480:d=" + std::to_string(ATo) +
         ",volume=volume=0:enable='not(between(mod(t,1),0.5,0.7))',atrim=start=" + std::to_string(AFrom);
}

// Twelve seconds of that with nothing from 5 s to 7 s: the times jump by two seconds, as a
// recording paused for two does. MPEG-4 and AAC in Matroska, or MPEG-2 and MPEG audio in an
// MPEG transport stream.
std::string GapClip(const std::string& AExtension) {
  const std::string cut = "not(between(t,5,6.999))";
  const std::string codecs = AExtension == "mkv" ? "-c:v mpeg4 -q:v 3 -g 25 -bf 0 -c:a aac -ac 1 -f matroska"
                                                 : "-c:v mpeg2video -q:v 3 -g 25 -bf 0 -c:a mp2 -f mpegts";
  return fixtures::Make("gap-2s." + AExtension,
                        "-f lavfi -i " + fixtures::Quoted(PictureGraph(0, 12) + ",select='" + cut + "'") +
                            " -f lavfi -i " + fixtures::Quoted(SoundGraph(0, 12) + ",aselect='" + cut + "'") +
                            " -fps_mode passthrough " + codecs);
}

// A recording whose clock starts again: the first five seconds of that recording, then its seconds
// 7 to 12 with their times from 0 again (back by 5 s). An MPEG transport stream (two streams
// joined), or an FLV whose later tags start again from 0 (the second part's tags after the first's,
// as a recorder writes them when its encoder restarts).
std::string RestartingClip(const std::string& AExtension) {
  const bool flv = AExtension == "flv";
  const std::string codecs = flv ? " -c:v flv1 -q:v 3 -g 25 -c:a libmp3lame -ar 44100 -f flv"
                                 : " -c:v mpeg2video -q:v 3 -g 25 -bf 0 -c:a mp2 -f mpegts";
  std::vector<std::string> parts;
  for (const auto& [from, to] : {std::pair{0.0, 5.0}, std::pair{7.0, 12.0}}) {
    parts.push_back(fixtures::Make(
        "restarting-part-" + std::to_string(static_cast<int>(from)) + "." + AExtension,
        "-f lavfi -i " + fixtures::Quoted(PictureGraph(from, to) + ",setpts=PTS-STARTPTS") + " -f lavfi -i " +
            fixtures::Quoted(SoundGraph(from, to) + ",asetpts=PTS-STARTPTS") + codecs));
  }
  if (flv) return fixtures::JoinedFlv("restarting.flv", parts[0], parts[1]);
  return fixtures::Written("restarting." + AExtension, fixtures::Bytes(parts[0]) + fixtures::Bytes(parts[1]));
}

// ---- recordings whose headers lie ----------------------------------------------------------------

// Forty seconds of a 32x32 picture at 25 a second, dark grey but white for 0.2 s from 0.5 s into
// every fourth second (a flash), and a 44.1 kHz sound silent but for a 1 kHz beep with each flash.
// APictures and ASound: what is added to the graphs (a selection: pictures dropped, a hole).
std::string FlashGraph(const std::string& APictures) {
  return "color=c=0x303030:s=32x32:r=25:d=40,drawbox=c=white:t=fill:enable='between(mod(t,4),0.5,0.699)'" + APictures;
}
std::string BeepGraph(const std::string& ASound) {
  return "sine=f=1000:sample_rate=44100:d=40,volume=volume=0:enable='not(between(mod(t,4),0.5,0.7))'" + ASound;
}
std::string FlashClip(const std::string& AName, const std::string& APictures, const std::string& ASound,
                      const std::string& ACodecs) {
  return fixtures::Make(AName, "-f lavfi -i " + fixtures::Quoted(FlashGraph(APictures)) + " -f lavfi -i " +
                                   fixtures::Quoted(BeepGraph(ASound)) + " -fps_mode passthrough -ac 1 " + ACodecs);
}
const char* const kFlvCodecs = "-c:v flv1 -q:v 5 -c:a libmp3lame -b:a 32k -f flv";
const char* const kDroppedPictures = ",select='not(eq(mod(n,10),9))'";  // every tenth, as a live stream drops them

using fixtures::Lying;
using fixtures::PutBigEndian;
using fixtures::StateInMatroska;

// An FLV's metadata number AKey (an AMF number: a 0 byte, then a double) set to AValue.
void StateInFlv(std::string& ABytes, const std::string& AKey, double AValue) {
  const size_t at = ABytes.find(AKey);
  if (at == std::string::npos || ABytes[at + AKey.size()] != 0) throw std::runtime_error("no " + AKey);
  PutBigEndian(ABytes, at + AKey.size() + 1, AValue);
}
// Every duration an MP4's header states (the movie's, each track's and each track's media)
// set to ASeconds; the samples keep their own times.
void StateInMp4(std::string& ABytes, double ASeconds) {
  uint32_t movieScale = 0;
  const auto number = [&](size_t AAt) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(ABytes[AAt + i]);
    return value;
  };
  for (const std::string box : {"mvhd", "tkhd", "mdhd"})
    for (size_t at = ABytes.find(box); at != std::string::npos; at = ABytes.find(box, at + 4)) {
      const size_t body = at + 4;
      if (ABytes[body] != 0) throw std::runtime_error("unexpected " + box + " version");
      if (box == "mvhd") movieScale = number(body + 12);
      const uint32_t scale = box == "mdhd" ? number(body + 12) : movieScale;
      PutBigEndian(ABytes, body + (box == "tkhd" ? 20 : 16), ASeconds * scale, 4);
    }
}
// Eight seconds of a moving test picture at 25 a second with a tone.
std::string EightSecondClip() {
  return fixtures::Make("eight-seconds-25.mp4",
                        "-f lavfi -i testsrc=size=160x120:rate=25:duration=8 -f lavfi -i "
                        "sine=frequency=440:duration=8:sample_rate=48000 -ac 2 -c:v mpeg4 -q:v 4 -c:a aac -f mp4");
}

// Eighteen seconds of a 64x48 picture at 25 a second, dark grey but for a white flash from 0.6 s
// into every second, whose sound (16-bit PCM at 48 kHz) starts only at 16 s, with a 1 kHz beep
// with each of the two flashes it is there for (16.6 and 17.6 s): so late that a muxer's
// interleaving window (10 s) has written pictures for seconds before the sound's first packet
// exists.
std::string LongLateSoundClip() {
  const std::string flash = "between(mod(t,1),0.595,0.795)";
  return fixtures::Make("late-sound-16s.mkv",
                        "-f lavfi -i " +
                            fixtures::Quoted("color=c=0x303030:s=64x48:r=25:d=18,drawbox=c=white:t=fill:enable='" +
                                             flash + "'") +
                            " -itsoffset 16 -f lavfi -i " +
                            fixtures::Quoted("sine=f=1000:sample_rate=48000:samples_per_frame=480:d=2,"
                                             "volume=volume=0:enable='not(" + flash + ")'") +
                            " -c:v mpeg4 -q:v 3 -g 25 -bf 0 -c:a pcm_s16le -f matroska");
}

// A picture of 160x120 at 25 a second, dark grey but for 0.2 s of white noise from 0.6 s into
// every second (a flash: noise costs an encoder many times what the flat picture does, so the
// flashes show in the sizes of the packets without decoding them); a 48 kHz sound, 16-bit PCM,
// silent but for a 1 kHz beep with every flash. Six seconds with nothing from 2 s to 4 s (flashes
// at 0.6, 1.6, 4.6 and 5.6 s), or four seconds whose sound starts only at 0.5 s (flashes at 0.6,
// 1.6, 2.6 and 3.6 s).
enum class TStepClip { Gap, LateSound };
std::string StepClip(TStepClip AClip) {
  // Both start on a picture and on a 10 ms frame of the sound: a flash at 0.6 s, not at 0.56.
  const std::string flash = "between(mod(t,1),0.595,0.795)";
  const std::string picture = "color=c=0x303030:s=160x120:r=25:d=" + std::string(AClip == TStepClip::Gap ? "6" : "4") +
                              ",drawbox=c=white:t=fill:enable='" + flash + "',noise=alls=40:allf=t:enable='" + flash +
                              "'";
  const std::string sound = "sine=f=1000:sample_rate=48000:samples_per_frame=480:d=";
  const std::string codecs = " -c:v mpeg4 -q:v 3 -g 25 -bf 0 -c:a pcm_s16le -f matroska";
  if (AClip == TStepClip::Gap) {
    const std::string cut = "not(between(t,2,3.999))";
    return fixtures::Make("step-gap.mkv", "-f lavfi -i " + fixtures::Quoted(picture + ",select='" + cut + "'") +
                                              " -f lavfi -i " +
                                              fixtures::Quoted(sound + "6,volume=volume=0:enable='not(" + flash +
                                                               ")',aselect='" + cut + "'") +
                                              " -fps_mode passthrough" + codecs);
  }
  // The sound's own clock runs 0.5 s behind the pictures'.
  return fixtures::Make("step-late-sound.mkv",
                        "-f lavfi -i " + fixtures::Quoted(picture) + " -itsoffset 0.5 -f lavfi -i " +
                            fixtures::Quoted(sound +
                                             "3.5,volume=volume=0:enable='not(between(mod(t,1),0.095,0.295))'") +
                            codecs);
}

// ---- what the outputs hold, as the ffmpeg tool decodes them -------------------------------------

// One value per picture or per 240 samples at its time (seconds from the file's start): the
// pictures' mean brightness, or the sound's level in dB.
struct TSample {
  double Time, Value;
};
std::vector<TSample> DecodedLevels(const std::string& AFile, bool APictures) {
  const std::string filter = APictures ? "-an -vf signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=-"
                                       : "-vn -af asetnsamples=n=240,astats=metadata=1:reset=1,"
                                         "ametadata=print:key=lavfi.astats.Overall.RMS_level:file=-";
  const std::string key = APictures ? "lavfi.signalstats.YAVG=" : "lavfi.astats.Overall.RMS_level=";
  std::vector<TSample> samples;
  double time = -1;
  for (const std::string& line :
       fixtures::Lines(fixtures::Run("ffmpeg -nostdin -v error -i " + fixtures::Quoted(AFile) + " " + filter +
                                     " -f null -"))) {
    if (const size_t at = line.find("pts_time:"); at != std::string::npos) time = std::atof(line.c_str() + at + 9);
    else if (line.starts_with(key)) samples.push_back({time, std::atof(line.c_str() + key.size())});
  }
  return samples;
}

// The times at which the value rises past AThreshold: the flashes' or the beeps' starts.
std::vector<double> Onsets(const std::vector<TSample>& ASamples, double AThreshold) {
  std::vector<double> onsets;
  bool above = false;
  for (const TSample& s : ASamples) {
    if (s.Value > AThreshold && !above) onsets.push_back(s.Time);
    above = s.Value > AThreshold;
  }
  return onsets;
}

struct TOnsetTimes {
  std::vector<double> Flashes, Beeps;
  std::vector<TSample> Pictures;
};
TOnsetTimes OnsetTimes(const std::string& AFile) {
  TOnsetTimes times;
  times.Pictures = DecodedLevels(AFile, true);
  times.Flashes = Onsets(times.Pictures, 180);     // white; the greys stay below 120
  times.Beeps = Onsets(DecodedLevels(AFile, false), -30);  // the silence is far below
  return times;
}

// ffprobe's count of the pictures of a file (decoded).
int PictureCount(const std::string& AFile) {
  const auto probe = fixtures::Probe(AFile, "-count_frames -select_streams v:0");
  const auto it = probe.find("streams.stream.0.nb_read_frames");
  return it == probe.end() ? -1 : std::atoi(it->second.c_str());
}

// ---- what the outputs hold, as GStreamer reads them ---------------------------------------------

// GStreamer's log of a pipeline (with its own escapes taken out) whose identity elements log every
// buffer ("<i0> chain ******* (i0:sink) (57318 bytes, dts: 0:00:01.52…, pts: 0:00:01.52…, …") and
// whose sinks every event ("<s0> received event … caps event: …", "… segment event: …").
std::string GStreamerLog(const std::string& APipeline) {
  const output_clients::TRun run =
      output_clients::RunGStreamer("GST_DEBUG=identity:7,basesink:5 GST_DEBUG_NO_COLOR=1", APipeline);
  // gst-launch now and then hangs on its way out after every sink has taken the end of the
  // stream (seen at 0.2 s into a run, then no end): what the sinks took is whole then.
  if (!run.Succeeded && !output_clients::EverySinkEnded(run.Output, APipeline)) {
    ADD_FAILURE() << "GStreamer did not read the file: " << APipeline << "\n"
                  << run.Output.substr(run.Output.size() > 3000 ? run.Output.size() - 3000 : 0);
    return "";
  }
  std::string log;
  std::copy_if(run.Output.begin(), run.Output.end(), std::back_inserter(log), [](char c) { return c != '\\'; });
  return log;
}

// A number of a logged structure ("rate=(int)44100", "start=(guint64)80000000"); -1 when none.
double LoggedNumber(const std::string& ALine, const std::string& AName) {
  const size_t at = ALine.find(AName + "=(");
  if (at == std::string::npos) return -1;
  const size_t value = ALine.find(')', at);
  return value == std::string::npos ? -1 : std::atof(ALine.c_str() + value + 1);
}

// The running time (what a player plays by) of a buffer time on the sink ASink: its time less its
// segment's start, plus the segment's base.
struct TSegment {
  double Start = 0, Base = 0;
};
TSegment SegmentOf(const std::string& ALog, const std::string& ASink) {
  for (const std::string& line : fixtures::Lines(ALog))
    if (line.find("<" + ASink + "> received event") != std::string::npos &&
        line.find("segment event") != std::string::npos)
      return {LoggedNumber(line, "start") / 1e9, LoggedNumber(line, "base") / 1e9};
  return {};
}

// Where the flashes start in a file's pictures, as GStreamer's own demuxer and parsers give the
// packets (parsebin: none of its own decoders takes every codec here): at each packet that grows
// past an eighth of the largest after smaller ones, in running time. A packet without its own
// presentation time (a program stream gives it to some) is shown as far after its decoding time
// as the packet before it. First: the first picture's time; Frame: the pictures' duration.
struct TPacketFlashes {
  std::vector<double> Starts;
  double First = 0, Frame = 0;
};
TPacketFlashes FlashesInPackets(const std::string& AFile) {
  using output_clients::GstSeconds;
  const std::string log = GStreamerLog("filesrc location=" + fixtures::Quoted(AFile) +
                                       " ! parsebin name=p p. ! queue ! identity name=i0 silent=false ! fakesink "
                                       "name=s0 p. ! queue ! identity name=i1 silent=false ! fakesink name=s1");
  TPacketFlashes flashes;
  std::string stream;  // "0" or "1": the branch that took the pictures
  for (const std::string& line : fixtures::Lines(log)) {
    const size_t at = line.find("> received event");
    if (at == std::string::npos || line.find("caps=(GstCaps)\"video/") == std::string::npos) continue;
    stream = line.substr(at - 1, 1);
    int num = 0, den = 0;
    const size_t rate = line.find("framerate=(fraction)");
    if (rate != std::string::npos && std::sscanf(line.c_str() + rate + 20, "%d/%d", &num, &den) == 2 && num > 0)
      flashes.Frame = static_cast<double>(den) / num;
  }
  if (stream.empty()) return flashes;
  const TSegment segment = SegmentOf(log, "s" + stream);
  std::vector<std::pair<double, long>> packets;  // running time, size
  const std::string tag = "(i" + stream + ":sink) (";
  double lead = 0;  // presentation less decoding time of the last packet that had both
  for (const std::string& line : fixtures::Lines(log)) {
    const size_t at = line.find(tag), dts = line.find(", dts: "), pts = line.find(", pts: ");
    if (at == std::string::npos || dts == std::string::npos || pts == std::string::npos) continue;
    const double decoded = GstSeconds(line, dts + 7);
    double shown = line.compare(pts + 7, 4, "none") == 0 ? -1 : GstSeconds(line, pts + 7);
    if (shown >= 0 && decoded >= 0) lead = shown - decoded;
    if (shown < 0) shown = decoded + lead;
    packets.emplace_back(shown - segment.Start + segment.Base, std::atol(line.c_str() + at + tag.size()));
  }
  std::sort(packets.begin(), packets.end());
  if (!packets.empty()) flashes.First = packets.front().first;
  long largest = 0;
  for (const auto& packet : packets) largest = std::max(largest, packet.second);
  bool above = false;
  for (const auto& [time, size] : packets) {
    if (size > largest / 8 && !above) flashes.Starts.push_back(time);
    above = size > largest / 8;
  }
  return flashes;
}

// Where the flashes start in a file's pictures as GStreamer decodes and shows them (a coding that
// reorders its pictures, B-frames, comes out of the demuxer in decoding order, where the packets'
// sizes say nothing of when a flash is shown), in running time: at each picture whose mean
// brightness rises past 180 after darker ones. ARaw: a scratch file for the pictures (scaled
// down, one byte a pixel).
TPacketFlashes FlashesInPictures(const std::string& AFile, const fs::path& ARaw) {
  const std::string log = GStreamerLog("filesrc location=" + fixtures::Quoted(AFile) +
                                       " ! decodebin caps=video/x-raw ! videoconvert ! videoscale ! "
                                       "video/x-raw,format=GRAY8,width=32,height=24 ! identity name=i silent=false ! "
                                       "filesink name=s location=" + fixtures::Quoted(ARaw.string()));
  TPacketFlashes flashes;
  std::vector<double> times;
  for (const std::string& line : fixtures::Lines(log)) {
    int num = 0, den = 0;
    if (const size_t rate = line.find("framerate=(fraction)");
        rate != std::string::npos && line.find("<s> received event") != std::string::npos &&
        std::sscanf(line.c_str() + rate + 20, "%d/%d", &num, &den) == 2 && num > 0)
      flashes.Frame = static_cast<double>(den) / num;
    if (const size_t at = line.find("(i:sink) ("); at != std::string::npos)
      if (const size_t pts = line.find(", pts: ", at); pts != std::string::npos)
        times.push_back(output_clients::GstSeconds(line, pts + 7));
  }
  const TSegment segment = SegmentOf(log, "s");
  std::ifstream raw(ARaw, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
  constexpr size_t kPicture = 32 * 24;
  if (times.empty() || bytes.size() != times.size() * kPicture) return {};
  flashes.First = times.front() - segment.Start + segment.Base;
  bool above = false;
  for (size_t i = 0; i < times.size(); ++i) {
    double sum = 0;
    for (size_t b = i * kPicture; b < (i + 1) * kPicture; ++b) sum += static_cast<uint8_t>(bytes[b]);
    const bool bright = sum / kPicture > 180;
    if (bright && !above) flashes.Starts.push_back(times[i] - segment.Start + segment.Base);
    above = bright;
  }
  return flashes;
}

// Where the beeps start in a file's sound, as GStreamer's own decoders give it, laid against its
// times without gaps (audiorate fills a hole in them with silence and drops an overlap) and
// counted in samples from the first one's running time: at each 5 ms whose level rises past
// -30 dB after quieter ones. ARaw: a scratch file for the samples.
constexpr double kWindow = 0.005;
std::vector<double> BeepsInSamples(const std::string& AFile, const fs::path& ARaw) {
  const std::string log = GStreamerLog("filesrc location=" + fixtures::Quoted(AFile) +
                                       " ! decodebin caps=audio/x-raw ! audioconvert ! audiorate ! "
                                       "audio/x-raw,format=S16LE,channels=1 ! identity name=i silent=false ! "
                                       "filesink name=s location=" + fixtures::Quoted(ARaw.string()));
  int rate = 0;
  double first = -1;
  for (const std::string& line : fixtures::Lines(log)) {
    if (line.find("<s> received event") != std::string::npos &&
        line.find("caps=(GstCaps)\"audio/x-raw") != std::string::npos)
      rate = static_cast<int>(LoggedNumber(line, "rate"));
    if (const size_t at = line.find("(i:sink) ("); at != std::string::npos && first < 0)
      if (const size_t pts = line.find(", pts: ", at); pts != std::string::npos)
        first = output_clients::GstSeconds(line, pts + 7);
  }
  std::vector<double> beeps;
  if (rate <= 0 || first < 0) return beeps;
  const TSegment segment = SegmentOf(log, "s");
  first += segment.Base - segment.Start;
  std::ifstream raw(ARaw, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
  const size_t window = static_cast<size_t>(rate * kWindow), count = bytes.size() / 2;
  bool above = false;
  for (size_t start = 0; start + window <= count; start += window) {
    double sum = 0;
    for (size_t i = start; i < start + window; ++i) {
      const auto sample = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                               (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
      sum += static_cast<double>(sample) * sample;
    }
    const bool loud = std::sqrt(sum / static_cast<double>(window)) > 32768 * 0.0316;  // -30 dB of full scale
    if (loud && !above) beeps.push_back(first + static_cast<double>(start) / rate);
    above = loud;
  }
  return beeps;
}

// ---- the fixture --------------------------------------------------------------------------------

class PresetTimingTest : public conversion_control::ConversionControlWorld {
 protected:
  PresetTimingTest() : ConversionControlWorld("preset-timing") {}
  void SetUp() override {
    ConversionControlWorld::SetUp();
    settings.ThreadCount = "2";
  }
};

// The MKV preset writes pictures at their own times, the MP4 and VCD presets at a constant 25 a
// second (the gap filled with copies).
constexpr int kGapPresets[] = {1600, 1002, 13};
constexpr double kFrame = 1.0 / 25;
// The sound's level is read in steps of 240 samples (5 ms at 48 kHz).
constexpr double kStep = 0.006;

// Every flash has its beep within a frame, before the gap and after; the ten flashes keep their
// times (the gap stays, 3 s between the fifth and the sixth); a picture repeated in the gap is the
// dark one before it, not the lighter one after.
void ExpectInStep(const std::string& AFile, double AGap) {
  SCOPED_TRACE(AFile);
  const TOnsetTimes times = OnsetTimes(AFile);
  ASSERT_EQ(times.Flashes.size(), 10u) << testing::PrintToString(times.Flashes);
  ASSERT_EQ(times.Beeps.size(), 10u) << testing::PrintToString(times.Beeps);
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_NEAR(times.Beeps[i], times.Flashes[i], kFrame + kStep)
        << "flash " << i << " at " << times.Flashes[i] << ", beep at " << times.Beeps[i];
    EXPECT_NEAR(times.Flashes[i] - times.Flashes[0], i < 5 ? i : i + AGap, kFrame + kStep) << "flash " << i;
  }
  for (const TSample& picture : times.Pictures)
    if (picture.Time > times.Flashes[4] + 0.3 && picture.Time < times.Flashes[5] - 0.6) {
      EXPECT_LT(picture.Value, 85) << "the picture at " << picture.Time << " is not the one before the gap";
    }
}

TEST_F(PresetTimingTest, SoundAndPictureStayInStepAcrossAGapInTheTimes) {
  TWatchdog watchdog("gap presets", 600000);
  struct TRowCase {
    std::string Input;
    int Preset;
  };
  std::vector<TRowCase> rows;
  for (const std::string extension : {"mkv", "ts"}) {
    const std::string clip = Copy(GapClip(extension), "gap-" + extension + "." + extension);
    for (const int preset : kGapPresets) {
      ASSERT_GE(presets->AddJob(clip, preset, 12000000), 0) << preset;
      rows.push_back({extension, preset});
    }
  }
  Convert();
  for (int row = 0; row < presets->jobs.Count(); ++row) {
    SCOPED_TRACE(rows[row].Input + " through " + std::to_string(rows[row].Preset));
    ExpectInStep(Output(row), 2.0);
  }
}

// A transport stream or an FLV whose clock goes back 5 s comes out as its ten seconds one after
// the other, in step: the input's jump back is taken out, no sound is left in the past.
TEST_F(PresetTimingTest, AClockThatStartsAgainKeepsEverySecondInStep) {
  TWatchdog watchdog("restarting clock", 300000);
  std::vector<std::string> rows;
  for (const std::string extension : {"ts", "flv"}) {
    const std::string clip = Copy(RestartingClip(extension), "restarting." + extension);
    for (const int preset : kGapPresets) {
      ASSERT_GE(presets->AddJob(clip, preset, 10000000), 0) << preset;
      rows.push_back(extension + " through " + std::to_string(preset));
    }
  }
  Convert();
  for (int row = 0; row < presets->jobs.Count(); ++row) {
    SCOPED_TRACE(rows[row]);
    ExpectInStep(Output(row), 0.0);
    EXPECT_EQ(fixtures::DecodeErrors(Output(row)), "");
  }
}

// A recording with a 2 s hole in its times, and a clip whose sound starts 0.5 s after its
// pictures, through the AVI and RealMedia presets (their sound is stored without times: only what
// is written puts it in place) beside a DVD, an MPEG program stream and an MP4 preset: as
// GStreamer reads each output, every beep starts within one picture of its flash, and the flashes
// keep their times (the hole filled with the picture before it, the late sound's start with
// silence). The AVI outputs, H.264 with B-frames among them, are in step as ffmpeg reads them too,
// and their headers count the slots the pictures fill. dvdauthor takes the DVD outputs without a
// complaint (a hole left in the sound's times makes it warn of a discontinuity).
TEST_F(PresetTimingTest, SoundStaysWithItsPicturesThroughAGapAndALateStartInEveryContainer) {
  TWatchdog watchdog("sound and pictures in step", 600000);
  const struct {
    TStepClip Clip;
    int Preset;
  } cases[] = {
      // AVI (MPEG-4 and MP3; 2405 at 29.97 a second; 1501 H.264 with B-frames at 29.97), RealMedia,
      // DVD, MPEG-1 program stream, MP4
      {TStepClip::Gap, 0},          {TStepClip::Gap, 1500},       {TStepClip::Gap, 1502},
      {TStepClip::Gap, 2405},       {TStepClip::Gap, 1501},       {TStepClip::Gap, 14},
      {TStepClip::Gap, 11},         {TStepClip::Gap, 1300},       {TStepClip::Gap, 1002},
      {TStepClip::LateSound, 0},    {TStepClip::LateSound, 2405}, {TStepClip::LateSound, 1501},
      {TStepClip::LateSound, 14},   {TStepClip::LateSound, 11},   {TStepClip::LateSound, 1002},
  };
  const std::map<TStepClip, std::vector<double>> flashTimes = {{TStepClip::Gap, {0.6, 1.6, 4.6, 5.6}},
                                                               {TStepClip::LateSound, {0.6, 1.6, 2.6, 3.6}}};
  const std::map<TStepClip, double> clipSeconds = {{TStepClip::Gap, 6}, {TStepClip::LateSound, 4}};
  const std::string gap = Copy(StepClip(TStepClip::Gap), "gap.mkv");
  const std::string late = Copy(StepClip(TStepClip::LateSound), "late-sound.mkv");
  for (const auto& c : cases)
    ASSERT_GE(presets->AddJob(c.Clip == TStepClip::Gap ? gap : late, c.Preset, 6000000), 0) << c.Preset;
  Convert();
  for (int row = 0; row < presets->jobs.Count(); ++row) {
    const std::string file = Output(row);
    SCOPED_TRACE(std::to_string(cases[row].Preset) + ": " + file);
    const std::vector<double>& expected = flashTimes.at(cases[row].Clip);
    auto probe = fixtures::Probe(file, "-select_streams v:0");
    const std::string stream = "streams.stream.0.";
    // Pictures coded out of their order (B-frames) GStreamer shows at the slots of their decoding
    // times, which at a rate the input's pictures do not fill lag their own slots by up to one.
    const bool reordered = std::atoi(probe[stream + "has_b_frames"].c_str()) > 0;
    const TPacketFlashes flashes = reordered ? FlashesInPictures(file, dir / ("pictures-" + std::to_string(row) + ".raw"))
                                             : FlashesInPackets(file);
    const std::vector<double> beeps = BeepsInSamples(file, dir / ("samples-" + std::to_string(row) + ".raw"));
    ASSERT_GT(flashes.Frame, 0) << "GStreamer read no pictures";
    const double lag = reordered ? flashes.Frame : 0;
    ASSERT_EQ(flashes.Starts.size(), expected.size()) << testing::PrintToString(flashes.Starts);
    ASSERT_EQ(beeps.size(), expected.size()) << testing::PrintToString(beeps);
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_NEAR(flashes.Starts[i] - flashes.First, expected[i], flashes.Frame + lag) << "flash " << i;
      EXPECT_NEAR(beeps[i], flashes.Starts[i], flashes.Frame + kWindow + lag)
          << "flash " << i << " at " << flashes.Starts[i] << ", beep at " << beeps[i];
    }
    if (fs::path(file).extension() == ".avi") {
      // ffmpeg shows pictures coded out of order their decoding delay later than GStreamer does
      // (as it shows the ffmpeg tool's own AVI of them): in step within 80 ms all the same.
      const TOnsetTimes shown = OnsetTimes(file);
      ASSERT_EQ(shown.Flashes.size(), expected.size()) << testing::PrintToString(shown.Flashes);
      ASSERT_EQ(shown.Beeps.size(), expected.size()) << testing::PrintToString(shown.Beeps);
      for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(shown.Beeps[i], shown.Flashes[i], 0.08)
            << "ffmpeg: flash " << i << " at " << shown.Flashes[i] << ", beep at " << shown.Beeps[i];
      // The header counts every slot of the clip's length, those of the pictures and the empty
      // chunks of the slots between them (a rate the input does not fill, the hole).
      int num = 0, den = 0;
      ASSERT_EQ(std::sscanf(probe[stream + "r_frame_rate"].c_str(), "%d/%d", &num, &den), 2);
      EXPECT_NEAR(std::atof(probe[stream + "nb_frames"].c_str()), clipSeconds.at(cases[row].Clip) * num / den, 1.0);
    }
    if (cases[row].Preset == 11) {
      const output_clients::TDvdVerdict verdict = output_clients::DvdAuthor(file, dir / ("dvd-" + std::to_string(row)));
      EXPECT_TRUE(verdict.Accepted);
      EXPECT_EQ(verdict.Complaints, "");
    }
  }
}

// Recordings whose headers state too little: an FLV stating the encoder's configured rate (far
// above what it wrote), a Matroska file or an MP4 stating 2 s of their 40, with dropped pictures
// (a live stream's), with a picture every 5 s (slides), with a real 3 s hole in the sound or the
// pictures past the length the header gives. Through the MP4 and MPG presets every flash keeps
// its time and its beep: the packets' times are the truth, the header only advice.
TEST_F(PresetTimingTest, TimesComeFromThePacketsWhateverTheHeaderStates) {
  TWatchdog watchdog("headers that lie", 600000);
  const auto flvRates = [](double AVideo, double AAudio) {
    return [=](std::string& ABytes) {
      StateInFlv(ABytes, "videodatarate", AVideo);
      StateInFlv(ABytes, "audiodatarate", AAudio);
    };
  };
  std::vector<double> everyFourth;
  for (int i = 0; i < 10; ++i) everyFourth.push_back(0.5 + 4 * i);
  const std::string hole = "not(between(t,33,35.999))";
  const struct {
    const char* Name;
    std::string Input;
    std::vector<double> Flashes;
  } cases[] = {
      {"dropped pictures, FLV stating 2500 kb/s",
       Lying(FlashClip("vfr.flv", kDroppedPictures, "", kFlvCodecs), "vfr-2500.flv", flvRates(2500, 32)), everyFourth},
      {"dropped pictures, Matroska stating 2 s",
       Lying(FlashClip("vfr.mkv", kDroppedPictures, "", "-c:v mpeg4 -q:v 5 -bf 0 -c:a libmp3lame -f matroska"),
             "vfr-mkv-2s.mkv", [](std::string& ABytes) { StateInMatroska(ABytes, 2000); }),
       everyFourth},
      {"dropped pictures, MP4 stating 2 s",
       Lying(FlashClip("vfr.mp4", kDroppedPictures, "",
                       "-c:v mpeg4 -q:v 5 -bf 0 -c:a libmp3lame -use_editlist 0 -f mp4"),
             "vfr-mp4-2s.mp4", [](std::string& ABytes) { StateInMp4(ABytes, 2); }),
       everyFourth},
      // Slides: dark at 0, 10, 20 and 30 s, white at 5, 15, 25 and 35 s, a beep with each white one.
      {"slides, FLV stating 5000 kb/s",
       Lying(fixtures::Make("slides.flv",
                            "-f lavfi -i " +
                                fixtures::Quoted("color=c=0x303030:s=32x32:r=25:d=40,drawbox=c=white:t=fill:enable='gte("
                                                 "mod(t,10),5)',select='not(mod(n,125))'") +
                                " -f lavfi -i " +
                                fixtures::Quoted("sine=f=1000:sample_rate=44100:d=40,volume=volume=0:enable='not("
                                                 "between(mod(t,10),5,5.2))'") +
                                " -fps_mode passthrough -ac 1 " + kFlvCodecs),
             "slides-5000.flv", flvRates(5000, 32)),
       {5, 15, 25, 35}},
      {"a hole in the sound past the stated length",
       Lying(FlashClip("sound-hole.flv", "", ",aselect='" + hole + "'", kFlvCodecs), "sound-hole-2660.flv",
             flvRates(2500, 160)),
       everyFourth},
      {"a hole in the pictures past the stated length",
       Lying(FlashClip("picture-hole.flv", ",select='" + hole + "'", "", kFlvCodecs), "picture-hole-2660.flv",
             flvRates(2500, 160)),
       everyFourth},
  };
  constexpr int kPresets[] = {1002, 1300};  // MP4 (H.264), MPG (MPEG-1)
  std::vector<std::string> rows;
  for (const auto& c : cases) {
    const std::string clip = Copy(c.Input, fs::path(c.Input).filename().string());
    for (const int preset : kPresets) {
      ASSERT_GE(presets->AddJob(clip, preset, 40000000), 0) << preset;
      rows.push_back(std::string(c.Name) + " through " + std::to_string(preset));
    }
  }
  Convert();
  for (int row = 0; row < presets->jobs.Count(); ++row) {
    SCOPED_TRACE(rows[row]);
    const auto& c = cases[row / std::size(kPresets)];
    // The source as the same tool shows it: its flashes and beeps where they were made (its sound
    // a little late, by the MP3 encoder's start).
    const TOnsetTimes source = OnsetTimes(c.Input);
    ASSERT_EQ(source.Flashes.size(), c.Flashes.size()) << testing::PrintToString(source.Flashes);
    ASSERT_EQ(source.Beeps.size(), c.Flashes.size()) << testing::PrintToString(source.Beeps);
    const TOnsetTimes times = OnsetTimes(Output(row));
    ASSERT_EQ(times.Flashes.size(), c.Flashes.size()) << testing::PrintToString(times.Flashes);
    ASSERT_EQ(times.Beeps.size(), c.Flashes.size()) << testing::PrintToString(times.Beeps);
    for (size_t i = 0; i < c.Flashes.size(); ++i) {
      EXPECT_NEAR(source.Flashes[i], c.Flashes[i], kFrame + kStep) << "the source's flash " << i;
      EXPECT_NEAR(times.Flashes[i] - times.Flashes[0], source.Flashes[i] - source.Flashes[0], kFrame + kStep)
          << "flash " << i;
      EXPECT_NEAR(times.Beeps[i] - times.Flashes[i], source.Beeps[i] - source.Flashes[i], kFrame + kStep)
          << "flash " << i << " at " << times.Flashes[i] << ", beep at " << times.Beeps[i];
    }
  }
}

// A sound that starts 16 s after the pictures, through the FLV and SWF presets, comes out as
// every other container has it: whole, silent from the output's start, each of its beeps with its
// flash, and every picture at its own time (the muxer of each refused the run before: FLV a time
// below what it had written, SWF the seconds of silence that came between two pictures). SWF
// keeps no times for its sound, which ffmpeg then plays from the file's start, the MP3 encoder's
// and decoder's delays before it: about 50 ms late, as it plays the tool's own SWF of a clip in
// step.
TEST_F(PresetTimingTest, ASoundThatStartsLongAfterThePicturesComesOutBehindSilenceInFlvAndSwf) {
  TWatchdog watchdog("late sound in FLV and SWF", 300000);
  constexpr int kPresets[] = {1100, 1101};  // FLV, SWF: 25 pictures a second, MP3 at 22.05 kHz
  const std::string clip = Copy(LongLateSoundClip(), "late-sound.mkv");
  for (const int preset : kPresets) ASSERT_GE(presets->AddJob(clip, preset, 18000000), 0) << preset;
  Convert();
  for (int row = 0; row < presets->jobs.Count(); ++row) {
    const std::string file = Output(row);
    SCOPED_TRACE(std::to_string(kPresets[row]) + ": " + file);
    const fixtures::TCoded coded = fixtures::Coded(file);
    EXPECT_EQ(coded.Pictures, 18 * 25);
    // The sound runs from the output's start to its end (the encoder's frames round it up a
    // little).
    EXPECT_NEAR(coded.SoundSeconds(), 18, 0.1);
    const TOnsetTimes times = OnsetTimes(file);
    ASSERT_EQ(times.Flashes.size(), 18u) << testing::PrintToString(times.Flashes);
    ASSERT_EQ(times.Beeps.size(), 2u) << testing::PrintToString(times.Beeps);
    const double first = times.Pictures.front().Time;
    for (size_t i = 0; i < times.Flashes.size(); ++i)
      EXPECT_NEAR(times.Flashes[i] - first, i + 0.6, kFrame / 2) << "flash " << i;
    for (size_t i = 0; i < times.Beeps.size(); ++i)
      EXPECT_NEAR(times.Beeps[i], times.Flashes[16 + i], 0.08) << "beep " << i;
  }
}

// The 29.97 and 30 fps presets, one of each container and codec: the 8 s clip at 25 a second gives
// the pictures the ffmpeg tool writes at the preset's rate, size and codec into the same container
// (240 at 29.97 and 30: the last picture lasts its 40 ms too).
TEST_F(PresetTimingTest, ThirtyFramesASecondKeepTheLastPicture) {
  TWatchdog watchdog("frame counts", 600000);
  constexpr int kPresets[] = {402, 403, 410, 414, 1701, 2000, 2001};
  const std::string clip = Copy(EightSecondClip(), "clip.mp4");
  for (const int preset : kPresets) ASSERT_GE(presets->AddJob(clip, preset, 8000000), 0) << preset;
  Convert();
  static const std::map<std::string, std::string> encoders = {{"h264", "libx264"}};
  for (int row = 0; row < presets->jobs.Count(); ++row) {
    const std::string file = Output(row);
    SCOPED_TRACE(std::to_string(kPresets[row]) + ": " + file);
    // Its pictures counted in the same run of the tool.
    const auto probe = fixtures::Probe(file, "-count_frames -select_streams v:0");
    const auto value = [&probe](const std::string& AKey) {
      const auto it = probe.find("streams.stream.0." + AKey);
      return it == probe.end() ? std::string() : it->second;
    };
    const std::string codec = value("codec_name");
    ASSERT_FALSE(codec.empty()) << "the output has no picture stream";
    const std::string rate = value("r_frame_rate");
    const std::string tool = (dir / ("tool-" + std::to_string(row) + fs::path(file).extension().string())).string();
    const auto encoder = encoders.find(codec);
    fixtures::Run("ffmpeg -nostdin -v error -y -i " + fixtures::Quoted(clip) + " -an -r " + rate + " -s " +
                  value("width") + "x" + value("height") + " -c:v " +
                  (encoder != encoders.end() ? encoder->second : codec) + " " + fixtures::Quoted(tool));
    const int expected = PictureCount(tool);
    ASSERT_GT(expected, 0) << "the tool wrote nothing";
    EXPECT_EQ(std::atoi(value("nb_read_frames").c_str()), expected) << "at " << rate;
  }
}

// ---- slide shows and variable rates with reordered pictures, real pauses in files stating nothing

// A picture of 32x32 whose grey changes every AStep seconds (slide k: 40 + 20 * (k % 8)) for
// ASeconds, kept only at each change (a slide show) or, with ABursts, at 60 a second in the first
// second of every ten and once a second between (a phone's variable rate); a 44.1 kHz sound silent
// but for a 1 kHz beep with each change. H.264 with the encoder's defaults (B-frames).
std::string SlideGraph(double AStep, int ASeconds, bool ABursts) {
  const std::string rate = ABursts ? "60" : "25";
  const std::string keep = ABursts ? "lt(mod(t,10),1)+not(mod(n,60))"
                                   : "not(mod(n," + std::to_string(static_cast<int>(AStep * 25)) + "))";
  return "color=c=black:s=32x32:r=" + rate + ":d=" + std::to_string(ASeconds) + ",geq=lum='40+20*mod(floor(T/" +
         std::to_string(AStep) + "),8)':cb=128:cr=128,select='" + keep + "'";
}
std::string SlideBeeps(double AStep, int ASeconds) {
  return "sine=f=1000:sample_rate=44100:d=" + std::to_string(ASeconds) + ",volume=volume=0:enable='gt(mod(t," +
         std::to_string(AStep) + "),0.2)'";
}
std::string SlideShow(const std::string& AName, double AStep, int ASeconds, bool ABursts, const std::string& AFormat) {
  return fixtures::Make(AName, "-f lavfi -i " + fixtures::Quoted(SlideGraph(AStep, ASeconds, ABursts)) +
                                   " -f lavfi -i " + fixtures::Quoted(SlideBeeps(AStep, ASeconds)) +
                                   " -fps_mode passthrough -c:v libx264 -c:a libmp3lame -b:a 32k -ac 1 " + AFormat);
}

// Slide shows made with the encoder's defaults (pictures reordered, each shown two slides after
// it is decoded): in Matroska as the ffmpeg tool writes it (packets stating a frame of 40 ms, every
// picture after the sound: the encoder held them all), in MP4, and in FLV (no durations); and a
// phone's variable rate with B-frames, bursts of 60 pictures a second between pictures a second
// apart. Every slide is shown over its own time with its beep, as the source has it, through the
// MP4 and MPG presets (the phone's clip through MKV and AVI): no picture taken for damaged.
TEST_F(PresetTimingTest, SlidesAndVariableRatesWithReorderedPicturesShowEveryPictureAtItsTime) {
  TWatchdog watchdog("slides with reordered pictures", 600000);
  const std::string mp4 = SlideShow("slides-5s.mp4", 5, 40, false, "-f mp4");
  const std::string flv = fixtures::Make("slides-5s.flv", "-i " + fixtures::Quoted(mp4) + " -c copy -f flv");
  const struct {
    const char* Name;
    std::string Input;
    double Step;
    int Seconds;
    std::vector<int> Presets;
  } cases[] = {
      {"Matroska", SlideShow("slides-5s.mkv", 5, 40, false, "-f matroska"), 5, 40, {1002, 1300}},
      {"MP4", mp4, 5, 40, {1002, 1300}},
      {"FLV", flv, 5, 40, {1002, 1300}},
      {"phone", SlideShow("bursts.mp4", 1, 31, true, "-f mp4"), 1, 31, {1600, 0}},
  };
  std::vector<size_t> rows;
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Named by the case: an output is never named as another case's input.
    const std::string clip =
        Copy(cases[i].Input, std::string("slides-") + cases[i].Name + fs::path(cases[i].Input).extension().string());
    for (const int preset : cases[i].Presets) {
      ASSERT_GE(presets->AddJob(clip, preset, cases[i].Seconds * 1000000), 0) << preset;
      rows.push_back(i);
    }
  }
  Convert();
  for (int row = 0; row < presets->jobs.Count(); ++row) {
    const auto& c = cases[rows[row]];
    SCOPED_TRACE(std::string(c.Name) + ": " + Output(row));
    const TOnsetTimes times = OnsetTimes(Output(row));
    ASSERT_FALSE(times.Pictures.empty());
    const double first = times.Pictures.front().Time;
    const int slides = static_cast<int>(c.Seconds / c.Step);
    for (int k = 0; k < slides; ++k) {
      // The picture shown halfway through the slide's time.
      const double at = first + (k + 0.5) * c.Step;
      double shown = -1;
      for (const TSample& picture : times.Pictures)
        if (picture.Time <= at) shown = picture.Value;
      EXPECT_NEAR(shown, 40 + 20 * (k % 8), 6) << "slide " << k << " at " << at - first << " s";
    }
    ASSERT_EQ(times.Beeps.size(), static_cast<size_t>(slides)) << testing::PrintToString(times.Beeps);
    for (int k = 0; k < slides; ++k) EXPECT_NEAR(times.Beeps[k] - first, k * c.Step, 0.1) << "beep " << k;
    EXPECT_NEAR(times.Pictures.back().Time - first, c.Seconds - (c.Step > 1 ? 0.04 : 1.0 / 60), 1.0)
        << "the pictures run to the end";
  }
}

// Two seconds, then a pause of 40 s with the clock running, then two more seconds: a recording
// written to a pipe (Matroska stating no length), and a live recorder's FLV whose last 300 bytes
// were cut (its length unstated, its last tag gone). A header that states nothing bounds nothing:
// the pause is kept and filled through the MP4 preset, as with a file that states its length, and
// every flash comes at its time with its beep.
TEST_F(PresetTimingTest, ARealPauseIsKeptInAFileThatStatesNoLength) {
  TWatchdog watchdog("a pause in files stating nothing", 600000);
  const std::string pause = "+gte(T\\,2)*40/TB";
  const std::string graphs = "-f lavfi -i " +
                             fixtures::Quoted("color=c=0x303030:s=32x32:r=25:d=4,drawbox=c=white:t=fill:enable='"
                                              "between(mod(t,1),0.5,0.699)',setpts=PTS" + pause) +
                             " -f lavfi -i " +
                             fixtures::Quoted("sine=f=1000:sample_rate=44100:d=4,volume=volume=0:enable='not("
                                              "between(mod(t,1),0.5,0.7))',asetpts=PTS" + pause) +
                             " -fps_mode passthrough -ac 1 ";
  const auto piped = [&](const std::string& AName, const std::string& ACodecs, size_t ACut) {
    const fs::path file = fixtures::FolderFor(graphs + ACodecs) / AName;
    if (!fs::exists(file)) {
      const std::string whole = fixtures::Run("ffmpeg -nostdin -v error " + graphs + ACodecs + " pipe:1");
      fs::path temporary = fixtures::TemporaryFor(file);
      std::ofstream(temporary, std::ios::binary) << whole.substr(0, whole.size() - ACut);
      fixtures::PutInPlace(temporary, file);
    }
    return file.string();
  };
  const std::string inputs[] = {
      piped("pause-piped.mkv", "-c:v mpeg4 -q:v 5 -bf 0 -c:a libmp3lame -f matroska", 0),
      piped("pause-live-cut.flv", std::string(kFlvCodecs), 300),
  };
  for (const std::string& input : inputs)
    ASSERT_GE(presets->AddJob(Copy(input, fs::path(input).filename().string()), 1002, 44000000), 0);
  Convert();
  for (int row = 0; row < presets->jobs.Count(); ++row) {
    SCOPED_TRACE(Output(row));
    const TOnsetTimes times = OnsetTimes(Output(row));
    const std::vector<double> flashes = {0.5, 1.5, 42.5, 43.5};
    // The cut file lost its last tags, its last flash among them.
    const size_t whole = row == 0 ? 4 : 3;
    ASSERT_GE(times.Flashes.size(), whole) << testing::PrintToString(times.Flashes);
    ASSERT_GE(times.Beeps.size(), whole) << testing::PrintToString(times.Beeps);
    for (size_t i = 0; i < whole; ++i) {
      EXPECT_NEAR(times.Flashes[i] - times.Flashes[0], flashes[i] - flashes[0], kFrame + kStep) << "flash " << i;
      EXPECT_NEAR(times.Beeps[i], times.Flashes[i], kFrame + kStep) << "beep " << i;
    }
  }
}

}  // namespace
