#pragma once
// TWinControl: a control with a window of its own and the parent of other controls. It keeps
// its children (in z-order and in tab order), lays them out (Align, then anchors), hands mouse
// messages to the windowless child under the pointer, and makes, binds and follows its window.
// Everything here runs on the GUI thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/Controls.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/windowing/Window.h"

// Parameters a windowed control's window is made with.
struct TCreateParams {
  std::string Caption;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
  HWND WndParent = nullptr;
  void* Param = nullptr;
  WNDCLASS WindowClass;      // style, cursor, background of the class to register
  std::string WinClassName;  // the class name; registered on first use
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  // The window, made now when it does not exist yet (for a child: the parent's first). Raises
  // EInvalidOperation for a child control whose top-level parent is missing.
  [[nodiscard]] HWND Handle();
  [[nodiscard]] bool HandleAllocated() const { return handle_ != nullptr; }
  void HandleNeeded() { (void)Handle(); }
  // Destroys the window and makes a new one with the current parameters.
  void RecreateWnd();
  // The parent window given explicitly to a control without a parent control.
  [[nodiscard]] HWND ParentWindow() const { return parent_window_; }
  void SetParentWindow(HWND Value) { parent_window_ = Value; }
  // True for a form: the top control of a window the user works with (TCustomForm answers so).
  [[nodiscard]] virtual bool IsForm() const { return false; }

  [[nodiscard]] int ControlCount() const { return static_cast<int>(controls_.size()); }
  [[nodiscard]] TControl* Controls(int Index) const { return controls_.at(static_cast<std::size_t>(Index)); }
  [[nodiscard]] bool ContainsControl(const TControl* Control) const;
  // The child at a client point (windowless ones only unless AllowWinControls), topmost first;
  // a child is hit where it answers CM_HITTEST.
  [[nodiscard]] TControl* ControlAtPos(TPoint Pos, bool AllowDisabled, bool AllowWinControls = false) const;
  // Sends a message to every child control until one answers it (a non-zero Result).
  void Broadcast(TMessage& Message);

  // ---- Alignment ----
  void DisableAlign();
  void EnableAlign();
  void Realign();
  [[nodiscard]] bool AlignDisabled() const { return align_level_ > 0; }

  // ---- Focus and tab order ----
  [[nodiscard]] int TabOrder() const;
  void SetTabOrder(int Value);
  [[nodiscard]] bool TabStop() const { return tab_stop_; }
  void SetTabStop(bool Value) { tab_stop_ = Value; }
  [[nodiscard]] virtual bool CanFocus() const;
  [[nodiscard]] bool Focused() const;
  virtual void SetFocus();
  // The next (or previous) focusable control after CurControl among the descendants.
  [[nodiscard]] TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                                             bool CheckParent) const;
  void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);
  // True when the control and all its parents are visible and the top one has a window shown.
  [[nodiscard]] bool Showing() const;

  // The brush the background is filled with; its colour follows Color.
  [[nodiscard]] TBrush* Brush() const;
  // The control at the top of this one's parent chain (itself when it has no parent).
  [[nodiscard]] TWinControl* Root();

  void ScrollBy(int DeltaX, int DeltaY);
  void PaintTo(HDC DC, int X, int Y);

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyUp;

  TRect ClientRect() const override;
  TPoint ClientOrigin() const override;
  void Invalidate() override;
  void Update() override;
  void Repaint() override;
  void SetEnabled(bool Value) override;
  void DefaultHandler(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;
  void WndProc(TMessage& Message) override;

 protected:
  virtual void CreateParams(TCreateParams& Params);
  virtual void CreateWnd();
  virtual void DestroyWnd();
  void DestroyHandle();
  // Lays out the children: Align first (top, bottom, left, right, client), then anchors.
  virtual void AlignControls(TControl* AControl, TRect& Rect);
  virtual void AdjustClientRect(TRect& Rect);
  virtual void PaintWindow(HDC DC);
  // Paints the visible windowless children from First (nullptr: all) on DC, each moved to its
  // corner and clipped to its bounds.
  void PaintControls(HDC DC, TControl* First);
  // Performs Msg on every child.
  void NotifyControls(UINT Msg);
  // For a window that paints itself in DefaultHandler: runs Paint on the context a WM_PAINT
  // carries in WParam, else on the one BeginPaint gives (then EndPaint).
  void PaintNative(const TMessage& Message, const std::function<void(HDC)>& Paint);
  // For a control whose window behaviour sits in DefaultHandler but must take a message before
  // the framework's handler: DefaultHandler first, then Framework unless that freed the control.
  void NativeFirst(TMessage& Message, const std::function<void()>& Framework);
  void BoundsChanged(const TRect& OldBounds) override;
  void VisibleChanged() override;

  virtual bool DoKeyDown(WORD& Key, TShiftState Shift);
  virtual bool DoKeyPress(char32_t& Key);
  virtual bool DoKeyUp(WORD& Key, TShiftState Shift);
  virtual void KeyDown(WORD& Key, TShiftState Shift);
  virtual void KeyPress(char32_t& Key);
  virtual void KeyUp(WORD& Key, TShiftState Shift);
  virtual void DoEnter();
  virtual void DoExit();
  // Whether the control takes this navigation key itself (Tab, arrows, Return, Escape).
  virtual bool WantsKey(WORD Key);
  // Whether typed characters are this control's own (an edit's); when not, they may be
  // accelerators of other controls.
  virtual bool WantsChars() { return false; }
  // A top control that sees its controls' keys before they do (a form with KeyPreview).
  [[nodiscard]] virtual bool KeyPreviewEnabled() const { return false; }
  // Told, on the top control of a tree (a form), that Control got the focus: sends CM_EXIT to
  // the previous one and CM_ENTER to the new one.
  virtual void SetFocusedControl(TWinControl* Control);
  // The control of this tree that has or last had the focus (kept by the top control).
  [[nodiscard]] TWinControl* FocusedControl() const { return focused_control_.Get(); }
  void SetFocusedControlQuiet(TWinControl* Control) { focused_control_ = Control; }

  // Paints the window: background erase is WM_ERASEBKGND's; this calls PaintWindow, then the
  // windowless children.
  virtual void WMPaint(TMessage& Message);
  virtual void WMEraseBkgnd(TMessage& Message);
  virtual void WMSize(TMessage& Message);
  virtual void WMWindowPosChanged(TMessage& Message);
  virtual void WMSetFocus(TMessage& Message);
  virtual void WMKillFocus(TMessage& Message);
  virtual void WMKeyDown(TMessage& Message);
  virtual void WMChar(TMessage& Message);
  virtual void CNCtlColor(TMessage& Message);
  void CMEnabledChanged(TMessage& Message) override;
  void CMTextChanged(TMessage& Message) override;
  void CMFontChanged(TMessage& Message) override;
  void CMColorChanged(TMessage& Message) override;
  void CMDialogChar(TMessage& Message) override;
  void CMBiDiModeChanged(TMessage& Message) override;
  virtual void CMEnter(TMessage& Message);
  virtual void CMExit(TMessage& Message);
  virtual void CMDialogKey(TMessage& Message);
  virtual void CMFocusChanged(TMessage& Message);
  virtual void CMWantSpecialKey(TMessage& Message);

  HWND handle_ = nullptr;
  // The procedure calls go to when this control does not handle a message.
  WNDPROC default_wnd_proc_ = nullptr;

 private:
  // TControl::SetParent, BringToFront, SendToBack and RequestAlign work on the parent's child
  // list and layout through InsertControl, RemoveControl, MoveControl and AlignControl.
  friend class TControl;

  // The procedure of every window class the controls register: finds the control of the window
  // (binding the one being made to its first message) and runs the message through its chain.
  static LRESULT ControlWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

  // ---- The child list ----
  // Adds Control (its parent already set to this) on top of the children: it takes the
  // parent's colour, font, hint and reading order where it follows them, gets its window when
  // this control has one, and the children are laid out again.
  void InsertControl(TControl* Control);
  // Takes Control out of the children (its window goes) and repaints where it was; the caller
  // clears its parent afterwards.
  void RemoveControl(TControl* Control);
  // Moves Control to the top (Front) or the bottom of the children's z-order.
  void MoveControl(TControl* Control, bool Front);
  // This control's windowed descendants in tab order, depth first.
  void GetTabOrderList(std::vector<TWinControl*>& List) const;

  // ---- Layout ----
  // Lays out the children because Control changed (nullptr: all of them), or notes that a
  // layout is due while it is deferred (DisableAlign, loading).
  void AlignControl(TControl* Control);
  // Moves or stretches the unaligned children by their anchors after the client area went
  // from OldClientWidth x OldClientHeight to its present size.
  void AnchorChildren(int OldClientWidth, int OldClientHeight);

  // ---- The window ----
  // Makes the window (CreateWnd, marked csCreating meanwhile), then the children's, and lays
  // the children out in it.
  void CreateHandle();
  // Makes the window from Params; the control binds to it on its first message.
  void CreateWindowHandle(const TCreateParams& Params);
  // The windows of the windowed children that have none yet.
  void CreateChildHandles();
  // Takes the bounds the window has now (moved or sized from outside).
  void UpdateBoundsFromWindow();
  // After a change of bounds: when the client area changed size, the children follow their
  // anchors and the layout runs again.
  void FollowClientSize();
  // WM_NCDESTROY: the window is gone and the control forgets it.
  void WindowDestroyed(TMessage& Message);

  // ---- The answers no descendant replaces (Dispatch) ----
  // Tells the mouse tracker which control the pointer is over, then hands the message to the
  // windowless child under it (or holding the mouse); true when a child took it.
  [[nodiscard]] bool RouteMouse(TMessage& Message);
  // The control under a client point of this window's mouse message: a windowless child, this
  // control, or (outside the client area, under a capture) the control of the window there.
  [[nodiscard]] TControl* ControlUnderPointer(TPoint Pos) const;
  // Runs a mouse message on the windowless child holding the mouse, else on the one under the
  // pointer, in its own coordinates; false when neither is a windowless child of this control.
  [[nodiscard]] bool DeliverToChild(TMessage& Message);
  void WMKeyUp(TMessage& Message);
  // Over the client area: the screen cursor, else the cursor of the windowless child under the
  // pointer, else the control's own; crDefault leaves it to the window class.
  void WMSetCursor(TMessage& Message);
  void WMMouseLeave(TMessage& Message);
  // WM_COMMAND, WM_DRAWITEM and WM_CTLCOLOR* go back to the child control they are about.
  void WMCommand(TMessage& Message);
  void WMDrawItem(TMessage& Message);
  void WMCtlColor(TMessage& Message);
  // Offers a key to the top control first when it previews keys, then to this control (Step
  // runs on the control given); true once a step ate it (Key zeroed).
  template <class K>
  [[nodiscard]] bool WithKeyPreview(K& Key, const std::function<void(TWinControl*)>& Step);

  std::vector<TControl*> controls_;      // z-order: first is the bottom
  std::vector<TWinControl*> tab_list_;   // windowed children in tab order
  int align_level_ = 0;
  bool tab_stop_ = false;
  HWND parent_window_ = nullptr;
  TSize last_client_{0, 0};  // the client size the children were last laid out in
  TWeak<TWinControl> focused_control_;
  mutable std::unique_ptr<TBrush> brush_;
};

// The control a window belongs to, nullptr for other windows.
[[nodiscard]] TWinControl* FindControl(HWND Handle);
