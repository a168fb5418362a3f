#pragma once
// The converter's windows in a test: the headless display, the application, a temporary program
// folder and home, scripted dialogs and after-run actions that are counted instead of done. A
// test starts the windows as the program does (CreateConverterWindows), may start them again in
// the same folders (a restart), and reads the log, the rows and the options file.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/ConverterDialogs.h"
#include "app/Project1.h"
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "app/Unit5.h"
#include "app/Unit6.h"
#include "platform/controls/Application.h"
#include "platform/windowing/HeadlessDisplay.h"
#include "platform/controls/Memo.h"
#include "tests/PollUntil.h"
#include "tests/app/MainWindowSetupUnder.h"
#include "tests/app/MemoryConversionView.h"
#include "tests/lib/SkinnedTestForm.h"

namespace main_window {

namespace fs = std::filesystem;

// Dialogs answered from a script: each showing takes the next answer (an empty list, or no
// folder, cancels); every message box is noted as "<caption>|<text>".
class TScriptedDialogs : public IConverterDialogs {
 public:
  bool OpenFiles(TOpenDialogState& Dialog) override {
    shownFiles.push_back(Dialog);
    if (files.empty()) return false;
    std::vector<std::string> answer = std::move(files.front());
    files.pop_front();
    if (answer.empty()) return false;
    Dialog.FileName = answer.front();
    Dialog.Files = answer;
    return true;
  }
  bool SelectFolder(TFolderDialogState& Dialog) override {
    shownFolders.push_back(Dialog);
    if (folders.empty()) return false;
    std::optional<std::string> answer = std::move(folders.front());
    folders.pop_front();
    if (!answer) return false;
    Dialog.Directory = *answer;
    return true;
  }
  void ShowMessage(const std::string& Text, const std::string& Caption, TMsgDlgType) override {
    messages.push_back(Caption + "|" + Text);
  }
  // Each question takes the next answer (none left: "否"); noted as "?<caption>|<text>".
  // whileAsking, when set, runs (once) while the question is shown.
  bool Confirm(const std::string& Text, const std::string& Caption) override {
    messages.push_back("?" + Caption + "|" + Text);
    if (whileAsking) std::exchange(whileAsking, nullptr)();
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }

  std::deque<std::vector<std::string>> files;
  std::deque<std::optional<std::string>> folders;
  std::deque<bool> answers;
  std::function<void()> whileAsking;  // runs once, while the next question is shown
  std::vector<TOpenDialogState> shownFiles;
  std::vector<TFolderDialogState> shownFolders;
  std::vector<std::string> messages;
};

// The folder of the expected pictures, tests/app/expected (named by the build).
inline fs::path ExpectedFolder() { return fs::path(EXPECTED_PICTURES); }

class MainWindowWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    // Selecting a row previews its file: the player draws and plays through SDL's dummy drivers.
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    display = HeadlessDisplay();
    ASSERT_NE(display, nullptr);
    display->SetScreenSize({1280, 1024});
    display->SetWorkArea({0, 0, 1280, 1024});
    display->MouseMove({1279, 1023});
    std::string pattern = (fs::temp_directory_path() / "main-window-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    fs::create_directories(root / "program");
    fs::create_directories(root / "home");
    setup = SetupUnder(root, dialogs, actions);
  }

  void TearDown() override {
    Close();
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  // Starts the windows as the program does.
  void Start() {
    CreateConverterWindows(app, setup, windows);
    main = windows.Form1;
  }
  // A clips folder and an output folder under the test's folder; the options file names the
  // output folder; then the windows start.
  void StartWithFolders() {
    clips = root / "clips";
    output = root / "out";
    fs::create_directories(clips);
    WriteOptions("[OutPath]\nOutPath=" + output.string() + "\n");
    Start();
  }
  // StartWithFolders, then the main window shown at the screen's top left.
  void StartShownWithFolders() {
    StartWithFolders();
    main->SetBounds(0, 0, main->Width(), main->Height());
    main->Show();
    skinned_test_form::Pump();
  }
  // A copy of File in the clips folder (StartWithFolders) under its own name.
  std::string Copy(const std::string& File, const std::string& Name) {
    const fs::path copy = clips / Name;
    fs::copy_file(File, copy, fs::copy_options::overwrite_existing);
    return copy.string();
  }
  // Ends the windows (closing the main one first when asked), as the end of a run does.
  void Close(bool CloseQuery = true) {
    if (!main) return;
    if (CloseQuery) {
      bool canClose = false;
      main->FormCloseQuery(canClose);
    }
    delete windows.Form6;
    delete windows.Form5;
    delete windows.Form2;
    delete windows.Form1;
    windows = {};
    main = nullptr;
    skinned_test_form::Pump();
  }
  void Restart() {
    Close();
    Start();
  }

  // An add of several files goes on in steps from the message loop: pumps until it has ended.
  void WaitForAdd() {
    ASSERT_TRUE(test_wait::PollUntil([this] { return !main->Adding(); }, [] { skinned_test_form::Pump(); }));
  }
  // Shows the main window at the screen's top left, adds the files the open dialog gives through
  // 添加多个文件 and waits for the add's end and for the window to be active (on a real X server
  // the window manager and the server take their time). The rows the list then holds; -1 when the
  // window never became active.
  [[nodiscard]] int ShowAndAdd() {
    main->SetBounds(0, 0, main->Width(), main->Height());
    main->Show();
    main->Button8Click();
    WaitForAdd();
    if (!test_wait::PollUntil([this] { return main->Active(); }, [] { skinned_test_form::Pump(); })) return -1;
    return main->Jobs().Count();
  }

  [[nodiscard]] std::string OptionFile() const { return setup.Folders.OptionFile(); }
  [[nodiscard]] std::string OptionText() const {
    std::ifstream in(OptionFile());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void WriteOptions(const std::string& Text) const { std::ofstream(OptionFile()) << Text; }
  [[nodiscard]] std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < main->mmoLog->Lines()->Count(); ++i) lines.push_back(main->mmoLog->Lines()->Strings(i));
    return lines;
  }
  [[nodiscard]] const std::string& Column(int Row, TJobSubItem Item) { return main->Jobs().SubItem(Row, Item); }

  THeadlessDisplay* display = nullptr;
  TApplication app{nullptr};
  fs::path root;
  TScriptedDialogs dialogs;
  memory_conversion::TMemoryAfterRunActions actions;
  TMainWindowSetup setup;
  TConverterWindows windows;
  TForm1* main = nullptr;
  fs::path clips, output;  // StartWithFolders
};

}  // namespace main_window
