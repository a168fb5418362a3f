// The skinned message box: the answer of each way out, the default and cancel buttons of every
// button set, texts from the skin's table, the layout and its limits, the position, the "don't
// show again" check box, the form freed on every path, and the dialog drawn headless.

#include "lib/dialogs/vlMessages.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/lib/FixtureSkin.h"
#include "tests/lib/SkinnedControlsWorld.h"
#include "tests/lib/SkinnedMessageDialog.h"
#include "lib/forms/Velmora.h"
#include "lib/data/vlResourceStrData.h"
#include "lib/controls/vlSkinCtrlsButtons.h"
#include "lib/controls/vlSkinCtrlsCheckRadio.h"
#include "platform/controls/Application.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/ImageList.h"
#include "platform/graphics/Picture.h"
#include "tests/platform/Watchdog.h"

namespace {

namespace fs = std::filesystem;

class MessagesTest : public SkinnedControlsWorld {
 protected:
  // Runs after the frame and the Chinese table are set up, so formsBefore counts only the
  // fixture's own forms and WithDialog can check that each dialog leaves that number unchanged.
  void SetUp() override {
    SkinnedControlsWorld::SetUp();
    fixture_skin::AddFrame(skin);
    skinned_message_dialog::FillChineseTexts(table);
    formsBefore = Screen()->FormCount();
  }
  void TearDown() override {
    // WithDialog clears this hook only when Show returns; if Show throws, the lambda capturing
    // WithDialog's locals would stay installed, so it is cleared here for every test.
    Screen()->OnActiveFormChange = nullptr;
    // The table is a member of this class and is destroyed before the base class's skin, so the
    // skin is detached from it first.
    skin.SetResourceStrData(nullptr);
    SkinnedControlsWorld::TearDown();
  }

  // Runs Show with Act called once when the message form has become active (its controls are
  // there); answers Show's result. The form must be gone afterwards.
  int WithDialog(const std::function<int()>& Show, const std::function<void(TvlMessageForm*)>& Act) {
    // Show runs a modal loop that ends only when Act answers the dialog, so a broken Act would
    // otherwise hang the run.
    TWatchdog dog("message box");
    bool acted = false;
    // The hook can fire more than once, for instance when focus moves inside the box or the box
    // goes away; acted makes Act run only for the first time a message form is active.
    Screen()->OnActiveFormChange = [&](TObject*) {
      auto* box = dynamic_cast<TvlMessageForm*>(Screen()->ActiveForm());
      if (!box || acted) return;
      acted = true;
      Act(box);
    };
    // Act runs from inside this call, through the hook, while the modal loop is still waiting.
    const int result = Show();
    Screen()->OnActiveFormChange = nullptr;
    EXPECT_TRUE(acted);
    EXPECT_EQ(Screen()->FormCount(), formsBefore) << "the dialog's form is freed";
    return result;
  }

  // A full keystroke, down then up, delivered to the control that has the focus.
  void Press(WORD key) {
    display->KeyDown(key);
    display->KeyUp(key);
  }

  // Null when no component has that name or it is not a skin button; callers dereference it
  // without checking.
  static TvlSkinButton* Button(TvlMessageForm* form, const char* name) {
    return dynamic_cast<TvlSkinButton*>(form->FindComponent(name));
  }
  // Kept in the order of Controls, which the tests compare with the expected row order of the
  // buttons.
  static std::vector<std::string> ButtonNames(TvlMessageForm* form) {
    std::vector<std::string> names;
    for (int i = 0; i < form->ControlCount(); ++i)
      if (dynamic_cast<TvlSkinButton*>(form->Controls(i))) names.push_back(form->Controls(i)->Name());
    return names;
  }

  TvlResourceStrData table{nullptr};
  int formsBefore = 0;
};

// Enter presses OK and gives 1. WM_CLOSE is posted, not sent, so the close arrives through the
// queue the modal loop serves, and the answer is 2.
TEST_F(MessagesTest, MessageDlg2AnswersOneOnEnterAndTwoWhenTheWindowIsClosed) {
  TvlSkinMessage message(nullptr);
  const auto show = [&] { return message.MessageDlg2("转换已完成。", "提示", TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0); };
  EXPECT_EQ(WithDialog(show, [&](TvlMessageForm*) { Press(VK_RETURN); }), 1);
  EXPECT_EQ(WithDialog(show, [&](TvlMessageForm* f) { PostMessage(f->Handle(), WM_CLOSE, 0, 0); }), 2);
}

// Each case is shown twice, once answered with Enter and once with Escape. Example: for Abort,
// Retry, Ignore, Enter presses Retry and gives 4; no button is Cancel, so Escape does nothing, the
// window is closed and the answer is 2.
TEST_F(MessagesTest, EachButtonSetHasItsDefaultAndCancelButtons) {
  using B = TMsgDlgBtn;
  const struct {
    const char* name;
    TMsgDlgButtons buttons;
    std::vector<std::string> row;
    const char* defaultButton;  // nullptr: none
    const char* cancelButton;
    int onEnter, onEscape;  // 0: the key does nothing (the window is closed then: 2)
    // Enter presses the default button, which has the focus; without one the first button has
    // it and Enter presses that.
  } cases[] = {
      {"OK", {B::mbOK}, {"OK"}, "OK", "OK", 1, 1},
      {"OK, Cancel", {B::mbOK, B::mbCancel}, {"OK", "Cancel"}, "OK", "Cancel", 1, 2},
      {"Yes, No", {B::mbYes, B::mbNo}, {"Yes", "No"}, "Yes", "No", 6, 7},
      {"Yes, No, Cancel", {B::mbYes, B::mbNo, B::mbCancel}, {"Yes", "No", "Cancel"}, "Yes", "Cancel", 6, 2},
      {"Abort, Retry, Ignore", {B::mbAbort, B::mbRetry, B::mbIgnore}, {"Abort", "Retry", "Ignore"}, "Retry", nullptr, 4, 0},
      {"Close", {B::mbClose}, {"Close"}, nullptr, nullptr, 11, 0},
      {"every button, in row order", {B::mbClose, B::mbHelp, B::mbYesToAll, B::mbNoToAll, B::mbAll, B::mbIgnore, B::mbRetry, B::mbAbort, B::mbCancel, B::mbOK, B::mbNo, B::mbYes},
       {"Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", "All", "NoToAll", "YesToAll", "Help", "Close"}, "OK", "Cancel", 1, 2},
  };
  TvlSkinMessage message(nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (WORD key : {VK_RETURN, VK_ESCAPE}) {
      // The "every button" case gives the set in reverse order, yet the row must come out as Yes
      // to Close, so the row order does not follow the order the set is written in.
      const int expected = key == VK_RETURN ? c.onEnter : c.onEscape;
      const int result = WithDialog(
          [&] { return message.MessageDlg("确定要继续吗？", TMsgDlgType::mtConfirmation, c.buttons, 0); },
          [&](TvlMessageForm* f) {
            EXPECT_EQ(ButtonNames(f), c.row);
            if (c.defaultButton) {
              EXPECT_EQ(f->ActiveControl(), Button(f, c.defaultButton)) << "the default button has the focus";
            }
            for (const std::string& name : c.row) {
              TvlSkinButton* b = Button(f, name.c_str());
              // When a case has no default button, every button must report false, because the
              // comparison with nullptr short-circuits.
              EXPECT_EQ(b->Default(), c.defaultButton && name == c.defaultButton) << name;
              EXPECT_EQ(b->Cancel, c.cancelButton && name == c.cancelButton) << name;
            }
            Press(key);
            // A key without a button to press leaves the dialog open: close it.
            if (expected == 0) PostMessage(f->Handle(), WM_CLOSE, 0, 0);
          });
      // A zero case was ended by the posted WM_CLOSE, which answers 2.
      EXPECT_EQ(result, expected == 0 ? 2 : expected);
    }
  }
}

TEST_F(MessagesTest, TextsComeFromTheControlSkinsTable) {
  TvlSkinMessage message(nullptr);
  std::vector<std::string> captions;
  std::string formCaption, checkCaption;
  // The captions are cleared before each run. The check box may be null, which gives an empty
  // text. WM_CLOSE ends the dialog whatever buttons it has.
  auto record = [&](TvlMessageForm* f) {
    captions.clear();
    for (const std::string& name : ButtonNames(f)) captions.push_back(Button(f, name.c_str())->Caption());
    formCaption = f->Caption();
    checkCaption = f->DisplayCheckBox ? f->DisplayCheckBox->Caption() : "";
    PostMessage(f->Handle(), WM_CLOSE, 0, 0);
  };
  const TMsgDlgButtons buttons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbClose};
  // With this set the dialog has a check box, so its text is checked too.
  message.ShowAgainFlag = true;
  WithDialog([&] { return message.MessageDlg("文件已存在。", TMsgDlgType::mtWarning, buttons, 0); }, record);
  EXPECT_EQ(captions, (std::vector<std::string>{"OK", "Cancel", "Close"})) << "built-in texts without a table";
  EXPECT_EQ(formCaption, "Warning");
  EXPECT_EQ(checkCaption, "Do not display this message again");

  skin.SetResourceStrData(&table);
  // The table reaches the message box through the skin it was attached to on the line above.
  message.SetCtrlSkinData(&skin);
  WithDialog([&] { return message.MessageDlg("文件已存在。", TMsgDlgType::mtWarning, buttons, 0); }, record);
  EXPECT_EQ(captions, (std::vector<std::string>{"确定", "取消", ""})) << "a key the table lacks gives no text";
  EXPECT_EQ(formCaption, "警告");
  EXPECT_EQ(checkCaption, "不再显示此消息");
  // The check box alone falls back to its built-in text on an empty answer.
  TStringList lines;
  lines.Add("MSG_CAP_SHOWFLAG=");
  // The table now holds only this key, with an empty value. The warning caption disappears, and
  // only the check box goes back to its built-in text.
  table.SetResStrings(&lines);
  WithDialog([&] { return message.MessageDlg("文件已存在。", TMsgDlgType::mtWarning, buttons, 0); }, record);
  EXPECT_EQ(checkCaption, "Do not display this message again");
  EXPECT_EQ(formCaption, "");
  // A custom message shows the application's title and no picture.
  app.SetTitle("视频转换");
  WithDialog([&] { return message.MessageDlg("文件已存在。", TMsgDlgType::mtCustom, buttons, 0); },
             [&](TvlMessageForm* f) {
               auto* image = dynamic_cast<TImage*>(f->FindComponent("Image"));
               ASSERT_NE(image, nullptr);
               // The Image component still exists; only its picture is missing or empty.
               EXPECT_TRUE(image->Picture()->Graphic() == nullptr || image->Picture()->Graphic()->Empty());
               record(f);
             });
  EXPECT_EQ(formCaption, "视频转换");
}

// Built-in layout: the label sits at (50, 15); a 32-pixel icon at x 5 is centred on the label's
// first half, but never above y 10. For example, a 16-pixel label gives max(10, 15 + 8 − 16) = 10.
TEST_F(MessagesTest, LayoutFollowsTheLabelTheButtonRowAndTheScreen) {
  TvlSkinMessage message(nullptr);
  TvlSkinMessage::TRequest r;
  r.Msg = "转换已完成。";
  r.DlgType = TMsgDlgType::mtInformation;
  r.Buttons = TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel};
  int lineHeight = 0;
  {
    std::unique_ptr<TvlMessageForm> f(message.CreateMessageForm(r));
    TvlSkinStdLabel* label = f->Message;
    lineHeight = label->Height();
    EXPECT_EQ(label->Left(), 50);
    EXPECT_EQ(label->Top(), 15);
    auto* image = dynamic_cast<TImage*>(f->FindComponent("Image"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->BoundsRect(), Bounds(5, std::max(10, 15 + label->Height() / 2 - 16), 32, 32));
    // Three 70-pixel buttons with two 10-pixel gaps: a row of 230 pixels.
    const int row = 3 * 70 + 2 * 10;
    // The wider of the label's right edge and the button row, plus a 40-pixel margin.
    EXPECT_EQ(f->ClientWidth(), std::max(50 + label->Width(), row) + 40);
    EXPECT_EQ(f->ClientHeight(), 25 + label->Height() + 50) << "built-in buttons are 25 high";
    TvlSkinButton* yes = Button(f.get(), "Yes");
    // The row is centred in the client area, and the buttons' tops are 35 pixels above the bottom
    // edge.
    EXPECT_EQ(yes->BoundsRect(), Bounds((f->ClientWidth() - row) / 2, f->ClientHeight() - 35, 70, 25));
    // 70 pixels of button and a 10-pixel gap.
    EXPECT_EQ(Button(f.get(), "No")->Left(), yes->Left() + 80);
  }
  // An empty set: no buttons, the width follows the label.
  r.Buttons = TMsgDlgButtons{};
  {
    std::unique_ptr<TvlMessageForm> f(message.CreateMessageForm(r));
    EXPECT_TRUE(ButtonNames(f.get()).empty());
    // With no row, the width is the label's right edge plus the margin.
    EXPECT_EQ(f->ClientWidth(), 50 + f->Message->Width() + 40);
  }
  // Skinned buttons take the height of the skin's button. A long message wraps at 440 pixels:
  // between words, beside Chinese characters, and inside a word (a path) longer than a line; the
  // box grows downwards and stays well inside the screen.
  message.SetCtrlSkinData(&skin);
  // From here on the skin draws the buttons, so each button is 24 pixels high instead of 25.
  r.Buttons = TMsgDlgButtons{TMsgDlgBtn::mbOK};
  const struct {
    const char* what;
    std::string text;
  } longOnes[] = {
      {"one long word", std::string(400, 'W')},
      {"words", [] {
         std::string s;
         for (int i = 0; i < 60; ++i) s += "word ";
         return s;
       }()},
      {"Chinese and a path", "以下 3 个文件转换失败：不是可识别的视频或音频文件 /home/用户/视频/很长很长的文件夹名称/" +
                                 std::string(120, 'x') + ".avi"},
  };
  for (const auto& c : longOnes) {
    SCOPED_TRACE(c.what);
    r.Msg = c.text;
    std::unique_ptr<TvlMessageForm> f(message.CreateMessageForm(r));
    EXPECT_EQ(Button(f.get(), "OK")->Height(), 24);
    // Each of the three texts is wider than a line, so the label takes exactly the 440-pixel
    // limit.
    EXPECT_EQ(f->Message->Width(), 440);
    EXPECT_GT(f->Message->Height(), 2 * lineHeight) << "several lines";
    EXPECT_EQ(f->ClientWidth(), 50 + 440 + 40);
    // The same height rule as the built-in layout, with the skin's 24-pixel button in place of 25.
    EXPECT_EQ(f->ClientHeight(), 24 + f->Message->Height() + 50) << "the box grows with the lines";
  }
  // A path so long that 440-pixel lines would stand taller than the screen takes wider lines:
  // the box and its button stay on the screen.
  r.Msg = "无法把“/" + std::string(2000, 'p') + "”移到回收站。";
  {
    std::unique_ptr<TvlMessageForm> f(message.CreateMessageForm(r));
    // The label is widened beyond 440, so that its height still fits the work area.
    EXPECT_GT(f->Message->Width(), 440);
    EXPECT_LE(f->Width(), Screen()->WorkAreaWidth());
    EXPECT_LE(f->Height(), Screen()->WorkAreaHeight());
    EXPECT_LE(Button(f.get(), "OK")->Top() + Button(f.get(), "OK")->Height(), f->ClientHeight());
  }
  // A message that fits keeps its own width, on one line.
  r.Msg = "甲乙丙";
  {
    std::unique_ptr<TvlMessageForm> f(message.CreateMessageForm(r));
    EXPECT_LT(f->Message->Width(), 440);
    // lineHeight was measured on the first, one-line message, so it is the height of one line.
    EXPECT_EQ(f->Message->Height(), lineHeight);
  }
  // An "&" in the text is text, not an accelerator.
  r.Msg = "甲&乙";
  std::unique_ptr<TvlMessageForm> withMark(message.CreateMessageForm(r));
  r.Msg = "甲乙";
  std::unique_ptr<TvlMessageForm> without(message.CreateMessageForm(r));
  // If "&" were taken as an accelerator mark, it would not be drawn, and both labels would be the
  // same width.
  EXPECT_GT(withMark->Message->Width(), without->Message->Width());
}

// An x of −10000 is used as given, while −10001 means centred; the expectation centres the box on
// an 800-pixel-wide screen.
TEST_F(MessagesTest, PositionIsCentredBelowMinusTenThousandAndTheOwnerMayMoveIt) {
  TvlSkinMessage message(nullptr);
  const TMsgDlgButtons ok{TMsgDlgBtn::mbOK};
  TRect bounds;
  auto close = [&](TvlMessageForm* f) {
    bounds = f->BoundsRect();
    Press(VK_RETURN);
  };
  WithDialog([&] { return message.MessageDlgPos("甲", TMsgDlgType::mtWarning, ok, 0, -10001, 40); }, close);
  EXPECT_EQ(bounds.Left, (800 - bounds.Width()) / 2);
  WithDialog([&] { return message.MessageDlgPos("甲", TMsgDlgType::mtWarning, ok, 0, -10000, 40); }, close);
  EXPECT_EQ(bounds.Left, -10000);
  EXPECT_EQ(bounds.Top, 40);
  std::vector<int> asked;
  // The handler gets the proposed position and the box's size, and may change the position by
  // reference: 100 + 5 gives 105, and y is replaced by 7.
  message.OnSetShowPos = [&](int& x, int& y, int w, int h) {
    asked = {x, y, w, h};
    x += 5;
    y = 7;
  };
  WithDialog([&] { return message.MessageDlgPos("甲", TMsgDlgType::mtWarning, ok, 0, 100, 40); }, close);
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[0], 100);
  EXPECT_EQ(asked[1], 40);
  EXPECT_EQ((TPoint{bounds.Left, bounds.Top}), (TPoint{105, 7}));
  asked.clear();
  WithDialog([&] { return message.WideMessageDlgPos("甲", TMsgDlgType::mtWarning, ok, 0, 100, 40); }, close);
  // The wide variant places the box without calling OnSetShowPos.
  EXPECT_TRUE(asked.empty()) << "the wide form does not ask";
}

TEST_F(MessagesTest, TheCheckBoxStartsFromTheFlagAndWritesItBack) {
  TvlSkinMessage message(nullptr);
  message.ShowAgainFlag = true;
  const TMsgDlgButtons ok{TMsgDlgBtn::mbOK};
  bool startedChecked = false;
  // The returned lambda runs after answer has returned, so uncheck is copied; a reference to the
  // parameter would dangle.
  auto answer = [&](bool uncheck) {
    return [&, uncheck](TvlMessageForm* f) {
      ASSERT_NE(f->DisplayCheckBox, nullptr);
      startedChecked = f->DisplayCheckBox->Checked();
      if (uncheck) f->DisplayCheckBox->SetChecked(false);
      Press(VK_RETURN);
    };
  };
  // A false value shows the box checked. Leaving it checked writes false back; unchecking writes
  // true. The box is the inverse of the flag.
  message.ShowAgainFlagValue = false;
  WithDialog([&] { return message.MessageDlg("甲", TMsgDlgType::mtInformation, ok, 0); }, answer(false));
  EXPECT_TRUE(startedChecked);
  EXPECT_FALSE(message.ShowAgainFlagValue) << "left checked: not to be shown again";
  WithDialog([&] { return message.MessageDlg("甲", TMsgDlgType::mtInformation, ok, 0); }, answer(true));
  EXPECT_TRUE(message.ShowAgainFlagValue);
  // The wide forms never show it and never change the flag.
  message.ShowAgainFlagValue = false;
  WithDialog([&] { return message.WideMessageDlg("甲", TMsgDlgType::mtInformation, ok, 0); },
             [&](TvlMessageForm* f) {
               EXPECT_EQ(f->DisplayCheckBox, nullptr);
               Press(VK_RETURN);
             });
  EXPECT_FALSE(message.ShowAgainFlagValue);
}

TEST_F(MessagesTest, TheFormIsFreedAndTheFlagWrittenWhenShowingFails) {
  TvlSkinMessage message(nullptr);
  message.ShowAgainFlag = true;
  message.ShowAgainFlagValue = true;
  TWatchdog dog("failing message box");
  // The hook throws from inside the modal loop. MessageDlg must let the exception through, but
  // still free the form and write the flag back.
  Screen()->OnActiveFormChange = [&](TObject*) {
    auto* f = dynamic_cast<TvlMessageForm*>(Screen()->ActiveForm());
    if (!f) return;
    // The flag was true, so the box started unchecked; checking it should write false.
    f->DisplayCheckBox->SetChecked(true);  // the user's answer so far
    throw std::runtime_error("no dialog today");
  };
  EXPECT_THROW(message.MessageDlg("甲", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0), std::runtime_error);
  Screen()->OnActiveFormChange = nullptr;
  EXPECT_EQ(Screen()->FormCount(), formsBefore);
  EXPECT_FALSE(message.ShowAgainFlagValue) << "the check box's answer is written back";
}

TEST_F(MessagesTest, HelpButtonAsksTheApplicationAndLeavesTheDialogOpen) {
  TvlSkinMessage message(nullptr);
  std::vector<std::intptr_t> topics;
  // The help context passed to MessageDlgHelp (31) arrives as Data. Returning true reports the
  // request as handled.
  app.OnHelp = [&](WORD, std::intptr_t Data, bool&) {
    topics.push_back(Data);
    return true;
  };
  const int result = WithDialog(
      [&] {
        return message.MessageDlgHelp("甲", TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbHelp}, 31,
                                      "converter.chm");
      },
      [&](TvlMessageForm* f) {
        EXPECT_EQ(f->HelpFile, "converter.chm");
        Button(f, "Help")->Click();
        // mrNone: the Help button sets no modal result, so the dialog stays open until Enter
        // presses OK.
        EXPECT_EQ(f->ModalResult(), mrNone);
        Press(VK_RETURN);
      });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(topics, (std::vector<std::intptr_t>{31}));
  app.OnHelp = nullptr;
}

TEST_F(MessagesTest, CustomVariantShowsTheListsImageOnlyForAValidIndex) {
  TvlSkinMessage message(nullptr);
  TImageList images(nullptr);
  images.SetSize(24, 24);
  TBitmap picture;
  picture.SetPixelFormat(TPixelFormat::pf32bit);
  picture.SetSize(24, 24);
  picture.Canvas()->Brush()->SetColor(clNavy);
  picture.Canvas()->FillRect(TRect{0, 0, 24, 24});
  images.Add(&picture, nullptr);
  TvlSkinMessage::TRequest r;
  r.Msg = "甲";
  r.Custom = true;
  r.Images = &images;
  r.Buttons = TMsgDlgButtons{TMsgDlgBtn::mbOK};
  // The list holds one image, so only index 0 is valid; 1 is past the end and −1 means none. In
  // both of those cases, the form has no Image component at all.
  for (int index : {0, 1, -1}) {
    SCOPED_TRACE(index);
    r.ImageIndex = index;
    std::unique_ptr<TvlMessageForm> f(message.CreateMessageForm(r));
    auto* image = dynamic_cast<TImage*>(f->FindComponent("Image"));
    if (index != 0) {
      EXPECT_EQ(image, nullptr);
      continue;
    }
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), 24);
    // The image is shown transparent, with the list's 24-pixel size.
    EXPECT_TRUE(image->Transparent());
  }
}

// ---- The dialog drawn --------------------------------------------------------------------------------

TEST_F(MessagesTest, DialogMatchesItsExpectedPictures) {
  // The folder of expected pictures next to the test sources, which RenderAndCompare compares each
  // drawing against.
  const fs::path expected = skinned_controls_world::SourceFolder() / "expected";
  TvlSkinMessage message(nullptr);
  skinned_message_dialog::RenderAndCompare(display, message, expected, "unskinned_message");
  // The same message is drawn a second time with the frame skin, the control skin and the Chinese
  // table. The second name selects the skinned expected picture.
  skin.SetResourceStrData(&table);
  message.SetSkinData(&skin);
  message.SetCtrlSkinData(&skin);
  skinned_message_dialog::RenderAndCompare(display, message, expected, "skinned_message");
}

}  // namespace
