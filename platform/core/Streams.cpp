/*
 * Byte streams over a file handle, a block of memory and a growable byte buffer. TStream builds
 * whole-buffer reads and writes, size and copying on the Read, Write and Seek that each kind
 * supplies. Read and Write may move fewer bytes than asked; ReadBuffer and WriteBuffer turn such a
 * shortfall into an exception. THandleStream works on a descriptor, and TFileStream opens that
 * descriptor by name and closes it when destroyed. TCustomMemoryStream reads a block set by
 * SetPointer and accepts no writes, while TMemoryStream owns a vector and points the inherited
 * view at it after every resize.
 */
#include "platform/core/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/core/Exceptions.h"
#include "platform/core/SafeWrite.h"

namespace {

// Copies go through a buffer of at most this many bytes, so copying a large stream needs no memory
// of its size.
constexpr int64_t kCopyBlockSize = 8192;

std::string SystemReason(int error) { return std::error_code(error, std::system_category()).message(); }

[[noreturn]] void RaiseSeekError() { throw EStreamError("Invalid stream position"); }

int WhenceOf(TSeekOrigin origin) {
  switch (origin) {
    case TSeekOrigin::soBeginning:
      return SEEK_SET;
    case TSeekOrigin::soCurrent:
      return SEEK_CUR;
    case TSeekOrigin::soEnd:
      return SEEK_END;
  }
  return SEEK_SET;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TStream

int64_t TStream::Position() const {
  // Asking for the position does not move it; Seek is not const only because it may.
  return const_cast<TStream*>(this)->Seek(0, TSeekOrigin::soCurrent);
}

void TStream::SetPosition(int64_t Pos) { Seek(Pos, TSeekOrigin::soBeginning); }

int64_t TStream::Size() const { return GetSize(); }

// Finds the size by seeking to the end and back, so it needs a stream that can seek, and the
// position afterwards is the one it had before.
int64_t TStream::GetSize() const {
  auto* self = const_cast<TStream*>(this);
  int64_t pos = self->Seek(0, TSeekOrigin::soCurrent);
  int64_t size = self->Seek(0, TSeekOrigin::soEnd);
  self->Seek(pos, TSeekOrigin::soBeginning);
  return size;
}

void TStream::SetSize(int64_t /*NewSize*/) { throw EStreamError("Stream size cannot be changed"); }

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  if (Count <= 0) return;
  auto* out = static_cast<std::uint8_t*>(Buffer);
  int64_t done = 0;
  // A stream may deliver fewer bytes than asked before its end (pipes, inflaters): keep asking
  // until it answers 0.
  while (done < Count) {
    int64_t n = Read(out + done, Count - done);
    // A Read answering 0 or less before Count bytes have arrived means the stream ended or failed,
    // so the caller gets every byte or an EReadError.
    if (n <= 0) throw EReadError("Stream read error");
    done += n;
  }
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count <= 0) return;
  const auto* in = static_cast<const std::uint8_t*>(Buffer);
  int64_t done = 0;
  while (done < Count) {
    int64_t n = Write(in + done, Count - done);
    // A Write that accepts nothing raises EWriteError; a stream whose Write always answers 0, such
    // as the custom memory stream, fails here on the first byte.
    if (n <= 0) throw EWriteError("Stream write error");
    done += n;
  }
}

int64_t TStream::CopyFrom(TStream* Source, int64_t Count) {
  // A Count of 0 or less copies the whole source from its start; a positive Count copies that many
  // bytes from the source's current position. For Count 20000 the blocks are 8192, 8192 and 3616
  // bytes.
  if (Count <= 0) {
    Source->SetPosition(0);
    Count = Source->Size();
  }
  // The buffer is never larger than the copy: a 100-byte copy uses a 100-byte buffer.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min(Count, kCopyBlockSize)));
  int64_t left = Count;
  while (left > 0) {
    int64_t n = std::min(left, kCopyBlockSize);
    Source->ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    left -= n;
  }
  return Count;
}

// ---------------------------------------------------------------------------------------------
// THandleStream

int64_t THandleStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  auto* out = static_cast<std::uint8_t*>(Buffer);
  int64_t done = 0;
  // An interrupted read is retried; end of file or any other error ends the loop, returning the
  // bytes read so far (possibly 0) without raising.
  while (done < Count) {
    ssize_t n = ::read(handle_, out + done, static_cast<std::size_t>(Count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t THandleStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  const auto* in = static_cast<const std::uint8_t*>(Buffer);
  int64_t done = 0;
  // Works like Read: it retries on EINTR and otherwise stops at the first failed or zero-byte
  // write, returning what went out.
  while (done < Count) {
    ssize_t n = ::write(handle_, in + done, static_cast<std::size_t>(Count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t THandleStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  off_t result = ::lseek(handle_, static_cast<off_t>(Offset), WhenceOf(Origin));
  // lseek answers the absolute position; a target before the start fails there and is raised as
  // EStreamError.
  if (result < 0) RaiseSeekError();
  return result;
}

void THandleStream::SetSize(int64_t NewSize) {
  // A negative size is refused with the system's text for EINVAL; otherwise ftruncate cuts the
  // file or extends it with zero bytes.
  if (NewSize < 0 || ::ftruncate(handle_, static_cast<off_t>(NewSize)) != 0) {
    throw EStreamError("Stream size cannot be changed: " + SystemReason(NewSize < 0 ? EINVAL : errno));
  }
  // Like a memory stream, a position beyond the new end moves to the end.
  if (Position() > NewSize) Seek(NewSize, TSeekOrigin::soBeginning);
}

// ---------------------------------------------------------------------------------------------
// TFileStream

TFileStream::TFileStream(const std::string& FileName, UINT Mode) : THandleStream(-1), fileName_(FileName) {
  // Only the fmCreate bits and the two lowest bits, which pick the access, shape the open flags.
  // Creating opens for reading and writing and empties an existing file, and O_CLOEXEC keeps the
  // handle out of programs this process starts.
  bool create = (Mode & fmCreate) == fmCreate;
  int flags = O_CLOEXEC;
  if (create) {
    flags |= O_RDWR | O_CREAT | O_TRUNC;
  } else {
    switch (Mode & 0x3) {
      case fmOpenWrite:
        flags |= O_WRONLY;
        break;
      case fmOpenReadWrite:
        flags |= O_RDWR;
        break;
      default:
        flags |= O_RDONLY;
        break;
    }
  }
  int fd = -1;
  do {
    // 0666 is a new file's mode before the process's umask is applied; the open is retried while a
    // signal interrupts it.
    fd = ::open(FileName.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  int error = fd < 0 ? errno : 0;
  if (fd >= 0) {
    // A folder opens read-only on this system but is no file to stream.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      fd = -1;
      error = EISDIR;
    }
  }
  if (fd < 0) {
    std::string reason = SystemReason(error);
    if (create) throw EFCreateError("Cannot create file \"" + FileName + "\". " + reason);
    throw EFOpenError("Cannot open file \"" + FileName + "\". " + reason);
  }
  handle_ = fd;
}

TFileStream::~TFileStream() {
  if (handle_ >= 0) ::close(handle_);
}

// ---------------------------------------------------------------------------------------------
// TCustomMemoryStream

int64_t TCustomMemoryStream::Read(void* Buffer, int64_t Count) {
  // A position at or past the end reads 0 bytes, because Seek allows it. With size 10 and position
  // 7, asking for 5 bytes gives 3.
  if (Count <= 0 || position_ >= size_) return 0;
  int64_t n = std::min(Count, size_ - position_);
  std::memcpy(Buffer, memory_ + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

// This stream accepts no bytes, so WriteBuffer and CopyFrom into it raise EWriteError.
int64_t TCustomMemoryStream::Write(const void* /*Buffer*/, int64_t /*Count*/) { return 0; }

int64_t TCustomMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t base = 0;
  switch (Origin) {
    case TSeekOrigin::soBeginning:
      base = 0;
      break;
    case TSeekOrigin::soCurrent:
      base = position_;
      break;
    case TSeekOrigin::soEnd:
      base = size_;
      break;
  }
  int64_t target = base + Offset;
  // Unlike a handle stream, any target from 0 up is accepted, even one past the end; only a
  // negative target raises.
  if (target < 0) RaiseSeekError();
  position_ = target;
  return position_;
}

void TCustomMemoryStream::SetPointer(const void* Ptr, int64_t Size) {
  memory_ = static_cast<const std::uint8_t*>(Ptr);
  size_ = Size > 0 ? Size : 0;
}

void TCustomMemoryStream::SaveToStream(TStream* Stream) const { Stream->WriteBuffer(memory_, size_); }

void TCustomMemoryStream::SaveToFile(const std::string& FileName) const {
  // The bytes go through WriteFileSafely, so a failed save leaves any old file whole.
  WriteFileSafely(FileName, std::string_view(reinterpret_cast<const char*>(memory_), static_cast<size_t>(size_)));
}

// ---------------------------------------------------------------------------------------------
// TMemoryStream

void TMemoryStream::Sync() { SetPointer(bytes_.empty() ? nullptr : bytes_.data(), static_cast<int64_t>(bytes_.size())); }

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  // Writing past the end grows the vector to the position plus Count, and the gap is filled with
  // zero bytes. With size 4 and position 10, a 3-byte write leaves size 13 with bytes 4 to 9 zero.
  // Sync repoints the view because the resize may move the bytes.
  int64_t end = position_ + Count;
  if (end > size_) {
    bytes_.resize(static_cast<std::size_t>(end));
    Sync();
  }
  std::memcpy(bytes_.data() + position_, Buffer, static_cast<std::size_t>(Count));
  position_ = end;
  return Count;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw EStreamError("Stream size cannot be negative");
  bytes_.resize(static_cast<std::size_t>(NewSize));
  Sync();
  // Growing adds zero bytes, shrinking drops the tail, and a position beyond the new end is pulled
  // back to it.
  if (position_ > NewSize) position_ = NewSize;
}

void TMemoryStream::Clear() {
  bytes_.clear();
  bytes_.shrink_to_fit();
  Sync();
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
  // The whole source loads from its start, whatever its position was.
  Stream->SetPosition(0);
  int64_t count = Stream->Size();
  // Read into a fresh block so a failing source leaves this stream as it was.
  std::vector<std::uint8_t> data(static_cast<std::size_t>(count));
  Stream->ReadBuffer(data.data(), count);
  bytes_ = std::move(data);
  Sync();
  // The position survives a load unless it lies beyond the new size.
  if (position_ > size_) position_ = size_;
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&file);
}

// ---------------------------------------------------------------------------------------------
// TStringStream

TStringStream::TStringStream(const std::string& AString) {
  WriteString(AString);
  // WriteString leaves the position at the end; rewinding lets the first read see the string.
  SetPosition(0);
}

std::string TStringStream::DataString() const {
  const auto* data = static_cast<const char*>(TMemoryStream::Memory());
  // An empty stream answers an empty string without building one from Memory, which is null then.
  return size_ > 0 ? std::string(data, static_cast<std::size_t>(size_)) : std::string();
}

std::string TStringStream::ReadString(int64_t Count) {
  if (Count <= 0 || position_ >= size_) return {};
  // The text is sized to what remains: with size 10 and position 7, ReadString(5) gives 3
  // characters.
  std::string text(static_cast<std::size_t>(std::min(Count, size_ - position_)), '\0');
  Read(text.data(), static_cast<int64_t>(text.size()));
  return text;
}

void TStringStream::WriteString(const std::string& AString) {
  WriteBuffer(AString.data(), static_cast<int64_t>(AString.size()));
}
