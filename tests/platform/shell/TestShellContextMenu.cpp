/*
 * Drives the shell context menus of items reached from the desktop folder, with the desktop opener
 * and the shell message box replaced by recorders so no program or dialog starts. SetUp installs
 * both and keeps the previous ones; TearDown puts them back and clears the clipboard so one test's
 * paste data does not reach another. The tests read the verbs a menu builds, invoke them by name
 * or by offset, and check the HRESULT, what was opened or shown, and the files left in the tree.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/ShellTestTree.h"
#include "platform/controls/Application.h"
#include "platform/x11/Clipbrd.h"
#include "platform/shell/DesktopOpener.h"
#include "platform/controls/Menus.h"
#include "platform/shell/ShellContextMenu.h"
#include "platform/shell/ShellFolders.h"

namespace {

class ShellContextMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)Application();  // the controls layer starts with the application: menu handles work from here
    // The desktop folder is the root used to parse every test path into an item ID list.
    SHGetDesktopFolder(desktop);
    previousOpener = SetDesktopOpener([this](const std::string& target, std::string&) {
      opened.push_back(target);
      return true;
    });
    // Each message is recorded as "caption: text"; yes/no questions get the fixture's answer and
    // anything else gets IDOK.
    previousBox = SetShellMessageBox([this](HWND, const std::string& text, const std::string& caption, UINT flags) {
      shown.push_back(caption + ": " + text);
      return (flags & MB_YESNO) ? answer : IDOK;
    });
  }
  void TearDown() override {
    SetDesktopOpener(previousOpener);
    SetShellMessageBox(previousBox);
    Clipboard()->Clear();
  }

  // A menu is built in two steps: the path becomes an item ID list, then the desktop folder is
  // asked for that item's IContextMenu.
  std::shared_ptr<IContextMenu> MenuOf(const std::string& path) {
    TItemIDList list;
    EXPECT_EQ(desktop->ParseDisplayName(nullptr, path, list), S_OK);
    std::shared_ptr<IContextMenu> menu;
    EXPECT_EQ(desktop->GetUIObjectOf(nullptr, list, menu), S_OK);
    return menu;
  }
  // The verbs a menu offers, "-" for a separator.
  static std::vector<std::string> Verbs(IContextMenu& menu, UINT flags) {
    const HMENU handle = CreatePopupMenu();
    // Command ids start at 100, so subtracting 100 gives the offset that GetCommandString takes; a
    // separator reads as id 0.
    menu.QueryContextMenu(handle, 0, 100, 0x7FFF, flags);
    std::vector<std::string> verbs;
    for (int i = 0; i < GetMenuItemCount(handle); ++i) {
      const UINT id = GetMenuItemID(handle, i);
      std::string verb = "-";
      if (id != 0) menu.GetCommandString(id - 100, GCS_VERBA, verb);
      verbs.push_back(verb);
    }
    DestroyMenu(handle);
    return verbs;
  }
  static HRESULT Invoke(IContextMenu& menu, const std::string& verb) {
    CMINVOKECOMMANDINFO info;
    info.lpVerb = verb;
    return menu.InvokeCommand(info);
  }

  TShellTestTree tree;
  std::shared_ptr<IShellFolder> desktop;
  TDesktopOpener previousOpener;
  TShellMessageBox previousBox;
  std::vector<std::string> opened, shown;
  int answer = IDYES;
};

}  // namespace

TEST_F(ShellContextMenu, TheCommandsFollowWhatTheItemAllows) {
  const std::string file = tree.Documents + "/clip.mp4";
  TShellTestTree::Write(file, "x");
  const std::vector<std::string> full = {"open", "-", "delete", "rename", "-", "properties"};
  // Rename appears only when CMF_CANRENAME is passed.
  EXPECT_EQ(Verbs(*MenuOf(file), CMF_EXPLORE | CMF_CANRENAME), full);
  EXPECT_EQ(Verbs(*MenuOf(file), CMF_EXPLORE), (std::vector<std::string>{"open", "-", "delete", "-", "properties"}));
  // Folders also offer paste.
  EXPECT_EQ(Verbs(*MenuOf(tree.Documents), CMF_CANRENAME),
            (std::vector<std::string>{"open", "-", "paste", "-", "delete", "rename", "-", "properties"}));
  // A mount is opened and pasted into, never renamed or deleted.
  EXPECT_EQ(Verbs(*MenuOf(tree.Usb), CMF_CANRENAME), (std::vector<std::string>{"open", "-", "paste", "-", "properties"}));
  // Computer has no commands here.
  TItemIDList computer;
  // The Computer folder is fetched by its special-folder id, and asking it for a menu must fail.
  SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, computer);
  std::shared_ptr<IContextMenu> none;
  EXPECT_TRUE(FAILED(desktop->GetUIObjectOf(nullptr, computer, none)));
}

TEST_F(ShellContextMenu, OpenHandsThePathToTheDesktopOpener) {
  // A name full of shell syntax must reach the opener unchanged, as the one string it was given.
  const std::string file = tree.Documents + "/a $(rm -rf) 'b'.txt";
  TShellTestTree::Write(file, "x");
  EXPECT_EQ(Invoke(*MenuOf(file), "open"), S_OK);
  EXPECT_EQ(opened, std::vector<std::string>{file});
  // By offset as well.
  CMINVOKECOMMANDINFO byOffset;
  // Offset 0 is the first command, which the menus above show to be "open".
  byOffset.idCmdOffset = 0;
  EXPECT_EQ(MenuOf(tree.Documents)->InvokeCommand(byOffset), S_OK);
  EXPECT_EQ(opened.back(), tree.Documents);
}

TEST_F(ShellContextMenu, DeleteAsksFirstAndGoesToTheTrash) {
  const std::string file = tree.Documents + "/clip.mp4";
  TShellTestTree::Write(file, "x");
  answer = IDNO;
  // Answering no cancels with ECANCELED wrapped as an HRESULT and leaves the file in place, after
  // exactly one question.
  EXPECT_EQ(Invoke(*MenuOf(file), "delete"), HRESULT_FROM_WIN32(ECANCELED));
  EXPECT_TRUE(TShellTestTree::Exists(file));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "删除: 要把“clip.mp4”移到回收站吗？以后可以从回收站把它还原。");

  answer = IDYES;
  // The verb is accepted in upper case as well.
  EXPECT_EQ(Invoke(*MenuOf(file), "DELETE"), S_OK);
  EXPECT_FALSE(TShellTestTree::Exists(file));
  EXPECT_TRUE(TShellTestTree::Exists(tree.Home + "/.local/share/Trash/files/clip.mp4"));

  // Without a user interface nothing is asked.
  TShellTestTree::Write(file, "y");
  std::shared_ptr<IContextMenu> menu = MenuOf(file);
  CMINVOKECOMMANDINFO quiet;
  // With CMIC_MASK_FLAG_NO_UI the delete goes ahead without a confirmation.
  quiet.fMask = CMIC_MASK_FLAG_NO_UI;
  quiet.lpVerb = "delete";
  shown.clear();
  EXPECT_EQ(menu->InvokeCommand(quiet), S_OK);
  EXPECT_TRUE(shown.empty());

  // A file gone before the command ran: the reason in Chinese first, the system's text after it.
  TShellTestTree::Write(file, "z");
  menu = MenuOf(file);
  // The menu is built while the file exists and the file is removed afterwards. shown[0] is the
  // confirmation and shown[1] the failure, with the system text after a blank line.
  std::filesystem::remove(file);
  EXPECT_EQ(Invoke(*menu, "delete"), E_FAIL);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].rfind("删除: 无法把“clip.mp4”移到回收站，它仍在原处。请", 0), 0u) << shown[1];
  EXPECT_NE(shown[1].find("\n\n详细信息：Cannot move to the Trash"), std::string::npos) << shown[1];
}

TEST_F(ShellContextMenu, PasteTakesTheClipboardsFiles) {
  TShellTestTree::Write(tree.Desktop + "/song.mp3", "s");
  // With no file list on the clipboard, paste fails with E_FAIL.
  EXPECT_EQ(Invoke(*MenuOf(tree.Documents), "paste"), E_FAIL);  // nothing to paste
  // The clipboard text uses the same "copy" plus file URI form that ParseClipboardFileList
  // accepts; a copy leaves the source in place.
  Clipboard()->SetAsText("copy\nfile://" + tree.Desktop + "/song.mp3\n");
  EXPECT_EQ(Invoke(*MenuOf(tree.Documents), "paste"), S_OK);
  EXPECT_EQ(TShellTestTree::Read(tree.Documents + "/song.mp3"), "s");
  EXPECT_TRUE(TShellTestTree::Exists(tree.Desktop + "/song.mp3"));
  // Paste on a file rather than a folder is an invalid argument.
  EXPECT_EQ(Invoke(*MenuOf(tree.Desktop + "/song.mp3"), "paste"), E_INVALIDARG);  // not a folder
}

TEST_F(ShellContextMenu, PropertiesAndRename) {
  const std::string file = tree.Documents + "/clip.mp4";
  TShellTestTree::Write(file, "12345");
  EXPECT_EQ(Invoke(*MenuOf(file), "properties"), S_OK);
  ASSERT_EQ(shown.size(), 1u);
  // Properties goes through the message box; each line is checked as a part, so other lines may be
  // added.
  for (const std::string& part :
       {std::string("属性: 名称：clip.mp4\n"), std::string("类型：video/mp4\n"), std::string("大小：5 字节\n"),
        "位置：" + file + "\n", std::string("权限：rw")})
    EXPECT_NE(shown[0].find(part), std::string::npos) << part << " in " << shown[0];
  // Rename is left to the view, and an unknown verb is refused with E_INVALIDARG.
  EXPECT_EQ(Invoke(*MenuOf(file), "rename"), E_NOTIMPL);  // the view edits names itself
  EXPECT_EQ(Invoke(*MenuOf(file), "explode"), E_INVALIDARG);
}
