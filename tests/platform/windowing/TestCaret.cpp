// The system caret: one per thread, owned by a window of that thread, placed in its client
// coordinates, gone with its window; and what the display is told of it (where an input method
// would open), wherever the caret's window stands in its top-level.

#include "tests/platform/WindowFixture.h"

#include <thread>

#include "platform/windowing/Caret.h"

namespace {

using CaretTest = WindowWorld;

TPoint CaretPos() {
  TPoint p{-1, -1};
  return GetCaretPos(&p) ? p : TPoint{-1, -1};
}

TEST_F(CaretTest, OneCaretPerThreadOwnedByAWindowOfThatThread) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, Bounds(100, 100, 300, 200));
  HWND field = Make(WS_CHILD | WS_VISIBLE, Bounds(10, 10, 100, 20), top);
  DestroyCaret();  // whatever an earlier test left on this thread
  struct TStep {
    const char* what;
    std::function<BOOL()> call;
    BOOL answer;
    TPoint caretAfter;  // (-1, -1): no caret
  };
  const std::vector<TStep> steps = {
      {"no caret: nothing to move", [] { return SetCaretPos(3, 4); }, FALSE, {-1, -1}},
      {"no caret: nothing to destroy", [] { return DestroyCaret(); }, FALSE, {-1, -1}},
      {"a dead window takes none", [] { return CreateCaret(reinterpret_cast<HWND>(0x7777), nullptr, 1, 16); }, FALSE,
       {-1, -1}},
      {"made at the client origin", [&] { return CreateCaret(field, nullptr, 1, 16); }, TRUE, {0, 0}},
      {"moved", [] { return SetCaretPos(12, 3); }, TRUE, {12, 3}},
      {"made again for another window: one caret, afresh", [&] { return CreateCaret(top, nullptr, 0, 0); }, TRUE,
       {0, 0}},
      {"destroyed", [] { return DestroyCaret(); }, TRUE, {-1, -1}},
      {"made and moved once more", [&] { return CreateCaret(field, nullptr, 2, 14) && SetCaretPos(7, 1); }, TRUE,
       {7, 1}},
      {"gone with its window", [&] { return DestroyWindow(field); }, TRUE, {-1, -1}},
      {"and not moved after it", [] { return SetCaretPos(1, 1); }, FALSE, {-1, -1}},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(step.call(), step.answer);
    EXPECT_EQ(CaretPos(), step.caretAfter);
  }
}

TEST_F(CaretTest, AnotherThreadNeitherTakesNorSeesTheCaret) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, Bounds(100, 100, 300, 200));
  ASSERT_TRUE(CreateCaret(top, nullptr, 1, 16));
  ASSERT_TRUE(SetCaretPos(5, 6));
  BOOL took = TRUE, saw = TRUE, moved = TRUE;
  std::thread other([&] {
    took = CreateCaret(top, nullptr, 1, 16);
    TPoint p;
    saw = GetCaretPos(&p);
    moved = SetCaretPos(1, 1);
  });
  other.join();
  EXPECT_FALSE(took) << "a window of another thread";
  EXPECT_FALSE(saw) << "that thread has no caret of its own";
  EXPECT_FALSE(moved);
  EXPECT_EQ(CaretPos(), Point(5, 6));
  DestroyCaret();
}

// The display hears of every change and finds the caret on the screen through the frames and
// client areas of its window's ancestors, at the place the window has when it looks.
TEST_F(CaretTest, TheDisplayIsToldWhereTheCaretIsOnTheScreen) {
  HWND top = Make(WS_POPUP | WS_VISIBLE | WS_BORDER, Bounds(100, 100, 300, 200));
  HWND panel = Make(WS_CHILD | WS_VISIBLE | WS_BORDER, Bounds(50, 40, 200, 100), top);
  HWND field = Make(WS_CHILD | WS_VISIBLE, Bounds(10, 10, 120, 24), panel);
  Pump();
  TPoint origin{0, 0};
  ClientToScreen(field, &origin);
  ASSERT_EQ(origin, Point(100 + 1 + 50 + 1 + 10, 100 + 1 + 40 + 1 + 10));
  ASSERT_TRUE(CreateCaret(field, nullptr, 1, 16));
  EXPECT_EQ(display->CaretSpot().top, top);
  EXPECT_EQ(display->CaretSpot().rect, Bounds(origin.X, origin.Y, 1, 16));
  ASSERT_TRUE(SetCaretPos(30, 4));
  EXPECT_EQ(display->CaretSpot().rect, Bounds(origin.X + 30, origin.Y + 4, 1, 16));

  HWND topOut = nullptr;
  TRect inTop;
  ASSERT_TRUE(detail::CaretInTopLevel(topOut, inTop));
  EXPECT_EQ(topOut, top);
  EXPECT_EQ(inTop, Bounds(1 + 50 + 1 + 10 + 30, 1 + 40 + 1 + 10 + 4, 1, 16)) << "window coordinates of the top-level";
  // The field moves with the caret in it: the caret is found where the field is now.
  SetWindowPos(field, nullptr, 20, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ASSERT_TRUE(detail::CaretInTopLevel(topOut, inTop));
  EXPECT_EQ(inTop, Bounds(1 + 50 + 1 + 20 + 30, 1 + 40 + 1 + 30 + 4, 1, 16));

  ASSERT_TRUE(DestroyCaret());
  EXPECT_EQ(display->CaretSpot().top, nullptr);
  EXPECT_FALSE(detail::CaretInTopLevel(topOut, inTop));
}

}  // namespace
