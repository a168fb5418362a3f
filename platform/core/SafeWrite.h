#pragma once
// Files written whole or not at all. The new bytes go to a temporary file beside the file they
// replace, are flushed to the disk, and the temporary file takes the file's name
// (FilePlacement.h, the program's one way of putting a file in place), so a write refused or cut
// at any step (a full disk, a folder that takes no new file, a crash) leaves the old file as it
// was, and a failed write leaves no temporary file behind. A replaced file passes on its owner
// (where the system lets the writer give it) and its permission bits, never set-id or sticky
// bits. Only the file found under the name when the write began is replaced: a file put there by
// another program meanwhile stays, and the write is refused. The temporary files a writer killed
// mid-write left beside the file are removed by the next write of it.
//
// A name that is a symbolic link is written through only when the link resolves to a regular
// file: that file is replaced the same way (its temporary file beside it) and the link stays a
// link. A link to anything else (a folder, a device, nothing), a folder, a pipe or a device is
// never written.

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Exceptions.h"
#include "platform/core/FilePlacement.h"

// What a name stands for when a file is to be written under it.
enum class TWriteTargetKind {
  Missing,        // nothing by that name: a write creates a regular file
  Regular,        // a regular file
  LinkToRegular,  // a symbolic link that resolves to a regular file
  Folder,         // a folder (not through a link)
  LinkElsewhere,  // a symbolic link to a folder, a device, a pipe or nothing
  Other,          // a pipe, a socket or a device
  Unreachable,    // the name cannot be looked at (a folder on the way refuses): Error says why
};

struct TWriteTarget {
  TWriteTargetKind Kind = TWriteTargetKind::Missing;
  // The file a write replaces or creates: the name itself, or the regular file a link resolves
  // to (an absolute path). Empty when nothing may be written.
  std::string File;
  // For a link: what it holds, as it holds it.
  std::string LinkText;
  int Error = 0;
};

[[nodiscard]] TWriteTarget ResolveWriteTarget(const std::string& FileName);

// A write the file system or the write target refused. Message is "Cannot create file
// \"<name>\". <Reason>"; Reason is the system's text ("No space left on device") or says why the
// name cannot be written.
class EFileReplaceError : public EFCreateError {
 public:
  EFileReplaceError(const std::string& FileName, std::string AReason, int AErrorCode);

  std::string Reason;
  int ErrorCode = 0;
};

// The steps of a safe write, in the order it makes them. Each answers like the system call it
// stands for (-1 and errno on failure). Tests replace one to make that step fail.
struct TSafeWriteCalls {
  std::function<int(const char* Path, int Flags, mode_t Mode)> Open;
  std::function<ssize_t(int Handle, const void* Buffer, size_t Count)> Write;
  std::function<int(int Handle)> Sync;
  // Puts the finished temporary file From under To, replacing only Replaceable (PlaceFile):
  // 0, or -1 with errno (EEXIST: something else holds To).
  std::function<int(const char* From, const char* To, const std::optional<TFileId>& Replaceable)> Place;

  // The system's own calls.
  [[nodiscard]] static TSafeWriteCalls System();
};

// Replaces the file FileName names (see ResolveWriteTarget) by Bytes, or creates it; raises
// EFileReplaceError when the name may not be written or a step fails, the old file then whole.
void WriteFileSafely(const std::string& FileName, std::string_view Bytes,
                     const TSafeWriteCalls& Calls = TSafeWriteCalls::System());
