// Byte streams as inputs and outputs of a job: the registry behind "stream:<id>:…" names and the
// libraries' I/O contexts on a TStream.

#include "Src/StreamRegistry.h"

#include <map>
#include <mutex>

#include "Src/AVFormatStubs.h"
#include "Src/AVUtilStubs.h"
#include "platform/core/Streams.h"

namespace {

// Each registered stream pointer is kept by its id, under Lock. NextId only counts up, so an id
// that was unregistered is not handed out again.
struct TRegistry {
  std::mutex Lock;
  int NextId = 1;
  std::map<int, TStream*> Streams;
};

// A function-local static is built on its first call, and C++ makes that first construction
// thread-safe.
TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

constexpr int StreamIOBufferSize = 32768;

// The opaque value of our contexts.
struct TStreamIOState {
  TStream* Stream = nullptr;
};

// A Read of 0 or fewer bytes reports AVERROR_EOF. Exceptions from the stream are turned into EIO
// so that they never unwind through the C library.
int ReadPacket(void* AOpaque, uint8_t* ABuffer, int ASize) {
  try {
    const int64_t n = static_cast<TStreamIOState*>(AOpaque)->Stream->Read(ABuffer, ASize);
    return n > 0 ? static_cast<int>(n) : AVERROR_EOF;
  } catch (...) {
    return AVERROR(EIO);
  }
}

// A short write counts as an error. For example, asking for 32768 bytes and getting 30000 returns
// AVERROR(EIO).
int WritePacket(void* AOpaque, uint8_t* ABuffer, int ASize) {
  try {
    const int64_t n = static_cast<TStreamIOState*>(AOpaque)->Stream->Write(ABuffer, ASize);
    return n == ASize ? ASize : AVERROR(EIO);
  } catch (...) {
    return AVERROR(EIO);
  }
}

int64_t SeekStream(void* AOpaque, int64_t AOffset, int AWhence) {
  TStream* stream = static_cast<TStreamIOState*>(AOpaque)->Stream;
  try {
    // Masking off AVSEEK_FORCE leaves the bare whence. AVSEEK_SIZE asks for the length without
    // moving the position.
    switch (AWhence & ~AVSEEK_FORCE) {
      case AVSEEK_SIZE: return stream->Size();
      case SEEK_SET: return stream->Seek(AOffset, TSeekOrigin::soBeginning);
      case SEEK_CUR: return stream->Seek(AOffset, TSeekOrigin::soCurrent);
      case SEEK_END: return stream->Seek(AOffset, TSeekOrigin::soEnd);
      default: return AVERROR(EINVAL);
    }
  } catch (...) {
    return AVERROR(EIO);
  }
}

}  // namespace

int TStreamRegistry::Register(TStream* AStream) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  // Ids start at 1 because ParseStreamName uses 0 to mean the name is not a stream name.
  const int id = r.NextId++;
  r.Streams[id] = AStream;
  return id;
}

void TStreamRegistry::Unregister(int AId) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  r.Streams.erase(AId);
}

TStream* TStreamRegistry::Find(int AId) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  auto it = r.Streams.find(AId);
  return it == r.Streams.end() ? nullptr : it->second;
}

std::string TStreamRegistry::StreamName(int AId, const std::string& APrivateData) {
  return "stream:" + std::to_string(AId) + ":" + APrivateData;
}

int TStreamRegistry::ParseStreamName(const std::string& AName) {
  if (AName.rfind("stream:", 0) != 0) return 0;
  size_t pos = 7;
  int id = 0;
  bool digits = false;
  // Digits stop being read once id reaches 100000000, which keeps the int from overflowing.
  // "stream:123456789012:x" stops after nine digits on a '0' rather than ':', so it yields 0.
  while (pos < AName.size() && AName[pos] >= '0' && AName[pos] <= '9' && id < 100000000) {
    id = id * 10 + (AName[pos] - '0');
    digits = true;
    ++pos;
  }
  // A colon must follow the digits: "stream:12:abc" gives 12, but "stream:12" gives 0.
  if (!digits || pos >= AName.size() || AName[pos] != ':') return 0;
  return id;
}

AVIOContext* NewStreamIO(TStream* AStream, bool AWrite) {
  auto* buffer = static_cast<unsigned char*>(av::av_malloc(StreamIOBufferSize));
  if (!buffer) return nullptr;
  auto* state = new TStreamIOState;
  state->Stream = AStream;
  // A reading context gets only ReadPacket and a writing one only WritePacket. Both get
  // SeekStream. The state is freed in FreeStreamIO.
  AVIOContext* io = av::avio_alloc_context(buffer, StreamIOBufferSize, AWrite ? 1 : 0, state,
                                           AWrite ? nullptr : ReadPacket, AWrite ? WritePacket : nullptr, SeekStream);
  if (!io) {
    av::av_free(buffer);
    delete state;
  }
  return io;
}

bool IsStreamIO(const AVIOContext* AContext) {
  return AContext && AContext->read_packet != nullptr ? AContext->read_packet == ReadPacket
                                                      : AContext && AContext->write_packet == WritePacket;
}

void FreeStreamIO(AVIOContext** AContext) {
  if (!AContext || !*AContext) return;
  AVIOContext* io = *AContext;
  // The flush must come before the free, so that bytes still buffered reach the stream.
  if (io->write_flag) av::avio_flush(io);
  delete static_cast<TStreamIOState*>(io->opaque);
  // avio_context_free does not release the buffer, so the context's current buffer is freed here.
  av::av_freep(&io->buffer);
  av::avio_context_free(AContext);
}
