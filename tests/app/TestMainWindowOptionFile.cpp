// The options file against what a user's disk may hold under its name: a link to another file,
// a file that is not settings, a full disk, a folder that takes no file. Nothing but settings is
// ever written into, a link's target is only replaced when it is a settings file itself, and
// every refusal tells the user in Chinese with the system's words under 详细信息.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "app/OptionFile.h"
#include "lib/controls/vlSkinCtrlsCheckRadio.h"
#include "platform/core/IniFiles.h"
#include "tests/app/MainWindowWorld.h"
#include "tests/support/SetupMissing.h"
#include "tests/support/SmallDisk.h"

namespace {

using namespace main_window;

std::string ContentOf(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void PutBytes(const fs::path& Path, const std::string& Text) { std::ofstream(Path, std::ios::binary) << Text; }

std::set<std::string> Names(const fs::path& Folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(Folder)) names.insert(entry.path().filename().string());
  return names;
}

// A user's own text of 24 lines, none of them settings.
std::string Notes() {
  std::string text;
  for (int i = 1; i <= 24; ++i) text += "第 " + std::to_string(i) + " 行：my own notes, not settings at all.\n";
  return text;
}

// What stands under the option file's name after it was moved aside.
enum class TKept { Link, File, Pipe };

class OptionFileOnDiskTest : public MainWindowWorld {
 protected:
  [[nodiscard]] std::string Stored(const std::string& Section, const std::string& Key) const {
    return TOptionFile(OptionFile()).Read(Section, Key);
  }
  [[nodiscard]] fs::path Program() const { return root / "program"; }
  // The options file a start writes into an empty program folder.
  [[nodiscard]] std::string FreshSettings() const {
    return "[OutPath]\r\nOutPath=" + setup.Folders.Home +
           "/Qirelo视频软件/输出\r\n\r\n[Skin]\r\nSetSkin=0\r\n\r\n[Options]\r\nThread_Count=1\r\nAfter_Done=0\r\n"
           "Thread_Priority=3\r\nOverwrite_File=1\r\nShow_Preview=0\r\n\r\n";
  }
};

// Whatever stands under the options file's name and is not settings is never written into: it
// (a link itself, never the link's target) is moved aside under a free name, fresh settings are
// written in its place, and one message says what was kept and where.
TEST_F(OptionFileOnDiskTest, WhatIsNotSettingsIsMovedAsideNeverWrittenInto) {
  const fs::path notes = root / "documents" / "notes.txt";
  const fs::path someFolder = root / "documents" / "photos";
  const std::string binary("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10", 20);
  const std::string notSettings = "[Options]\r\nThread_Count=2\r\nThis line is no setting.\r\n";
  const struct {
    const char* name;
    std::function<void(const std::string& Name)> make;  // puts it under the options file's name
    const char* aside;                                   // the name it is kept under
    TKept kept;
    const char* says;  // a part of the message
  } cases[] = {
      {"a link to a text file", [&](const std::string& N) { fs::create_symlink(notes, N); }, "option.ini.bad",
       TKept::Link, "是指向“"},
      {"a binary file", [&](const std::string& N) { PutBytes(N, binary); }, "option.ini.bad", TKept::File,
       "的内容不是本程序的设置"},
      {"a text with a line that is no setting", [&](const std::string& N) { PutBytes(N, notSettings); },
       "option.ini.bad", TKept::File, "的内容不是本程序的设置"},
      {"a link to nothing", [&](const std::string& N) { fs::create_symlink(root / "gone.ini", N); }, "option.ini.bad",
       TKept::Link, "而那里不是普通文件"},
      {"a link to a folder", [&](const std::string& N) { fs::create_symlink(someFolder, N); }, "option.ini.bad",
       TKept::Link, "而那里不是普通文件"},
      // Reading it would wait for a writer for ever.
      {"a named pipe", [&](const std::string& N) { ASSERT_EQ(::mkfifo(N.c_str(), 0600), 0); }, "option.ini.bad",
       TKept::Pipe, "不是普通文件"},
      {"a binary file, with option.ini.bad taken",
       [&](const std::string& N) {
         PutBytes(N, binary);
         PutBytes(N + ".bad", "an older one");
       },
       "option.ini.bad.1", TKept::File, "的内容不是本程序的设置"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Program());
    fs::remove_all(root / "documents");
    fs::create_directories(Program());
    fs::create_directories(someFolder);
    PutBytes(notes, Notes());
    PutBytes(someFolder / "a.jpg", "jpeg");
    c.make(OptionFile());
    const std::string before = fs::is_regular_file(fs::symlink_status(OptionFile())) ? ContentOf(OptionFile()) : "";
    const fs::path linkText = fs::is_symlink(OptionFile()) ? fs::read_symlink(OptionFile()) : fs::path();
    dialogs.messages.clear();
    Start();

    const fs::path aside = Program() / c.aside;
    EXPECT_EQ(ContentOf(notes), Notes()) << "the link's target is untouched";
    EXPECT_EQ(Names(someFolder), std::set<std::string>{"a.jpg"});
    EXPECT_FALSE(fs::exists(root / "gone.ini"));
    switch (c.kept) {
      case TKept::Link:
        ASSERT_TRUE(fs::is_symlink(aside)) << "the link itself is kept";
        EXPECT_EQ(fs::read_symlink(aside), linkText);
        break;
      case TKept::File:
        EXPECT_EQ(ContentOf(aside), before) << "the file is kept byte for byte";
        break;
      case TKept::Pipe:
        EXPECT_TRUE(fs::is_fifo(aside));
        break;
    }
    if (aside != Program() / "option.ini.bad") {
      EXPECT_EQ(ContentOf(Program() / "option.ini.bad"), "an older one") << "never moved over an existing name";
    }
    EXPECT_FALSE(fs::is_symlink(OptionFile()));
    EXPECT_EQ(ContentOf(OptionFile()), FreshSettings()) << "fresh settings in its place";

    ASSERT_EQ(dialogs.messages.size(), 1u) << ::testing::PrintToString(dialogs.messages);
    const std::string& message = dialogs.messages[0];
    EXPECT_EQ(message.rfind(std::string(kApplicationTitle) + "|", 0), 0u);
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
    EXPECT_NE(message.find("本程序没有写入它"), std::string::npos) << message;
    EXPECT_NE(message.find("“" + aside.string() + "”"), std::string::npos) << message;
    EXPECT_NE(message.find("新的设置文件已按默认设置建立"), std::string::npos) << message;

    // The next start finds its own settings and says nothing.
    Restart();
    EXPECT_EQ(dialogs.messages.size(), 1u);
    Close();
  }
}

// A link to a settings file is followed: the file it points to gets the changes (its own keys
// kept), is replaced safely beside itself, and the link stays a link.
TEST_F(OptionFileOnDiskTest, ALinkToASettingsFileIsWrittenThrough) {
  const fs::path shared = root / "shared";
  fs::create_directories(shared);
  PutBytes(shared / "converter.ini", "[Mine]\r\nKeep=me\r\n");
  fs::permissions(shared / "converter.ini", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(shared / "converter.ini", OptionFile());
  Start();
  EXPECT_TRUE(dialogs.messages.empty()) << ::testing::PrintToString(dialogs.messages);
  EXPECT_TRUE(fs::is_symlink(OptionFile()));
  EXPECT_EQ(Names(Program()), std::set<std::string>{"option.ini"}) << "nothing moved aside, no temporary file";
  EXPECT_EQ(Names(shared), std::set<std::string>{"converter.ini"});
  EXPECT_EQ(Stored("Mine", "Keep"), "me");
  EXPECT_EQ(Stored("Skin", "SetSkin"), "0");
  EXPECT_EQ(TIniFile((shared / "converter.ini").string()).ReadString("Options", "Thread_Count", ""), "1");
  EXPECT_EQ(fs::status(shared / "converter.ini").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A write the folder refuses (here the program's folder is gone) says so in Chinese first, what
// to do next, then the system's own words under 详细信息; the later start-up steps still run, and
// the main window's steps refused alike say it once.
TEST_F(OptionFileOnDiskTest, ARefusedWriteSaysWhyInChineseWithTheSystemsWordsBelow) {
  setup.Folders.Program = (root / "gone").string() + "/";
  Start();
  EXPECT_FALSE(main->vlSkinData1->Empty);
  ASSERT_EQ(dialogs.messages.size(), 2u) << "the main window's start (output folder, skin) and the options window";
  for (const std::string& message : dialogs.messages) {
    const std::string text = message.substr(message.find('|') + 1);
    EXPECT_EQ(text.rfind("无法保存设置文件“" + OptionFile() + "”。它所在的文件夹已不存在", 0), 0u) << text;
    const std::size_t details = text.find("\n\n详细信息：\nUnable to write to " + OptionFile() + ". ");
    ASSERT_NE(details, std::string::npos) << text;
    EXPECT_NE(text.find("No such file or directory", details), std::string::npos) << text;
  }
  EXPECT_FALSE(fs::exists(root / "gone"));
}

// On a full disk a change the user saves is refused with the disk named as the reason, and the
// options file keeps every byte (it was once cut at the disk's last free block).
TEST_F(OptionFileOnDiskTest, AFullDiskLeavesTheOptionsFileWhole) {
  TSmallDisk disk(64, Program());
  if (!disk.Mounted()) SKIP_OR_FAIL_UNDER_CI_IF(!disk.Refused()) << disk.Why();
  std::string settings = "[OutPath]\r\nOutPath=" + root.string() + "\r\n\r\n[Skin]\r\nSetSkin=0\r\n\r\n[Options]\r\n";
  for (const char* key : {"Thread_Count=1", "After_Done=0", "Thread_Priority=3", "Overwrite_File=1", "Show_Preview=0"})
    settings += std::string(key) + "\r\n";
  settings += "\r\n[Mine]\r\n";
  for (int i = 0; i < 40; ++i) settings += "Note" + std::to_string(i) + "=" + std::string(60, 'n') + "\r\n";
  PutBytes(OptionFile(), settings);
  disk.Fill();
  Start();
  EXPECT_TRUE(dialogs.messages.empty()) << "nothing to write at start";

  windows.Form5->vlSkinComboBox2->Pick(5);
  windows.Form5->vlSkinCheckRadioBox10->SetChecked(true);
  windows.Form5->vlSkinButton6Click();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  const std::string& message = dialogs.messages[0];
  EXPECT_EQ(message.rfind("选项|无法保存设置文件“" + OptionFile() + "”，它保持原样。磁盘空间不足", 0), 0u) << message;
  EXPECT_NE(message.find("\n\n详细信息：\nUnable to write to " + OptionFile() + ". No space left on device"),
            std::string::npos)
      << message;
  EXPECT_EQ(ContentOf(OptionFile()), settings);
  EXPECT_EQ(Names(Program()), (std::set<std::string>{"filler", "option.ini"})) << "no temporary file left";
  Close();
}

}  // namespace
