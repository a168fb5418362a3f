#pragma once
// THintController: the application's hints. It keeps the hint settings, the hint window classes
// and the window in use, and runs the show and hide timers on the application window. The
// application owns one and forwards its hint members to it (GUI thread).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/controls/Component.h"
#include "platform/core/Types.h"

class TApplication;
class TControl;
class THintWindow;
struct THintInfo;
// Makes the application's hint window (owner: the application).
using THintWindowClass = std::function<THintWindow*(TComponent* AOwner)>;

class THintController {
 public:
  explicit THintController(TApplication& App);
  THintController(const THintController&) = delete;
  THintController& operator=(const THintController&) = delete;

  // ---- Settings ----
  [[nodiscard]] bool ShowHint() const { return show_hint_; }
  void SetShowHint(bool Value);
  [[nodiscard]] int Pause() const { return pause_; }
  void SetPause(int Value) { pause_ = Value; }
  [[nodiscard]] int HidePause() const { return hide_pause_; }
  void SetHidePause(int Value) { hide_pause_ = Value; }
  [[nodiscard]] int ShortPause() const { return short_pause_; }
  void SetShortPause(int Value) { short_pause_ = Value; }
  [[nodiscard]] std::int32_t Color() const { return color_; }
  void SetColor(std::int32_t Value) { color_ = Value; }

  // ---- Hint window classes (see TApplication) ----
  [[nodiscard]] const THintWindowClass& WindowClass() const;
  void SetWindowClass(THintWindowClass Value);
  void InstallWindowClass(THintWindowClass Value, const void* Key);
  void RemoveWindowClass(const void* Key);
  [[nodiscard]] THintWindow* Window() const { return window_; }

  // ---- Showing and hiding ----
  void Activate(TPoint CursorPos);
  void Hide();
  void Cancel();
  [[nodiscard]] bool Showing() const { return showing_; }
  // A timer of the application window fired.
  void TimerExpired(std::uintptr_t Id);

  // ---- What the mouse tracking tells ----
  // The pointer moved within the control under it: once it leaves the rectangle the shown hint
  // was given for, the hint goes and the control is asked again.
  void CheckCursorRect();
  // The pointer reached another control.
  void ForgetCursorRect() { cursor_rect_ = TRect{}; }
  // The pointer came to Target (not nullptr): the application's Hint follows it and, unless
  // Target shares the hint of the control before, the show timer starts afresh.
  void MouseMovedTo(TControl* Target);
  // The pointer left the windows: the hint goes and the application's Hint is cleared.
  void MouseLeft();
  // Forgets a control that is being destroyed.
  void ControlDestroyed(TControl* Control);

 private:
  [[nodiscard]] static TControl* ControlWithHint(TControl* Control);
  void StartTimer(int Ms);
  void StopTimer();
  void WindowClassChanging();
  // Asks the control (CM_HINTSHOW) and OnShowHint about the hint; false when refused.
  bool AskForHint(TControl* Control, TPoint CursorPos, THintInfo& Info);
  void ShowWindowFor(const THintInfo& Info);

  TApplication& app_;
  bool show_hint_ = true;
  int pause_ = 500;
  int hide_pause_ = 2500;
  int short_pause_ = 50;
  std::int32_t color_;
  THintWindowClass base_class_;
  struct ClassEntry {
    const void* key;
    THintWindowClass cls;
  };
  std::vector<ClassEntry> classes_;  // installed classes, the newest last
  THintWindow* window_ = nullptr;    // owned by the application
  TWeak<TControl> control_;
  bool showing_ = false;
  bool recent_ = false;  // a hint was shown a moment ago: the next one waits ShortPause
  TRect cursor_rect_;    // screen rectangle the shown hint belongs to; empty when none
};
