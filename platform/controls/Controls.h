#pragma once
// TControl, the root of the controls: a rectangle on a parent windowed control (TWinControl,
// WinControl.h) that paints it, with the types every control shares. The windowless
// TGraphicControl (GraphicControl.h) and the windowed TCustomControl (CustomControl.h) build on
// these two.
//
// Every message a control gets - from its window procedure or from Perform - runs through
// WindowProc (replaceable; hooks may chain to the previous value), then WndProc, then Dispatch,
// a thin switch from message number to a named handler, and finally DefaultHandler (for a
// windowed control: the window class's default procedure). Descendants override the virtual
// handlers and call the base's handler to chain; the messages no descendant takes part in are
// answered by private steps of TControl and TWinControl.
//
// Controls are components made with new; a TWinControl being destroyed destroys its child
// controls first, then its window. Everything here runs on the GUI thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"
#include "platform/controls/Component.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/windowing/Messages.h"
#include "platform/core/Set.h"
#include "platform/windowing/ShiftState.h"
#include "platform/core/Types.h"
#include "platform/windowing/Window.h"
#include "platform/controls/Forward.h"

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum class TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;

enum class TControlStyleFlag {
  csAcceptsControls, csCaptureMouse, csDesignInteractive, csClickEvents, csFramed, csSetCaption,
  csOpaque, csDoubleClicks, csFixedWidth, csFixedHeight, csNoDesignVisible, csReplicatable,
  csNoStdEvents, csDisplayDragImage, csReflector, csActionClient, csMenuEvents, csNeedsBorderPaint,
  csParentBackground, csPannable, csPaintCopy
};
using TControlStyle = TSet<TControlStyleFlag>;

enum class TControlStateFlag {
  csLButtonDown, csClicked, csPalette, csReadingState, csAlignmentNeeded, csFocusing, csCreating,
  csPaintCopy, csCustomPaint, csDestroyingHandle, csDocking
};
using TControlState = TSet<TControlStateFlag>;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };
enum class TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };

// Cursor numbers of the framework; crDefault means "the window class's cursor".
using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;
constexpr TCursor crHSplit = crSizeWE;
constexpr TCursor crVSplit = crSizeNS;
// The system cursor of a framework cursor number (nullptr for crDefault and crNone).
[[nodiscard]] HCURSOR CursorHandle(TCursor Cursor);

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
// Key is the typed character (a code point); setting it to 0 swallows it.
using TKeyPressEvent = std::function<void(TObject* Sender, char32_t& Key)>;
using TContextPopupEvent = std::function<void(TObject* Sender, TPoint MousePos, bool& Handled)>;
// Asked before a size change; may alter the size or set Resize to false to keep the old one.
using TCanResizeEvent = std::function<void(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize)>;
// Asked each time the size limits are applied; may tighten or loosen them (0 = no limit).
using TConstrainedResizeEvent =
    std::function<void(TObject* Sender, int& MinWidth, int& MinHeight, int& MaxWidth, int& MaxHeight)>;
// A window-procedure hook: sees the message first and calls Next to pass it on (or not).
using TWindowProcHook = std::function<void(TMessage& Message, const TWndMethod& Next)>;

// The shift state of key messages' key data, read from the keyboard state now.
[[nodiscard]] TShiftState KeyboardStateToShiftState();
// The shift state of a mouse message's wParam (MK_* flags) plus Alt from the keyboard state.
[[nodiscard]] TShiftState MouseKeysToShiftState(WPARAM Keys);

// Minimum and maximum size of a control; 0 means "no limit".
class TSizeConstraints : public TPersistent {
 public:
  [[nodiscard]] int MinWidth() const { return min_width_; }
  [[nodiscard]] int MinHeight() const { return min_height_; }
  [[nodiscard]] int MaxWidth() const { return max_width_; }
  [[nodiscard]] int MaxHeight() const { return max_height_; }
  void SetMinWidth(int Value);
  void SetMinHeight(int Value);
  void SetMaxWidth(int Value);
  void SetMaxHeight(int Value);
  // Clamps a proposed size to the limits.
  void Apply(int& Width, int& Height) const;
  void Assign(TPersistent* Source) override;
  TNotifyEvent OnChange;

 private:
  void Changed();
  int min_width_ = 0, min_height_ = 0, max_width_ = 0, max_height_ = 0;
};

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  // ---- Parent and geometry (parent client coordinates; screen for a top-level form) ----
  [[nodiscard]] TWinControl* Parent() const { return parent_; }
  // The parent, as every component answers who holds it besides its owner.
  [[nodiscard]] TComponent* GetParentComponent() const override;
  // Moves the control into AParent's control list (nullptr takes it out); a windowed control
  // gets or loses its window with the parent's.
  virtual void SetParent(TWinControl* AParent);
  [[nodiscard]] int Left() const { return left_; }
  [[nodiscard]] int Top() const { return top_; }
  [[nodiscard]] int Width() const { return width_; }
  [[nodiscard]] int Height() const { return height_; }
  void SetLeft(int Value) { SetBounds(Value, top_, width_, height_); }
  void SetTop(int Value) { SetBounds(left_, Value, width_, height_); }
  void SetWidth(int Value) { SetBounds(left_, top_, Value, height_); }
  void SetHeight(int Value) { SetBounds(left_, top_, width_, Value); }
  // The one place bounds change: applies Constraints, moves the window (if any), then realigns
  // the parent and, when the size changed, runs Resize.
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  [[nodiscard]] TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
  void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
  [[nodiscard]] virtual TRect ClientRect() const;
  [[nodiscard]] int ClientWidth() const { return ClientRect().Width(); }
  [[nodiscard]] int ClientHeight() const { return ClientRect().Height(); }
  virtual void SetClientWidth(int Value);
  virtual void SetClientHeight(int Value);
  // The screen position of the client area's top-left corner.
  [[nodiscard]] virtual TPoint ClientOrigin() const;
  [[nodiscard]] TPoint ClientToScreen(TPoint Point) const;
  [[nodiscard]] TPoint ScreenToClient(TPoint Point) const;

  [[nodiscard]] TAlign Align() const { return align_; }
  void SetAlign(TAlign Value);
  [[nodiscard]] TAnchors Anchors() const { return anchors_; }
  void SetAnchors(TAnchors Value);
  [[nodiscard]] TSizeConstraints* Constraints() const { return constraints_.get(); }
  [[nodiscard]] bool AutoSize() const { return auto_size_; }
  virtual void SetAutoSize(bool Value);
  void BringToFront();
  void SendToBack();

  [[nodiscard]] TControlStyle ControlStyle() const { return control_style_; }
  void SetControlStyle(TControlStyle Value) { control_style_ = Value; }
  [[nodiscard]] TControlState ControlState() const { return control_state_; }
  void SetControlState(TControlState Value) { control_state_ = Value; }

  [[nodiscard]] bool Visible() const { return visible_; }
  void SetVisible(bool Value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  [[nodiscard]] bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool Value);

  // Caption and Text are one string (a windowed control keeps its window's text in step).
  [[nodiscard]] const std::string& Caption() const { return text_; }
  void SetCaption(const std::string& Value) { SetText(Value); }
  [[nodiscard]] const std::string& Text() const { return text_; }
  void SetText(const std::string& Value);

  [[nodiscard]] TFont* Font() const { return font_.get(); }
  void SetFont(TFont* Value) { font_->Assign(Value); }
  [[nodiscard]] bool ParentFont() const { return parent_font_; }
  void SetParentFont(bool Value);
  [[nodiscard]] TColor Color() const { return color_; }
  void SetColor(TColor Value);
  [[nodiscard]] bool ParentColor() const { return parent_color_; }
  void SetParentColor(bool Value);

  [[nodiscard]] const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& Value) { hint_ = Value; }
  [[nodiscard]] bool ShowHint() const { return show_hint_; }
  void SetShowHint(bool Value);
  [[nodiscard]] bool ParentShowHint() const { return parent_show_hint_; }
  void SetParentShowHint(bool Value);
  [[nodiscard]] TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor Value);
  // The popup menu shown on a context request; cleared when that menu is freed.
  [[nodiscard]] TPopupMenu* PopupMenu() const { return popup_menu_; }
  void SetPopupMenu(TPopupMenu* Value);
  [[nodiscard]] TBiDiMode BiDiMode() const { return bidi_mode_; }
  // Setting the mode directly stops following the parent (ParentBiDiMode becomes false).
  void SetBiDiMode(TBiDiMode Value);
  // While true, BiDiMode is the parent's: taken when the control gets a parent and whenever
  // the parent's mode changes.
  [[nodiscard]] bool ParentBiDiMode() const { return parent_bidi_mode_; }
  void SetParentBiDiMode(bool Value);
  [[nodiscard]] bool UseRightToLeftAlignment() const { return bidi_mode_ == TBiDiMode::bdRightToLeft; }
  // DrawText flags adjusted for right-to-left: left and right alignment swapped, RTL reading added.
  [[nodiscard]] UINT DrawTextBiDiModeFlags(UINT Flags) const;
  // The action this control follows; cleared when the action is freed.
  [[nodiscard]] TBasicAction* Action() const { return action_; }
  void SetAction(TBasicAction* Value);
  // Called with CheckDefaults false after every change of a property of the linked action, and
  // once when the action is linked (CheckDefaults set while loading: then only properties still
  // at their defaults are taken). The base takes Caption, Enabled, Hint and Visible;
  // descendants override it to follow more (Checked, ImageIndex, ...).
  virtual void ActionChange(TObject* Sender, bool CheckDefaults);

  // ---- Messages ----
  // Runs a message through the control's chain at once and returns its result.
  LRESULT Perform(UINT Msg, WPARAM WParam, LPARAM LParam);
  // The same for a message the caller keeps: the handlers may change it (Result, and the
  // parameters a handler rewrites), and the next control it is handed to sees that.
  LRESULT Perform(TMessage& Message);
  // The first stop of every message; defaults to WndProc. A replacement keeps the previous
  // value and calls it to chain.
  TWndMethod WindowProc;
  // Adds a hook in front of WindowProc (the latest hook runs first). Hooks may be removed in
  // any order without breaking the chain. Returns the hook's id.
  int AddWindowProcHook(TWindowProcHook Hook);
  void RemoveWindowProcHook(int Id);
  virtual void WndProc(TMessage& Message);
  virtual void Dispatch(TMessage& Message);
  virtual void DefaultHandler(TMessage& Message);

  // ---- Painting ----
  virtual void Invalidate();
  virtual void Update();
  virtual void Repaint();
  void Refresh() { Repaint(); }

  // ---- Events ----
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TContextPopupEvent OnContextPopup;
  TNotifyEvent OnResize;
  TCanResizeEvent OnCanResize;
  TConstrainedResizeEvent OnConstrainedResize;

  // The programmatic form of a click: the control's own OnClick when assigned, otherwise the
  // linked action executes with this control as its ActionComponent.
  virtual void Click();

 protected:
  virtual void DblClick();
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void Resize();
  virtual void DoContextPopup(TPoint MousePos, bool& Handled);
  // The size AutoSize asks for; false keeps the current size.
  virtual bool CanAutoSize(int& NewWidth, int& NewHeight);
  virtual void AdjustSize();
  // Asks the parent to lay its children out again because this one changed.
  virtual void RequestAlign();
  // The link to the action (nullptr while no action is linked). Executing it runs the action
  // with this control as its ActionComponent.
  [[nodiscard]] TBasicActionLink* ActionLink() const;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;
  // A windowed control moves its window here; the base only repaints the parent.
  virtual void BoundsChanged(const TRect& OldBounds);
  virtual void VisibleChanged();
  [[nodiscard]] bool Loading() const { return ComponentState().Contains(TComponentStateFlag::csLoading); }
  [[nodiscard]] bool IsDestroying() const { return ComponentState().Contains(TComponentStateFlag::csDestroying); }

  // ---- Message handlers (Dispatch calls them; call the base to chain) ----
  virtual void WMLButtonDown(TMessage& Message);
  virtual void WMLButtonUp(TMessage& Message);
  virtual void WMLButtonDblClk(TMessage& Message);
  virtual void WMMouseMove(TMessage& Message);
  virtual void WMContextMenu(TMessage& Message);
  virtual void CMMouseEnter(TMessage& Message);
  virtual void CMMouseLeave(TMessage& Message);
  virtual void CMEnabledChanged(TMessage& Message);
  virtual void CMVisibleChanged(TMessage& Message);
  virtual void CMTextChanged(TMessage& Message);
  virtual void CMFontChanged(TMessage& Message);
  virtual void CMColorChanged(TMessage& Message);
  virtual void CMCancelMode(TMessage& Message);
  virtual void CMHitTest(TMessage& Message);
  virtual void CMDialogChar(TMessage& Message);
  virtual void CMBiDiModeChanged(TMessage& Message);

  // Caption with "&" marks: true when Key is the marked character of Text (case-insensitive).
  [[nodiscard]] static bool IsAccel(char32_t Key, const std::string& Text);

  TWinControl* parent_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  std::string text_;
  std::unique_ptr<TFont> font_;
  TColor color_ = clWindow;

 private:
  // ---- The answers no descendant replaces (Dispatch) ----
  // Takes the mouse (left button, csCaptureMouse) and notes a click in the making, then MouseDown.
  void PressButton(const TMessage& Message, TMouseButton Button, TShiftState Extra);
  // Lets the mouse go and clicks when a left press ends inside the control, then MouseUp.
  void ReleaseButton(const TMessage& Message, TMouseButton Button);
  // The release of the right button, then the context request it makes (screen coordinates).
  void ReleaseRightButton(const TMessage& Message);
  void CancelMouse();
  // CM_PARENT*CHANGED: takes the parent's font, colour, reading order or hint setting while the
  // control follows it.
  void FollowParentFont();
  void FollowParentColor();
  void FollowParentBiDiMode();
  void FollowParentShowHint();

  TAlign align_ = TAlign::alNone;
  TAnchors anchors_{TAnchorKind::akLeft, TAnchorKind::akTop};
  std::unique_ptr<TSizeConstraints> constraints_;
  bool auto_size_ = false;
  TControlStyle control_style_{TControlStyleFlag::csCaptureMouse, TControlStyleFlag::csClickEvents,
                               TControlStyleFlag::csSetCaption, TControlStyleFlag::csDoubleClicks};
  TControlState control_state_;
  bool visible_ = true;
  bool enabled_ = true;
  bool parent_font_ = true;
  bool parent_color_ = true;
  std::string hint_;
  bool show_hint_ = false;
  bool parent_show_hint_ = true;
  TCursor cursor_ = crDefault;
  TPopupMenu* popup_menu_ = nullptr;
  TBasicAction* action_ = nullptr;
  std::unique_ptr<TBasicActionLink> action_link_;
  TBiDiMode bidi_mode_ = TBiDiMode::bdLeftToRight;
  bool parent_bidi_mode_ = true;
  struct HookEntry {
    int id;
    std::shared_ptr<TWindowProcHook> hook;
  };
  std::vector<HookEntry> hooks_;
  int next_hook_id_ = 1;
};
