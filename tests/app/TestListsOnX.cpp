// The converter's lists driven as a person drives them, with real input through an X server of
// the test's own (xdotool): the job list's wheel, bar arrows, track and held arrows; the keys of
// the job list and of an open drop-down; a chooser refilled by a preset; the arrows of the open
// dialog's details view and of the folder picker's tree; lists as wide as their longest entry,
// rows longer than the screen ending in an ellipsis. Each case skips when Xvfb or xdotool is not
// installed.

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/MainWindowControls.h"
#include "lib/controls/vlSkinBoxCtrls.h"
#include "lib/controls/vlSkinBoxCtrlsCombo.h"
#include "lib/controls/vlSkinCtrlsScrollBar.h"
#include "lib/controls/vlSkinCtrlsViews.h"
#include "lib/controls/vlSkinExCtrlsOffice.h"
#include "lib/data/vlSkinData.h"
#include "lib/dialogs/vlSkinOpenDialog.h"
#include "lib/dialogs/vlSkinSelectDirectoryDialog.h"
#include "lib/dialogs/vlSkinShellListView.h"
#include "platform/controls/Application.h"
#include "platform/controls/Forms.h"
#include "tests/PollUntil.h"
#include "tests/ShellTestTree.h"
#include "tests/Src/MediaFixtures.h"
#include "tests/app/MainWindowWorld.h"
#include "tests/support/ModalWaker.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScreenGrab.h"
#include "tests/support/SetupMissing.h"
#include "platform/controls/TreeView.h"
#include "platform/windowing/ScrollBars.h"
#include "skins/vlSkinArt.h"

namespace {

using namespace main_window;
using skinned_test_form::Pump;

// Real pointer and key input sent through the test's X server; every call waits for xdotool to
// end, so the events are queued at the server when it returns.
class TXInput {
 public:
  TXInput(TX11Display* X11, std::string Server) : x11_(X11), server_(std::move(Server)) {}

  // What the server shows of a rectangle of the screen, rows top-down (0x00RRGGBB).
  std::vector<std::uint32_t> Grab(const TRect& R) {
    Settle();
    std::vector<std::uint32_t> out = test_x_server::GrabScreen(x11_, R);
    for (auto& pixel : out) pixel &= 0xFFFFFF;
    return out;
  }

  // False when xdotool failed.
  bool Do(std::vector<std::string> Args) {
    Args.insert(Args.begin(), "xdotool");
    const bool ran = test_programs::RunOn(server_, std::move(Args)) == 0;
    EXPECT_TRUE(ran) << "xdotool failed";
    return ran;
  }
  bool MoveTo(TPoint At) { return Do({"mousemove", std::to_string(At.X), std::to_string(At.Y)}); }
  // Button 1 left, 4 and 5 the wheel up and down.
  bool Click(TPoint At, int Button = 1, int Times = 1) {
    return Do({"mousemove", std::to_string(At.X), std::to_string(At.Y), "click", "--repeat", std::to_string(Times),
               "--delay", "1", std::to_string(Button)});
  }
  bool Press(TPoint At) { return Do({"mousemove", std::to_string(At.X), std::to_string(At.Y), "mousedown", "1"}); }
  bool Release() { return Do({"mouseup", "1"}); }
  // Keys as xdotool names them: "Down", "ctrl+a", "Delete".
  bool Key(const std::string& Keys) { return Do({"key", "--delay", "1", Keys}); }

  // Pumps the queue until Condition holds; false when the watchdog ends the wait first.
  bool Until(const std::function<bool()>& Condition) {
    return test_wait::PollUntil(Condition, [this] {
      x11_->Sync();
      Pump();
    });
  }
  // Lets the server and the queue run dry: windows are mapped and painted.
  void Settle() {
    for (int i = 0; i < 3; ++i) {
      x11_->Sync();
      Pump();
    }
  }

 private:
  TX11Display* x11_;
  std::string server_;
};

// The middle of a rectangle of Control's client area, on the screen.
TPoint ScreenCentre(TControl* Control, const TRect& R) {
  return Control->ClientToScreen(TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
}

// The arrows at the two ends of a bar, found from its own rectangle as a person sees it (a
// square at each end), not from what the bar says its parts are.
TPoint StartArrow(TvlSkinScrollBar* Bar) {
  const int side = Bar->Kind() == TScrollBarKind::sbVertical ? Bar->Width() : Bar->Height();
  const int across = side / 2;
  return Bar->ClientToScreen(Bar->Kind() == TScrollBarKind::sbVertical ? TPoint{across, side / 2}
                                                                        : TPoint{side / 2, across});
}
// A horizontal bar meeting a vertical one ends in the square of their corner.
TPoint EndArrow(TvlSkinScrollBar* Bar) {
  const int side = Bar->Kind() == TScrollBarKind::sbVertical ? Bar->Width() : Bar->Height();
  const int across = side / 2;
  const int corner = Bar->Both() ? side : 0;
  return Bar->ClientToScreen(Bar->Kind() == TScrollBarKind::sbVertical
                                 ? TPoint{across, Bar->Height() - side / 2}
                                 : TPoint{Bar->Width() - side / 2 - corner, across});
}
// A point of the track between the thumb and the end arrow.
TPoint TrackPastThumb(TvlSkinScrollBar* Bar) {
  const TRect thumb = Bar->PartRect(TvlSkinScrollBar::kThumb);
  const int side = Bar->Kind() == TScrollBarKind::sbVertical ? Bar->Width() : Bar->Height();
  if (Bar->Kind() == TScrollBarKind::sbVertical)
    return Bar->ClientToScreen(TPoint{side / 2, (thumb.Bottom + Bar->Height() - side) / 2});
  return Bar->ClientToScreen(TPoint{(thumb.Right + Bar->Width() - side - (Bar->Both() ? side : 0)) / 2, side / 2});
}

class ListsOnXTest : public MainWindowWorld {
 protected:
  void SetUp() override {
    if (test_programs::FindProgram("xdotool").empty()) SKIP_OR_FAIL_UNDER_CI() << "xdotool is not installed";
    MainWindowWorld::SetUp();
  }

  // Runs Act with the main window shown at the screen's top left of a private X server.
  void OnMainWindow(const std::function<void(TXInput&)>& Act) {
    test_x_server::OnX(
        [&](TX11Display* x11, const std::string& server) {
          StartShownWithFolders();
          TXInput input(x11, server);
          input.Settle();
          Act(input);
          Close();
        },
        1280, 1024);
  }

  // Count jobs, the last one a real clip added through 添加文件 (which lays the list out again);
  // the names are long enough to run past the list's width.
  void FillJobs(int Count) {
    TInputOptions in;
    InitInputOptions(in);
    TOutputOptions out;
    InitOutputOptions(out);
    for (int i = 0; i + 1 < Count; ++i) {
      TJobRow row;
      row.Caption = "/in/第" + std::to_string(i) + "段 一段很长很长的旅行记录视频文件名.mp4";
      row[TJobSubItem::jsOutputName] = "第" + std::to_string(i) + "段 一段很长很长的旅行记录视频文件名.mpg";
      ASSERT_GE(main->Jobs().Add(row, in, out), 0);
    }
    const fs::path clip = clips / "最后一段.mp4";
    fs::copy_file(fixtures::Container("av.mp4"), clip);
    dialogs.files.push_back({clip.string()});
    main->btnAddClick();
    ASSERT_EQ(main->Jobs().Count(), Count);
  }
};

// The job list with many rows scrolls by the wheel, by both ends of its vertical bar, by a click
// in the track (a page) and by a held arrow (repeating); the horizontal bar's arrows and track
// move the rows sideways.
TEST_F(ListsOnXTest, TheJobListScrollsByWheelArrowsTrackAndHeldArrow) {
  OnMainWindow([&](TXInput& x) {
    FillJobs(60);
    x.Settle();
    TvlSkinListView* list = main->lvFiles;
    TvlSkinScrollBar* bar = main->vlSkinScrollBar2;
    ASSERT_TRUE(bar->Visible()) << "60 rows do not fit";
    const TPoint over = list->ClientToScreen(TPoint{60, list->ClientHeight() / 2});

    ASSERT_TRUE(x.Click(over, 5));
    EXPECT_TRUE(x.Until([&] { return list->TopIndex() == 3; })) << "the wheel down: " << list->TopIndex();
    ASSERT_TRUE(x.Click(over, 4));
    EXPECT_TRUE(x.Until([&] { return list->TopIndex() == 0; })) << "the wheel up: " << list->TopIndex();
    EXPECT_EQ(bar->Position(), 0);

    ASSERT_TRUE(x.Click(EndArrow(bar)));
    EXPECT_TRUE(x.Until([&] { return list->TopIndex() == 1; })) << "the lower arrow: " << list->TopIndex();
    ASSERT_TRUE(x.Click(EndArrow(bar)));
    EXPECT_TRUE(x.Until([&] { return list->TopIndex() == 2; })) << "the lower arrow: " << list->TopIndex();
    ASSERT_TRUE(x.Click(StartArrow(bar)));
    EXPECT_TRUE(x.Until([&] { return list->TopIndex() == 1; })) << "the upper arrow: " << list->TopIndex();
    EXPECT_EQ(bar->Position(), 1);

    const int perPage = static_cast<int>(list->Perform(LVM_GETCOUNTPERPAGE, 0, 0));
    ASSERT_GT(perPage, 3);
    ASSERT_TRUE(x.Click(TrackPastThumb(bar)));
    EXPECT_TRUE(x.Until([&] { return list->TopIndex() == 1 + perPage; })) << "a page: " << list->TopIndex();
    EXPECT_EQ(bar->Position(), list->TopIndex());

    const int before = list->TopIndex();
    ASSERT_TRUE(x.Press(EndArrow(bar)));
    EXPECT_TRUE(x.Until([&] { return list->TopIndex() >= before + 4; })) << "a held arrow repeats: " << list->TopIndex();
    ASSERT_TRUE(x.Release());
    x.Settle();
    const int held = list->TopIndex();
    x.Settle();
    EXPECT_EQ(list->TopIndex(), held) << "and stops when let go";
    EXPECT_EQ(bar->Position(), held);

    TvlSkinScrollBar* hbar = main->vlSkinScrollBar1;
    ASSERT_TRUE(hbar->Visible()) << "the rows run past the list's width";
    const auto left = [&] { return list->ItemRect(list->TopIndex(), TDisplayCode::drBounds).Left; };
    const int home = left();
    ASSERT_TRUE(x.Click(EndArrow(hbar)));
    EXPECT_TRUE(x.Until([&] { return left() < home; })) << "the right arrow moves the rows left " << hbar->Position() << " " << home << " " << hbar->Max() << " " << GetScrollPos(list->Handle(), SB_HORZ);
    const int stepped = left();
    ASSERT_TRUE(x.Click(TrackPastThumb(hbar)));
    EXPECT_TRUE(x.Until([&] { return left() < stepped - 10; })) << "a page right";
    ASSERT_TRUE(x.Click(StartArrow(hbar), 1, 200));
    EXPECT_TRUE(x.Until([&] { return left() == home; })) << "the left arrow moves them back";
    EXPECT_EQ(hbar->Position(), 0);
  });
}

// The keys of the job list: Delete removes the selected jobs, Ctrl+A selects every row.
TEST_F(ListsOnXTest, DeleteRemovesTheSelectedJobsAndCtrlASelectsAll) {
  OnMainWindow([&](TXInput& x) {
    std::vector<std::string> files;
    for (const char* name : {"一.mp4", "二.mp4", "三.mp4", "四.mp4"}) {
      const fs::path clip = clips / name;
      fs::copy_file(fixtures::Container("av.mp4"), clip);
      files.push_back(clip.string());
    }
    dialogs.files.push_back(files);
    main->Button8Click();
    WaitForAdd();
    ASSERT_EQ(main->Jobs().Count(), 4);
    x.Settle();
    TvlSkinListView* list = main->lvFiles;
    const auto names = [&] {
      std::vector<std::string> all;
      for (int i = 0; i < main->Jobs().Count(); ++i) all.push_back(ExtractFileName(main->Jobs().Row(i).Caption));
      return all;
    };
    const std::vector<std::string> before = names();

    ASSERT_TRUE(x.Click(ScreenCentre(list, list->ItemRect(1, TDisplayCode::drBounds))));
    ASSERT_TRUE(x.Until([&] { return list->ItemIndex() == 1 && list->Focused(); }));
    // The modifier goes down and is seen before the arrow, as a hand presses them.
    ASSERT_TRUE(x.Do({"keydown", "shift"}));
    x.Settle();
    ASSERT_TRUE(x.Key("Down"));
    ASSERT_TRUE(x.Until([&] { return list->SelCount() == 2; })) << "rows 1 and 2";
    ASSERT_TRUE(x.Do({"keyup", "shift"}));
    ASSERT_TRUE(x.Key("Delete"));
    EXPECT_TRUE(x.Until([&] { return main->Jobs().Count() == 2; }));
    EXPECT_EQ(names(), (std::vector<std::string>{before[0], before[3]}));
    EXPECT_EQ(main->Convexa->TasksCount(), 2) << "their tasks went with them";

    ASSERT_TRUE(x.Click(ScreenCentre(list, list->ItemRect(0, TDisplayCode::drBounds))));
    ASSERT_TRUE(x.Until([&] { return list->SelCount() == 1 && list->Focused(); }));
    ASSERT_TRUE(x.Do({"keydown", "ctrl"}));
    x.Settle();
    ASSERT_TRUE(x.Key("a"));
    EXPECT_TRUE(x.Until([&] { return list->SelCount() == 2; })) << "every row";
    ASSERT_TRUE(x.Do({"keyup", "ctrl"}));
    EXPECT_EQ(main->Jobs().Count(), 2) << "Ctrl+A types nothing and removes nothing";
    ASSERT_TRUE(x.Key("Delete"));
    EXPECT_TRUE(x.Until([&] { return main->Jobs().Count() == 0; }));
    EXPECT_EQ(main->Convexa->TasksCount(), 0);
    EXPECT_TRUE(dialogs.messages.empty());
  });
}

// An item of an open drop-down list, on the screen.
TPoint ListItemPoint(TvlPopupListBox* List, int Index) {
  return ScreenCentre(List->ListBox, List->ItemRect(Index));
}

// Opens a chooser's list with a click on the box and waits for it to show.
void OpenByClick(TXInput& X, TvlSkinComboBox* Box) {
  ASSERT_TRUE(X.Click(Box->ClientToScreen(TPoint{Box->Width() / 2, Box->Height() / 2})));
  ASSERT_TRUE(X.Until([&] { return Box->IsPopupVisible(); })) << "the list opens";
  X.Settle();
}

// A drop-down list longer than its room scrolls with the wheel; a chooser refilled by a preset
// takes the entry that was clicked, wherever its list opened scrolled to.
TEST_F(ListsOnXTest, AnOpenChooserScrollsWithTheWheelAndTakesTheClickedEntry) {
  OnMainWindow([&](TXInput& x) {
    // Another preset refills the choosers.
    TvlSkinOfficeComboBox* presets = main->vlSkinOfficeComboBox1->Control();
    ASSERT_GT(main->vlSkinOfficeComboBox1->ItemCount(), 3);
    const std::string rateBefore = main->vlSkinComboBox2->Text();
    main->vlSkinOfficeComboBox1->SetItemIndex(3);
    if (presets->OnChange) presets->OnChange(presets);
    x.Settle();

    TvlSkinComboBox* box = main->vlSkinComboBox2->Control();
    TvlPopupListBox* list = box->ListBox();
    const int count = main->vlSkinComboBox2->ItemCount();
    OpenByClick(x, box);
    const int top = list->TopIndex();
    const int visible = list->ListBox->ClientHeight() / std::max(1, list->ItemRect(0).Height());
    ASSERT_LT(visible, count) << "the list is longer than its room";

    // The last row drawn, unless it is the chosen one.
    int target = top + visible - 1;
    if (target == box->ItemIndex()) --target;
    const std::string wanted = box->Items()->Strings(target);
    ASSERT_TRUE(x.Click(ListItemPoint(list, target)));
    ASSERT_TRUE(x.Until([&] { return !box->IsPopupVisible(); }));
    EXPECT_EQ(main->vlSkinComboBox2->Text(), wanted) << "the entry clicked is the entry chosen";
    EXPECT_EQ(box->ItemIndex(), target);

    OpenByClick(x, box);
    const int opened = list->TopIndex();
    const TPoint over = ListItemPoint(list, list->TopIndex() + 1);
    const int down = opened + 1 < count - visible ? 5 : 4;
    ASSERT_TRUE(x.Click(over, down));
    EXPECT_TRUE(x.Until([&] { return list->TopIndex() != opened; })) << "the wheel scrolls the open list";
    EXPECT_EQ(list->TopIndex() > opened, down == 5);
    if (list->ScrollBar && list->ScrollBar->Visible()) {
      EXPECT_EQ(list->ScrollBar->Position(), list->TopIndex());
    }
    ASSERT_TRUE(x.Key("Escape"));
    EXPECT_TRUE(x.Until([&] { return !box->IsPopupVisible(); }));
    EXPECT_EQ(main->vlSkinComboBox2->Text(), wanted);
  });
}

// An open drop-down answers Up, Down, Home, End, Enter, Escape and a typed first letter.
TEST_F(ListsOnXTest, AnOpenChooserAnswersItsKeys) {
  OnMainWindow([&](TXInput& x) {
    TvlSkinComboBox* box = main->vlSkinComboBox2->Control();
    TvlPopupListBox* list = box->ListBox();
    const int count = main->vlSkinComboBox2->ItemCount();
    ASSERT_GT(count, 4);
    const int original = box->ItemIndex();
    const std::string originalText = main->vlSkinComboBox2->Text();

    OpenByClick(x, box);
    struct TKeyCase {
      const char* Key;
      int Highlighted;
    };
    const TKeyCase cases[] = {{"End", count - 1}, {"Home", 0}, {"Down", 1}, {"Down", 2}, {"Up", 1}};
    for (const TKeyCase& c : cases) {
      SCOPED_TRACE(c.Key);
      ASSERT_TRUE(x.Key(c.Key));
      EXPECT_TRUE(x.Until([&] { return list->ItemIndex() == c.Highlighted; })) << list->ItemIndex();
      EXPECT_TRUE(box->IsPopupVisible());
    }
    ASSERT_TRUE(x.Key("Escape"));
    EXPECT_TRUE(x.Until([&] { return !box->IsPopupVisible(); }));
    EXPECT_EQ(box->ItemIndex(), original) << "Escape keeps the choice";
    EXPECT_EQ(main->vlSkinComboBox2->Text(), originalText);

    const int chosen = original == 2 ? 3 : 2;
    OpenByClick(x, box);
    ASSERT_TRUE(x.Key("Home"));
    for (int i = 0; i < chosen; ++i) ASSERT_TRUE(x.Key("Down"));
    ASSERT_TRUE(x.Until([&] { return list->ItemIndex() == chosen; }));
    ASSERT_TRUE(x.Key("Return"));
    EXPECT_TRUE(x.Until([&] { return !box->IsPopupVisible(); }));
    EXPECT_EQ(box->ItemIndex(), chosen) << "Enter takes the highlighted entry";
    EXPECT_EQ(main->vlSkinComboBox2->Text(), box->Items()->Strings(chosen));

    // A first character no other entry starts with finds its entry.
    int found = -1;
    for (int i = 0; i < count && found < 0; ++i) {
      const char first = box->Items()->Strings(i).front();
      int same = 0;
      for (int j = 0; j < count; ++j) same += box->Items()->Strings(j).front() == first;
      if (same == 1 && i != chosen && std::isdigit(static_cast<unsigned char>(first))) found = i;
    }
    ASSERT_GE(found, 0) << "an entry with a first digit of its own";
    OpenByClick(x, box);
    ASSERT_TRUE(x.Key(std::string(1, box->Items()->Strings(found).front())));
    EXPECT_TRUE(x.Until([&] { return list->ItemIndex() == found; })) << list->ItemIndex();
    ASSERT_TRUE(x.Key("Return"));
    EXPECT_TRUE(x.Until([&] { return !box->IsPopupVisible(); }));
    EXPECT_EQ(box->ItemIndex(), found);
  });
}

// What the server shows of a row of an open list: where its text ends and whether it ends in an
// ellipsis (columns of ink only in a thin band on the text's base line).
struct TRowInk {
  int last = -1;                  // the rightmost column with ink
  int textTop = 0, textBottom = -1;
  int dotsTop = 0, dotsBottom = -1, dotColumns = 0;  // of the last 8 columns up to `last`
  int width = 0;
  [[nodiscard]] bool EndsInDots() const { return dotsBottom - dotsTop <= 3 && dotsTop >= textBottom - 4 && dotColumns < 8; }
};
TRowInk InkOfRow(TXInput& X, TvlPopupListBox* List, int Row) {
  const TRect item = List->ItemRect(Row);
  const TPoint origin = List->ListBox->ClientToScreen(TPoint{item.Left, item.Top});
  const int w = item.Width(), h = item.Height();
  const std::vector<std::uint32_t> pixels = X.Grab(TRect{origin.X, origin.Y, origin.X + w, origin.Y + h});
  // The row's background is the colour of its left edge; text is what differs from it clearly.
  const std::uint32_t background = pixels[static_cast<std::size_t>(h / 2) * w];
  const auto ink = [&](int At, int Y) {
    const std::uint32_t p = pixels[static_cast<std::size_t>(Y) * w + At];
    int d = 0;
    for (int shift : {0, 8, 16}) d += std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((background >> shift) & 0xFF));
    return d > 120;
  };
  TRowInk r;
  r.width = w;
  r.textTop = h;
  for (int At = 0; At < w; ++At)
    for (int Y = 0; Y < h; ++Y)
      if (ink(At, Y)) {
        r.last = At;
        r.textTop = std::min(r.textTop, Y);
        r.textBottom = std::max(r.textBottom, Y);
      }
  r.dotsTop = h;
  for (int At = std::max(0, r.last - 7); At <= r.last; ++At) {
    bool any = false;
    for (int Y = 0; Y < h; ++Y)
      if (ink(At, Y)) {
        any = true;
        r.dotsTop = std::min(r.dotsTop, Y);
        r.dotsBottom = std::max(r.dotsBottom, Y);
      }
    r.dotColumns += any;
  }
  return r;
}

// A drop-down list is as wide as its longest entry: a chooser narrower than "宽屏视频37:20模式"
// opens a list that shows every entry whole. An entry longer than the screen is wide makes the
// list as wide as the work area, placed on it, and that row ends in an ellipsis on its base line
// instead of a cut glyph.
TEST_F(ListsOnXTest, AListIsAsWideAsItsLongestEntryWithinTheScreen) {
  OnMainWindow([&](TXInput& x) {
    TvlSkinComboBox* box = main->vlSkinComboBox4->Control();  // 视频缩放
    TvlPopupListBox* list = box->ListBox();
    const int row = box->Items()->IndexOf("宽屏视频37:20模式");
    ASSERT_GE(row, 0);
    box->SetWidth(80);
    x.Settle();
    OpenByClick(x, box);
    EXPECT_GT(list->Width(), box->Width());
    EXPECT_LE(list->WidthToShowItems(), list->Width()) << "every entry fits";
    ASSERT_NE(row, list->ItemIndex()) << "a row drawn without the highlight";
    const TRowInk whole = InkOfRow(x, list, row);
    ASSERT_GT(whole.last, 0);
    EXPECT_GE(whole.textBottom - whole.textTop, 8) << "the glyphs are full height";
    EXPECT_FALSE(whole.EndsInDots()) << "the entry shows whole";
    EXPECT_LT(whole.last, whole.width - 4) << "with room to spare at the right";
    ASSERT_TRUE(x.Key("Escape"));
    ASSERT_TRUE(x.Until([&] { return !box->IsPopupVisible(); }));

    std::string endless;
    while (endless.size() < 1200) endless += "一个非常非常长的缩放模式名称";
    box->Items()->Add(endless);
    OpenByClick(x, box);
    const TRect work = Screen()->WorkAreaRect();
    const TRect placed = list->BoundsRect();
    EXPECT_EQ(placed.Width(), work.Width()) << "as wide as the work area, no wider";
    EXPECT_GE(placed.Left, work.Left);
    EXPECT_LE(placed.Right, work.Right);
    const TRowInk cut = InkOfRow(x, list, box->Items()->Count() - 1);
    ASSERT_GT(cut.last, cut.width / 2) << "the text runs across the row";
    EXPECT_LT(cut.last, cut.width - 1) << "the text keeps clear of the row's right edge";
    EXPECT_GE(cut.textBottom - cut.textTop, 8) << "the glyphs are full height";
    EXPECT_TRUE(cut.EndsInDots()) << "the row ends in dots on the base line, not a cut glyph";
    ASSERT_TRUE(x.Key("Escape"));
  });
}

// Runs Execute, which shows a modal form of type Form, and Act with that form once it is active;
// then cancels the form.
template <typename Form>
void WithModal(const std::function<void()>& Execute, const std::function<void(Form*)>& Act) {
  bool ran = false;
  // Wakes the modal loop now and then, so an idle turn comes even when nothing else arrives.
  TModalWaker waker(std::chrono::milliseconds(50));
  Application()->OnIdle = [&](TObject*, bool& Done) {
    auto* form = dynamic_cast<Form*>(Screen()->ActiveForm());
    if (!form || ran) return;
    ran = true;
    waker.Wake(form->Handle());
    Act(form);
    form->SetModalResult(mrCancel);
    Done = false;
  };
  Execute();
  Application()->OnIdle = nullptr;
  waker.Stop();
  Pump();
  EXPECT_TRUE(ran) << "the form showed";
}

class DialogListsOnXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (test_programs::FindProgram("xdotool").empty()) SKIP_OR_FAIL_UNDER_CI() << "xdotool is not installed";
    vlLoadFixtureSkin(&skin, TvlSkinArtKind::Main);
  }
  // Runs Act on a private X server.
  void OnX(const std::function<void(TXInput&)>& Act) {
    test_x_server::OnX([&](TX11Display* x11, const std::string& server) {
      TXInput input(x11, server);
      Act(input);
    });
  }

  TApplication app{nullptr};
  TvlSkinData skin{nullptr};
  TShellTestTree tree;
};

// The details view of the open dialog: the bar's lower arrow scrolls the files down, its upper
// arrow up, and the wheel scrolls them too.
TEST_F(DialogListsOnXTest, TheOpenDialogsDetailsViewScrollsTheWayItsArrowsPoint) {
  const std::string folder = tree.Usb + "/片段";
  TShellTestTree::MakeFolder(folder);
  for (int i = 0; i < 80; ++i) std::ofstream(folder + "/片段" + std::to_string(100 + i) + ".mp4") << "clip";
  OnX([&](TXInput& x) {
    TvlSkinOpenDialog dialog(nullptr);
    dialog.SetSkinData(&skin);
    dialog.SetCtrlSkinData(&skin);
    dialog.InitialDir = folder;
    dialog.ListViewStyle = TViewStyle::vsReport;
    WithModal<TvlOpenDlgForm>([&] { dialog.Execute(); }, [&](TvlOpenDlgForm* form) {
      x.Settle();
      TCustomListView* view = form->FileListView;
      TvlSkinScrollBar* bar = form->FLVVScrollBar;
      ASSERT_TRUE(x.Until([&] { return view->Items()->Count() == 80 && bar->Visible(); }));
      ASSERT_EQ(view->TopIndex(), 0);
      ASSERT_TRUE(x.Click(EndArrow(bar)));
      EXPECT_TRUE(x.Until([&] { return view->TopIndex() == 1; })) << "the lower arrow: " << view->TopIndex();
      ASSERT_TRUE(x.Click(EndArrow(bar)));
      EXPECT_TRUE(x.Until([&] { return view->TopIndex() == 2; })) << "the lower arrow: " << view->TopIndex();
      ASSERT_TRUE(x.Click(StartArrow(bar)));
      EXPECT_TRUE(x.Until([&] { return view->TopIndex() == 1; })) << "the upper arrow: " << view->TopIndex();
      const TPoint over = view->ClientToScreen(TPoint{40, view->ClientHeight() / 2});
      ASSERT_TRUE(x.Click(over, 5));
      EXPECT_TRUE(x.Until([&] { return view->TopIndex() > 1; })) << "the wheel down: " << view->TopIndex();
      EXPECT_EQ(bar->Position(), view->TopIndex());
    });
  });
}

// The folder picker's tree with many folders: the lower arrow scrolls it down, the upper one up.
TEST_F(DialogListsOnXTest, TheFolderTreeScrollsTheWayItsArrowsPoint) {
  for (int i = 0; i < 60; ++i) TShellTestTree::MakeFolder(tree.Usb + "/目录" + std::to_string(100 + i));
  OnX([&](TXInput& x) {
    TvlSkinSelectDirectoryDialog dialog(nullptr);
    dialog.SetSkinData(&skin);
    dialog.SetCtrlSkinData(&skin);
    dialog.Directory = tree.Usb;
    WithModal<TvlSelDirDlgForm>([&] { dialog.Execute(); }, [&](TvlSelDirDlgForm* form) {
      x.Settle();
      TCustomTreeView* view = form->DirTreeView;
      TvlSkinScrollBar* bar = form->VScrollBar;
      ASSERT_TRUE(x.Until([&] { return bar->Visible(); })) << "60 folders do not fit";
      const auto pos = [&] { return GetScrollPos(view->Handle(), SB_VERT); };
      // The tree opens scrolled to its selected folder: first to the top.
      view->SetTopItem(view->Items()->GetFirstNode());
      x.Settle();
      const int start = pos();
      ASSERT_TRUE(x.Click(EndArrow(bar)));
      EXPECT_TRUE(x.Until([&] { return pos() == start + 1; })) << "the lower arrow: " << pos() - start;
      ASSERT_TRUE(x.Click(EndArrow(bar)));
      EXPECT_TRUE(x.Until([&] { return pos() == start + 2; })) << "the lower arrow: " << pos() - start;
      ASSERT_TRUE(x.Click(StartArrow(bar)));
      EXPECT_TRUE(x.Until([&] { return pos() == start + 1; })) << "the upper arrow: " << pos() - start;
      EXPECT_EQ(bar->Position(), pos());
      const TPoint over = view->ClientToScreen(TPoint{40, view->ClientHeight() / 2});
      ASSERT_TRUE(x.Click(over, 5));
      EXPECT_TRUE(x.Until([&] { return pos() > start + 1; })) << "the wheel down";
    });
  });
}

}  // namespace
