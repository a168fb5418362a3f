// The converter's dialogs driven with real input on an X server of the test's own (xdotool's
// pointer and key events, read back through the server): a typed full path opens a file in the
// open dialog and is what the folder picker answers; keys typed while a dialog is still filling
// its list arrive in order; the places carry their Chinese names and dot folders stay hidden;
// the open dialog's list explains refused renames and deletes a long-named file to the trash;
// the main window's rename editor answers Enter, Escape and a name it cannot take (told once in
// the skinned message box when a click on another row left it), and the job list's input column
// names the file.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/SkinnedDialogs.h"
#include "app/Unit1.h"
#include "lib/controls/vlSkinBoxCtrlsEdit.h"
#include "lib/controls/vlSkinCtrlsButtons.h"
#include "lib/controls/vlSkinCtrlsViews.h"
#include "lib/data/vlResourceStrData.h"
#include "lib/data/vlSkinData.h"
#include "lib/dialogs/vlFileCtrl.h"
#include "lib/dialogs/vlSkinOpenDialog.h"
#include "lib/dialogs/vlSkinSelectDirectoryDialog.h"
#include "lib/dialogs/vlSkinShellComboBox.h"
#include "lib/dialogs/vlSkinShellListView.h"
#include "platform/controls/Application.h"
#include "platform/controls/Forms.h"
#include "platform/controls/TreeView.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/Window.h"
#include "lib/dialogs/vlMessages.h"
#include "lib/dialogs/vlShellNamespace.h"
#include "platform/x11/X11Display.h"
#include "skins/vlSkinArt.h"
#include "tests/ShellTestTree.h"
#include "tests/PollUntil.h"
#include "tests/Src/MediaFixtures.h"
#include "tests/app/MainWindowWorld.h"
#include "tests/app/ModalDriver.h"
#include "tests/lib/SkinnedFolderDialog.h"
#include "tests/lib/SkinnedMessageDialog.h"
#include "tests/lib/SkinnedTestForm.h"
#include "tests/support/ModalWaker.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/RunProgram.h"
#include "tests/support/SetupMissing.h"

namespace {

namespace fs = std::filesystem;
using skinned_test_form::Pump;
using test_programs::RunOn;

// The centre of Control on the screen, as xdotool's arguments.
std::vector<std::string> CentreOf(const TControl* Control) {
  const TPoint at = Control->ClientToScreen(TPoint{Control->Width() / 2, Control->Height() / 2});
  return {std::to_string(at.X), std::to_string(at.Y)};
}

// xdotool moving the pointer to Control's centre and clicking it.
std::vector<std::string> ClickOn(const TControl* Control) {
  const std::vector<std::string> at = CentreOf(Control);
  return {"xdotool", "mousemove", at[0], at[1], "click", "1"};
}

class DialogsOnXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (test_programs::FindProgram("xdotool").empty()) SKIP_OR_FAIL_UNDER_CI() << "xdotool is not installed";
    vlLoadFixtureSkin(&skin, TvlSkinArtKind::Main);
    skinned_folder_dialog::FillChineseTexts(texts);
    skin.SetResourceStrData(&texts);
  }
  void TearDown() override { skin.SetResourceStrData(nullptr); }

  void OnX(const std::function<void(TX11Display*, const std::string&)>& Act) { test_x_server::OnX(Act); }

  // An open dialog drawn with the skin, listing Folder.
  std::unique_ptr<TvlSkinOpenDialog> OpenDialog(const std::string& Folder) {
    auto dialog = std::make_unique<TvlSkinOpenDialog>(nullptr);
    dialog->Title = "添加文件";
    dialog->Filter = "所有文件|*.*";
    dialog->SetSkinData(&skin);
    dialog->SetCtrlSkinData(&skin);
    dialog->InitialDir = Folder;
    return dialog;
  }

  TApplication app{nullptr};
  TvlSkinData skin{nullptr};
  TvlResourceStrData texts{nullptr};
  TShellTestTree tree;
};

// Enter on a full file path typed into the name box opens that file.
TEST_F(DialogsOnXTest, EnterOnATypedFullPathOpensTheFile) {
  const std::string clips = tree.Usb + "/clips", other = tree.Usb + "/other";
  TShellTestTree::MakeFolder(clips);
  TShellTestTree::MakeFolder(other);
  std::ofstream(clips + "/take.mp4") << "clip";
  OnX([&](TX11Display* x11, const std::string& server) {
    auto dialog = OpenDialog(tree.Home);
    int typed = -2;
    TModalDriver<TvlOpenDlgForm> driver(
        [&](TvlOpenDlgForm* form) {
          typed = RunOn(server, ClickOn(form->FileNameEdit));
          x11->Sync();
          Pump();
          std::vector<std::string> args = {"xdotool"};
          for (const char* a : {"type", "--delay", "1", "--"}) args.emplace_back(a);
          args.push_back(clips + "/take.mp4");
          typed = RunOn(server, args);
          x11->Sync();
          Pump();
          if (typed == 0) typed = RunOn(server, {"xdotool", "key", "Return"});
          x11->Sync();
        },
        [&](TvlOpenDlgForm*) { return typed != 0; });
    bool opened = false;
    driver.Run([&] { opened = dialog->Execute(); });
    ASSERT_EQ(typed, 0) << "xdotool could not type";
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_TRUE(opened);
    EXPECT_EQ(dialog->FileName(), clips + "/take.mp4");
  });
}

// The folder picker answers the path typed into its box when 确定 is clicked, not the folder its
// tree shows.
TEST_F(DialogsOnXTest, TheFolderPickerAnswersATypedPath) {
  const std::string clips = tree.Usb + "/clips", other = tree.Usb + "/other";
  TShellTestTree::MakeFolder(clips);
  TShellTestTree::MakeFolder(other);
  OnX([&](TX11Display* x11, const std::string& server) {
    TvlSkinSelectDirectoryDialog picker(nullptr);
    picker.Title = "选择输出目录";
    picker.ShowToolBar = true;
    picker.SetSkinData(&skin);
    picker.SetCtrlSkinData(&skin);
    picker.Directory = clips;
    int clicked = -2;
    TModalDriver<TvlSelDirDlgForm> pickerDriver(
        [&](TvlSelDirDlgForm* form) {
          // Each input its own xdotool run: a chained run sends the keys as synthetic events.
          for (std::vector<std::string> args :
               {ClickOn(form->DirEdit), {"xdotool", "key", "ctrl+a"}, {"xdotool", "type", "--delay", "1", "--", other},
                ClickOn(form->OkButton)}) {
            if (clicked != 0 && clicked != -2) break;
            clicked = RunOn(server, args);
            x11->Sync();
            if (args != ClickOn(form->OkButton)) Pump();  // the click on 确定 is handled by the dialog's own loop
          }
        },
        [&](TvlSelDirDlgForm*) { return clicked != 0; });
    bool chosen = false;
    pickerDriver.Run([&] { chosen = picker.Execute(); });
    ASSERT_EQ(clicked, 0) << "xdotool could not click";
    EXPECT_TRUE(chosen);
    EXPECT_EQ(picker.Directory, other);
  });
}

// Keys typed fast while the dialog is still filling a long list reach the name box in the order
// they were typed.
TEST_F(DialogsOnXTest, KeysTypedWhileTheDialogOpensArriveInOrder) {
  const std::string many = tree.Usb + "/many";
  TShellTestTree::MakeFolder(many);
  for (int i = 0; i < 300; ++i) std::ofstream(many + "/clip" + std::to_string(1000 + i) + ".mp4") << "clip";
  const std::string text = "/Media/Abc/xyZ/0123456789/qwertyuiop/ASDF";
  OnX([&](TX11Display* x11, const std::string& server) {
    auto dialog = OpenDialog(many);
    std::atomic<int> typed{-2};
    std::thread typist;
    std::string seen;
    TModalDriver<TvlOpenDlgForm> driver(
        [&](TvlOpenDlgForm* form) {
          const std::vector<std::string> at = CentreOf(form->FileNameEdit);
          RunOn(server, {"xdotool", "mousemove", at[0], at[1], "click", "1"});
          x11->Sync();
          // The typing runs beside the dialog's own work, as a person types on.
          typist = std::thread([&] { typed = RunOn(server, {"xdotool", "type", "--delay", "0", "--", text}); });
          form->FileListView->Refresh();
        },
        [&](TvlOpenDlgForm* form) {
          seen = form->FileNameEdit->Text();
          return typed != -2 && (typed != 0 || seen.size() >= text.size());
        });
    driver.Run([&] { dialog->Execute(); });
    typist.join();
    ASSERT_EQ(typed, 0) << "xdotool could not type";
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_EQ(seen, text);
  });
}

// The places carry their Chinese names and dot folders stay out of sight: the open dialog's place
// box after the 上一级 button has led from Documents to the home folder, and the folder picker's
// tree with the home folder opened by the Right key.
TEST_F(DialogsOnXTest, PlacesHaveChineseNamesAndDotFoldersStayHidden) {
  OnX([&](TX11Display* x11, const std::string& server) {
    auto dialog = OpenDialog(tree.Documents);
    int clicked = -2;
    std::vector<std::string> places, rows;
    std::string place;
    TModalDriver<TvlOpenDlgForm> driver(
        [&](TvlOpenDlgForm* form) {
          clicked = RunOn(server, ClickOn(form->UpToolButton));
          x11->Sync();
        },
        [&](TvlOpenDlgForm* form) {
          place = form->ShellBox->Text();
          if (clicked != 0 || place == "Documents") return clicked != 0;
          for (int i = 0; i < form->ShellBox->ItemsEx().Count(); ++i)
            places.push_back(form->ShellBox->ItemsEx().GetItem(i)->Caption);
          for (int i = 0; i < form->FileListView->Items()->Count(); ++i)
            rows.push_back(form->FileListView->Items()->Item(i)->Caption());
          return true;
        });
    driver.Run([&] { dialog->Execute(); });
    ASSERT_EQ(clicked, 0) << "xdotool could not click";
    EXPECT_EQ(place, "主文件夹");
    for (const char* name : {"桌面", "计算机", "文件系统", "主文件夹"})
      EXPECT_NE(std::find(places.begin(), places.end(), name), places.end()) << name;
    for (const char* name : {"Computer", "File System", "Home", "Desktop"})
      EXPECT_EQ(std::find(places.begin(), places.end(), name), places.end()) << name;
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Documents"), rows.end());
    for (const std::string& row : rows) EXPECT_NE(row.front(), '.') << row;

    TvlSkinSelectDirectoryDialog picker(nullptr);
    picker.Title = "选择输出目录";
    picker.SetSkinData(&skin);
    picker.SetCtrlSkinData(&skin);
    picker.Directory = tree.Home;
    int pressed = -2;
    TTreeNode* home = nullptr;  // the node the picker opens on
    std::vector<std::string> nodes, children;
    TModalDriver<TvlSelDirDlgForm> pickerDriver(
        [&](TvlSelDirDlgForm* form) {
          home = form->DirTreeView->Selected();
          pressed = RunOn(server, {"xdotool", "key", "Right"});
          x11->Sync();
        },
        [&](TvlSelDirDlgForm* form) {
          // Right opens the home node, or steps into it when the picker opened it already.
          if (pressed != 0 || !home || !home->Expanded()) return pressed != 0;
          for (TTreeNode* n = form->DirTreeView->Items()->GetFirstNode(); n; n = n->GetNextVisible()) nodes.push_back(n->Text());
          for (TTreeNode* n = home->GetFirstChild(); n; n = n->GetNextSibling()) children.push_back(n->Text());
          return true;
        });
    pickerDriver.Run([&] { picker.Execute(); });
    ASSERT_EQ(pressed, 0) << "xdotool could not press a key";
    EXPECT_NE(std::find(children.begin(), children.end(), "Documents"), children.end());
    for (const std::string& child : children) EXPECT_NE(child.front(), '.') << child;
  });
}

// Input sent step by step on a timer while modal loops run (the dialog's, a message box's, a
// menu's): each step waits for its condition, then sends its input. A step that never becomes
// ready ends the script at the deadline (only a fault gets there), and every window still open
// is cancelled.
class TInputScript {
 public:
  struct TStep {
    std::string name;
    std::function<bool()> ready;
    std::function<void()> act;
  };
  explicit TInputScript(std::vector<TStep> Steps) : steps_(std::move(Steps)) {
    window_ = AllocateHWnd([this](TMessage& m) {
      if (m.Msg == WM_TIMER) Tick();
    });
    SetTimer(window_, 1, 20, nullptr);
  }
  ~TInputScript() {
    KillTimer(window_, 1);
    DeallocateHWnd(window_);
  }
  TInputScript(const TInputScript&) = delete;
  TInputScript& operator=(const TInputScript&) = delete;

  // The step the script waited on when the deadline came; empty when every step ran.
  [[nodiscard]] const std::string& StuckAt() const { return stuck_; }

 private:
  void Tick() {
    if (busy_) return;
    busy_ = true;
    if (std::chrono::steady_clock::now() > deadline_) {
      // From now on every window that comes up is cancelled, down to the dialog itself.
      if (next_ < steps_.size()) stuck_ = steps_[next_].name;
      next_ = steps_.size();
      if (TCustomForm* active = Screen()->ActiveForm()) active->SetModalResult(mrCancel);
    } else if (next_ < steps_.size() && steps_[next_].ready()) {
      steps_[next_++].act();
    }
    busy_ = false;
  }

  std::vector<TStep> steps_;
  std::size_t next_ = 0;
  bool busy_ = false;
  std::string stuck_;
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  HWND window_ = nullptr;
};

// In the open dialog's list, a rename the folder refuses (a taken name, "x/y.txt", "..", 300
// bytes) is explained in the skinned box, in Chinese, within the screen, and the editor comes
// back on the item holding the refused name; the dialog stays open and no file changes. The item
// menu's 删除 asks in Chinese and moves a file with a 255-byte name to the trash.
TEST_F(DialogsOnXTest, TheOpenDialogExplainsRefusedRenamesAndDeletesLongNames) {
  const std::string folder = tree.Usb + "/names";
  TShellTestTree::MakeFolder(folder);
  TShellTestTree::Write(folder + "/one.txt", "one");
  TShellTestTree::Write(folder + "/two.txt", "two");
  const std::string longName = std::string(251, 'l') + ".mp4";
  TShellTestTree::Write(folder + "/" + longName, "long");
  const std::string tooLong(300, 'n');
  // The message box's buttons in Chinese, as the program's table gives them.
  TStringList lines;
  for (const char* line : skinned_folder_dialog::kChineseTexts) lines.Add(line);
  for (const char* line : skinned_message_dialog::kChineseTexts) lines.Add(line);
  texts.SetResStrings(&lines);
  test_x_server::OnX(
      [&](TX11Display* x11, const std::string& server) {
        auto dialog = OpenDialog(folder);
        std::vector<std::string> messages, question, questionButtons;
        std::vector<TRect> boxes, buttons;
        const auto form = [] { return dynamic_cast<TvlOpenDlgForm*>(Screen()->ActiveForm()); };
        const auto box = [] { return dynamic_cast<TvlMessageForm*>(Screen()->ActiveForm()); };
        const auto list = [&] { return form() ? form()->FileListView : nullptr; };
        const auto indexOf = [&](const std::string& Name) {
          for (int i = 0; list() && i < list()->FolderCount(); ++i)
            if (list()->FolderAt(i)->DisplayName() == Name) return i;
          return -1;
        };
        const auto run = [&](std::vector<std::string> Args) {
          EXPECT_EQ(RunOn(server, std::move(Args)), 0) << "xdotool";
          x11->Sync();
        };
        const auto key = [&](const char* Name) { run({"xdotool", "key", Name}); };
        const auto type = [&](const std::string& Text) { run({"xdotool", "type", "--delay", "1", "--", Text}); };
        const auto clickItem = [&](const std::string& Name, const char* Button) {
          const int i = indexOf(Name);
          list()->Items()->Item(i)->MakeVisible(false);
          const TRect r = list()->ItemRect(i, TDisplayCode::drBounds);
          const TPoint at = list()->ClientToScreen(TPoint{r.Left + 8, (r.Top + r.Bottom) / 2});
          run({"xdotool", "mousemove", std::to_string(at.X), std::to_string(at.Y), "click", Button});
        };
        // The message box: its text and where it and its button stand, then 确定.
        const auto readBox = [&] {
          TvlMessageForm* b = box();
          messages.push_back(b->Message->Caption());
          boxes.push_back(b->BoundsRect());
          for (int i = 0; i < b->ControlCount(); ++i) {
            TControl* c = b->Controls(i);
            if (!dynamic_cast<TvlSkinButton*>(c)) continue;
            const TPoint topLeft = c->ClientToScreen(TPoint{0, 0});
            buttons.push_back(Bounds(topLeft.X, topLeft.Y, c->Width(), c->Height()));
          }
          key("Return");
        };
        const auto editing = [&](const std::string& Text) {
          return list() && list()->IsEditing() && list()->EditControl()->Text() == Text;
        };
        std::vector<TInputScript::TStep> steps = {
            {"the list", [&] { return indexOf("one.txt") >= 0; }, [&] { clickItem("one.txt", "1"); }},
            {"one.txt selected", [&] { return list() && list()->ItemIndex() == indexOf("one.txt"); },
             [&] { key("F2"); }},
            {"the editor", [&] { return editing("one.txt"); },
             [&] {
               key("ctrl+a");
               type("two.txt");
               key("Return");
             }},
        };
        for (const std::string& refused : {std::string("two.txt"), std::string("x/y.txt"), std::string(".."), tooLong}) {
          steps.push_back({"the reason for " + refused, [&] { return box() != nullptr; }, readBox});
          const std::string next = refused == "two.txt" ? "x/y.txt" : refused == "x/y.txt" ? ".." : tooLong;
          if (refused == tooLong) {
            steps.push_back({"the editor again on " + refused, [&, refused] { return editing(refused); },
                             [&] { key("Escape"); }});
          } else {
            steps.push_back({"the editor again on " + refused, [&, refused] { return editing(refused); },
                             [&, next] {
                               key("ctrl+a");
                               type(next);
                               key("Return");
                             }});
          }
        }
        const std::vector<TInputScript::TStep> deletion = {
            {"the editor closed", [&] { return list() && !list()->IsEditing(); }, [&] { clickItem(longName, "1"); }},
            {"the long name selected", [&] { return list() && list()->ItemIndex() == indexOf(longName); },
             [&] { clickItem(longName, "3"); }},
            {"the item menu", [&] { return TrackedContextMenu() != nullptr; }, [&] { key("d"); }},
            {"the question", [&] { return box() != nullptr; },
             [&] {
               question.push_back(box()->Caption());
               question.push_back(box()->Message->Caption());
               for (int i = 0; i < box()->ControlCount(); ++i)
                 if (dynamic_cast<TvlSkinButton*>(box()->Controls(i))) questionButtons.push_back(box()->Controls(i)->Caption());
               key("Return");
             }},
            {"the file gone", [&] { return form() && !TShellTestTree::Exists(folder + "/" + longName); },
             [&] { form()->SetModalResult(mrCancel); }},
        };
        steps.insert(steps.end(), deletion.begin(), deletion.end());
        TInputScript script(std::move(steps));
        EXPECT_FALSE(dialog->Execute());
        EXPECT_EQ(script.StuckAt(), "") << "the script waited in vain";

        ASSERT_EQ(messages.size(), 4u);
        EXPECT_NE(messages[0].find("已存在名为“two.txt”"), std::string::npos) << messages[0];
        EXPECT_NE(messages[1].find("名称“x/y.txt”无效"), std::string::npos) << messages[1];
        EXPECT_NE(messages[2].find("名称“..”无效"), std::string::npos) << messages[2];
        EXPECT_NE(messages[3].find("名称太长"), std::string::npos) << messages[3];
        for (std::size_t i = 0; i < boxes.size(); ++i) {
          EXPECT_GE(boxes[i].Left, 0);
          EXPECT_LE(boxes[i].Right, Screen()->Width()) << messages[i];
        }
        ASSERT_EQ(buttons.size(), 4u) << "one 确定 in each box";
        for (const TRect& b : buttons) {
          EXPECT_GE(b.Left, 0);
          EXPECT_LE(b.Right, Screen()->Width());
          EXPECT_LE(b.Bottom, Screen()->Height());
        }
        EXPECT_EQ(TShellTestTree::Read(folder + "/one.txt"), "one");
        EXPECT_EQ(TShellTestTree::Read(folder + "/two.txt"), "two");
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);

        EXPECT_EQ(question, (std::vector<std::string>{"删除", "要把“" + longName + "”移到回收站吗？以后可以从回收站把它还原。"}));
        EXPECT_EQ(questionButtons, (std::vector<std::string>{"是(&Y)", "否(&N)"}));
        int trashed = 0;
        for (const auto& entry : fs::directory_iterator(tree.Home + "/.local/share/Trash/files")) {
          EXPECT_EQ(TShellTestTree::Read(entry.path().string()), "long");
          ++trashed;
        }
        EXPECT_EQ(trashed, 1);
      },
      1280, 1024);
}

class MainWindowOnXTest : public main_window::MainWindowWorld {
 protected:
  // Pumps the queue (the X server's events come in through it) until Condition holds.
  template <typename F>
  static bool PumpUntil(F&& Condition) {
    return test_wait::PollUntil(Condition, [] { Pump(); });
  }
  [[nodiscard]] std::string OutputName(int Row) { return main->Jobs().SubItem(Row, TJobSubItem::jsOutputName); }
};

// The job list's input column shows each file's name, the whole path in the hint of the row the
// pointer is on; the rename editor, opened by the 重命名 button, takes its name on Enter, drops it
// on Escape, and for a name that cannot be a file's says why and stays on its row.
TEST_F(MainWindowOnXTest, TheJobListNamesFilesAndItsRenameEditorAnswersKeys) {
  if (test_programs::FindProgram("xdotool").empty()) SKIP_OR_FAIL_UNDER_CI() << "xdotool is not installed";
  test_x_server::OnX(
      [&](TX11Display* x11, const std::string& server) {
        StartWithFolders();
        std::vector<std::string> files;
        for (const char* name : {"first clip.mp4", "second clip.mp4"}) {
          files.push_back((clips / name).string());
          fs::copy_file(fixtures::Container("av.mp4"), files.back());
        }
        dialogs.files.push_back(files);
        ASSERT_EQ(ShowAndAdd(), 2);
        const auto run = [&](std::vector<std::string> Args) {
          const int status = RunOn(server, std::move(Args));
          x11->Sync();
          Pump();
          return status;
        };
        const auto type = [&](const std::string& Text) { return run({"xdotool", "type", "--delay", "1", "--", Text}); };
        const auto key = [&](const char* Name) { return run({"xdotool", "key", Name}); };

        // The input column: the file's name, the path in the hint.
        TvlSkinListView* list = main->lvFiles;
        const TRect row1 = list->ItemRect(1, TDisplayCode::drBounds);
        const TPoint onName = list->ClientToScreen(TPoint{row1.Left + 10, (row1.Top + row1.Bottom) / 2});
        ASSERT_EQ(run({"xdotool", "mousemove", std::to_string(onName.X), std::to_string(onName.Y), "click", "1"}), 0)
            << "xdotool could not click";
        ASSERT_TRUE(PumpUntil([&] { return list->ItemIndex() == 1; }));
        EXPECT_EQ(list->Items()->Item(1)->Caption(), ExtractFileName(main->Jobs().Row(1).Caption));
        EXPECT_EQ(list->Items()->Item(0)->Caption(), ExtractFileName(main->Jobs().Row(0).Caption));
        EXPECT_EQ(list->Items()->Item(1)->Caption().find('/'), std::string::npos);
        THintInfo info;
        info.CursorPos = list->ScreenToClient(onName);
        EXPECT_EQ(list->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)), 0);
        EXPECT_EQ(info.HintStr, main->Jobs().Row(1).Caption);
        EXPECT_EQ(info.HintStr.front(), '/');

        // The editor on row 0.
        TvlSkinEdit* editor = main->edt;
        const std::string second = OutputName(1);
        const auto open = [&] {
          main->SelectRow(0);
          Pump();
          return run(ClickOn(main->vlSkinButton21)) == 0 && PumpUntil([&] { return editor->Visible() && editor->Focused(); });
        };
        ASSERT_TRUE(open());
        type("renamed");
        key("Return");
        EXPECT_TRUE(PumpUntil([&] { return !editor->Visible(); }));
        EXPECT_EQ(OutputName(0), "renamed.mpg");

        ASSERT_TRUE(open());
        type("dropped");
        key("Escape");
        EXPECT_TRUE(PumpUntil([&] { return !editor->Visible(); }));
        EXPECT_EQ(OutputName(0), "renamed.mpg") << "Escape keeps the name";

        ASSERT_TRUE(open());
        const int top = editor->Top();
        dialogs.messages.clear();
        type("sub/clip:1");
        key("Return");
        ASSERT_TRUE(PumpUntil([&] { return !dialogs.messages.empty(); }));
        EXPECT_NE(dialogs.messages[0].find("不能包含“/”"), std::string::npos) << dialogs.messages[0];
        EXPECT_TRUE(editor->Visible());
        EXPECT_EQ(editor->Top(), top) << "the editor stays on its row";
        EXPECT_EQ(OutputName(0), "renamed.mpg");
        key("ctrl+a");
        type("good");
        key("Return");
        EXPECT_TRUE(PumpUntil([&] { return !editor->Visible(); }));
        EXPECT_EQ(OutputName(0), "good.mpg") << "the row the editor was opened on";
        EXPECT_EQ(OutputName(1), second);
        Close();
      },
      1280, 1024);
}

// The program's skinned message boxes, each noted as it is shown; the open dialog answers Files.
class TNotedSkinnedDialogs : public TSkinnedDialogs {
 public:
  bool OpenFiles(TOpenDialogState& Dialog) override {
    Dialog.FileName = Files.front();
    Dialog.Files = Files;
    return true;
  }
  void ShowMessage(const std::string& Text, const std::string& Caption, TMsgDlgType Type) override {
    shown.push_back(Text);
    TSkinnedDialogs::ShowMessage(Text, Caption, Type);
  }
  std::vector<std::string> Files;
  std::vector<std::string> shown;
};

// A name the editor cannot take, left by a click on another row: the skinned message box says
// why once (its 确定 pressed with the Return key), the click selects the row, and the editor
// stays open on its own row with the keyboard.
TEST_F(MainWindowOnXTest, ARefusedNameLeftByAClickIsToldOnce) {
  if (test_programs::FindProgram("xdotool").empty()) SKIP_OR_FAIL_UNDER_CI() << "xdotool is not installed";
  test_x_server::OnX(
      [&](TX11Display* x11, const std::string& server) {
        TNotedSkinnedDialogs boxes;
        setup.Dialogs = &boxes;
        StartWithFolders();
        boxes.SetSkinData(main->vlSkinData1);
        for (const char* name : {"one.mp4", "two.mp4"}) {
          boxes.Files.push_back((clips / name).string());
          fs::copy_file(fixtures::Container("av.mp4"), boxes.Files.back());
        }
        main->Button8Click();
        WaitForAdd();
        ASSERT_EQ(main->Jobs().Count(), 2);
        main->SetBounds(0, 0, main->Width(), main->Height());
        main->Show();
        ASSERT_TRUE(PumpUntil([&] { return main->Active(); }));
        const auto run = [&](std::vector<std::string> Args) {
          const int status = RunOn(server, std::move(Args));
          x11->Sync();
          return status;
        };

        TvlSkinEdit* editor = main->edt;
        main->SelectRow(0);
        Pump();
        ASSERT_EQ(run(ClickOn(main->vlSkinButton21)), 0) << "xdotool could not click";
        ASSERT_TRUE(PumpUntil([&] { return editor->Visible() && editor->Focused(); }));
        const int top = editor->Top();
        const std::string before = OutputName(0);
        run({"xdotool", "type", "--delay", "1", "--", "x/y"});
        ASSERT_TRUE(PumpUntil([&] { return editor->Text() == "x/y"; }));

        // Every box that comes up is answered with Return once it is the active window.
        TModalWaker waker(std::chrono::milliseconds(50));
        waker.Wake(main->Handle());
        TCustomForm* answered = nullptr;
        Application()->OnIdle = [&](TObject*, bool& Done) {
          Done = true;
          TCustomForm* active = Screen()->ActiveForm();
          if (!active || active == main || active == answered || active->ModalResult() != mrNone) return;
          answered = active;
          run({"xdotool", "key", "Return"});
        };
        const TRect other = main->lvFiles->ItemRect(1, TDisplayCode::drBounds);
        const TPoint onOther = main->lvFiles->ClientToScreen(TPoint{other.Left + 20, (other.Top + other.Bottom) / 2});
        run({"xdotool", "mousemove", std::to_string(onOther.X), std::to_string(onOther.Y), "click", "1"});
        // The box comes up and goes inside the click's handling; then the editor has the keyboard.
        const bool settled = PumpUntil([&] {
          return !boxes.shown.empty() && Screen()->ActiveForm() == main && main->Jobs().ItemIndex() == 1 &&
                 editor->Focused();
        });
        Application()->OnIdle = nullptr;
        waker.Stop();
        ASSERT_TRUE(settled);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_NE(boxes.shown[0].find("不能包含“/”"), std::string::npos) << boxes.shown[0];
        EXPECT_TRUE(editor->Visible());
        EXPECT_EQ(editor->Top(), top) << "the editor stays on its row";
        EXPECT_EQ(editor->Text(), "x/y");
        EXPECT_EQ(OutputName(0), before);

        run({"xdotool", "key", "ctrl+a"});
        run({"xdotool", "type", "--delay", "1", "--", "good"});
        run({"xdotool", "key", "Return"});
        EXPECT_TRUE(PumpUntil([&] { return !editor->Visible(); }));
        EXPECT_EQ(OutputName(0), "good.mpg") << "the row the editor was opened on";
        EXPECT_EQ(boxes.shown.size(), 1u);
        Close();
      },
      1280, 1024);
}

}  // namespace
