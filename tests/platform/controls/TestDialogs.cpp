// The message box (buttons, answers, the standard icon of its flag, the text beside it), the bell
// and a standard icon shown by a picture.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/FormFixture.h"
#include "tests/platform/Watchdog.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/graphics/Icon.h"
#include "platform/graphics/Picture.h"
#include "platform/controls/StdCtrls.h"

namespace {

class DialogsTest : public FormWorld {};

// Each case shows one box and closes it from inside OnActiveFormChange with the case's key. It
// then compares the buttons, icon pixels and layout collected while the box was up.
TEST_F(DialogsTest, MessageBoxShowsTheButtonsAndIconOfItsFlagsAndAnswersTheChosenButton) {
  struct Case {
    const char* name;
    UINT flags;
    std::vector<std::string> buttons;
    // IDI_ value of the icon the box is expected to show, or 0 when no icon is expected.
    int icon;  // IDI_*, 0 for none
    // Key pressed to close the box; `answer` is what ShowMessageBox must return for it. For
    // example, Escape on the Yes/No row must answer IDNO, because that row has no Cancel button.
    WORD key;
    int answer;
  };
  const Case cases[] = {
      {"OK", MB_OK, {"确定"}, 0, VK_ESCAPE, IDOK},
      {"OK/Cancel, question", MB_OKCANCEL | MB_ICONQUESTION, {"确定", "取消"}, IDI_QUESTION, VK_ESCAPE, IDCANCEL},
      {"Yes/No, warning", MB_YESNO | MB_ICONWARNING, {"是(&Y)", "否(&N)"}, IDI_EXCLAMATION, VK_ESCAPE, IDNO},
      {"Yes/No/Cancel, error", MB_YESNOCANCEL | MB_ICONSTOP, {"是(&Y)", "否(&N)", "取消"}, IDI_HAND, VK_RETURN, IDYES},
      {"information", MB_OK | MB_ICONINFORMATION, {"确定"}, IDI_ASTERISK, VK_RETURN, IDOK},
  };
  // The main form is shown and pumped first. The box's arrival then changes the active form, and
  // the handler can tell the box apart from `main`.
  TForm* main = MakeForm(Bounds(0, 0, 300, 200));
  main->Show();
  Pump();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TWatchdog dog("message box");
    std::vector<std::string> buttons;
    std::vector<std::uint8_t> iconPixels;
    TRect iconBounds, textBounds;
    // Runs while ShowMessageBox is still inside its modal call. It captures the locals by
    // reference, so it is cleared before they go out of scope.
    Screen()->OnActiveFormChange = [&](TObject*) {
      TCustomForm* box = Screen()->ActiveForm();
      // The event also fires when activation goes back to `main` or to nothing; returning there
      // keeps the key from reaching the main form.
      if (!box || box == main) return;
      for (int i = 0; i < box->ControlCount(); ++i) {
        TControl* control = box->Controls(i);
        if (dynamic_cast<TButton*>(control)) buttons.push_back(control->Caption());
        if (auto* image = dynamic_cast<TImage*>(control)) {
          // An empty `iconPixels` afterwards means the box held no TImage.
          iconPixels = image->Picture()->Icon()->Pixels();
          iconBounds = image->BoundsRect();
        }
        if (dynamic_cast<TLabel*>(control)) textBounds = control->BoundsRect();
      }
      // The key goes through the display's input, as a user's would, so the box's own key handling
      // picks the answer.
      display->KeyDown(c.key);
      display->KeyUp(c.key);
    };
    EXPECT_EQ(ShowMessageBox("转换已完成。", "提示", c.flags), c.answer);
    Screen()->OnActiveFormChange = nullptr;
    EXPECT_EQ(buttons, c.buttons);
    if (c.icon == 0) {
      EXPECT_TRUE(iconPixels.empty());
      continue;
    }
    int w = 0, h = 0;
    std::vector<std::uint8_t> expected;
    // The reference pixels come from the standard icon itself. ASSERT ends the case if they cannot
    // be read, since the comparison below needs them.
    ASSERT_TRUE(GetIconPixels(LoadIcon(nullptr, c.icon), w, h, expected));
    EXPECT_EQ(iconPixels, expected) << "the standard icon of the flag";
    // Only the order is checked: the label's left edge may be anywhere at or past the icon's right
    // edge.
    EXPECT_GE(textBounds.Left, iconBounds.Right) << "the text stands beside the icon";
  }
}

// A long text, a path of one unbroken word among them, wraps: the box stays on the screen with
// its buttons inside it, and the text stays whole.
TEST_F(DialogsTest, MessageBoxWrapsLongTextWithinTheScreen) {
  TForm* main = MakeForm(Bounds(0, 0, 300, 200));
  main->Show();
  Pump();
  struct TShown {
    TRect box, label, button;
    std::string text;
  };
  // Shows one box with `text`, records the box, label and button bounds and the label's caption,
  // then closes the box through SetModalResult instead of a key.
  const auto show = [&](const std::string& text) {
    TWatchdog dog("message box");
    TShown shown;
    Screen()->OnActiveFormChange = [&](TObject*) {
      TCustomForm* form = Screen()->ActiveForm();
      if (!form || form == main) return;
      shown.box = form->BoundsRect();
      for (int i = 0; i < form->ControlCount(); ++i) {
        TControl* control = form->Controls(i);
        if (dynamic_cast<TButton*>(control)) shown.button = control->BoundsRect();
        if (dynamic_cast<TLabel*>(control)) {
          shown.label = control->BoundsRect();
          shown.text = control->Caption();
        }
      }
      // With MB_OK this result must come back from ShowMessageBox as IDOK.
      form->SetModalResult(mrOk);
    };
    EXPECT_EQ(ShowMessageBox(text, "删除", MB_OK | MB_ICONERROR), IDOK);
    Screen()->OnActiveFormChange = nullptr;
    return shown;
  };
  // The label height of a one-character text is the unit for the "several lines" check below.
  const int oneLine = show("短").label.Height();
  // A 300-character directory name is a single word wider than any line, so it can only wrap by
  // breaking inside the word.
  const std::string path = "/home/user/" + std::string(300, 'n') + "/" + std::string(40, 'm') + ".txt";
  const std::string sentence = "无法把这个文件移到回收站，它仍在原处。请确认它所在的文件夹可以写入后再试。";
  // Three texts: the path alone, CJK sentences with no spaces repeated three times, and the quoted
  // path followed by a sentence.
  for (const std::string& text : {path, sentence + sentence + sentence, "“" + path + "”" + sentence}) {
    SCOPED_TRACE(text);
    const TShown shown = show(text);
    // Wrapping may only change the layout: the caption must equal the text character for
    // character.
    EXPECT_EQ(shown.text, text);
    EXPECT_LE(shown.box.Width(), Screen()->Width());
    EXPECT_LE(shown.label.Width(), 560);
    EXPECT_GE(shown.label.Height(), 2 * oneLine) << "wrapped onto several lines";
    // The button's bounds are relative to the box, so its right edge is compared with the box's
    // width, not with the box's screen position.
    EXPECT_LE(shown.button.Right, shown.box.Width()) << "the button lies inside the box";
  }
}

TEST_F(DialogsTest, EveryBeepRingsTheDisplaysBell) {
  const int before = display->BeepCount();
  // Four calls, including 0 and MB_SIMPLEBEEP. The count below must grow by exactly four, so each
  // type rings the bell once.
  for (UINT type : {0u, MB_ICONHAND, MB_ICONASTERISK, MB_SIMPLEBEEP}) EXPECT_TRUE(MessageBeep(type));
  EXPECT_EQ(display->BeepCount(), before + 4);
}

TEST_F(DialogsTest, APictureShowsAStandardIconThroughItsIcon) {
  TPicture picture;
  int changes = 0;
  picture.OnChange = [&](TObject*) { ++changes; };
  (void)picture.Bitmap();
  // The Bitmap() call above made the picture hold a bitmap; setting the icon's handle must replace
  // that graphic.
  picture.Icon()->SetHandle(LoadIcon(nullptr, IDI_QUESTION));
  EXPECT_NE(dynamic_cast<TIcon*>(picture.Graphic()), nullptr) << "the bitmap made way for an icon";
  EXPECT_EQ(picture.Width(), 32);
  EXPECT_EQ(picture.Height(), 32);
  // Only a lower bound, because the number of OnChange calls beyond these three is not fixed.
  EXPECT_GE(changes, 3) << "the bitmap, the icon and its image each announced themselves";
}

}  // namespace
