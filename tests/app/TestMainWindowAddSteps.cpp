// A big add runs in steps from the message loop: between steps the window shows the rows added so
// far (never the empty-list cover), the hourglass, and no command that would change the list or
// start a batch; the add ends as one add (order, selection, commands, one message). The steps
// wait on the test clock, so a test holds an add in progress simply by not advancing it. Also:
// the add writes nothing of its files to standard error, and the hidden log keeps a bounded tail.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/SkinnedDialogs.h"
#include "lib/controls/vlSkinCtrlsButtons.h"
#include "lib/controls/vlSkinCtrlsMenuButton.h"
#include "lib/controls/vlSkinCtrlsViews.h"
#include "platform/controls/Edit.h"
#include "platform/controls/Menus.h"
#include "platform/core/Clock.h"
#include "platform/core/StringCopyWarnings.h"
#include "tests/Src/MediaFixtures.h"
#include "tests/app/MainWindowWorld.h"

namespace {

using namespace main_window;
using skinned_test_form::Pump;

// Standard error of the whole process goes to a file while it lives.
class TCapturedStandardError {
 public:
  explicit TCapturedStandardError(const fs::path& AFile) : file_(AFile) {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int fd = ::open(AFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~TCapturedStandardError() { Restore(); }
  // Gives standard error back and answers what was written to it.
  std::string Take() {
    Restore();
    std::ifstream in(file_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  fs::path file_;
  int saved_ = -1;
};

class MainWindowAddStepsTest : public MainWindowWorld {
 protected:
  void SetUp() override {
    MainWindowWorld::SetUp();
    if (HasFatalFailure()) return;
    StartShownWithFolders();
  }

  // Copies of a small sound clip named <Prefix>000.mp3, <Prefix>001.mp3 … in Folder.
  std::vector<std::string> Clips(const fs::path& Folder, const std::string& Prefix, int Count) {
    fs::create_directories(Folder);
    std::vector<std::string> names;
    for (int i = 0; i < Count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "%s%03d.mp3", Prefix.c_str(), i);
      fs::copy_file(fixtures::Container("a.mp3"), Folder / name);
      names.push_back(name);
    }
    return names;
  }
  void AddFolder(const fs::path& Folder) {
    dialogs.folders.push_back(Folder.string());
    main->N21->Click();  // 文件 ▸ 添加整个目录
  }
  // Lets the add's steps run, one per advance of the test clock, until it has ended.
  void RunAddToEnd() {
    for (int step = 0; step < 100 && main->Adding(); ++step) {
      clock.Advance(TForm1::kAddStepGapMs);
      Pump();
    }
    ASSERT_FALSE(main->Adding());
  }
  [[nodiscard]] std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 0; i < main->Jobs().Count(); ++i) names.push_back(ExtractFileName(main->Jobs().Row(i).Caption));
    return names;
  }
  // What a user sees of the commands: 添加 (button and menu), 删除, 清空, 开始 (button and menu).
  struct TCommands {
    bool Add, Remove, Clear, Start;
    bool operator==(const TCommands&) const = default;
  };
  [[nodiscard]] TCommands Commands() const {
    return {main->vlSkinMenuSpeedButton1->Enabled() && main->N21->Enabled(),
            main->vlSkinButton7->Enabled() && main->N13->Enabled(), main->vlSkinButton8->Enabled() && main->N14->Enabled(),
            main->vlSkinButton2->Enabled() && main->N7->Enabled()};
  }

  TScopedTestClock clock;
};

// A folder of more files than a step takes, added to a list with a row: the first step's rows are
// listed at once, the window keeps painting while the add is held, and nothing can change the
// list or start a batch then; the next step ends it as one add: the new rows after the old one,
// last file first, the last row selected, the commands on again, the cursor back, no message, and
// no line about any of the files on standard error.
TEST_F(MainWindowAddStepsTest, AFolderAddListsItsRowsStepByStep) {
  const int total = TForm1::kAddStepFiles + 5;
  const fs::path folder = root / "many";
  const std::vector<std::string> names = Clips(folder, "clip", total);
  // A row already listed: its commands are on before the add. The window is the second of the
  // process, as in any test but the first: the libraries the first one loaded stay loaded.
  const std::vector<std::string> first = Clips(root / "one", "first", 1);
  dialogs.files.push_back({(root / "one" / first[0]).string()});
  main->btnAddClick();
  Restart();
  main->SetBounds(0, 0, main->Width(), main->Height());
  main->Show();
  Pump();
  dialogs.files.push_back({(root / "one" / first[0]).string()});
  main->btnAddClick();
  ASSERT_FALSE(main->Adding()) << "one file is added inside the click";
  ASSERT_EQ(main->Jobs().Count(), 1);
  ASSERT_EQ(Commands(), (TCommands{true, true, true, true}));
  TCapturedStandardError standardError(root / "stderr.txt");

  AddFolder(folder);
  ASSERT_TRUE(main->Adding());
  EXPECT_EQ(main->Jobs().Count(), 1 + TForm1::kAddStepFiles);
  EXPECT_EQ(main->lvFiles->Items()->Count(), 1 + TForm1::kAddStepFiles) << "the list shows the rows of the first step";
  EXPECT_FALSE(main->vlSkinPanel5->Visible()) << "no empty-list cover over them";
  EXPECT_EQ(Screen()->Cursor(), crHourGlass);
  EXPECT_EQ(Commands(), (TCommands{false, false, false, false}));
  // Held: the window paints and serves its input, and the add stays where it is.
  Pump();
  EXPECT_TRUE(main->Adding());
  EXPECT_EQ(main->Jobs().Count(), 1 + TForm1::kAddStepFiles);
  // What the commands would do now does nothing: no second add, no clearing, no batch.
  main->Button12Click();
  main->btnClearClick();
  main->btnRemoveClick();
  main->btnStartClick();
  EXPECT_EQ(dialogs.shownFolders.size(), 1u);
  EXPECT_EQ(main->Jobs().Count(), 1 + TForm1::kAddStepFiles);
  EXPECT_EQ(main->Conversion().State(), TConversionState::csIdle);

  RunAddToEnd();
  const std::string written = standardError.Take();
  std::vector<std::string> expected{first[0]};
  expected.insert(expected.end(), names.rbegin(), names.rend());
  EXPECT_EQ(Names(), expected);
  EXPECT_EQ(main->Convexa->TasksCount(), 1 + total);
  EXPECT_EQ(main->Jobs().SubItem(total, TJobSubItem::jsTaskNumber), std::to_string(1 + total));
  EXPECT_EQ(main->Jobs().ItemIndex(), total);
  EXPECT_EQ(main->lvFiles->ItemIndex(), total);
  EXPECT_EQ(Screen()->Cursor(), crDefault);
  EXPECT_EQ(Commands(), (TCommands{true, true, true, true}));
  EXPECT_TRUE(dialogs.messages.empty()) << testing::PrintToString(dialogs.messages);
  EXPECT_EQ(written.find("Input #"), std::string::npos) << written;
  for (const std::string& name : names) EXPECT_EQ(written.find(name), std::string::npos) << written;
  // The log keeps what the add said of each file it still holds (its newest lines, cut at any
  // line): from the first description it holds to the last verdict, each file's description with
  // its verdict, the last file's last. The preview's description of the selected row follows.
  const std::vector<std::string> log = LogLines();
  const auto isName = [](const std::string& ALine) { return ALine.starts_with("File Name: "); };
  const std::string verdict = "***可以转换。";
  const auto from = std::find_if(log.begin(), log.end(), isName);
  const auto to = std::find(log.rbegin(), log.rend(), verdict).base();
  ASSERT_LT(from, to);
  const auto described = std::count_if(from, to, isName);
  EXPECT_GT(described, 100);
  EXPECT_EQ(std::count(from, to, verdict), described);
  const auto lastName = std::find_if(std::make_reverse_iterator(to), std::make_reverse_iterator(from), isName);
  ASSERT_NE(lastName, std::make_reverse_iterator(from));
  EXPECT_NE(lastName->find(names.front()), std::string::npos) << *lastName;
}

// A step that takes no row (files that are no clips come first) still hides the cover: the list
// is being filled. The add's one message comes at its end. Closing the window mid-add ends the
// add where it is, quietly, and gives the cursor back.
TEST_F(MainWindowAddStepsTest, TheCoverStaysAwayWhileAStepTakesNoRow) {
  const fs::path folder = root / "mixed";
  Clips(folder, "a", 1);
  GCC12_STRING_COPY_WARNINGS_OFF
  for (int i = 0; i < TForm1::kAddStepFiles; ++i) std::ofstream(folder / ("z" + std::to_string(100 + i) + ".txt")) << "text\n";
  GCC12_STRING_COPY_WARNINGS_ON
  AddFolder(folder);
  ASSERT_TRUE(main->Adding());
  EXPECT_EQ(main->Jobs().Count(), 0);
  EXPECT_FALSE(main->vlSkinPanel5->Visible());
  EXPECT_TRUE(dialogs.messages.empty()) << "the add's message waits for its end";
  RunAddToEnd();
  EXPECT_EQ(Names(), std::vector<std::string>{"a000.mp3"});
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_TRUE(dialogs.messages[0].starts_with(std::string(kAddFailedCaption) + "|以下 " + std::to_string(TForm1::kAddStepFiles) + " 个文件没有添加到列表："))
      << dialogs.messages[0];

  // The same folder again, closed while held.
  main->btnClearClick();
  EXPECT_TRUE(main->vlSkinPanel5->Visible()) << "an empty list shows its cover again";
  AddFolder(folder);
  ASSERT_TRUE(main->Adding());
  bool canClose = false;
  main->FormCloseQuery(canClose);
  EXPECT_FALSE(main->Adding());
  EXPECT_EQ(Screen()->Cursor(), crDefault);
  clock.Advance(TForm1::kAddStepGapMs);
  Pump();
  EXPECT_EQ(main->Jobs().Count(), 0);
  EXPECT_EQ(dialogs.messages.size(), 1u);
}

// The log keeps the newest lines of a long session: never more than its bound, always the newest
// line last, the older ones dropped oldest first, as whole lines of a text of several.
TEST_F(MainWindowAddStepsTest, TheLogKeepsABoundedTail) {
  const int bound = TForm1::kLogLines + TForm1::kLogTrimLines;
  int written = 0;
  for (int round = 0; round < 3 * bound; ++round) {
    main->AddLog("line " + std::to_string(written) + "\nline " + std::to_string(written + 1) + "\r\n");
    written += 2;
    ASSERT_LE(main->mmoLog->Lines()->Count(), bound) << "after " << written << " lines";
  }
  TStrings* lines = main->mmoLog->Lines();
  const int kept = lines->Count();
  EXPECT_GE(kept, TForm1::kLogLines);
  for (int i = 0; i < kept; ++i) ASSERT_EQ(lines->Strings(i), "line " + std::to_string(written - kept + i)) << i;
  EXPECT_TRUE(main->mmoLog->Text().ends_with("line " + std::to_string(written - 1) + "\r\n"))
      << "the memo's text follows its lines";
  EXPECT_TRUE(main->mmoLog->Text().starts_with("line " + std::to_string(written - kept) + "\r\n"));
}

}  // namespace
