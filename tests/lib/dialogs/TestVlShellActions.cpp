// What the shell views tell a person: the reason of each kind of refused rename, and the shell's
// own questions shown in the skinned message box while a view's scope lasts.

#include "lib/dialogs/vlShellActions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "lib/controls/vlSkinCtrlsButtons.h"
#include "lib/data/vlResourceStrData.h"
#include "lib/dialogs/vlMessages.h"
#include "tests/lib/FixtureSkin.h"
#include "tests/lib/SkinnedControlsWorld.h"
#include "tests/lib/SkinnedMessageDialog.h"
#include "tests/platform/Watchdog.h"

namespace {

TEST(RenameRefusals, SayWhyInChineseAndWhatToDo) {
  struct Case {
    HRESULT result;
    std::string name;
    std::vector<std::string> says;
  };
  const std::string longName(300, 'n');
  const Case cases[] = {
      {HRESULT_FROM_WIN32(EEXIST), "two.txt", {"已存在", "“two.txt”", "请换一个名称，或按 Esc 保留原来的名称。"}},
      {HRESULT_FROM_WIN32(EINVAL), "x/y.txt", {"名称“x/y.txt”无效", "不能包含“/”", "按 Esc"}},
      {HRESULT_FROM_WIN32(EINVAL), "..", {"名称“..”无效", "按 Esc"}},
      {HRESULT_FROM_WIN32(EINVAL), "", {"名称无效：名称不能为空", "按 Esc"}},
      {HRESULT_FROM_WIN32(ENAMETOOLONG), longName, {"名称太长", "300 个字节", "最多 255 个字节", "请缩短名称"}},
      {HRESULT_FROM_WIN32(EACCES), "b.txt", {"不能重命名“one.txt”", "权限", "按 Esc"}},
      {HRESULT_FROM_WIN32(ENOENT), "b.txt", {"找不到“one.txt”", "按 Esc"}},
      {HRESULT_FROM_WIN32(EIO), "b.txt", {"无法把“one.txt”重命名为“b.txt”", "按 Esc", "\n\n详细信息：Input/output error"}},
      {E_OUTOFMEMORY, "b.txt", {"无法把“one.txt”重命名为“b.txt”", "\n\n详细信息：错误代码 $8007000e"}},
  };
  for (const Case& c : cases) {
    const std::string text = vlRenameRefusalText("one.txt", c.name, c.result);
    for (const std::string& part : c.says) EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
    // The long name is measured, not repeated: the message stays readable.
    EXPECT_EQ(text.find(longName), std::string::npos);
  }
}

class SkinnedShellMessages : public SkinnedControlsWorld {
 protected:
  void SetUp() override {
    SkinnedControlsWorld::SetUp();
    fixture_skin::AddFrame(skin);
    skinned_message_dialog::FillChineseTexts(table);
    skin.SetResourceStrData(&table);
  }
  void TearDown() override {
    Screen()->OnActiveFormChange = nullptr;
    skin.SetResourceStrData(nullptr);
    SkinnedControlsWorld::TearDown();
  }
  TvlResourceStrData table{nullptr};
};

// Inside the scope a shell question is the skinned box with the skin's 是/否 and the shell's
// caption, answering the shell's codes; after it the box installed before is back.
TEST_F(SkinnedShellMessages, TheShellsQuestionsShowInTheSkinnedBoxWhileTheScopeLasts) {
  std::vector<std::string> before;
  TShellMessageBox previous = SetShellMessageBox([&](HWND, const std::string& Text, const std::string&, UINT) {
    before.push_back(Text);
    return IDOK;
  });
  struct Case {
    WORD key;
    int answer;
  };
  for (const Case& c : {Case{VK_RETURN, IDYES}, Case{VK_ESCAPE, IDNO}}) {
    TWatchdog dog("skinned shell question");
    std::string caption, text;
    std::vector<std::string> buttons;
    Screen()->OnActiveFormChange = [&](TObject*) {
      auto* box = dynamic_cast<TvlMessageForm*>(Screen()->ActiveForm());
      if (!box || !text.empty()) return;
      caption = box->Caption();
      text = box->Message->Caption();
      for (int i = 0; i < box->ControlCount(); ++i)
        if (dynamic_cast<TvlSkinButton*>(box->Controls(i))) buttons.push_back(box->Controls(i)->Caption());
      display->KeyDown(c.key);
      display->KeyUp(c.key);
    };
    {
      TvlSkinnedShellMessages scope(nullptr, &skin);
      EXPECT_EQ(ShellMessageBox(nullptr, "要把“a.txt”移到回收站吗？", "删除", MB_YESNO | MB_ICONQUESTION), c.answer);
    }
    Screen()->OnActiveFormChange = nullptr;
    EXPECT_EQ(caption, "删除");
    EXPECT_EQ(text, "要把“a.txt”移到回收站吗？");
    EXPECT_EQ(buttons, (std::vector<std::string>{"是(&Y)", "否(&N)"}));
  }
  EXPECT_EQ(ShellMessageBox(nullptr, "after", "x", MB_OK), IDOK);
  EXPECT_EQ(before, std::vector<std::string>{"after"});
  SetShellMessageBox(previous);
}

}  // namespace
