// Safe writes: a file is replaced whole or not at all, through a link only to a regular file,
// and a write that fails at any step (or on a full file system) leaves the old file as it was
// with no temporary file beside it. A file another program put under the name meanwhile is never
// replaced, and what a killed writer left beside the file goes with the next write.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

#include "platform/core/FilePlacement.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/Strings.h"
#include "tests/support/KilledWriter.h"
#include "tests/support/SetupMissing.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& Path, const std::string& Bytes) {
  std::ofstream(Path, std::ios::binary) << Bytes;
}

// The names in a folder, so a test sees any temporary file left behind.
std::set<std::string> Names(const fs::path& Folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(Folder)) names.insert(entry.path().filename().string());
  return names;
}

std::string Reason(int Error) { return std::error_code(Error, std::system_category()).message(); }

TEST(SafeWrite, ReplacesTheFileAndKeepsItsPermissionsAndOwner) {
  TTempFolder folder("safe-write");
  const std::string file = folder.File("settings.ini");
  WriteFileSafely(file, "first");
  EXPECT_EQ(ReadBytes(file), "first");

  ASSERT_EQ(::chmod(file.c_str(), 06640), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(file.c_str(), 4321, 4322), 0);
  }
  WriteFileSafely(file, std::string(100000, 'x'));
  EXPECT_EQ(ReadBytes(file), std::string(100000, 'x'));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u) << "its permissions, never its set-id bits";
  if (root) {
    EXPECT_EQ(st.st_uid, 4321u) << "a replaced file keeps its owner where the writer may give it";
    EXPECT_EQ(st.st_gid, 4322u);
  }
  WriteFileSafely(file, "");
  EXPECT_EQ(ReadBytes(file), "");
  EXPECT_EQ(Names(folder.Path()), std::set<std::string>{"settings.ini"});
}

// Each step of the write refused in turn (and a write cut short by a full disk): the old file is
// whole, no temporary file stays, and the error names the file and the system's reason.
TEST(SafeWrite, AFailureAtAnyStepLeavesTheOldFileWhole) {
  const struct {
    const char* step;
    int error;
    void (*inject)(TSafeWriteCalls&, int);
  } cases[] = {
      {"open the temporary file", EACCES,
       [](TSafeWriteCalls& c, int e) {
         c.Open = [e](const char*, int, mode_t) {
           errno = e;
           return -1;
         };
       }},
      {"write", EIO,
       [](TSafeWriteCalls& c, int e) {
         c.Write = [e](int, const void*, size_t) -> ssize_t {
           errno = e;
           return -1;
         };
       }},
      {"write cut short by a full disk", ENOSPC,
       [](TSafeWriteCalls& c, int e) {
         c.Write = [e, first = true](int Handle, const void* Buffer, size_t Count) mutable -> ssize_t {
           if (first) {
             first = false;
             return ::write(Handle, Buffer, Count / 2);
           }
           errno = e;
           return -1;
         };
       }},
      {"flush", EIO,
       [](TSafeWriteCalls& c, int e) {
         c.Sync = [e](int) {
           errno = e;
           return -1;
         };
       }},
      {"put in place", EXDEV,
       [](TSafeWriteCalls& c, int e) {
         c.Place = [e](const char*, const char*, const std::optional<TFileId>&) {
           errno = e;
           return -1;
         };
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    TTempFolder folder("safe-write-fail");
    const std::string file = folder.File("option.ini");
    const std::string old = "[Options]\r\nThread_Count=4\r\n\r\n";
    WriteBytes(file, old);
    TSafeWriteCalls calls = TSafeWriteCalls::System();
    c.inject(calls, c.error);
    try {
      WriteFileSafely(file, std::string(50000, 'n'), calls);
      ADD_FAILURE() << "the write must fail";
    } catch (const EFileReplaceError& E) {
      EXPECT_EQ(E.ErrorCode, c.error);
      EXPECT_EQ(E.Reason, Reason(c.error));
      EXPECT_EQ(E.Message, "Cannot create file \"" + file + "\". " + Reason(c.error));
    }
    EXPECT_EQ(ReadBytes(file), old);
    EXPECT_EQ(Names(folder.Path()), std::set<std::string>{"option.ini"});
  }
}

// Another program puts its own file under the name (or takes a free name) while the new bytes are
// being written: the write is refused, its file stays, and nothing of the write is left.
TEST(SafeWrite, AFilePutUnderTheNameMeanwhileIsNeverReplaced) {
  for (const bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "the file is replaced by another" : "the free name is taken");
    TTempFolder folder("safe-write-taken");
    const std::string file = folder.File("option.ini");
    if (existed) WriteBytes(file, "[Options]\r\nThread_Count=4\r\n");
    TSafeWriteCalls calls = TSafeWriteCalls::System();
    calls.Sync = [&](int Handle) {
      WriteBytes(folder.File("theirs"), "their settings");
      fs::rename(folder.File("theirs"), file);
      return ::fsync(Handle);
    };
    try {
      WriteFileSafely(file, "[Options]\r\nThread_Count=2\r\n", calls);
      ADD_FAILURE() << "the write must be refused";
    } catch (const EFileReplaceError& E) {
      EXPECT_EQ(E.ErrorCode, EEXIST);
      EXPECT_EQ(E.Message, "Cannot create file \"" + file + "\". Another program put a file under this name while "
                           "the new one was being written; that file is kept");
    }
    EXPECT_EQ(ReadBytes(file), "their settings");
    EXPECT_EQ(Names(folder.Path()), std::set<std::string>{"option.ini"});
  }
}

// A writer killed mid-write leaves its hidden temporary file; the next write of the same file
// removes it, but not one a writer still holds, nor a temporary file of another file, a name that
// only looks alike, or a file of the user's under the very name a writer would use. A long name's
// temporary names are cut on a character boundary.
TEST(SafeWrite, TheNextWriteRemovesWhatAKilledWriterLeft) {
  TTempFolder folder("safe-write-leftovers");
  // Byte 200 of the name falls inside "设": the temporary names keep 199 bytes of it.
  const std::string name = std::string(199, 'x') + "设置.ini";
  const std::string file = folder.File(name);
  const std::string prefix = "." + std::string(199, 'x') + ".tmp";
  // What a killed writer leaves: its file under a name of its kind, its lock gone.
  const auto leave = [&](const std::string& Leaf) { WriteBytes(folder.Path() / Leaf, "half of the settings"); };
  ASSERT_TRUE(killed_writer::Leave(folder.File(prefix + "0badcafe"), "half of the settings"));
  ASSERT_TRUE(killed_writer::Leave(folder.File(prefix + "1234abcd"), "half of the settings"));
  ASSERT_TRUE(killed_writer::Leave(folder.File(".other.ini.tmp0badcafe"), "half"));  // another file's
  leave(prefix + "abcdef01");       // the user's own, of the writer's very form
  leave(prefix + "0BADCAFE");       // not of the writer's making
  leave(prefix + "0badcafe.bak");
  TPartFile live;
  ASSERT_EQ(TPartFile::Create([&](uint32_t) { return folder.File(prefix + "0000a11e"); }, 0600, live), 0);

  std::vector<std::string> opened;
  TSafeWriteCalls calls = TSafeWriteCalls::System();
  calls.Open = [&](const char* Path, int Flags, mode_t Mode) {
    opened.push_back(fs::path(Path).filename().string());
    return ::open(Path, Flags, Mode);
  };
  WriteFileSafely(file, "[Options]\r\n", calls);
  EXPECT_EQ(ReadBytes(file), "[Options]\r\n");
  EXPECT_EQ(Names(folder.Path()), (std::set<std::string>{name, prefix + "0000a11e", ".other.ini.tmp0badcafe",
                                                         prefix + "abcdef01", prefix + "0BADCAFE",
                                                         prefix + "0badcafe.bak"}));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0].starts_with(prefix) && IsLowerHex(opened[0].substr(prefix.size()), 8)) << opened[0];
}

// A link is written through only when it resolves to a regular file, whose bytes are then
// replaced while the link stays; anything else by that name is left exactly as it was.
TEST(SafeWrite, ALinkIsWrittenThroughOnlyToARegularFile) {
  TTempFolder folder("safe-write-links");
  const fs::path elsewhere = folder.Path() / "elsewhere";
  fs::create_directories(elsewhere / "a folder");
  WriteBytes((elsewhere / "notes.txt").string(), "my notes\n");
  WriteBytes((elsewhere / "a folder" / "inside").string(), "kept");

  // Through a relative link to a regular file in another folder.
  const std::string link = folder.File("option.ini");
  fs::create_symlink("elsewhere/notes.txt", link);
  const TWriteTarget target = ResolveWriteTarget(link);
  EXPECT_EQ(target.Kind, TWriteTargetKind::LinkToRegular);
  EXPECT_EQ(target.LinkText, "elsewhere/notes.txt");
  EXPECT_EQ(target.File, fs::canonical(elsewhere / "notes.txt").string());
  ::chmod((elsewhere / "notes.txt").c_str(), 0600);
  WriteFileSafely(link, "[A]\r\nk=v\r\n");
  EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
  EXPECT_EQ(fs::read_symlink(link), "elsewhere/notes.txt");
  EXPECT_EQ(ReadBytes((elsewhere / "notes.txt").string()), "[A]\r\nk=v\r\n");
  EXPECT_EQ(fs::status(elsewhere / "notes.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Names(elsewhere), (std::set<std::string>{"a folder", "notes.txt"}));

  ASSERT_EQ(::mkfifo(folder.File("pipe").c_str(), 0600), 0);
  const struct {
    const char* name;
    std::string path;
    std::string linksTo;  // empty: not a link
    TWriteTargetKind kind;
  } refused[] = {
      {"link to a folder", folder.File("to-folder"), (elsewhere / "a folder").string(),
       TWriteTargetKind::LinkElsewhere},
      {"link to nothing", folder.File("to-nothing"), (elsewhere / "gone").string(), TWriteTargetKind::LinkElsewhere},
      {"link to a device", folder.File("to-null"), "/dev/null", TWriteTargetKind::LinkElsewhere},
      {"link to a pipe", folder.File("to-pipe"), folder.File("pipe"), TWriteTargetKind::LinkElsewhere},
      {"a folder", (elsewhere / "a folder").string(), "", TWriteTargetKind::Folder},
      {"a pipe", folder.File("pipe"), "", TWriteTargetKind::Other},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    if (!c.linksTo.empty()) fs::create_symlink(c.linksTo, c.path);
    EXPECT_EQ(ResolveWriteTarget(c.path).Kind, c.kind);
    EXPECT_THROW(WriteFileSafely(c.path, "x"), EFileReplaceError);
    if (!c.linksTo.empty()) {
      EXPECT_EQ(fs::read_symlink(c.path), c.linksTo);
    }
  }
  EXPECT_FALSE(fs::exists(elsewhere / "gone")) << "a link to nothing makes no file";
  EXPECT_EQ(Names(elsewhere / "a folder"), std::set<std::string>{"inside"});
  EXPECT_EQ(ReadBytes((elsewhere / "a folder" / "inside").string()), "kept");
  EXPECT_TRUE(fs::is_fifo(folder.File("pipe")));
}

// On a full disk each writer refuses its change with the system's reason and leaves the file it
// would have replaced as it was (it was once cut at the disk's last free block).
TEST(SafeWrite, AFullFileSystemLeavesTheOldFilesWhole) {
  TSmallDisk disk("safe-write-full", 64);
  if (!disk.Mounted()) SKIP_OR_FAIL_UNDER_CI_IF(!disk.Refused()) << disk.Why();
  const std::string ini = disk.File("option.ini");
  const std::string list = disk.File("list.txt");
  const std::string stream = disk.File("stream.bin");
  std::string old = "[OutPath]\r\nOutPath=/home/user/out\r\n\r\n[Options]\r\n";
  for (int i = 0; i < 30; ++i) old += "Key" + std::to_string(i) + "=" + std::string(40, 'v') + "\r\n";
  WriteBytes(ini, old);
  WriteBytes(list, "one\r\ntwo\r\n");
  WriteBytes(stream, "old stream");
  disk.Fill();
  const std::string big(8000, 'b');

  TIniFile file(ini);
  try {
    file.WriteString("Options", "Added", big);
    ADD_FAILURE() << "the full disk must refuse the write";
  } catch (const EIniFileException& E) {
    EXPECT_EQ(E.Message, "Unable to write to " + ini + ". " + Reason(ENOSPC));
  }
  EXPECT_EQ(ReadBytes(ini), old);

  TMemIniFile memory(ini);
  memory.WriteString("Options", "Added", big);
  EXPECT_THROW(memory.UpdateFile(), EFCreateError);
  EXPECT_EQ(ReadBytes(ini), old);

  TStringList lines;
  lines.SetText(big);
  EXPECT_THROW(lines.SaveToFile(list), EFCreateError);
  EXPECT_EQ(ReadBytes(list), "one\r\ntwo\r\n");

  TMemoryStream bytes;
  bytes.WriteBuffer(big.data(), static_cast<int64_t>(big.size()));
  EXPECT_THROW(bytes.SaveToFile(stream), EFCreateError);
  EXPECT_EQ(ReadBytes(stream), "old stream");
  EXPECT_EQ(Names(disk.Path()), (std::set<std::string>{"filler", "list.txt", "option.ini", "stream.bin"}));
}

}  // namespace
