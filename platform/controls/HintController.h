#pragma once
// THintController: the application's hints. It keeps the hint settings, the hint window classes
// and the window in use, and runs the show and hide timers on the application window. The
// application owns one, forwards its hint members to it and answers what it asks through THost;
// the application's mouse tracker tells it where the pointer goes (GUI thread).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/controls/Component.h"
#include "platform/controls/Forward.h"
#include "platform/controls/MouseTracker.h"
#include "platform/core/Types.h"

// The parts of a hint "short|long": the short one is shown in the hint window, the long one
// goes to the application's Hint (status lines). Without "|" both are the whole text.
[[nodiscard]] std::string GetShortHint(const std::string& Hint);
[[nodiscard]] std::string GetLongHint(const std::string& Hint);

// What the hint machinery is about to show; OnShowHint and a control's CM_HINTSHOW handler
// (lParam points to it) may change any field.
struct THintInfo {
  TControl* HintControl = nullptr;
  TPoint HintPos;            // screen point of the hint window's top-left corner
  int HintMaxWidth = 0;
  std::int32_t HintColor = 0;
  TRect CursorRect;          // the hint stays while the cursor is inside (HintControl's client coordinates)
  TPoint CursorPos;          // HintControl's client coordinates
  int ReshowTimeout = 0;
  int HideTimeout = 0;       // milliseconds; 0 keeps it until the cursor leaves
  std::string HintStr;
  void* HintData = nullptr;
};
using TShowHintEvent = std::function<void(std::string& HintStr, bool& CanShow, THintInfo& HintInfo)>;

// Makes the application's hint window (owner: the application).
using THintWindowClass = std::function<THintWindow*(TComponent* AOwner)>;

class THintController final : public TMouseTracker::TListener {
 public:
  // What the controller asks of the application it belongs to (TApplication answers).
  class THost {
   public:
    // The application as the owner of the hint windows.
    [[nodiscard]] virtual TComponent& HintWindowOwner() = 0;
    // The window the show and hide timers run on: made now when Make, else nullptr while the
    // application has none.
    [[nodiscard]] virtual HWND HintTimerWindow(bool Make) = 0;
    // OnShowHint: may change the hint or refuse it (CanShow false).
    virtual void AskShowHint(std::string& HintStr, bool& CanShow, THintInfo& Info) = 0;
    // The application's Hint follows the control under the mouse ("" when there is none).
    virtual void SetApplicationHint(const std::string& Value) = 0;
    // Whether a control holds the mouse (no hint starts meanwhile).
    [[nodiscard]] virtual bool MouseHeld() const = 0;

   protected:
    ~THost() = default;
  };

  explicit THintController(THost& Host);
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
  // Shows the hint of the control the pointer is on now (its own or its nearest parent's), also
  // after Cancel.
  void Activate(TPoint CursorPos);
  void Hide();
  void Cancel();
  [[nodiscard]] bool Showing() const { return showing_; }
  // A timer of the application window fired.
  void TimerExpired(std::uintptr_t Id);

  // ---- What the mouse tracker tells ----
  // A control took the mouse: the hint goes.
  void CaptureTaken() override { Cancel(); }
  // The pointer moved within the control under it: once it leaves the rectangle the shown hint
  // was given for, the hint goes and the control is asked again.
  void PointerMovedWithin() override;
  // The pointer is reaching another control: the rectangle of the shown hint no longer counts.
  void PointerLeavingControl() override { cursor_rect_ = TRect{}; }
  // The pointer came to Target: the application's Hint follows it and, unless Target shares the
  // hint of the control before, the show timer starts afresh.
  void PointerReached(TControl* Target) override;
  // The pointer left the windows: the hint goes and the application's Hint is cleared.
  void PointerLeft() override;
  // Forgets a control that is being destroyed.
  void ControlDestroyed(TControl* Control) override;

 private:
  [[nodiscard]] static TControl* ControlWithHint(TControl* Control);
  void StartTimer(int Ms);
  void StopTimer();
  void WindowClassChanging();
  // Asks the control (CM_HINTSHOW) and OnShowHint about the hint; false when refused.
  bool AskForHint(TControl* Control, TPoint CursorPos, THintInfo& Info);
  void ShowWindowFor(const THintInfo& Info);

  THost& host_;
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
