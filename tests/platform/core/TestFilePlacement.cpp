// Putting a written file in place: the final name is taken only where nothing is, or from the
// very entry the writer agreed to replace; a replaced file passes on its permissions but never
// set-id bits; a writer's temporary file is locked for its whole life, so a sweep removes only
// what a dead writer left.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/core/FilePlacement.h"
#include "tests/support/KilledWriter.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

std::string ContentOf(const fs::path& Path) {
  std::stringstream text;
  text << std::ifstream(Path, std::ios::binary).rdbuf();
  return text.str();
}

void PutFile(const fs::path& Path, const std::string& Bytes) { std::ofstream(Path, std::ios::binary) << Bytes; }

std::set<std::string> EntriesOf(const fs::path& Folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(Folder)) names.insert(entry.path().filename().string());
  return names;
}

// A file system that cannot exchange two names (FUSE, some network file systems).
TPlacementSteps WithoutExchange() {
  TPlacementSteps steps;
  steps.Exchange = [](const std::string&, const std::string&) { return EINVAL; };
  return steps;
}

// The file systems a placement meets, by what they cannot do.
enum class TFileSystem { Full, NoExchange, NoAtomicRename, NoHardLinks };

const char* NameOf(TFileSystem Kind) {
  switch (Kind) {
    case TFileSystem::Full: return "exchanging names";
    case TFileSystem::NoExchange: return "without an exchange";
    case TFileSystem::NoAtomicRename: return "without a rename that refuses a taken name (hard links)";
    case TFileSystem::NoHardLinks: return "without such a rename or hard links";
  }
  return "";
}

TPlacementSteps On(TFileSystem Kind) {
  TPlacementSteps steps;
  if (Kind == TFileSystem::Full) return steps;
  steps.Exchange = [](const std::string&, const std::string&) { return EINVAL; };
  if (Kind == TFileSystem::NoExchange) return steps;
  steps.RenameNoReplace = [](const std::string&, const std::string&) { return EINVAL; };
  if (Kind == TFileSystem::NoHardLinks) steps.Link = [](const std::string&, const std::string&) { return EPERM; };
  return steps;
}

constexpr TFileSystem kFileSystems[] = {TFileSystem::Full, TFileSystem::NoExchange, TFileSystem::NoAtomicRename,
                                        TFileSystem::NoHardLinks};

// The contents of every file in Folder, one entry per file.
std::multiset<std::string> ContentsIn(const fs::path& Folder) {
  std::multiset<std::string> contents;
  for (const auto& entry : fs::directory_iterator(Folder))
    if (entry.is_regular_file()) contents.insert(ContentOf(entry.path()));
  return contents;
}

// The finished file ".new" meets each kind of entry under its final name, with and without the
// writer's agreement to replace it (or with an agreement about another file), on a file system
// that exchanges names, on one that cannot, on one that cannot rename without replacing (where a
// hard link takes the name) and on one without hard links either: it takes the name only where
// that is free or where the agreed entry stands, and otherwise leaves both as they were.
TEST(FilePlacement, TheFinalNameIsTakenOnlyWhereItIsFreeOrHoldsTheAgreedEntry) {
 for (const TFileSystem kind : kFileSystems) {
  SCOPED_TRACE(NameOf(kind));
  enum class TThere { Nothing, File, LinkToFile, DanglingLink, Folder };
  enum class TAgreed { Nothing, ThatEntry, AnotherFile };
  const struct {
    const char* What;
    TThere There;
    TAgreed Agreed;
    bool Placed;
  } cases[] = {
      {"a free name", TThere::Nothing, TAgreed::Nothing, true},
      {"a free name, another file agreed", TThere::Nothing, TAgreed::AnotherFile, true},
      {"a file nobody agreed to", TThere::File, TAgreed::Nothing, false},
      {"the agreed file", TThere::File, TAgreed::ThatEntry, true},
      {"a file in the agreed one's place", TThere::File, TAgreed::AnotherFile, false},
      {"a link to a file nobody agreed to", TThere::LinkToFile, TAgreed::Nothing, false},
      {"the agreed link (replaced, not followed)", TThere::LinkToFile, TAgreed::ThatEntry, true},
      {"a link to nothing", TThere::DanglingLink, TAgreed::Nothing, false},
      {"a folder", TThere::Folder, TAgreed::Nothing, false},
      {"a folder, agreed", TThere::Folder, TAgreed::ThatEntry, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TTempFolder folder("placement");
    const fs::path temporary = folder.Path() / ".new", final = folder.Path() / "out.mpg";
    const fs::path target = folder.Path() / "target", other = folder.Path() / "other";
    PutFile(temporary, "new bytes");
    PutFile(target, "the link's target");
    PutFile(other, "another file");
    switch (c.There) {
      case TThere::Nothing: break;
      case TThere::File: PutFile(final, "theirs"); break;
      case TThere::LinkToFile: fs::create_symlink(target, final); break;
      case TThere::DanglingLink: fs::create_symlink(folder.Path() / "nowhere", final); break;
      case TThere::Folder: fs::create_directory(final); break;
    }
    const std::optional<TFileId> before = EntryId(final.string());
    std::optional<TFileId> agreed;
    if (c.Agreed == TAgreed::ThatEntry) agreed = before;
    if (c.Agreed == TAgreed::AnotherFile) agreed = EntryId(other.string());

    const int placed = PlaceFile(temporary.string(), final.string(), agreed, On(kind));
    if (c.Placed) {
      EXPECT_EQ(placed, 0);
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(final)));
      EXPECT_EQ(ContentOf(final), "new bytes");
      EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));
    } else {
      EXPECT_EQ(placed, EEXIST);
      EXPECT_EQ(EntryId(final.string()), before) << "what held the name still does";
      EXPECT_EQ(ContentOf(temporary), "new bytes") << "the new file waits where it was";
      if (c.There == TThere::File) {
        EXPECT_EQ(ContentOf(final), "theirs");
      }
    }
    EXPECT_EQ(ContentOf(target), "the link's target");
    EXPECT_EQ(ContentOf(other), "another file");
    EXPECT_FALSE(fs::exists(folder.Path() / "nowhere"));
    EXPECT_EQ(EntriesOf(folder.Path()).size(), c.Placed ? 3u : 4u) << "nothing parked is left";
  }
 }
}

// The agreed file is known by more than its inode number: the file written anew under its name
// after the agreement (deleted and made again, which may reuse the number, or rewritten in place),
// or one whose status changed since, is someone else's and stays, with or without an exchange.
TEST(FilePlacement, AFileMadeOrChangedAfterTheAgreementIsKept) {
  enum class TAfter { Nothing, MadeAgain, Rewritten, SameSizeChangedStatus, Doctored };
  const struct {
    const char* What;
    TAfter After;
    bool Placed;
  } cases[] = {
      {"the agreed file as it was", TAfter::Nothing, true},
      {"deleted and made again", TAfter::MadeAgain, false},
      {"rewritten in place", TAfter::Rewritten, false},
      {"its status changed", TAfter::SameSizeChangedStatus, false},
      {"the same inode, another change time", TAfter::Doctored, false},
  };
  for (const TFileSystem kind : kFileSystems) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.What) + ", " + NameOf(kind));
      TTempFolder folder("placement-agreed");
      const fs::path temporary = folder.Path() / ".new", final = folder.Path() / "slow.mpg";
      PutFile(temporary, "new bytes");
      PutFile(final, "the agreed file");
      std::optional<TFileId> agreed = EntryId(final.string());
      ASSERT_TRUE(agreed);
      switch (c.After) {
        case TAfter::Nothing: break;
        case TAfter::MadeAgain:
          fs::remove(final);
          PutFile(final, "made after the agreement");
          break;
        case TAfter::Rewritten: PutFile(final, "written after the agreement"); break;
        case TAfter::SameSizeChangedStatus: fs::permissions(final, fs::perms::owner_read | fs::perms::owner_write); break;
        case TAfter::Doctored: agreed->ChangedNanoseconds ^= 1; break;
      }
      const std::string there = ContentOf(final);
      const int placed = PlaceFile(temporary.string(), final.string(), agreed, On(kind));
      if (c.Placed) {
        EXPECT_EQ(placed, 0);
        EXPECT_EQ(ContentOf(final), "new bytes");
      } else {
        EXPECT_EQ(placed, EEXIST);
        EXPECT_EQ(ContentOf(final), there);
        EXPECT_EQ(ContentOf(temporary), "new bytes");
      }
      EXPECT_EQ(EntriesOf(folder.Path()).size(), c.Placed ? 1u : 2u);
    }
  }
}

// A writer that dies between two steps of a replacement, or loses a race for the name on a file
// system without an exchange, leaves every file not its own whole under some name, and none under
// a name a sweep of its temporary files takes: a sweep after it removes nothing but what it made.
// Its own finished file is kept too once it has left its temporary name; one still under it is a
// killed run's leftover like any other. Another file that takes the name after the writer's first
// look at it is found out once it is out of the way (moved aside, or exchanged out), also when the
// file system gave it the number of the agreed file it replaced and it has the same size: its
// birth tells it apart.
TEST(FilePlacement, AReplacementCutShortOrRacedLosesNoFile) {
  enum class TIntruder { None, ReplacesTheAgreedFile, ReusesTheAgreedNumber, TakesTheFreedName };
  const struct {
    const char* What;
    bool Exchange;
    const char* IntrudeAt;  // another writer's file takes the final name after this step
    TIntruder Intruder;
    const char* DieAt;      // the writer dies after this step (nullptr: it lives)
    int Answer;
    bool OursKept;
  } cases[] = {
      {"exchanging: dies once its file is parked", true, nullptr, TIntruder::None, "parked", EINTR, true},
      {"exchanging: another file came, dies once exchanged", true, "parked", TIntruder::ReplacesTheAgreedFile,
       "exchanged", EINTR, true},
      {"exchanging: another file came", true, "parked", TIntruder::ReplacesTheAgreedFile, nullptr, EEXIST, true},
      {"no exchange: dies once the agreed file is aside", false, nullptr, TIntruder::None, "moved aside", EINTR,
       false},
      {"no exchange: dies once placed", false, nullptr, TIntruder::None, "placed", EINTR, true},
      {"no exchange: another writer takes the freed name", false, "moved aside", TIntruder::TakesTheFreedName, nullptr,
       EEXIST, true},
      {"no exchange: another file came", false, "parked", TIntruder::ReplacesTheAgreedFile, nullptr, EEXIST, true},
      {"exchanging: another file came under the agreed number", true, "parked", TIntruder::ReusesTheAgreedNumber,
       nullptr, EEXIST, true},
      {"no exchange: another file came under the agreed number", false, "parked", TIntruder::ReusesTheAgreedNumber,
       nullptr, EEXIST, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TTempFolder folder("placement-cut-short");
    const fs::path temporary = folder.Path() / ".slow.qirelo-0badcafe.part.mpg", final = folder.Path() / "slow.mpg";
    ASSERT_TRUE(killed_writer::Leave(temporary.string(), "ours"));  // a writer's, its lock let go
    PutFile(final, "agreed");
    const std::optional<TFileId> agreed = EntryId(final.string());
    TPlacementSteps steps = c.Exchange ? TPlacementSteps{} : WithoutExchange();
    std::optional<TFileId> theirs;
    steps.Continue = [&](std::string_view Step) {
      if (c.IntrudeAt && Step == c.IntrudeAt) {
        PutFile(folder.Path() / "theirs.tmp", "theirs");  // as long as "agreed"
        theirs = EntryId((folder.Path() / "theirs.tmp").string());
        fs::rename(folder.Path() / "theirs.tmp", final);
      }
      return !(c.DieAt && Step == c.DieAt);
    };
    // The file system numbers the new file as the agreed one it replaced; its birth is later.
    if (c.Intruder == TIntruder::ReusesTheAgreedNumber)
      steps.Looked = [&](const std::string&, TFileId& Id) {
        if (!theirs || !Id.SameEntry(*theirs)) return;
        Id.Device = agreed->Device;
        Id.Inode = agreed->Inode;
        Id.BornSeconds = agreed->BornSeconds;
        Id.BornNanoseconds = agreed->BornNanoseconds + 1;
      };
    EXPECT_EQ(PlaceFile(temporary.string(), final.string(), agreed, steps), c.Answer);
    // The writer's next run sweeps what its kind of temporary name holds (a writer that lives
    // still holds its file's lock).
    if (c.DieAt)
      (void)RemoveLeftovers(folder.Path().string(), [](std::string_view Name) { return Name.find(".part") != std::string_view::npos; });
    const std::multiset<std::string> contents = ContentsIn(folder.Path());
    EXPECT_EQ(contents.count("ours"), c.OursKept ? 1u : 0u) << testing::PrintToString(EntriesOf(folder.Path()));
    // The agreed file goes only where another writer replaced it (as it may).
    const bool replaced = c.Intruder == TIntruder::ReplacesTheAgreedFile || c.Intruder == TIntruder::ReusesTheAgreedNumber;
    EXPECT_EQ(contents.count("agreed"), replaced ? 0u : 1u)
        << testing::PrintToString(EntriesOf(folder.Path()));
    if (c.Intruder != TIntruder::None) {
      EXPECT_EQ(contents.count("theirs"), 1u) << testing::PrintToString(EntriesOf(folder.Path()));
      EXPECT_EQ(ContentOf(final), c.Answer == EEXIST ? "theirs" : "ours");
    }
    if (c.Answer == EEXIST) {
      EXPECT_EQ(ContentOf(temporary), "ours") << "back under its own name, for a free one";
    }
  }
}

// The new file takes the replaced one's permission bits, less every set-id and sticky bit.
TEST(FilePlacement, AReplacedFilePassesOnItsPermissionsButNoSetIdBits) {
  TTempFolder folder("placement-modes");
  for (const mode_t mode : {0640u, 04755u, 02750u, 07777u}) {
    SCOPED_TRACE(mode);
    const fs::path old = folder.Path() / "old";
    PutFile(old, "old");
    ASSERT_EQ(::chmod(old.c_str(), mode), 0);
    struct stat status {};
    ASSERT_EQ(::stat(old.c_str(), &status), 0);
    TPartFile part;
    ASSERT_EQ(TPartFile::Create([&](uint32_t) { return (folder.Path() / ".old.part").string(); }, 0600, part), 0);
    TakePermissions(part.Descriptor(), status);
    ASSERT_EQ(::fstat(part.Descriptor(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode & 0777);
    EXPECT_TRUE(part.Remove());
  }
}

// A sweep removes the files of its kind whose writer is gone, and nothing else: not a file a
// writer of this process or another still holds, not a file of the user's under such a name, not
// a link or a folder of such a name, not a name of another kind.
TEST(FilePlacement, ASweepRemovesOnlyWhatADeadWriterLeft) {
  TTempFolder folder("placement-sweep");
  const auto leftover = [](std::string_view Name) {
    return Name.starts_with(".x.") && Name.ends_with(".part") && IsLowerHex(Name.substr(3, 8), 8) && Name.size() == 16;
  };
  const auto nameFor = [&](const std::string& Hex) {
    return [&folder, Hex](uint32_t) { return (folder.Path() / (".x." + Hex + ".part")).string(); };
  };
  // Dead: its writer let go without removing it (as a killed process's lock goes).
  TPartFile dead;
  ASSERT_EQ(TPartFile::Create(nameFor("0000dead"), 0600, dead), 0);
  dead.Unlock();
  TPartFile live;
  ASSERT_EQ(TPartFile::Create(nameFor("00001ive"), 0600, live), 0) << "not hex: made, but never swept";
  TPartFile held;
  ASSERT_EQ(TPartFile::Create(nameFor("0000a11e"), 0600, held), 0);
  const int written = held.TakeDescriptor();  // the writer's descriptor went to its owner…
  ::close(written);                           // …who closed it: the lock is still held
  fs::create_symlink(folder.Path() / "target", folder.Path() / ".x.0000beef.part");
  PutFile(folder.Path() / "target", "a link's target");
  fs::create_directory(folder.Path() / ".x.0000f01d.part");
  PutFile(folder.Path() / "x.0000dead.part", "not hidden: another kind");
  PutFile(folder.Path() / ".x.0000cafe.part", "the user's own, of the writers' very form");
  PutFile(folder.Path() / ".x.0000dead.part.mpg", "another kind");

  // Another process holds one too, until the pipe closes.
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    TPartFile theirs;
    const int made = TPartFile::Create(nameFor("00c0ffee"), 0600, theirs);
    char byte = made == 0 ? 1 : 0;
    (void)!::write(ready[1], &byte, 1);
    (void)!::read(release[0], &byte, 1);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 1);

  EXPECT_EQ(RemoveLeftovers(folder.Path().string(), leftover), 1);
  EXPECT_EQ(EntriesOf(folder.Path()),
            (std::set<std::string>{".x.00001ive.part", ".x.0000a11e.part", ".x.0000beef.part", ".x.0000cafe.part",
                                   ".x.0000f01d.part", ".x.00c0ffee.part", ".x.0000dead.part.mpg", "target",
                                   "x.0000dead.part"}));
  EXPECT_TRUE(held.StillNamed());

  // The other process ends (killed or not, its lock goes with it), and this writer lets go.
  ::close(release[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  held.Unlock();
  EXPECT_EQ(RemoveLeftovers(folder.Path().string(), leftover), 2);
  EXPECT_FALSE(fs::exists(folder.Path() / ".x.00c0ffee.part"));
  EXPECT_FALSE(fs::exists(folder.Path() / ".x.0000a11e.part"));
  EXPECT_TRUE(fs::is_symlink(folder.Path() / ".x.0000beef.part"));
  EXPECT_EQ(ContentOf(folder.Path() / "target"), "a link's target");
  EXPECT_EQ(ContentOf(folder.Path() / ".x.0000cafe.part"), "the user's own, of the writers' very form");
  ::close(ready[0]);
}

// A sweep removes only the files of the user it runs as: another user's file of such a name stays.
TEST(FilePlacement, ASweepLeavesAnotherUsersFile) {
  TTempFolder folder("placement-owner");
  ASSERT_TRUE(killed_writer::Leave((folder.Path() / ".x.00000001.part").string(), "this user's leftover"));
  ASSERT_TRUE(killed_writer::Leave((folder.Path() / ".x.00000002.part").string(), "another user's file"));
  if (::chown((folder.Path() / ".x.00000002.part").c_str(), 65534, 65534) != 0)
    GTEST_SKIP() << "only the administrator can give a file to another user";
  EXPECT_EQ(RemoveLeftovers(folder.Path().string(), [](std::string_view Name) { return Name.starts_with(".x."); }), 1);
  EXPECT_EQ(EntriesOf(folder.Path()), std::set<std::string>{".x.00000002.part"});
}

// A file in place is the user's: its writer's mark goes once it has its final name, so no sweep
// takes it when its writer has let go, even under a name of the form the sweep takes, whether it
// took a free name or replaced the agreed file. A killed writer's file beside it is taken.
TEST(FilePlacement, AFileInPlaceIsNeverTakenForALeftover) {
  for (const bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "replacing the agreed file" : "under a free name");
    TTempFolder folder("placement-placed");
    ASSERT_TRUE(killed_writer::Leave(folder.File(".x.00000002.part"), "a killed writer's"));
    TPartFile part;
    ASSERT_EQ(TPartFile::Create([&](uint32_t) { return folder.File(".x.00000001.part"); }, 0600, part), 0);
    ASSERT_EQ(::write(part.Descriptor(), "ours", 4), 4);
    const std::string final = folder.File(".x.placed");
    std::optional<TFileId> agreed;
    if (replacing) {
      PutFile(final, "the agreed file");
      agreed = EntryId(final);
    }
    ASSERT_EQ(PlaceFile(part.Name(), final, agreed), 0);
    part.Unlock();
    EXPECT_EQ(RemoveLeftovers(folder.Path().string(), [](std::string_view Name) { return Name.starts_with(".x."); }), 1);
    EXPECT_EQ(EntriesOf(folder.Path()), std::set<std::string>{".x.placed"});
    EXPECT_EQ(ContentOf(final), "ours");
  }
}

// A new file a sweep takes for a leftover before its writer has locked it is not written: the
// writer makes another. This program's sweeps never take a file without its writer's mark, which
// comes after the lock; a sweeper that does not look for the mark (a run of an older build) is
// still kept off.
TEST(FilePlacement, AWriterNeverKeepsAFileASweepHasTaken) {
  TTempFolder folder("placement-race");
  int tries = 0;
  std::string first;
  TPartFile part;
  const int made = TPartFile::Create(
      [&](uint32_t Unique) {
        return (folder.Path() / (".f." + std::to_string(++tries) + "." + std::to_string(Unique))).string();
      },
      0600, part, [&](const char* Path, int Flags, mode_t Mode) {
        const int fd = ::open(Path, Flags, Mode);
        // Sweeps find the first file between its making and its lock: this program's takes
        // nothing, one that does not look for the mark takes it (its lock was free) and removes it.
        if (first.empty()) {
          first = Path;
          EXPECT_EQ(RemoveLeftovers(folder.Path().string(), [](std::string_view) { return true; }), 0);
          const int sweeper = ::open(Path, O_RDONLY | O_CLOEXEC);
          struct flock lock {};
          lock.l_type = F_RDLCK;
          lock.l_whence = SEEK_SET;
          EXPECT_EQ(::fcntl(sweeper, F_OFD_SETLK, &lock), 0);
          EXPECT_EQ(::unlink(Path), 0);
          ::close(sweeper);
        }
        return fd;
      });
  ASSERT_EQ(made, 0);
  EXPECT_EQ(tries, 2);
  EXPECT_NE(part.Name(), first);
  EXPECT_TRUE(part.StillNamed());
  EXPECT_EQ(EntriesOf(folder.Path()), std::set<std::string>{fs::path(part.Name()).filename().string()});
}

}  // namespace
