/*
 * Implements the in-memory display and its fake notification area. Screen, work area, cursor
 * position and cursor shape sit under lock_, the window calls do nothing, and each input call goes
 * straight to the router's Inject functions, so a test drives the same path a real display feeds.
 * The tray keeps its icons in the order they were first shown, and an icon's index picks its slot
 * from the right.
 */
#include "platform/windowing/HeadlessDisplay.h"

#include <algorithm>

#include "platform/graphics/Gdi.h"
#include "platform/windowing/Caret.h"
#include "platform/windowing/LayeredWindow.h"
#include "platform/windowing/WindowTree.h"

THeadlessDisplay::THeadlessDisplay(TSize ScreenSize)
    : screen_{0, 0, ScreenSize.cx, ScreenSize.cy}, work_{0, 0, ScreenSize.cx, ScreenSize.cy - 40} {}

std::vector<TMonitorDesc> THeadlessDisplay::Monitors() const {
  std::lock_guard lock(lock_);
  return {TMonitorDesc{screen_, work_, true}};
}

TPoint THeadlessDisplay::CursorPos() const {
  std::lock_guard lock(lock_);
  return cursor_;
}

void THeadlessDisplay::SetCursorPos(TPoint Pos) {
  std::lock_guard lock(lock_);
  cursor_ = Pos;
}

void THeadlessDisplay::CaretChanged(HWND) {
  HWND top = nullptr;
  TRect caret, topRect;
  // The caret comes in its top-level's window coordinates, and adding the top-level's screen
  // corner makes screen coordinates: a caret at (10, 20, 12, 36) in a top-level at (100, 50) gives
  // (110, 70, 112, 86). No caret, or no rectangle for the top-level, empties the spot.
  if (!detail::CaretInTopLevel(top, caret) || !GetWindowRect(top, &topRect)) {
    caret_spot_ = TCaretSpot{};
    return;
  }
  caret_spot_ = TCaretSpot{top, TRect{caret.Left + topRect.Left, caret.Top + topRect.Top, caret.Right + topRect.Left,
                                      caret.Bottom + topRect.Top}};
}

void THeadlessDisplay::SetCursorShape(HCURSOR Cursor) {
  std::lock_guard lock(lock_);
  shape_ = Cursor;
}

HCURSOR THeadlessDisplay::CursorShape() const {
  std::lock_guard lock(lock_);
  return shape_;
}

void THeadlessDisplay::SetScreenSize(TSize Size) {
  {
    std::lock_guard lock(lock_);
    // Sizes below 1 become 1; the work area is then clipped to the new screen, and if nothing is
    // left it becomes the whole screen.
    screen_ = TRect{0, 0, std::max(1, Size.cx), std::max(1, Size.cy)};
    work_ = TRect{std::max(work_.Left, 0), std::max(work_.Top, 0), std::min(work_.Right, screen_.Right),
                  std::min(work_.Bottom, screen_.Bottom)};
    if (work_.IsEmpty()) work_ = screen_;
  }
  ::SetScreenSize(Size);
}

void THeadlessDisplay::SetWorkArea(const TRect& Work) {
  std::lock_guard lock(lock_);
  TRect w{std::max(Work.Left, screen_.Left), std::max(Work.Top, screen_.Top), std::min(Work.Right, screen_.Right),
          std::min(Work.Bottom, screen_.Bottom)};
  // A requested area wholly outside the screen likewise becomes the whole screen.
  work_ = w.IsEmpty() ? screen_ : w;
}

void THeadlessDisplay::MouseMove(TPoint Pos) { detail::InjectMouseMove(Pos); }
void THeadlessDisplay::MouseDown(TPoint Pos, detail::TMouseButton Button) { detail::InjectMouseButton(Button, true, Pos); }
void THeadlessDisplay::MouseUp(TPoint Pos, detail::TMouseButton Button) { detail::InjectMouseButton(Button, false, Pos); }
void THeadlessDisplay::Click(TPoint Pos, detail::TMouseButton Button) {
  MouseMove(Pos);
  MouseDown(Pos, Button);
  MouseUp(Pos, Button);
}
void THeadlessDisplay::Wheel(TPoint Pos, int Delta) { detail::InjectMouseWheel(Delta, Pos); }
namespace {
// The character a US keyboard types for a key in the present modifier state (Shift, Caps Lock;
// nothing with Ctrl); 0 for a key that types none.
char32_t UsKeyboardCharacter(WORD vk) {
  const bool shift = detail::LiveKeyState(VK_SHIFT) < 0;
  const bool caps = (detail::LiveKeyState(VK_CAPITAL) & 1) != 0;
  // With Ctrl held nothing is typed, whatever Shift or Caps Lock say. Letters use Shift XOR Caps
  // Lock, so 'A' with both gives 'a'; a shifted digit gives the symbol above it, '2' giving '@';
  // keypad digits ignore both.
  if (detail::LiveKeyState(VK_CONTROL) < 0) return 0;
  if (vk >= 'A' && vk <= 'Z') return shift != caps ? vk : static_cast<char32_t>(vk - 'A' + 'a');
  if (vk >= '0' && vk <= '9') return shift ? static_cast<char32_t>(")!@#$%^&*("[vk - '0']) : vk;
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<char32_t>('0' + (vk - VK_NUMPAD0));
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_TAB: return '\t';
    case VK_BACK: return '\b';
    case VK_ESCAPE: return 0x1B;
    default: return 0;
  }
}
}  // namespace

// A key of the test keyboard: its press, then (like an input method) the character it types.
void THeadlessDisplay::KeyDown(WORD VirtualKey) {
  detail::InjectKey(VirtualKey, true);
  // Every character returned is below 0x80, so one byte is a whole UTF-8 sequence.
  if (char32_t c = UsKeyboardCharacter(VirtualKey)) detail::InjectText(std::string(1, static_cast<char>(c)));
}
void THeadlessDisplay::KeyUp(WORD VirtualKey) { detail::InjectKey(VirtualKey, false); }
void THeadlessDisplay::Text(const std::string& Utf8) { detail::InjectText(Utf8); }

std::shared_ptr<PixelSurface> THeadlessDisplay::Screenshot(COLORREF Background) const {
  return ComposeScreen(Background);
}

std::unique_ptr<TDisplay> MakeDefaultDisplay() { return std::make_unique<THeadlessDisplay>(); }

THeadlessDisplay* HeadlessDisplay() { return dynamic_cast<THeadlessDisplay*>(&Display()); }

// ---- the fake notification area ----------------------------------------------------------------

namespace {
constexpr int kTrayIconSize = 24;
}

bool THeadlessTray::ShowIcon(HWND hWnd, UINT Id, const TTrayImage& Image) {
  // Nothing is shown while the area is stopped; showing a known (window, id) again only swaps its
  // image and keeps its slot.
  if (!running_) return false;
  for (auto& icon : icons_) {
    if (icon.hwnd == hWnd && icon.id == Id) {
      icon.image = Image;
      return true;
    }
  }
  icons_.push_back({hWnd, Id, Image});
  return true;
}

void THeadlessTray::RemoveIcon(HWND hWnd, UINT Id) {
  // Icons after the removed one move one slot toward the corner.
  std::erase_if(icons_, [&](const TShownIcon& i) { return i.hwnd == hWnd && i.id == Id; });
}

TRect THeadlessTray::IconRect(HWND hWnd, UINT Id) {
  // Right to left from the screen's bottom right corner, in the strip below the work area.
  TRect screen = owner_.Monitors().front().bounds;
  for (std::size_t i = 0; i < icons_.size(); ++i) {
    if (icons_[i].hwnd == hWnd && icons_[i].id == Id) {
      // Slots are 24 pixels wide with 4 between them, 8 from the right and bottom edges: on a
      // 1280x800 screen index 0 is (1248, 768, 1272, 792) and index 1 ends at 1244. An unknown
      // icon gets an empty rectangle.
      int right = screen.Right - 8 - static_cast<int>(i) * (kTrayIconSize + 4);
      return TRect{right - kTrayIconSize, screen.Bottom - kTrayIconSize - 8, right, screen.Bottom - 8};
    }
  }
  return {};
}

void THeadlessTray::Start() {
  running_ = true;
  // Start and Stop both drop the icons, so windows must show theirs again after a restart.
  icons_.clear();
  detail::TrayAreaAppeared();
}

void THeadlessTray::Stop() {
  running_ = false;
  icons_.clear();
  detail::TrayAreaVanished();
}

void THeadlessTray::Mouse(HWND hWnd, UINT Id, UINT MouseMessage) {
  TRect r = IconRect(hWnd, Id);
  detail::TrayMouse(hWnd, Id, MouseMessage, {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
}

void THeadlessTray::Click(HWND hWnd, UINT Id, UINT DownMessage) {
  Mouse(hWnd, Id, DownMessage);
  // DownMessage + 1 is the matching release: WM_LBUTTONDOWN gives WM_LBUTTONUP.
  Mouse(hWnd, Id, DownMessage + 1);
}
