#pragma once
// Putting a newly written file in place: the one way every writer of the program does it, the
// settings and pictures (SafeWrite.h) and the converter's output files alike.
//
//   1. The bytes go to a new hidden file in the folder of the final name (TPartFile): made
//      exclusively, never through a link and never over anything, and locked by its writer from
//      its first moment until the file is in place or gone. The lock is what tells a writer that
//      lives from one that was killed.
//   2. A file about to be replaced passes its permissions on to the new one (TakePermissions):
//      its owner and group where the system lets the writer give them, and its read, write and
//      execute bits. Set-user-id, set-group-id and sticky bits are never kept, nor gained.
//   3. The finished file takes the final name without replacing anything found there, or
//      replacing only the very file its writer agreed to replace (PlaceFile): the same device
//      and inode, and the same size, status change and birth time, so a file made anew under a
//      reused inode number is not it. Whatever else took the name meanwhile (a file, a link, a
//      folder) stays. An entry moved out of the way on the way is parked under a name of its own
//      that no sweep takes for a leftover, so a writer dying between two steps loses nothing.
//   4. What a killed writer left behind (its lock went with it) is removed by a later writer of
//      the same kind in the same folder (RemoveLeftovers): only a regular file of the writer's own
//      user that carries the mark a writer gives its file (an extended attribute, taken off once
//      the file has its final name). A file whose writer lives, another user's file, a file
//      that only looks like a temporary one, and a name the writer's kind does not make, are
//      never touched; on a file system without such attributes nothing is.
//
// Free of shared state; any thread.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Which entry of the file system a name holds at one moment: its device and inode, and what tells
// a file made anew under a reused inode number from the one looked at (its size, the time its
// status last changed and, where the file system records one, its birth time; 0 where not).
struct TFileId {
  dev_t Device = 0;
  ino_t Inode = 0;
  int64_t Size = 0;
  int64_t ChangedSeconds = 0;
  int64_t ChangedNanoseconds = 0;
  int64_t BornSeconds = 0;
  int64_t BornNanoseconds = 0;
  bool operator==(const TFileId&) const = default;
  // The same entry of the file system, whatever was done to it since (written, renamed).
  [[nodiscard]] bool SameEntry(const TFileId& Other) const { return Device == Other.Device && Inode == Other.Inode; }
};

// The entry under Name itself (a link is not followed); nothing when there is none.
[[nodiscard]] std::optional<TFileId> EntryId(const std::string& Name);

// The steps of PlaceFile and RenameNoReplace a test replaces, to act as a file system without a
// feature, or as one that numbers a new file as it did one just deleted: the file system's
// exchange of two names, its rename that refuses a taken name and its hard link (each 0 or the
// errno value: EINVAL for an exchange or a rename it cannot do, EPERM for a link), what each look
// at an entry found (Looked may change it), and a look after each step that moved
// something (false: the writer dies there, leaving the names as they are). Empty ones are the
// system's.
struct TPlacementSteps {
  std::function<int(const std::string& A, const std::string& B)> Exchange;
  std::function<int(const std::string& From, const std::string& To)> RenameNoReplace;
  std::function<int(const std::string& From, const std::string& To)> Link;
  std::function<void(const std::string& Name, TFileId& Id)> Looked;
  std::function<bool(std::string_view Step)> Continue;
};

// Renames From to To, refusing (EEXIST) when To exists, atomically where the file system can
// (else by a hard link, which refuses a taken name by itself; else by taking the name with an
// empty entry of its own first, which the rename then replaces). 0 on success, else the errno
// value.
[[nodiscard]] int RenameNoReplace(const std::string& From, const std::string& To, const TPlacementSteps& Steps = {});

// Puts the finished file Temporary under Final. Anything under Final is kept, unless it is the
// entry Replaceable names (a file or a link, never a folder, and not one made anew since, see
// TFileId): that one is replaced, and only while it is still that very entry. 0 when Temporary
// is now Final; EEXIST when something else holds Final (Temporary is then where it was); else the
// errno value of the step that failed. The file's bytes are not flushed here: the writer does
// that first.
// A replacement moves the entries it handles through a parking name beside Final (".<final
// name>.<unique>.kept", never a leftover of any sweep): where the file system exchanges two names
// atomically the finished file is exchanged with the agreed entry there; elsewhere what is under
// Final is moved aside first and looked at where nothing else can reach it, then the finished file
// takes the name only while it is free (a writer that lost a race for it gets EEXIST and so a free
// name of its own), and an entry that is not the agreed one goes back. A writer dying between two
// steps leaves each file whole under one of the names.
[[nodiscard]] int PlaceFile(const std::string& Temporary, const std::string& Final,
                            const std::optional<TFileId>& Replaceable, const TPlacementSteps& Steps = {});

// Gives the new file open as Descriptor the permissions of Replaced (the status of the file it is
// to replace): its owner and group where the system allows the writer, and its permission bits
// less set-user-id, set-group-id and sticky.
void TakePermissions(int Descriptor, const struct stat& Replaced);

// A file being written under a temporary name, and its writer's lock. Made by Create; the lock is
// held until Unlock or destruction, whichever comes first. Nothing here deletes the file: its
// writer puts it in place or removes it (Remove), and a file left behind by a writer that died is
// found by RemoveLeftovers.
class TPartFile {
 public:
  // How the file is opened (open(2)'s arguments and answer); tests make the step fail.
  using TOpen = std::function<int(const char* Path, int Flags, mode_t Mode)>;

  TPartFile() = default;
  TPartFile(TPartFile&& Other) noexcept;
  TPartFile& operator=(TPartFile&& Other) noexcept;
  TPartFile(const TPartFile&) = delete;
  TPartFile& operator=(const TPartFile&) = delete;
  ~TPartFile();

  // Makes a new file, for reading and writing, under the first of NameFor(Unique) that is free,
  // Unique a fresh random number at each try, and locks it. Mode as open(2) takes it (the umask
  // applies). 0, or the errno value of the step that failed (nothing is left then).
  [[nodiscard]] static int Create(const std::function<std::string(uint32_t Unique)>& NameFor, mode_t Mode,
                                  TPartFile& Out, const TOpen& Open = {});

  [[nodiscard]] const std::string& Name() const { return name_; }
  [[nodiscard]] TFileId Id() const { return id_; }
  // The descriptor to write through; -1 once handed over.
  [[nodiscard]] int Descriptor() const { return descriptor_; }
  // Hands the write descriptor to a new owner, who closes it; the lock stays held here.
  [[nodiscard]] int TakeDescriptor();
  // Closes the write descriptor (when still held): 0, or the errno value of a failed close.
  int CloseDescriptor();
  // Whether the file is still under its name: the very file made, not one put in its place.
  [[nodiscard]] bool StillNamed() const;
  // Removes the file while it is still under its name. Answers whether it did.
  bool Remove();
  // The writer is done with the file: its lock goes (and the write descriptor, when still held).
  void Unlock();

 private:
  std::string name_;
  TFileId id_;
  int descriptor_ = -1;
  int lock_ = -1;  // a descriptor of the file's own open description, holding its lock
};

// Removes from Folder each regular file whose name IsLeftover accepts, owned by the user the
// process runs as, made by a TPartFile (its mark) and whose writer is gone (nothing holds its
// lock). A file a writer still holds, another user's file, a file without the mark, a link, a
// folder or anything else of such a name stays; so does every other name. Nothing when the folder cannot be read. Answers
// how many files it removed.
int RemoveLeftovers(const std::string& Folder, const std::function<bool(std::string_view Name)>& IsLeftover);

// Whether Text is exactly Count lower-case hexadecimal digits (the unique part of a temporary
// name).
[[nodiscard]] bool IsLowerHex(std::string_view Text, std::size_t Count);
