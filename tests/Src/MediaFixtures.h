#pragma once
// Media files for the tests, made on first use with the ffmpeg command-line tool from its test
// sources, and ffprobe as the oracle of what a file holds.
//
// Files live in one folder per user under the system's temporary folder, in a folder named after
// what they are made from (FolderFor), and are made once: test programs run in parallel processes
// that share the folder, so a file is written under a temporary name of its own and put in place
// only where no other process has put one yet (PutInPlace). The first one made stays: another
// process may already be using it. A process that finds another making the same file waits for
// it (TMakingLock) instead of making it again.
//
// An output is judged by what every machine gives alike (Coded: pictures and samples counted),
// never by a length the container states or ffprobe estimates from the encoded bytes, which
// differ by processor.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace fixtures {

namespace fs = std::filesystem;

inline fs::path Folder() {
  static const fs::path folder = [] {
    fs::path p = fs::temp_directory_path() / ("converter-media-fixtures-" + std::to_string(::getuid()));
    fs::create_directories(p);
    return p;
  }();
  return folder;
}

// A fresh empty folder for one test (removed by the caller or left for the system to clean).
inline fs::path ScratchFolder(const std::string& ATag) {
  fs::path p = fs::temp_directory_path() /
               ("converter-test-" + ATag + "-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()));
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

// Output of a shell command (stdout only).
inline std::string Run(const std::string& ACommand) {
  std::string out;
  FILE* pipe = ::popen(ACommand.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// The lines of a command's output, without their line ends (an empty line stays).
inline std::vector<std::string> Lines(const std::string& AText) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < AText.size()) {
    size_t end = AText.find('\n', start);
    if (end == std::string::npos) end = AText.size();
    lines.push_back(AText.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

inline std::string Quoted(const std::string& AText) {
  std::string q = "'";
  for (char c : AText) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The folder, inside the fixture folder, of the files made from ARecipe (the tool's arguments, or
// the content written): a file whose recipe changes is made afresh, and checkouts of different
// versions of the tests on one machine never take each other's files.
inline fs::path FolderFor(const std::string& ARecipe) {
  char key[20];
  std::snprintf(key, sizeof key, "%016zx", std::hash<std::string>{}(ARecipe));
  const fs::path folder = Folder() / key;
  fs::create_directories(folder);
  return folder;
}

// A name beside ATarget that no other process writes, for the file being made.
inline fs::path TemporaryFor(const fs::path& ATarget) {
  return ATarget.parent_path() / (".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()) + "-" +
                                  ATarget.filename().string());
}

// Puts the finished file ATemporary in place as ATarget, unless a file is there already (another
// process made it meanwhile): that one stays, for a process may be using it (a converter's task
// notes its input's identity when it is added and refuses a file changed since), and ATemporary
// goes either way. The link either makes the name or finds it taken, in one step.
inline void PutInPlace(const fs::path& ATemporary, const fs::path& ATarget) {
  const bool placed = ::link(ATemporary.c_str(), ATarget.c_str()) == 0;
  const int error = errno;
  std::error_code ignored;
  fs::remove(ATemporary, ignored);
  if (!placed && error != EEXIST)
    throw std::runtime_error("cannot put " + ATarget.string() + " in place: " + std::strerror(error));
}

// Held while a process makes ATarget: a second process that would make the same file waits here
// until the first is done, then finds the file in place (look again once it is held). The lock
// is a file of its own beside the target, locked for the holder's life (the system lets go of it
// when the process ends, however it ends).
class TMakingLock {
 public:
  explicit TMakingLock(const fs::path& ATarget)
      : fd_(::open((ATarget.parent_path() / (".making-" + ATarget.filename().string())).c_str(),
                   O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ < 0) throw std::runtime_error("cannot lock " + ATarget.string() + ": " + std::strerror(errno));
    while (::flock(fd_, LOCK_EX) != 0)
      if (errno != EINTR) throw std::runtime_error("cannot lock " + ATarget.string() + ": " + std::strerror(errno));
  }
  ~TMakingLock() { ::close(fd_); }
  TMakingLock(const TMakingLock&) = delete;
  TMakingLock& operator=(const TMakingLock&) = delete;

 private:
  int fd_;
};

// The bytes of a file (a fixture to patch), all of them; "" when it cannot be read.
inline std::string Bytes(const std::string& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A fixture file named AName holding AContent, written when missing.
inline std::string Written(const std::string& AName, const std::string& AContent) {
  const fs::path target = FolderFor(AContent) / AName;
  if (fs::exists(target)) return target.string();
  const TMakingLock making(target);
  if (fs::exists(target)) return target.string();
  const fs::path temporary = TemporaryFor(target);
  {
    std::ofstream out(temporary, std::ios::binary);
    out << AContent;
    if (!out.flush()) throw std::runtime_error("cannot write " + temporary.string());
  }
  PutInPlace(temporary, target);
  return target.string();
}

// A fixture file named AName, made with "ffmpeg <AArguments> <file>" when missing.
inline std::string Make(const std::string& AName, const std::string& AArguments) {
  const fs::path target = FolderFor(AArguments) / AName;
  if (fs::exists(target)) return target.string();
  const TMakingLock making(target);
  if (fs::exists(target)) return target.string();
  const fs::path temporary = TemporaryFor(target);
  // The tool may leave part of a file behind when it fails: only a file it finished is put in place.
  const std::string made = "fixture made";
  const std::string output = Run("ffmpeg -nostdin -hide_banner -loglevel error -y " + AArguments + " " +
                                 Quoted(temporary.string()) + " 2>&1 && echo " + Quoted(made));
  if (output.find(made) == std::string::npos || !fs::exists(temporary)) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw std::runtime_error("ffmpeg could not make " + AName + ": " + output);
  }
  PutInPlace(temporary, target);
  return target.string();
}

// AValue written big-endian in the ASize bytes of ABytes at AAt (the bits of a double when ASize
// is 0), for patching a fixture's header.
inline void PutBigEndian(std::string& ABytes, size_t AAt, double AValue, int ASize = 0) {
  uint64_t bits = static_cast<uint64_t>(AValue);
  if (ASize == 0) std::memcpy(&bits, &AValue, sizeof bits);
  const int size = ASize == 0 ? 8 : ASize;
  if (AAt + static_cast<size_t>(size) > ABytes.size()) throw std::runtime_error("patch past the file's end");
  for (int i = 0; i < size; ++i) ABytes[AAt + i] = static_cast<char>(bits >> (8 * (size - 1 - i)));
}

// A Matroska file's Duration (0x4489, eight bytes) set to AMilliseconds.
inline void StateInMatroska(std::string& ABytes, double AMilliseconds) {
  const size_t at = ABytes.find("\x44\x89\x88");
  if (at == std::string::npos) throw std::runtime_error("no Duration");
  PutBigEndian(ABytes, at + 3, AMilliseconds);
}

// AFile (a fixture) with its header made to state otherwise by APatch, as AName.
inline std::string Lying(const std::string& AFile, const std::string& AName,
                         const std::function<void(std::string&)>& APatch) {
  std::string bytes = Bytes(AFile);
  APatch(bytes);
  return Written(AName, bytes);
}

// The FLVs AFirst and ASecond joined byte-wise, as AName: ASecond's tags after AFirst's, without
// its file header (9 bytes) and the size of no tag before its first (4), as a recorder writes
// them when its encoder restarts. The file's header and metadata are AFirst's; ASecond's times
// start again from its own.
inline std::string JoinedFlv(const std::string& AName, const std::string& AFirst, const std::string& ASecond) {
  const std::string second = Bytes(ASecond);
  if (second.size() < 13) throw std::runtime_error("no FLV: " + ASecond);
  return Written(AName, Bytes(AFirst) + second.substr(13));
}

// Two seconds of a 160x120 test picture at 25 frames a second with a 440 Hz tone, a key frame
// every 12 pictures and no B-frames, and a title in the file's metadata.
inline const char* TestSource() {
  return "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -f lavfi -i sine=frequency=440:duration=2 "
         "-metadata title=Fixture -metadata comment=made-by-tests ";
}
inline const char* Gop() { return "-g 12 -keyint_min 12 -sc_threshold 0 -bf 0 "; }

struct TFixture {
  const char* Name;
  std::string Arguments;
};

// One file per container the probe is checked on.
inline const std::vector<TFixture>& ContainerTable() {
  static const std::vector<TFixture> table = {
      {"av.avi", std::string(TestSource()) + "-c:v mpeg4 " + Gop() + "-c:a mp2 -f avi"},
      {"av.mp4", std::string(TestSource()) + "-c:v mpeg4 " + Gop() + "-c:a aac -f mp4"},
      {"av.mkv", std::string(TestSource()) + "-c:v mpeg4 " + Gop() + "-c:a libvorbis -f matroska"},
      {"av.mpg", std::string(TestSource()) + "-c:v mpeg2video " + Gop() + "-c:a mp2 -f mpeg"},
      {"a.mp3", "-f lavfi -i sine=frequency=440:duration=2 -metadata title=Fixture -metadata artist=Tests "
                "-c:a libmp3lame -f mp3"},
      {"a.wav", "-f lavfi -i sine=frequency=440:duration=2 -c:a pcm_s16le -f wav"},
      {"av.flv", std::string(TestSource()) + "-c:v flv " + Gop() + "-c:a libmp3lame -ar 44100 -f flv"},
  };
  return table;
}

inline std::string Container(const std::string& AName) {
  for (const TFixture& f : ContainerTable())
    if (AName == f.Name) return Make(f.Name, f.Arguments);
  throw std::runtime_error("no fixture " + AName);
}

// The MPEG-4 file with a key frame every 12 pictures: the one the seeking tests use.
inline std::string Mp4() { return Container("av.mp4"); }

// The pictures of a clip as phones, cameras and screen recorders write them: 8-bit 4:2:0, 10-bit
// 4:2:0 (HEVC, as phones record HDR video), 4:2:2 (H.264, a camera's), 4:4:4 (H.264, a screen
// recording), RGB (QuickTime Animation, a screen recording) and full-range 4:2:2 (Motion JPEG, a
// camera's).
enum class TPictureFormat { Yuv420, Yuv420TenBit, Yuv422, Yuv444, Rgb, FullRange422 };
// One second of a moving 192x144 picture (4:3, square pixels) at 25 a second with a 48 kHz stereo
// tone, its pictures in AFormat.
inline std::string PictureFormatClip(TPictureFormat AFormat) {
  struct TKind {
    TPictureFormat Format;
    const char* Name;
    const char* Codecs;
  };
  static const TKind kinds[] = {
      {TPictureFormat::Yuv420, "yuv420p.mp4", "-c:v libx264 -pix_fmt yuv420p -c:a aac -f mp4"},
      {TPictureFormat::Yuv420TenBit, "yuv420p10.mp4",
       "-c:v libx265 -x265-params log-level=error -pix_fmt yuv420p10le -tag:v hvc1 -c:a aac -f mp4"},
      {TPictureFormat::Yuv422, "yuv422p.mp4", "-c:v libx264 -pix_fmt yuv422p -c:a aac -f mp4"},
      {TPictureFormat::Yuv444, "yuv444p.mp4", "-c:v libx264 -pix_fmt yuv444p -c:a aac -f mp4"},
      {TPictureFormat::Rgb, "rgb24.mov", "-c:v qtrle -pix_fmt rgb24 -c:a aac -f mov"},
      {TPictureFormat::FullRange422, "yuvj422p.avi", "-c:v mjpeg -pix_fmt yuvj422p -c:a pcm_s16le -f avi"},
  };
  for (const TKind& kind : kinds)
    if (kind.Format == AFormat)
      return Make(std::string("pictures-") + kind.Name,
                  "-f lavfi -i testsrc2=size=192x144:rate=25:duration=1 -f lavfi -i "
                  "sine=sample_rate=48000:duration=1 -ac 2 " + std::string(kind.Codecs));
  throw std::invalid_argument("no clip of that picture format");
}

// ffprobe's flat output as "section.key" -> value, the quotes around a text taken off.
inline std::map<std::string, std::string> Flat(const std::string& AOutput) {
  std::map<std::string, std::string> values;
  for (const std::string& line : Lines(AOutput)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string value = line.substr(eq + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    values[line.substr(0, eq)] = value;
  }
  return values;
}

// What ffprobe says of a file, as "section.key" -> value (its flat output), e.g.
// "format.duration", "streams.stream.0.codec_name", "format.tags.title".
inline std::map<std::string, std::string> Probe(const std::string& AFile, const std::string& AExtra = "") {
  return Flat(Run("ffprobe -v error -of flat -show_format -show_streams " + AExtra + " " + Quoted(AFile)));
}

// A tag of ffprobe's view of a file (Probe), whatever the case of its name (Matroska keeps
// "ARTIST"): ASection "format" for the file's own tags, "streams.stream.0" for a stream's (Ogg
// keeps a file's tags with its stream). "" when there is none.
inline std::string Tag(const std::map<std::string, std::string>& AProbe, const std::string& ASection,
                       const std::string& ATag) {
  const std::string prefix = ASection + ".tags.";
  for (const auto& [key, value] : AProbe) {
    if (key.size() != prefix.size() + ATag.size() || key.compare(0, prefix.size(), prefix) != 0) continue;
    bool same = true;
    for (size_t i = 0; i < ATag.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(key[prefix.size() + i])) == std::tolower(static_cast<unsigned char>(ATag[i]));
    if (same) return value;
  }
  return std::string();
}

// The display aspect (width / height) of stream AStream of ffprobe's view of a file (Probe): its
// pixels' shape (square when it states none) times its width over its height; 0 without a size.
inline double DisplayAspect(const std::map<std::string, std::string>& AProbe, int AStream) {
  const auto value = [&](const std::string& AKey) {
    const auto it = AProbe.find("streams.stream." + std::to_string(AStream) + "." + AKey);
    return it == AProbe.end() ? std::string() : it->second;
  };
  int num = 0, den = 0;
  const double pixels =
      std::sscanf(value("sample_aspect_ratio").c_str(), "%d:%d", &num, &den) == 2 && num > 0 && den > 0
          ? static_cast<double>(num) / den
          : 1.0;
  const double height = std::atof(value("height").c_str());
  return height > 0 ? pixels * std::atof(value("width").c_str()) / height : 0;
}

// Presentation times (microseconds from the stream's start) of the video key frames.
inline std::vector<long long> KeyFrameTimes(const std::string& AFile) {
  const std::string out = Run("ffprobe -v error -select_streams v:0 -skip_frame nokey -show_entries frame=pts_time "
                              "-of csv=p=0 " + Quoted(AFile));
  std::vector<long long> times;
  for (const std::string& line : Lines(out)) {
    if (!line.empty()) times.push_back(static_cast<long long>(std::stod(line) * 1000000.0 + 0.5));
  }
  return times;
}

// The first AFrames video pictures as packed B, G, R bytes, decoded by the command-line tool.
inline std::string DecodedBGR(const std::string& AFile, int AFrames) {
  return Run("ffmpeg -nostdin -v error -i " + Quoted(AFile) + " -frames:v " + std::to_string(AFrames) +
             " -f rawvideo -pix_fmt bgr24 -");
}

// The part of a file's pictures that is not black bars, as the command-line tool's cropdetect
// finds it over the whole file (zeros when it finds none).
struct TPictureArea {
  int Width = 0, Height = 0, X = 0, Y = 0;
};
inline TPictureArea PictureArea(const std::string& AFile) {
  const std::string out = Run("ffmpeg -nostdin -i " + Quoted(AFile) +
                              " -an -vf cropdetect=limit=24:round=2:reset=0 -f null - 2>&1");
  TPictureArea area;
  const size_t at = out.rfind("crop=");
  if (at != std::string::npos)
    std::sscanf(out.c_str() + at, "crop=%d:%d:%d:%d", &area.Width, &area.Height, &area.X, &area.Y);
  return area;
}

// What a file holds, counted by decoding it: the pictures of its first video stream and the rate
// it states for them, the samples of its first sound stream and their rate. Every machine counts
// the same, where a length the container states or ffprobe estimates from a program stream's
// packs moves with the encoded bytes, and these differ by processor (the scaler's and encoders'
// SIMD paths round differently).
struct TCoded {
  int Pictures = 0;
  double PictureRate = 0;  // pictures a second; 0 without a video stream
  long long Samples = 0;
  int SampleRate = 0;  // 0 without a sound stream
  [[nodiscard]] double PictureSeconds() const { return PictureRate > 0 ? Pictures / PictureRate : 0; }
  [[nodiscard]] double SoundSeconds() const { return SampleRate > 0 ? static_cast<double>(Samples) / SampleRate : 0; }
  // The longer stream's.
  [[nodiscard]] double Seconds() const { return PictureSeconds() > SoundSeconds() ? PictureSeconds() : SoundSeconds(); }
};
// What ffprobe says of a file (as Probe: "section.key" -> value, the format's and the streams'
// entries), what it holds counted (as Coded), and the error lines its demuxer and decoders printed
// while every stream was decoded ("" for a clean file): one run of the tool for all of it.
struct TDecoded {
  std::map<std::string, std::string> Values;
  TCoded Counted;
  std::string Errors;
};
inline TDecoded Decoded(const std::string& AFile) {
  // The flat output's lines each start with their section; the tool's own lines do not.
  const std::string output = Run("ffprobe -v error -count_frames -show_entries format:stream:frame=stream_index,"
                                 "nb_samples -of flat " + Quoted(AFile) + " 2>&1");
  TDecoded decoded;
  std::string flat;
  for (const std::string& line : Lines(output)) {
    if (line.starts_with("format.") || line.starts_with("streams.") || line.starts_with("frames."))
      flat += line + "\n";
    else if (!line.empty())
      decoded.Errors += line + "\n";
  }
  auto& values = decoded.Values = Flat(flat);
  int video = -1, audio = -1;
  for (int i = 0; values.contains("streams.stream." + std::to_string(i) + ".codec_type"); ++i) {
    const std::string type = values["streams.stream." + std::to_string(i) + ".codec_type"];
    if (type == "video" && video < 0) video = i;
    if (type == "audio" && audio < 0) audio = i;
  }
  TCoded& coded = decoded.Counted;
  if (video >= 0) {
    const std::string stream = "streams.stream." + std::to_string(video) + ".";
    coded.Pictures = std::atoi(values[stream + "nb_read_frames"].c_str());
    int num = 0, den = 0;
    if (std::sscanf(values[stream + "r_frame_rate"].c_str(), "%d/%d", &num, &den) == 2 && num > 0 && den > 0)
      coded.PictureRate = static_cast<double>(num) / den;
  }
  if (audio >= 0) {
    coded.SampleRate = std::atoi(values["streams.stream." + std::to_string(audio) + ".sample_rate"].c_str());
    for (int i = 0; values.contains("frames.frame." + std::to_string(i) + ".stream_index"); ++i) {
      const std::string frame = "frames.frame." + std::to_string(i) + ".";
      if (std::atoi(values[frame + "stream_index"].c_str()) == audio)
        coded.Samples += std::atoll(values[frame + "nb_samples"].c_str());
    }
  }
  // The frames' entries served the count; what stays is the file's description.
  std::erase_if(values, [](const auto& AEntry) { return AEntry.first.starts_with("frames."); });
  return decoded;
}
inline TCoded Coded(const std::string& AFile) { return Decoded(AFile).Counted; }

// The error lines the command-line tool prints while decoding the whole file ("" for a clean file).
inline std::string DecodeErrors(const std::string& AFile) {
  return Run("ffmpeg -nostdin -v error -i " + Quoted(AFile) + " -f null - 2>&1");
}

}  // namespace fixtures
