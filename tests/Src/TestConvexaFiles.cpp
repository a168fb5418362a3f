// The converter component and the user's files: an output never replaces an input of its batch
// (however its name is spelt), describing an output touches nothing on disk, two tasks never
// write one file, a task's file takes its name only once it is finished and only from what was
// there when it was described (anything else keeps the name, the file takes the next), a failed
// task deletes what it wrote and no other file, and what a killed run left goes with the next.

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "ConvexaTestSupport.h"
#include "platform/Watchdog.h"
#include "platform/core/FilePlacement.h"
#include "platform/core/Utf8.h"
#include "tests/support/KilledWriter.h"
#include "tests/support/ChildCase.h"
#include "tests/support/SetupMissing.h"
#include "tests/support/SmallDisk.h"

namespace {

using convexatest::PumpUntil;
namespace fs = std::filesystem;

std::string Contents(const fs::path& AFile) {
  std::stringstream text;
  text << std::ifstream(AFile, std::ios::binary).rdbuf();
  return text.str();
}

class ConvexaFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    enginetest::LoadLibraries();
    folder = fixtures::ScratchFolder("convexa-files");
    // The user's own file, in the user's folder: tests may convert it, never the shared fixture.
    input = (folder / "x.mpg").string();
    fs::copy_file(fixtures::Container("av.mpg"), input);
    original = Contents(input);
    MakeComponent();
  }
  void MakeComponent() {
    convexa = std::make_unique<convexatest::TTestConvexa>(nullptr);
    convexa->OnTerminate = [this](TObject*, const TTerminateInfo& AInfo) {
      std::lock_guard<std::mutex> guard(lock);
      if (AInfo.TaskIndex >= 0)
        records[AInfo.TaskIndex] = AInfo;
      else
        ended = true;
    };
  }
  void TearDown() override {
    convexa.reset();
    std::error_code error;
    fs::permissions(folder / "locked", fs::perms::owner_all, error);
    fs::remove_all(folder, error);
  }
  std::string Out(const std::string& AName) const { return (folder / AName).string(); }
  // Runs the batch to its end on two worker threads.
  void RunBatch() {
    convexa->Start(2);
    ASSERT_TRUE(PumpUntil([&] {
      std::lock_guard<std::mutex> guard(lock);
      return ended;
    }, 50000));
  }
  TTerminateInfo Record(int ATask) {
    std::lock_guard<std::mutex> guard(lock);
    return records.at(ATask);
  }

  fs::path folder;
  std::string input, original;
  std::unique_ptr<convexatest::TTestConvexa> convexa;
  std::mutex lock;
  std::map<int, TTerminateInfo> records;
  bool ended = false;
};

TEST_F(ConvexaFiles, AnOutputThatIsTheInputIsRefusedAndTheInputKept) {
  TWatchdog watchdog("outputs that are the input", 60000);
  fs::create_symlink(input, folder / "link.mpg");
  fs::create_hard_link(input, folder / "hard.mpg");
  fs::create_directories(folder / "sub");
  const fs::path cwd = fs::current_path();
  struct TCase {
    const char* What;
    std::string Output;
  };
  const TCase cases[] = {
      {"the same name", input},
      {"the name from the current folder", "./x.mpg"},
      {"a detour through another folder", Out("sub/../x.mpg")},
      {"a symbolic link to it", Out("link.mpg")},
      {"a hard link to it", Out("hard.mpg")},
  };
  fs::current_path(folder);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    ASSERT_EQ(convexa->AddTask(input), 0) << convexa->LastErrMsg();
    TOutputOptions options;
    EXPECT_FALSE(convexa->SetOutputFile(0, c.Output, &options));
    EXPECT_EQ(convexa->LastErrMsg(), "Output file '" + c.Output + "' is the same file as input file #0 '" + input +
                                         "'; a file cannot be replaced by its own conversion");
    EXPECT_EQ(Contents(input), original);
    // Started anyway, the task fails with that cause and the input stays whole.
    ended = false;
    records.clear();
    RunBatch();
    EXPECT_TRUE(Record(0).Exception);
    EXPECT_EQ(Record(0).ExceptionMsg, convexa->LastErrMsg());
    EXPECT_EQ(Contents(input), original);
    convexa->ClearTasks();
  }
  fs::current_path(cwd);
}

TEST_F(ConvexaFiles, DescribingAnOutputTouchesNothingUntilTheTaskRuns) {
  TWatchdog watchdog("outputs described and run", 60000);
  const std::string existing = Out("existing.avi");
  std::ofstream(existing) << "the user's own file";
  // A task removed, a list cleared and a component gone before the start leave the file alone.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(convexa->AddTask(input), 0);
    ASSERT_TRUE(convexa->SetOutputFile(0, existing, "")) << convexa->LastErrMsg();
    EXPECT_FALSE(fs::exists(Out("new.avi")));
    ASSERT_TRUE(convexa->SetOutputFile(0, Out("new.avi"), "")) << convexa->LastErrMsg();
    EXPECT_EQ(Contents(existing), "the user's own file");
    EXPECT_FALSE(fs::exists(Out("new.avi"))) << "a file that did not exist is not made either";
    if (round == 0) convexa->RemoveTask(0);
    if (round == 1) convexa->ClearTasks();
    if (round == 2) MakeComponent();
    EXPECT_EQ(Contents(existing), "the user's own file");
    EXPECT_FALSE(fs::exists(Out("new.avi")));
  }

  // What can be seen before the run is still refused at once, with nothing made anywhere.
  fs::create_directories(folder / "locked");
  fs::permissions(folder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  struct TCase {
    const char* What;
    std::string Output;
    const char* Reason;
  };
  std::vector<TCase> cases = {
      {"missing folder", Out("no/such/folder/y.avi"), "No such file or directory"},
      {"a folder as the output", Out("folder.avi"), "Is a directory"},
      {"a file as the folder", existing + "/y.avi", "Not a directory"},
  };
  fs::create_directories(folder / "folder.avi");
  if (::geteuid() != 0) cases.push_back({"unwritable folder", Out("locked/y.avi"), "Permission denied"});
  ASSERT_EQ(convexa->AddTask(input), 0);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_FALSE(convexa->SetOutputFile(0, c.Output, ""));
    EXPECT_EQ(convexa->LastErrMsg(), c.Output + ": " + c.Reason);
  }
  EXPECT_FALSE(fs::exists(folder / "no"));
  EXPECT_TRUE(fs::is_empty(folder / "locked"));
  EXPECT_EQ(Contents(existing), "the user's own file");

  // Run, the task replaces the file it was given: that was the caller's choice.
  ASSERT_TRUE(convexa->SetOutputFile(0, existing, "")) << convexa->LastErrMsg();
  RunBatch();
  EXPECT_TRUE(Record(0).Finished) << Record(0).ExceptionMsg;
  EXPECT_EQ(fixtures::Probe(existing)["format.format_name"], "avi");
}

TEST_F(ConvexaFiles, NoTaskReplacesAnInputOrAnotherTasksOutput) {
  TWatchdog watchdog("outputs shared in a batch", 60000);
  const std::string second = Out("second.mpg");
  fs::copy_file(input, second);
  // An older output of the user's, known under two names.
  const std::string out = Out("out.avi");
  std::ofstream(out) << "an older conversion";
  fs::create_hard_link(out, folder / "also-out.avi");
  // Task 0 writes out.avi; task 1 names it again by its other name; task 2 would replace task
  // 3's input; task 3 converts that input.
  const std::pair<std::string, std::string> tasks[] = {
      {input, out}, {input, Out("also-out.avi")}, {input, second}, {second, Out("third.avi")}};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(convexa->AddTask(tasks[i].first), i) << convexa->LastErrMsg();
    ASSERT_TRUE(convexa->SetOutputFile(i, tasks[i].second, "")) << convexa->LastErrMsg();
  }
  RunBatch();
  EXPECT_TRUE(Record(0).Finished) << Record(0).ExceptionMsg;
  EXPECT_TRUE(Record(1).Exception);
  EXPECT_EQ(Record(1).ExceptionMsg, "Output file '" + tasks[1].second + "' is the same file as the output '" + out +
                                        "' of task #0; one file cannot take two conversions");
  EXPECT_TRUE(Record(2).Exception);
  EXPECT_EQ(Record(2).ExceptionMsg,
            "Output file '" + second + "' is the same file as '" + second + "', an input of this batch; it is not replaced");
  EXPECT_TRUE(Record(3).Finished) << Record(3).ExceptionMsg;
  EXPECT_EQ(Contents(second), original);
  // The shared output holds one whole conversion.
  const fixtures::TDecoded decoded = fixtures::Decoded(out);
  const auto& probe = decoded.Values;
  EXPECT_EQ(probe.count("streams.stream.0.codec_name") ? probe.at("streams.stream.0.codec_name") : "", "mpeg4");
  EXPECT_NEAR(decoded.Counted.Seconds(), 2.0, 0.3);
  EXPECT_EQ(decoded.Errors, "");
}

// A full disk is named as such (every write to this device fails with "no space"), and a file
// whose last bytes could not be written is no success.
TEST_F(ConvexaFiles, AFullDiskIsNamedInTheTasksMessage) {
  TWatchdog watchdog("writing to a full disk", 60000);
  ASSERT_EQ(convexa->AddTask(input), 0);
  ASSERT_TRUE(convexa->SetOutputFile(0, "/dev/full", "f=avi")) << convexa->LastErrMsg();
  RunBatch();
  EXPECT_TRUE(Record(0).Exception);
  EXPECT_EQ(Record(0).ExceptionMsg, "Could not finish writing output file #0 '/dev/full': No space left on device");
  EXPECT_TRUE(fs::exists("/dev/full"));
}

// A task that runs AAtHeaders on its worker once its outputs have their headers.
class TTaskWithHeadersHook : public TFFmpeg {
 public:
  TTaskWithHeadersHook(int AMaxFiles, std::function<void()> AAtHeaders)
      : TFFmpeg(AMaxFiles), FAtHeaders(std::move(AAtHeaders)) {}

 protected:
  void RunPointReached(TRunPoint APoint) override {
    if (APoint == TRunPoint::rpHeadersWritten && FAtHeaders) FAtHeaders();
  }

 private:
  std::function<void()> FAtHeaders;
};

// The hidden temporary files (".<name>.<unique>.part<.ext>") in AFolder.
std::vector<fs::path> TemporaryFilesIn(const fs::path& AFolder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(AFolder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".") && name.find(".part") != std::string::npos) found.push_back(entry.path());
  }
  return found;
}

// A task that fails because its disk is full deletes what it wrote and says so; the file that was
// under the output's name before the run stays as it was, and a file put in the place of the
// task's own while it ran is someone else's and stays.
TEST_F(ConvexaFiles, AFailedTaskDeletesTheIncompleteFileItMadeAndNoOther) {
  TWatchdog watchdog("failing on a full disk", 120000);
  TSmallDisk disk("convexa-full-disk", 32);
  if (!disk.Mounted()) SKIP_OR_FAIL_UNDER_CI_IF(!disk.Refused()) << disk.Why();
  const std::string out = disk.File("out.avi");
  const std::string theirs = "a file of someone else's";
  enum class TBefore { Nothing, UsersFile, ReplacedWhileRunning };
  const struct {
    const char* What;
    TBefore Before;
  } cases[] = {
      {"a new file", TBefore::Nothing},
      {"the user's older file of that name", TBefore::UsersFile},
      {"a file put in the place of the task's own", TBefore::ReplacedWhileRunning},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::optional<TFileIdentity> before;
    if (c.Before == TBefore::UsersFile) {
      std::ofstream(out) << theirs;
      before = TFileIdentity::Of(out);
    }
    fs::path replaced;
    convexa->Factory = [&](int AMaxFiles) -> std::unique_ptr<TFFmpeg> {
      if (c.Before != TBefore::ReplacedWhileRunning) return std::make_unique<TFFmpeg>(AMaxFiles);
      // The task's file moves away and goes on filling the disk; another takes its name.
      return std::make_unique<TTaskWithHeadersHook>(AMaxFiles, [&] {
        const std::vector<fs::path> own = TemporaryFilesIn(disk.Path());
        ASSERT_EQ(own.size(), 1u);
        replaced = own[0];
        fs::rename(replaced, disk.File("moved.avi"));
        std::ofstream(replaced) << theirs;
      });
    };
    ASSERT_EQ(convexa->AddTask(input), 0) << convexa->LastErrMsg();
    ASSERT_TRUE(convexa->SetOutputFile(0, out, "")) << convexa->LastErrMsg();
    ended = false;
    records.clear();
    RunBatch();
    const TTerminateInfo record = Record(0);
    EXPECT_TRUE(record.Exception);
    EXPECT_FALSE(record.Finished);
    EXPECT_NE(record.ExceptionMsg.find("No space left on device"), std::string::npos) << record.ExceptionMsg;
    const std::string deleted = "; the incomplete output file '" + out + "' was deleted";
    switch (c.Before) {
      case TBefore::Nothing:
        EXPECT_TRUE(record.ExceptionMsg.ends_with(deleted)) << record.ExceptionMsg;
        EXPECT_FALSE(fs::exists(out));
        break;
      case TBefore::UsersFile:
        EXPECT_TRUE(record.ExceptionMsg.ends_with(deleted + " (the file already under that name is unchanged)"))
            << record.ExceptionMsg;
        EXPECT_EQ(TFileIdentity::Of(out), before) << "the user's file is still there, never replaced";
        EXPECT_EQ(Contents(out), theirs);
        break;
      case TBefore::ReplacedWhileRunning:
        EXPECT_EQ(record.ExceptionMsg.find("deleted"), std::string::npos) << record.ExceptionMsg;
        EXPECT_EQ(Contents(replaced), theirs);
        EXPECT_FALSE(fs::exists(out)) << "nothing is put in place";
        fs::remove(replaced);
        break;
    }
    EXPECT_TRUE(TemporaryFilesIn(disk.Path()).empty()) << "no part of the conversion is left";
    convexa->ClearTasks();
    for (const auto& entry : fs::directory_iterator(disk.Path())) fs::remove(entry.path());
  }
  EXPECT_EQ(Contents(input), original);
}

// A task writes a file of its own beside the output's name and puts it in place when it has
// finished: while it runs, the name is still what it was; then it is the whole conversion. What
// was under the name when the output was described is replaced (a link there replaced, its target
// left alone); anything put there while the task ran (a file, a link, a folder, or a file in the
// place of the older one) is someone else's and stays: the conversion takes the next free name,
// which the component answers.
TEST_F(ConvexaFiles, AFinishedTaskPutsItsFileInPlaceOnlyAtTheEnd) {
  TWatchdog watchdog("outputs put in place", 120000);
  const std::string out = Out("out.avi"), target = Out("target.txt");
  const std::string theirs = "the user's own file";
  enum class TBefore { Nothing, UsersFile, LinkToAFile, DanglingLink };
  enum class TMeanwhile { Nothing, File, LinkToAFile, Folder, FileReplaced, FileRemade, FileRewritten, FileRemoved, TwoFiles };
  const struct {
    const char* What;
    TBefore Before;
    TMeanwhile Meanwhile;
    const char* Placed;
  } cases[] = {
      {"no file of that name", TBefore::Nothing, TMeanwhile::Nothing, "out.avi"},
      {"the user's older file", TBefore::UsersFile, TMeanwhile::Nothing, "out.avi"},
      {"a link to another file", TBefore::LinkToAFile, TMeanwhile::Nothing, "out.avi"},
      {"a link to nothing", TBefore::DanglingLink, TMeanwhile::Nothing, "out.avi"},
      {"a file put there while the task runs", TBefore::Nothing, TMeanwhile::File, "out_1.avi"},
      {"a link put there while the task runs", TBefore::Nothing, TMeanwhile::LinkToAFile, "out_1.avi"},
      {"a folder made there while the task runs", TBefore::Nothing, TMeanwhile::Folder, "out_1.avi"},
      {"the older file replaced while the task runs", TBefore::UsersFile, TMeanwhile::FileReplaced, "out_1.avi"},
      {"the older file deleted and made again while the task runs", TBefore::UsersFile, TMeanwhile::FileRemade,
       "out_1.avi"},
      {"the older file written anew while the task runs", TBefore::UsersFile, TMeanwhile::FileRewritten, "out_1.avi"},
      {"the older file removed while the task runs", TBefore::UsersFile, TMeanwhile::FileRemoved, "out.avi"},
      {"the name and the next taken while the task runs", TBefore::Nothing, TMeanwhile::TwoFiles, "out_2.avi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    for (const char* name : {"out.avi", "out_1.avi", "out_2.avi"}) fs::remove_all(Out(name));
    std::ofstream(target) << theirs;
    if (c.Before == TBefore::UsersFile) std::ofstream(out) << theirs;
    if (c.Before == TBefore::LinkToAFile) fs::create_symlink(target, out);
    if (c.Before == TBefore::DanglingLink) fs::create_symlink(Out("nowhere.txt"), out);
    const std::optional<TFileIdentity> before = TFileIdentity::Of(out);
    std::optional<TFileId> there;  // what the task must leave under the name
    bool held = false;
    convexa->Factory = [&](int AMaxFiles) -> std::unique_ptr<TFFmpeg> {
      // Held on its worker once the headers are written: the conversion sits in a file of its own.
      return std::make_unique<TTaskWithHeadersHook>(AMaxFiles, [&] {
        held = true;
        const std::vector<fs::path> own = TemporaryFilesIn(folder);
        ASSERT_EQ(own.size(), 1u);
        EXPECT_TRUE(own[0].filename().string().starts_with(".out.")) << own[0];
        EXPECT_EQ(own[0].extension(), ".avi");
        EXPECT_GT(fs::file_size(own[0]), 0u);
        EXPECT_EQ(TFileIdentity::Of(out), before) << "the name is still what it was";
        if (c.Before == TBefore::UsersFile) {
          EXPECT_EQ(Contents(out), theirs);
        }
        switch (c.Meanwhile) {
          case TMeanwhile::Nothing: break;
          case TMeanwhile::File: std::ofstream(out) << "another program's"; break;
          case TMeanwhile::LinkToAFile: fs::create_symlink(target, out); break;
          case TMeanwhile::Folder: fs::create_directory(out); break;
          case TMeanwhile::FileReplaced:
            std::ofstream(Out("new.txt")) << "another program's";
            fs::rename(Out("new.txt"), out);
            break;
          case TMeanwhile::FileRemade:
            fs::remove(out);
            std::ofstream(out) << "another program's";
            break;
          case TMeanwhile::FileRewritten: std::ofstream(out) << "another program's"; break;
          case TMeanwhile::FileRemoved: fs::remove(out); break;
          case TMeanwhile::TwoFiles:
            std::ofstream(out) << "another program's";
            std::ofstream(Out("out_1.avi")) << "another program's";
            break;
        }
        there = EntryId(out);
      });
    };
    ASSERT_EQ(convexa->AddTask(input), 0) << convexa->LastErrMsg();
    ASSERT_TRUE(convexa->SetOutputFile(0, out, "")) << convexa->LastErrMsg();
    ended = false;
    records.clear();
    RunBatch();
    EXPECT_TRUE(held);
    const TTerminateInfo record = Record(0);
    const std::string placed = Out(c.Placed);
    EXPECT_TRUE(record.Finished) << record.ExceptionMsg;
    EXPECT_FALSE(record.Exception);
    EXPECT_EQ(convexa->OutputFilePlaced(0), placed);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(placed))) << "a link is replaced, not written through";
    auto decoded = fixtures::Decoded(placed);
    EXPECT_EQ(decoded.Values["format.format_name"], "avi");
    EXPECT_EQ(decoded.Errors, "");
    if (placed != out) {
      EXPECT_EQ(EntryId(out), there) << "what took the name meanwhile stays";
      if (c.Meanwhile != TMeanwhile::Folder && c.Meanwhile != TMeanwhile::LinkToAFile) {
        EXPECT_EQ(Contents(out), "another program's");
      }
    }
    EXPECT_EQ(Contents(target), theirs);
    EXPECT_FALSE(fs::exists(Out("nowhere.txt")));
    EXPECT_TRUE(TemporaryFilesIn(folder).empty());
    convexa->ClearTasks();
  }
  EXPECT_EQ(Contents(input), original);
}

// A final name too long to take the temporary name's marks whole gives a temporary name cut on a
// character boundary: every byte of it belongs to a whole character, and it fits a file name.
TEST_F(ConvexaFiles, ALongOutputNameGetsATemporaryNameOfWholeCharacters) {
  TWatchdog watchdog("a long output name", 60000);
  std::string leaf;
  for (int i = 0; i < 80; ++i) leaf += "视";
  leaf += ".avi";  // 244 bytes: its temporary name must lose part of "视视…"
  std::string temporary;
  convexa->Factory = [&](int AMaxFiles) -> std::unique_ptr<TFFmpeg> {
    return std::make_unique<TTaskWithHeadersHook>(AMaxFiles, [&] {
      const std::vector<fs::path> own = TemporaryFilesIn(folder);
      ASSERT_EQ(own.size(), 1u);
      temporary = own[0].filename().string();
    });
  };
  ASSERT_EQ(convexa->AddTask(input), 0) << convexa->LastErrMsg();
  ASSERT_TRUE(convexa->SetOutputFile(0, Out(leaf), "")) << convexa->LastErrMsg();
  RunBatch();
  EXPECT_TRUE(Record(0).Finished) << Record(0).ExceptionMsg;
  EXPECT_TRUE(fs::exists(Out(leaf)));
  ASSERT_FALSE(temporary.empty());
  EXPECT_LE(temporary.size(), 255u);
  EXPECT_TRUE(temporary.ends_with(".part.avi")) << temporary;
  for (size_t at = 1; at < temporary.size();) {  // after the leading "."
    const TUtf8Char c = Utf8DecodeAt(temporary, at);
    ASSERT_TRUE(c.Valid) << "byte " << at << " of " << temporary;
    at += c.Bytes;
  }
}

// A run killed while it wrote leaves its hidden file behind; the next run writing into that
// folder removes it. Only a file a run of the program made under its temporary names, of the user
// it runs as and no longer held by its writer goes: the user's files that merely look alike (a
// date or a word of hex digits between dots, ".part" in the name, or the program's very form),
// the names runs made before the program marked them, a file a live writer holds, another user's
// file and an input of the batch all stay.
TEST_F(ConvexaFiles, TheNextRunRemovesWhatAKilledRunLeft) {
  TWatchdog watchdog("leftovers of a killed run", 60000);
  const auto leave = [&](const std::string& ALeaf) { std::ofstream(folder / ALeaf) << "half a conversion"; };
  ASSERT_TRUE(killed_writer::Leave(Out(".slow.qirelo-0badcafe.part.mpg"), "half a conversion"));  // a killed run's
  // A killed run's, of a name without an extension.
  ASSERT_TRUE(killed_writer::Leave(Out(".x.qirelo-1234abcd.part"), "half a conversion"));
  const std::vector<std::string> kept = {
      ".长 视频.qirelo-0123abcd.part.mpg",  // the user's own, of the program's very form
      ".diary.20261213.part.txt", ".holiday.deadbeef.part.mp4", ".notes.12345678.part", ".x.20261213.part.mkv",
      ".slow.0badcafe.part.mpg",            // the form of runs before the mark
      ".slow.qirelo-0BADCAFE.part.mpg",     // no unique part of a run's making
      ".slow.qirelo-0badcafe.part.mpg.mine", "slow.qirelo-0badcafe.part.mpg", ".qirelo-0badcafe.part.mpg",
      ".slow.mpg.0badcafe.kept",            // parked by a replacement cut short
  };
  for (const std::string& name : kept) leave(name);
  std::vector<std::string> survivors = kept;
  // Another user's file of the program's own making.
  ASSERT_TRUE(killed_writer::Leave(Out(".theirs.qirelo-00000bad.part.avi"), "half a conversion"));
  if (::chown(Out(".theirs.qirelo-00000bad.part.avi").c_str(), 65534, 65534) == 0)
    survivors.push_back(".theirs.qirelo-00000bad.part.avi");
  else
    fs::remove(Out(".theirs.qirelo-00000bad.part.avi"));
  TPartFile live;  // another writer, alive
  ASSERT_EQ(TPartFile::Create([&](uint32_t) { return Out(".clip.qirelo-0000a11e.part.avi"); }, 0600, live), 0);
  // An input of the batch under a name of the program's form, in the output folder.
  const std::string input2 = Out(".movie.qirelo-12345678.part.mpg");
  fs::copy_file(input, input2);
  ASSERT_EQ(convexa->AddTask(input), 0) << convexa->LastErrMsg();
  ASSERT_TRUE(convexa->SetOutputFile(0, Out("out.avi"), "")) << convexa->LastErrMsg();
  ASSERT_EQ(convexa->AddTask(input2), 1) << convexa->LastErrMsg();
  ASSERT_TRUE(convexa->SetOutputFile(1, Out("out2.avi"), "")) << convexa->LastErrMsg();
  RunBatch();
  EXPECT_TRUE(Record(0).Finished) << Record(0).ExceptionMsg;
  EXPECT_TRUE(Record(1).Finished) << Record(1).ExceptionMsg;
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  std::set<std::string> expected(survivors.begin(), survivors.end());
  expected.insert({"x.mpg", "out.avi", "out2.avi", ".clip.qirelo-0000a11e.part.avi", ".movie.qirelo-12345678.part.mpg"});
  EXPECT_EQ(names, expected);
  for (const std::string& name : kept) EXPECT_EQ(Contents(Out(name)), "half a conversion") << name;
  EXPECT_EQ(Contents(input2), original);
}

// A finished output whose name (255 bytes of Chinese) was taken while it ran takes the next
// numbered name cut to fit, on a character boundary, and is whole; with a name the caller numbered
// itself the number counts on ("x_3" after "x_2"), with any other name it is added ("x_2_1").
TEST_F(ConvexaFiles, AnOutputWhoseNameWasTakenTakesANumberedNameThatFits) {
  TWatchdog watchdog("numbered names", 120000);
  std::string longLeaf;
  for (int i = 0; i < 83; ++i) longLeaf += "视";
  longLeaf += "aa.avi";
  ASSERT_EQ(longLeaf.size(), 255u);
  const struct {
    const char* What;
    std::string Leaf;
    int Number;  // what the caller said it numbered
    std::string Placed;
  } cases[] = {
      {"a 255-byte name", longLeaf, 0, std::string(Utf8Truncate(longLeaf, 255 - 6)) + "_1.avi"},
      {"a name the caller numbered", "x_2.avi", 2, "x_3.avi"},
      {"a name of the user's with a number", "x_2.avi", 0, "x_2_1.avi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string out = Out(c.Leaf);
    convexa->Factory = [&](int AMaxFiles) -> std::unique_ptr<TFFmpeg> {
      return std::make_unique<TTaskWithHeadersHook>(AMaxFiles, [&] { std::ofstream(out) << "another program's"; });
    };
    TOutputOptions options;
    InitOutputOptions(options);
    options.NameNumber = c.Number;
    ASSERT_EQ(convexa->AddTask(input), 0) << convexa->LastErrMsg();
    ASSERT_TRUE(convexa->SetOutputFile(0, out, &options)) << convexa->LastErrMsg();
    ended = false;
    records.clear();
    RunBatch();
    EXPECT_TRUE(Record(0).Finished) << Record(0).ExceptionMsg;
    const std::string placed = convexa->OutputFilePlaced(0);
    EXPECT_EQ(placed, Out(c.Placed));
    EXPECT_LE(fs::path(placed).filename().string().size(), 255u);
    auto decoded = fixtures::Decoded(placed);
    EXPECT_EQ(decoded.Values["format.format_name"], "avi");
    EXPECT_EQ(decoded.Errors, "");
    EXPECT_EQ(Contents(out), "another program's");
    EXPECT_TRUE(TemporaryFilesIn(folder).empty());
    convexa->ClearTasks();
    fs::remove(out);
    fs::remove(placed);
  }
}

// Two programs convert inputs of one name into one folder at the same time: neither sweeps the
// other's file while it is written, and the later to finish keeps the earlier's output and takes
// the next free name.
TEST_F(ConvexaFiles, TwoProcessesConvertingToOneNameKeepBothOutputs) {
  TWatchdog watchdog("two processes, one output name", 180000);
  std::mutex holdLock;
  std::condition_variable holdChanged;
  bool atHeaders = false, release = false;
  convexa->Factory = [&](int AMaxFiles) -> std::unique_ptr<TFFmpeg> {
    return std::make_unique<TTaskWithHeadersHook>(AMaxFiles, [&] {
      std::unique_lock<std::mutex> guard(holdLock);
      atHeaders = true;
      holdChanged.notify_all();
      holdChanged.wait(guard, [&] { return release; });
    });
  };
  const std::string out = Out("out.avi");
  ASSERT_EQ(convexa->AddTask(input), 0) << convexa->LastErrMsg();
  ASSERT_TRUE(convexa->SetOutputFile(0, out, "")) << convexa->LastErrMsg();
  convexa->Start(1);
  ASSERT_TRUE(PumpUntil([&] {
    std::lock_guard<std::mutex> guard(holdLock);
    return atHeaders;
  }, 50000));

  // The other program starts its own conversion to the same name and holds it the same way.
  test_child::TPipe status, control;
  const pid_t child = test_child::StartCase(
      "ConvexaFilesOtherProgram.DISABLED_ConvertsWhenTold",
      {"CHILD_INPUT=" + input, "CHILD_OUTPUT=" + out, "CHILD_STATUS=" + std::to_string(status.Write),
       "CHILD_CONTROL=" + std::to_string(control.Read)});
  ASSERT_GT(child, 0);
  status.CloseWrite();
  control.CloseRead();
  ASSERT_EQ(status.Take(), 'h') << "the other program's conversion is under way";
  EXPECT_EQ(TemporaryFilesIn(folder).size(), 2u) << "each program's start left the other's file alone";

  // The other program finishes first: its output takes the name.
  control.Put('g');
  EXPECT_EQ(status.Take(), 'd');
  EXPECT_EQ(test_child::WaitForCase(child), 0);
  const std::optional<TFileId> theirs = EntryId(out);
  ASSERT_TRUE(theirs);
  {
    std::lock_guard<std::mutex> guard(holdLock);
    release = true;
  }
  holdChanged.notify_all();
  ASSERT_TRUE(PumpUntil([&] {
    std::lock_guard<std::mutex> guard(lock);
    return ended;
  }, 50000));
  EXPECT_TRUE(Record(0).Finished) << Record(0).ExceptionMsg;
  EXPECT_EQ(convexa->OutputFilePlaced(0), Out("out_1.avi"));
  EXPECT_EQ(EntryId(out), theirs) << "the other program's output is kept";
  for (const std::string& file : {out, Out("out_1.avi")}) {
    SCOPED_TRACE(file);
    auto decoded = fixtures::Decoded(file);
    EXPECT_EQ(decoded.Values["format.format_name"], "avi");
    EXPECT_EQ(decoded.Errors, "");
  }
  EXPECT_TRUE(TemporaryFilesIn(folder).empty());
}

// The other program of TwoProcessesConvertingToOneNameKeepBothOutputs: converts CHILD_INPUT into
// CHILD_OUTPUT, says 'h' on CHILD_STATUS once its file has its headers, waits for a byte on
// CHILD_CONTROL, and says 'd' when its conversion has ended and was put in place under that name.
TEST(ConvexaFilesOtherProgram, DISABLED_ConvertsWhenTold) {
  const int statusFd = std::atoi(test_child::Given("CHILD_STATUS").c_str());
  const int controlFd = std::atoi(test_child::Given("CHILD_CONTROL").c_str());
  const std::string out = test_child::Given("CHILD_OUTPUT");
  ASSERT_FALSE(out.empty());
  enginetest::LoadLibraries();
  convexatest::TTestConvexa other(nullptr);
  other.Factory = [&](int AMaxFiles) -> std::unique_ptr<TFFmpeg> {
    return std::make_unique<TTaskWithHeadersHook>(AMaxFiles, [&] {
      (void)!::write(statusFd, "h", 1);
      char byte = 0;
      (void)!::read(controlFd, &byte, 1);
    });
  };
  std::atomic<bool> ended{false};
  std::atomic<bool> finished{false};
  other.OnTerminate = [&](TObject*, const TTerminateInfo& AInfo) {
    if (AInfo.TaskIndex >= 0) finished = AInfo.Finished;
    if (AInfo.TaskIndex < 0) ended = true;
  };
  ASSERT_EQ(other.AddTask(test_child::Given("CHILD_INPUT")), 0) << other.LastErrMsg();
  ASSERT_TRUE(other.SetOutputFile(0, out, "")) << other.LastErrMsg();
  other.Start(1);
  ASSERT_TRUE(PumpUntil([&] { return ended.load(); }, 50000));
  ASSERT_TRUE(finished.load());
  ASSERT_EQ(other.OutputFilePlaced(0), out);
  (void)!::write(statusFd, "d", 1);
}

// Descriptors of this process open on a file in AFolder.
int OpenFilesIn(const fs::path& AFolder) {
  int count = 0;
  const std::string prefix = fs::canonical(AFolder).string() + "/";
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const fs::path target = fs::read_symlink(entry.path(), error);
    if (!error && target.string().starts_with(prefix)) ++count;
  }
  return count;
}

// Between its set-up and its start a task holds no file: it lets go of its input once its output
// is described, keeps the rest of its set-up, and opens the input again, the way it was opened
// (a start time included), for more set-up, for its probe and at its start. An input that is gone
// or was changed by then fails its task with the reason and writes nothing; the others convert.
TEST_F(ConvexaFiles, TasksHoldNoInputBetweenSetUpAndStartAndFailAGoneOrChangedOne) {
  TWatchdog watchdog("inputs opened at the start", 60000);
  const std::string late = Out("late.mpg"), gone = Out("gone.mpg"), changed = Out("changed.mpg");
  for (const std::string& copy : {late, gone, changed}) fs::copy_file(input, copy);
  struct TCase {
    std::string File;
    int64_t TimeStart;
  };
  const TCase cases[] = {{input, NoTimestamp}, {late, 1000000}, {gone, NoTimestamp}, {changed, NoTimestamp}};
  std::vector<int> streams;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(cases[i].File);
    TInputOptions options;
    options.TimeStart = cases[i].TimeStart;
    ASSERT_EQ(convexa->AddTask(cases[i].File, &options), i) << convexa->LastErrMsg();
    TAVProbe* probe = convexa->GetTaskProbe(i, 0);
    ASSERT_NE(probe, nullptr) << "the new task describes its input";
    streams.push_back(probe->StreamCount());
    EXPECT_EQ(OpenFilesIn(folder), 1);
    ASSERT_TRUE(convexa->SetOutputFile(i, Out("out" + std::to_string(i) + ".avi"), "")) << convexa->LastErrMsg();
    EXPECT_EQ(OpenFilesIn(folder), 0) << "a set-up task holds no file";
    EXPECT_EQ(convexa->Task(i)->InputFile(0), nullptr);
    EXPECT_EQ(convexa->Task(i)->OutputFile(0).streams.size(), 2u) << "the rest of the set-up stays";
  }
  // Its probe and more set-up open a task's input again; touching another task lets it go.
  TAVProbe* probe = convexa->GetTaskProbe(0, 0);
  ASSERT_NE(probe, nullptr) << convexa->LastErrMsg();
  EXPECT_EQ(probe->StreamCount(), streams[0]);
  EXPECT_EQ(OpenFilesIn(folder), 1);
  ASSERT_TRUE(convexa->SetOutputFile(1, Out("out1b.avi"), "")) << convexa->LastErrMsg();
  EXPECT_EQ(OpenFilesIn(folder), 0);
  EXPECT_EQ(convexa->Task(1)->NbOutputFiles(), 2);

  fs::remove(gone);
  std::ofstream(changed, std::ios::app) << "more bytes";
  RunBatch();
  EXPECT_EQ(OpenFilesIn(folder), 0);
  for (const std::string name : {"out0.avi", "out1.avi", "out1b.avi"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Record(name == std::string("out0.avi") ? 0 : 1).Finished);
    const fixtures::TDecoded decoded = fixtures::Decoded(Out(name));
    EXPECT_EQ(decoded.Values.count("streams.stream.1.codec_type"), 1u) << "picture and sound";
    // The start time the input was opened with holds when it is opened again.
    const double expected = name == std::string("out0.avi") ? 2.0 : 1.0;
    EXPECT_NEAR(decoded.Counted.Seconds(), expected, 0.2);
  }
  EXPECT_TRUE(Record(2).Exception);
  EXPECT_EQ(Record(2).ExceptionMsg, AVErrorText(gone, AVERROR(ENOENT)));
  EXPECT_TRUE(Record(3).Exception);
  EXPECT_EQ(Record(3).ExceptionMsg, changed + ": the file was changed after it was added to the task");
  EXPECT_FALSE(fs::exists(Out("out2.avi")) || fs::exists(Out("out3.avi"))) << "a failed start writes nothing";
  EXPECT_EQ(Contents(input), original);
}

}  // namespace
