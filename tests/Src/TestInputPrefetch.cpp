// Files opened ahead for an add of many files: the tasks get them as they are on disk when the
// task is made, in any order the add takes them, and nothing opened ahead stays open.

#include <filesystem>
#include <string>
#include <vector>

#include "ConvexaTestSupport.h"
#include "Src/InputPrefetch.h"
#include "platform/Watchdog.h"

namespace {

namespace fs = std::filesystem;

class InputPrefetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enginetest::LoadLibraries();
    folder = fixtures::ScratchFolder("input-prefetch");
    convexa = std::make_unique<convexatest::TTestConvexa>(nullptr);
  }
  void TearDown() override {
    convexa.reset();
    std::error_code error;
    fs::remove_all(folder, error);
  }
  // A copy of the fixture AFixture named AName in the folder.
  std::string Copy(const std::string& AFixture, const std::string& AName) const {
    const fs::path file = folder / AName;
    fs::copy_file(fixtures::Container(AFixture), file, fs::copy_options::overwrite_existing);
    return file.string();
  }
  // The streams the task's file holds, as its probe saw them ("v" a picture stream, "a" sound).
  std::string Streams(int ATask) {
    TAVProbe* probe = convexa->GetTaskProbe(ATask, 0);
    if (!probe) return "no probe: " + convexa->LastErrMsg();
    return std::string(static_cast<std::size_t>(probe->VideoStreamCount()), 'v') +
           std::string(static_cast<std::size_t>(probe->AudioStreamCount()), 'a');
  }

  fs::path folder;
  std::unique_ptr<convexatest::TTestConvexa> convexa;
};

// The add takes the first file, skips one and goes on: each task describes its own file, the file
// the add passed over is closed with the rest when the prefetch goes (the leak checker sees it).
TEST_F(InputPrefetchTest, TasksGetTheirOwnFilesWhicheverTheAddTakes) {
  TWatchdog watchdog("prefetch order", 60000);
  const std::vector<std::string> files = {Copy("av.mpg", "1.mpg"), Copy("a.wav", "2.wav"), Copy("av.mpg", "3.mpg"),
                                          Copy("a.mp3", "4.mp3"), Copy("av.avi", "5.avi")};
  TInputPrefetch prefetch(files);
  const std::vector<std::pair<int, std::string>> taken = {{0, "va"}, {1, "a"}, {3, "a"}, {4, "va"}};
  for (const auto& [file, kinds] : taken) {
    SCOPED_TRACE(files[file]);
    const int task = convexa->AddTask(files[file]);
    ASSERT_GE(task, 0) << convexa->LastErrMsg();
    EXPECT_EQ(Streams(task), kinds);
    EXPECT_EQ(convexa->GetTaskProbe(task, 0)->FileName(), files[file]);
    // The first shows how the files are opened: the next ones are opened ahead, whatever the
    // machine's speed, before the add takes them.
    if (file == 0) {
      ASSERT_TRUE(convexatest::PumpUntil([&] { return prefetch.Opened() >= 2; }, 20000));
    }
  }
  EXPECT_GE(prefetch.Opened(), 2) << "the files after the first were opened ahead";
}

// Files of every kind, small and large mixed, are opened ahead two at a time, so a later one is
// often ready before an earlier one: whatever order they came ready in, the add taking them in
// turn finds each one opened, and no file is read twice.
TEST_F(InputPrefetchTest, EveryFileTheAddTakesInTurnWasOpenedAheadOnce) {
  TWatchdog watchdog("prefetch in turn", 60000);
  const char* const fixtures[] = {"av.avi", "a.wav", "av.mpg", "a.mp3"};
  std::vector<std::string> files;
  for (int i = 0; i < 8; ++i) {
    const char* const fixture = fixtures[i % 4];
    files.push_back(Copy(fixture, std::to_string(i) + fs::path(fixture).extension().string()));
  }
  TInputPrefetch prefetch(files);
  ASSERT_GE(convexa->AddTask(files[0]), 0) << convexa->LastErrMsg();  // shows how the files are opened
  ASSERT_TRUE(convexatest::PumpUntil([&] { return prefetch.Opened() == 7; }, 20000));
  for (std::size_t i = 1; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    const int task = convexa->AddTask(files[i]);
    ASSERT_GE(task, 0) << convexa->LastErrMsg();
    EXPECT_EQ(convexa->GetTaskProbe(task, 0)->FileName(), files[i]);
  }
  EXPECT_EQ(prefetch.Taken(), 7);
  EXPECT_EQ(prefetch.Opened(), 7);
}

// A file replaced after it was opened ahead (the user saved another clip under its name while
// the add went on) is described as it is when its task is made, not as it was.
TEST_F(InputPrefetchTest, AFileReplacedAfterItWasOpenedAheadIsDescribedAsItIsNow) {
  TWatchdog watchdog("prefetch replaced", 60000);
  const std::vector<std::string> files = {Copy("av.mpg", "1.mpg"), Copy("av.mpg", "2.mpg")};
  TInputPrefetch prefetch(files);
  ASSERT_GE(convexa->AddTask(files[0]), 0) << convexa->LastErrMsg();  // shows how the files are opened
  ASSERT_TRUE(convexatest::PumpUntil([&] { return prefetch.Opened() == 1; }, 20000));
  const fs::path replacement = folder / "new.mpg";
  fs::copy_file(fixtures::Container("a.mp3"), replacement);
  fs::rename(replacement, files[1]);
  const int task = convexa->AddTask(files[1]);
  ASSERT_GE(task, 0) << convexa->LastErrMsg();
  EXPECT_EQ(Streams(task), "a");
}

}  // namespace
