/*
 * Plays WAVE files through the ALSA PCM library, which is loaded at run time so the program still
 * runs where it is missing. ReadWaveFile checks the file and reads it, then ParseWave walks its
 * RIFF chunks into a TWaveSound. TWavePlayer::Play opens and configures the device, then hands the
 * device and the sound to a thread running Run. Run writes short chunks until the sound ends or
 * Stop raises stop_, and it always closes the device. Play calls Stop first and the destructor
 * calls Stop, so at most one playback thread per player runs, and it is always joined.
 */
#include "platform/core/WavePlayer.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/core/Thread.h"

namespace {

// Files above 64 MiB are refused before any byte is read.
constexpr std::int64_t kLargestFile = 64 * 1024 * 1024;
constexpr unsigned kLatencyMicroseconds = 100000;  // what the device buffers ahead

// ---- the sound library, bound at run time ----

struct TSoundLibrary {
  decltype(&snd_pcm_open) Open = nullptr;
  decltype(&snd_pcm_set_params) SetParams = nullptr;
  decltype(&snd_pcm_nonblock) NonBlock = nullptr;
  decltype(&snd_pcm_writei) WriteInterleaved = nullptr;
  decltype(&snd_pcm_recover) Recover = nullptr;
  decltype(&snd_pcm_drain) Drain = nullptr;
  decltype(&snd_pcm_drop) Drop = nullptr;
  decltype(&snd_pcm_close) Close = nullptr;
  decltype(&snd_strerror) ErrorText = nullptr;
  // Holds the text that Play reports when the library is unusable. A non-empty value means the
  // pointers must not be called.
  std::string LoadError;  // empty when every entry point is bound
};

template <typename T>
bool Bind(void* Module, const char* Name, T& Entry) {
  Entry = reinterpret_cast<T>(::dlsym(Module, Name));
  return Entry != nullptr;
}

// Loaded once for the process and never unloaded.
const TSoundLibrary& SoundLibrary() {
  // A function-local static is initialised once, and C++ makes that first initialisation safe when
  // several threads call at the same time.
  static const TSoundLibrary library = [] {
    TSoundLibrary lib;
    void* module = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (module == nullptr) {
      const char* reason = ::dlerror();
      lib.LoadError = std::string("the sound library cannot be loaded: ") + (reason ? reason : "libasound.so.2");
      return lib;
    }
    const bool bound = Bind(module, "snd_pcm_open", lib.Open) && Bind(module, "snd_pcm_set_params", lib.SetParams) &&
                       Bind(module, "snd_pcm_nonblock", lib.NonBlock) &&
                       Bind(module, "snd_pcm_writei", lib.WriteInterleaved) &&
                       Bind(module, "snd_pcm_recover", lib.Recover) && Bind(module, "snd_pcm_drain", lib.Drain) &&
                       Bind(module, "snd_pcm_drop", lib.Drop) && Bind(module, "snd_pcm_close", lib.Close) &&
                       Bind(module, "snd_strerror", lib.ErrorText);
    // If any single entry point is missing, the whole table is reset to null pointers, so no
    // partly bound library is ever used.
    if (!bound) lib = TSoundLibrary{.LoadError = "the sound library lacks an entry point it needs"};
    return lib;
  }();
  return library;
}

snd_pcm_format_t LibraryFormat(TWaveSampleFormat Format) {
  switch (Format) {
    case TWaveSampleFormat::wsU8: return SND_PCM_FORMAT_U8;
    case TWaveSampleFormat::wsS16: return SND_PCM_FORMAT_S16_LE;
    case TWaveSampleFormat::wsS24: return SND_PCM_FORMAT_S24_3LE;
    case TWaveSampleFormat::wsS32: return SND_PCM_FORMAT_S32_LE;
    case TWaveSampleFormat::wsFloat32: return SND_PCM_FORMAT_FLOAT_LE;
    case TWaveSampleFormat::wsFloat64: return SND_PCM_FORMAT_FLOAT64_LE;
  }
  return SND_PCM_FORMAT_UNKNOWN;
}

// ---- WAVE files ----

std::uint32_t ReadLE(const std::string& Bytes, std::size_t At, int Size) {
  std::uint32_t value = 0;
  // Reads Size bytes little-endian, starting from the highest byte. For example, the bytes 10 00
  // 00 00 give 16.
  for (int i = Size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(Bytes[At + i]);
  return value;
}

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// The sample format of a "fmt " chunk's tag and sample size; nothing for one not played here.
std::optional<TWaveSampleFormat> SampleFormatOf(std::uint16_t Tag, std::uint16_t Bits) {
  if (Tag == kFormatPcm) {
    switch (Bits) {
      case 8: return TWaveSampleFormat::wsU8;
      case 16: return TWaveSampleFormat::wsS16;
      case 24: return TWaveSampleFormat::wsS24;
      case 32: return TWaveSampleFormat::wsS32;
    }
  } else if (Tag == kFormatFloat) {
    if (Bits == 32) return TWaveSampleFormat::wsFloat32;
    if (Bits == 64) return TWaveSampleFormat::wsFloat64;
  }
  return std::nullopt;
}

}  // namespace

int TWaveSound::BytesPerSample() const {
  switch (Format) {
    case TWaveSampleFormat::wsU8: return 1;
    case TWaveSampleFormat::wsS16: return 2;
    case TWaveSampleFormat::wsS24: return 3;
    case TWaveSampleFormat::wsS32: return 4;
    case TWaveSampleFormat::wsFloat32: return 4;
    case TWaveSampleFormat::wsFloat64: return 8;
  }
  return 0;
}

std::optional<TWaveSound> ParseWave(const std::string& Bytes, std::string& Error) {
  if (Bytes.size() < 12 || Bytes.compare(0, 4, "RIFF") != 0 || Bytes.compare(8, 4, "WAVE") != 0) {
    Error = "not a WAVE file";
    return std::nullopt;
  }
  std::optional<TWaveSound> sound;
  std::size_t at = 12;
  // Chunks: a four-letter name, a 32-bit size, the body, a pad byte after an odd size.
  while (at + 8 <= Bytes.size()) {
    const std::string name = Bytes.substr(at, 4);
    const std::size_t size = ReadLE(Bytes, at + 4, 4);
    const std::size_t body = at + 8;
    // A chunk that claims more bytes than the file holds is read only as far as the file goes. As
    // a result, a truncated data chunk still plays what is there.
    const std::size_t available = std::min(size, Bytes.size() - body);
    if (name == "fmt ") {
      if (available < 16) {
        Error = "the WAVE format chunk is too short";
        return std::nullopt;
      }
      std::uint16_t tag = static_cast<std::uint16_t>(ReadLE(Bytes, body, 2));
      const int channels = static_cast<int>(ReadLE(Bytes, body + 2, 2));
      const std::uint32_t rate = ReadLE(Bytes, body + 4, 4);
      const std::uint16_t bits = static_cast<std::uint16_t>(ReadLE(Bytes, body + 14, 2));
      // The extensible form names the real format in the first two bytes of its sub-format.
      if (tag == kFormatExtensible && available >= 26) tag = static_cast<std::uint16_t>(ReadLE(Bytes, body + 24, 2));
      const auto format = SampleFormatOf(tag, bits);
      if (!format) {
        Error = "the WAVE file's sample format (" + std::to_string(tag) + ", " + std::to_string(bits) +
                " bits) is not played";
        return std::nullopt;
      }
      // These bounds are checked only after the format is known to be playable.
      if (channels < 1 || channels > 32 || rate < 1 || rate > 768000) {
        Error = "the WAVE file's channel count or sample rate is out of range";
        return std::nullopt;
      }
      sound = TWaveSound{channels, static_cast<int>(rate), *format, {}};
    } else if (name == "data") {
      if (!sound) {
        Error = "the WAVE file has its samples before its format";
        return std::nullopt;
      }
      // Drops a trailing remainder shorter than one frame. For example, with FrameBytes() of 4, an
      // available count of 1001 keeps 1000 bytes.
      const std::size_t whole = available - available % static_cast<std::size_t>(sound->FrameBytes());
      sound->Samples = Bytes.substr(body, whole);
      return sound;
    }
    // Stops when a chunk other than data runs past the end, since no later chunk can follow it.
    if (size > Bytes.size() - body) break;
    // An odd size is followed by one pad byte. A 7-byte chunk at 12 ends at 27, so the next chunk
    // starts at 28.
    at = body + size + (size & 1);
  }
  Error = sound ? "the WAVE file holds no samples" : "the WAVE file has no format chunk";
  return std::nullopt;
}

std::optional<TWaveSound> ReadWaveFile(const std::string& FileName, std::string& Error) {
  struct stat st {};
  // Only a regular file passes this check, and its size is checked before the file is read.
  if (::stat(FileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    Error = "no sound file " + FileName;
    return std::nullopt;
  }
  if (st.st_size > kLargestFile) {
    Error = "the sound file " + FileName + " is too large";
    return std::nullopt;
  }
  std::ifstream in(FileName, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that fails to open leaves failbit set without eofbit, and that case is reported here.
  if (!in.good() && !in.eof()) {
    Error = "cannot read " + FileName;
    return std::nullopt;
  }
  auto sound = ParseWave(bytes, Error);
  if (!sound) Error = FileName + ": " + Error;
  return sound;
}

// ---- the player ----

TWavePlayer::TWavePlayer(std::string Device) : device_(std::move(Device)) {}

TWavePlayer::~TWavePlayer() { Stop(); }

bool TWavePlayer::Play(const std::string& FileName, std::string* Error) {
  // Any earlier playback is stopped and joined before the device is opened again.
  Stop();
  std::string reason;
  auto fail = [&](std::string Why) {
    if (Error != nullptr) *Error = std::move(Why);
    return false;
  };
  std::optional<TWaveSound> sound = ReadWaveFile(FileName, reason);
  if (!sound) return fail(reason);
  const TSoundLibrary& lib = SoundLibrary();
  if (!lib.LoadError.empty()) return fail(lib.LoadError);
  // Opened without blocking, so a busy device answers at once instead of holding the caller.
  snd_pcm_t* pcm = nullptr;
  // The device is opened in non-blocking mode only for the open call. The next call makes it
  // blocking again, so the writes in Run wait for buffer space.
  int rc = lib.Open(&pcm, device_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (rc < 0) return fail("cannot open the sound device " + device_ + ": " + lib.ErrorText(rc));
  rc = lib.NonBlock(pcm, 0);
  if (rc >= 0)
    rc = lib.SetParams(pcm, LibraryFormat(sound->Format), SND_PCM_ACCESS_RW_INTERLEAVED,
                       static_cast<unsigned>(sound->Channels), static_cast<unsigned>(sound->SampleRate), 1,
                       kLatencyMicroseconds);
  if (rc < 0) {
    // On every failure after the open, the device is closed before returning, because no thread
    // owns it yet.
    lib.Close(pcm);
    return fail("the sound device " + device_ + " does not take the sound: " + lib.ErrorText(rc));
  }
  stop_ = false;
  playing_ = true;
  try {
    // From this point the thread owns pcm, and Run closes it. The sound is moved into the thread,
    // so Play keeps no copy.
    thread_ = StartSystemThread([this, pcm, s = std::move(*sound)]() mutable { Run(pcm, std::move(s)); });
  } catch (const std::exception& e) {  // no thread to be had (std::system_error), no memory
    playing_ = false;
    // If no thread started, Run will never close the device, so it is closed here.
    lib.Close(pcm);
    return fail(std::string("no thread to play the sound on: ") + e.what());
  }
  if (Error != nullptr) Error->clear();
  return true;
}

void TWavePlayer::Stop() {
  // With no thread started or the thread already joined, there is nothing to stop.
  if (!thread_.joinable()) return;
  stop_ = true;
  thread_.join();
  playing_ = false;
}

void TWavePlayer::Run(void* Pcm, TWaveSound Sound) {
  const TSoundLibrary& lib = SoundLibrary();
  auto* pcm = static_cast<snd_pcm_t*>(Pcm);
  const std::int64_t frames = Sound.FrameCount();
  // A twentieth of a second per write, so a stop is seen soon.
  const std::int64_t chunk = std::max(1, Sound.SampleRate / 20);
  std::int64_t written = 0;
  while (written < frames && !stop_) {
    const snd_pcm_uframes_t count = static_cast<snd_pcm_uframes_t>(std::min(chunk, frames - written));
    snd_pcm_sframes_t n = lib.WriteInterleaved(pcm, Sound.Samples.data() + written * Sound.FrameBytes(), count);
    // When recovery succeeds, n becomes 0, so nothing is counted and the same frames are written
    // again.
    if (n < 0) n = lib.Recover(pcm, static_cast<int>(n), 1);  // an underrun or a suspend
    if (n < 0) break;                                         // the device is gone
    written += n;
  }
  // A stopped sound discards what the device still buffers. A finished sound waits until its
  // buffered frames have played.
  if (stop_)
    lib.Drop(pcm);
  else
    lib.Drain(pcm);
  lib.Close(pcm);
  playing_ = false;
}
