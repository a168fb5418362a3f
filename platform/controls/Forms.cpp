/*
 * Implements forms, scroll boxes and the screen object. TScrollingWinControl keeps a scroll
 * position, measures the range covered by its visible unaligned children, and keeps the children,
 * the scroll bars and that position in step through ScrollTo and UpdateScrollBars. TCustomForm
 * builds its window from its border, icon and style settings, registers with Screen(), handles
 * activation and closing, and runs a modal loop that disables the other forms and watches the form
 * through a weak link so it can end even if the form is deleted. An MDI form owns a client window,
 * and its children add themselves to its weak-link list, which Tile, Cascade and ArrangeIcons lay
 * out. TScreen keeps the forms with the active one first, and creates monitors and the font list
 * on demand.
 */
#include "platform/controls/Forms.h"

#include <algorithm>

#include "platform/controls/Application.h"
#include "platform/graphics/FontEngine.h"
#include "platform/graphics/Icon.h"
#include "platform/windowing/Input.h"
#include "platform/windowing/MessageQueue.h"  // before Menus.h, which uses its types
#include "platform/controls/Menus.h"
#include "platform/windowing/NonClient.h"
#include "platform/windowing/Painting.h"
#include "platform/windowing/Screen.h"
#include "platform/windowing/ScrollBars.h"
#include "platform/core/Strings.h"
#include "platform/windowing/WindowTree.h"

namespace {
// Each cascaded MDI child sits this many pixels right of and below the one before it.
constexpr int kCascadeStep = 24;
// Pixels moved by a scroll arrow or one wheel line of a scrolling control.
constexpr int kScrollLine = 8;

// The window procedure of the MDI client area, which only paints its background.
LRESULT MDIClientProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_ERASEBKGND) {
    TRect r;
    GetClientRect(h, &r);
    // Erasing fills the area with the application workspace colour; returning 1 reports the
    // background as erased.
    HBRUSH b = CreateSolidBrush(ColorToRGB(clAppWorkSpace));
    FillRect(reinterpret_cast<HDC>(w), &r, b);
    DeleteObject(b);
    return 1;
  }
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    (void)BeginPaint(h, &ps);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProc(h, msg, w, l);
}

// Registers the class once, through the static local's one-time initialisation, and returns the
// class name whether or not registration succeeded.
const char* MDIClientClass() {
  static const bool registered = [] {
    WNDCLASS wc;
    wc.lpfnWndProc = MDIClientProc;
    wc.lpszClassName = "MDICLIENT";
    return RegisterClass(&wc) != 0;
  }();
  (void)registered;
  return "MDICLIENT";
}

// Centres a top-level form on the screen's work area, its main form or its owner, as its
// Position asks; other positions leave it where it is.
void PlaceOnScreen(TCustomForm& Form) {
  if (Form.Parent()) return;  // a child form keeps its place in its parent
  TRect area;
  switch (Form.Position()) {
    case TPosition::poScreenCenter:
    case TPosition::poDesktopCenter:
      area = Screen()->WorkAreaRect();
      break;
    case TPosition::poMainFormCenter:
    case TPosition::poOwnerFormCenter: {
      // Owner centring uses the owner when it is a form and otherwise falls back to the main form,
      // as poMainFormCenter does from the start.
      auto* anchor = Form.Position() == TPosition::poOwnerFormCenter ? dynamic_cast<TCustomForm*>(Form.Owner()) : nullptr;
      if (!anchor) anchor = dynamic_cast<TCustomForm*>(Application()->MainForm());
      // Centring on itself, or on a form with no window yet, falls back to the work area.
      if (anchor && anchor != &Form && anchor->HandleAllocated()) {
        GetWindowRect(anchor->Handle(), &area);
      } else {
        area = Screen()->WorkAreaRect();
      }
      break;
    }
    default:
      return;
  }
  // For example, a work area from x 0 to 1920 and a form 400 wide gives Left = 0 + (1920 - 400) /
  // 2 = 760; the same rule applies vertically.
  Form.SetBounds(area.Left + (area.Width() - Form.Width()) / 2, area.Top + (area.Height() - Form.Height()) / 2,
                 Form.Width(), Form.Height());
}
}  // namespace

// Climbs to the top of the parent chain and returns it if it is a form; a null Control, or a chain
// ending in a non-form, gives nullptr.
TCustomForm* GetParentForm(const TControl* Control) {
  const TControl* c = Control;
  while (c && c->Parent()) c = c->Parent();
  return dynamic_cast<TCustomForm*>(const_cast<TControl*>(c));
}

// ---- TScrollingWinControl ---------------------------------------------------------------------

TScrollingWinControl::TScrollingWinControl(TComponent* AOwner) : TWinControl(AOwner) {}

// Turning scrolling off first scrolls back to the origin, so the children return to their
// unscrolled places before the bars go.
void TScrollingWinControl::SetAutoScroll(bool Value) {
  if (auto_scroll_ == Value) return;
  auto_scroll_ = Value;
  if (!Value) ScrollTo(0, 0);
  UpdateScrollBars();
}

// Children's Left and Top are relative to the scrolled view, so adding scroll_pos_ gives content
// coordinates. For example, a child at Left -50, scrolled by 100 and 80 wide, reaches 130. Only
// visible, unaligned children count.
TSize TScrollingWinControl::ScrollRange() const {
  TSize s{0, 0};
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (!c->Visible() || c->Align() != TAlign::alNone) continue;
    s.cx = std::max(s.cx, c->Left() + scroll_pos_.X + c->Width());
    s.cy = std::max(s.cy, c->Top() + scroll_pos_.Y + c->Height());
  }
  return s;
}

void TScrollingWinControl::ScrollTo(int X, int Y) {
  const TSize range = ScrollRange();
  // For example, a range of 500 and a client width of 200 clamp X to 0..300; a range smaller than
  // the client allows only 0.
  X = std::clamp(X, 0, std::max(0, range.cx - ClientWidth()));
  Y = std::clamp(Y, 0, std::max(0, range.cy - ClientHeight()));
  // The children move by old minus new: scrolling right from 0 to 100 gives dx = -100, so the
  // children shift left.
  const int dx = scroll_pos_.X - X, dy = scroll_pos_.Y - Y;
  if (dx == 0 && dy == 0) return;
  scroll_pos_ = Point(X, Y);
  ScrollBy(dx, dy);
  if (auto_scroll_ && HandleAllocated()) {
    HWND h = Handle();
    SetScrollPos(h, SB_HORZ, X, TRUE);
    SetScrollPos(h, SB_VERT, Y, TRUE);
  }
}

// Scrolls just enough to bring the child into view, through ScrollTo's clamp. A child past the
// left or top edge scrolls back by its overhang; one past the right or bottom edge scrolls
// forward. For example, p.X 250, width 100 and client 300 scroll 50 further.
void TScrollingWinControl::ScrollInView(TControl* AControl) {
  if (!AControl || !ContainsControl(AControl)) return;
  TPoint p = ScreenToClient(AControl->ClientToScreen(Point(0, 0)));
  int x = scroll_pos_.X, y = scroll_pos_.Y;
  if (p.X < 0) x += p.X;
  else if (p.X + AControl->Width() > ClientWidth()) x += p.X + AControl->Width() - ClientWidth();
  if (p.Y < 0) y += p.Y;
  else if (p.Y + AControl->Height() > ClientHeight()) y += p.Y + AControl->Height() - ClientHeight();
  ScrollTo(x, y);
}

void TScrollingWinControl::AdjustClientRect(TRect& Rect) {
  // Aligned children lie in the scrolled area, so they move with the others and a later
  // layout puts them where scrolling left them.
  if (!auto_scroll_) return TWinControl::AdjustClientRect(Rect);
  // The layout area spans at least the content range and starts at minus the scroll position, so
  // aligned children are placed in content coordinates.
  const TSize range = ScrollRange();
  Rect = Bounds(-scroll_pos_.X, -scroll_pos_.Y, std::max(range.cx, Rect.Width()), std::max(range.cy, Rect.Height()));
  TWinControl::AdjustClientRect(Rect);
}

void TScrollingWinControl::AlignControls(TControl* AControl, TRect& Rect) {
  // Layout may change the range or the client size, so the bars are recomputed after every
  // alignment.
  TWinControl::AlignControls(AControl, Rect);
  UpdateScrollBars();
}

void TScrollingWinControl::UpdateScrollBars() {
  // updating_bars_ makes nested calls return at once, since scrolling and changing the bars from
  // here can lead back into this method.
  if (updating_bars_ || !HandleAllocated()) return;
  updating_bars_ = true;
  HWND h = Handle();
  if (!auto_scroll_) {
    ShowScrollBar(h, SB_BOTH, FALSE);
    updating_bars_ = false;
    return;
  }
  // Showing one bar narrows the client area, which may call for the other: two rounds settle it.
  for (int round = 0; round < 2; ++round) {
    // The position may have to come back first: a larger client area shows more of the range.
    ScrollTo(scroll_pos_.X, scroll_pos_.Y);
    const TSize range = ScrollRange();
    // The maximum is range - 1 with a page of the client size, so a range of 500 gives positions
    // 0..499 and a thumb covering the visible part.
    SetScrollBarState(h, SB_HORZ, {0, std::max(0, range.cx - 1), ClientWidth(), scroll_pos_.X});
    SetScrollBarState(h, SB_VERT, {0, std::max(0, range.cy - 1), ClientHeight(), scroll_pos_.Y});
  }
  // A last clamp against the client size that the second round left.
  ScrollTo(scroll_pos_.X, scroll_pos_.Y);
  updating_bars_ = false;
}

void TScrollingWinControl::Dispatch(TMessage& M) {
  if (M.Msg == WM_MOUSEWHEEL && auto_scroll_) {
    const int delta = static_cast<short>(HIWORD(M.WParam));
    // One notch (delta 120) scrolls 120 / 120 * 3 * 8 = 24 pixels; a forward turn gives a positive
    // delta and scrolls up.
    ScrollTo(scroll_pos_.X, scroll_pos_.Y - delta / WHEEL_DELTA * 3 * kScrollLine);
    M.Result = 0;
    return;
  }
  if ((M.Msg == WM_VSCROLL || M.Msg == WM_HSCROLL) && auto_scroll_) {
    const bool vert = M.Msg == WM_VSCROLL;
    const int bar = vert ? SB_VERT : SB_HORZ;
    const TSize range = ScrollRange();
    const TScrollBarState state{0, vert ? range.cy : range.cx, vert ? ClientHeight() : ClientWidth(),
                                vert ? scroll_pos_.Y : scroll_pos_.X};
    // The message carries 16 bits of a thumb position; the bar knows the whole of it.
    const int thumb = HandleAllocated() ? ScrollThumbPos(Handle(), bar, HIWORD(M.WParam)) : HIWORD(M.WParam);
    // ScrollRequestPos maps the bar request to a new position, using the line size for the arrows.
    const std::optional<int> pos = ScrollRequestPos(state, LOWORD(M.WParam), thumb, kScrollLine);
    // A request with no new position ends here, without reaching the base class.
    if (!pos) return;
    if (vert) ScrollTo(scroll_pos_.X, *pos);
    else ScrollTo(*pos, scroll_pos_.Y);
    M.Result = 0;
    return;
  }
  TWinControl::Dispatch(M);
}

TScrollBox::TScrollBox(TComponent* AOwner) : TScrollingWinControl(AOwner) {
  // A new scroll box is 185 by 41 and scrolls on its own.
  SetBounds(0, 0, 185, 41);
  SetAutoScroll(true);
}

TForm* TForm::CreateNew(TComponent* AOwner) { return CreateForm<TForm>(AOwner); }

// ---- TCustomForm: life ------------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* AOwner) : TScrollingWinControl(AOwner), canvas_(std::make_unique<TCanvas>()) {
  // The form stays in loading state until AfterConstruction calls Loaded; until then
  // VisibleChanged ignores it while it has no window. The form also joins the screen's list here
  // and leaves it in the destructor.
  BeginLoading();
  SetVisible(false);
  SetColor(clBtnFace);
  Screen()->AddForm(this);
}

TCustomForm::~TCustomForm() {
  // NOTE: the members of a derived form class are gone here; an OnDestroy handler must only use
  // this base and the controls.
  if (OnDestroy) OnDestroy(this);
  Destroying();
  // Removes this form, and any expired links, from its MDI parent's list.
  if (TCustomForm* parent = MDIParent(); parent && parent != this) {
    auto& list = parent->mdi_children_;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const TWeak<TCustomForm>& f) { return !f || f.Get() == this; }),
               list.end());
  }
  Screen()->RemoveForm(this);
}

void TCustomForm::AfterConstruction() {
  // Ends loading and aligns the controls before anything else can see the form.
  Loaded();
  // The first form owned by the application becomes its main form.
  if (Owner() == Application() && !Application()->MainForm()) Application()->SetMainForm(this);
  // OnCreate runs last, once the form is fully set up.
  if (OnCreate) OnCreate(this);
}

void TCustomForm::SetParent(TWinControl* AParent) {
  if (AParent == Parent()) return;
  // Between a top-level and a child window the kind of window changes: it is made anew.
  if (HandleAllocated()) DestroyHandle();
  TScrollingWinControl::SetParent(AParent);
}

void TCustomForm::Loaded() {
  TScrollingWinControl::Loaded();
  Realign();
}

TIcon* TCustomForm::Icon() {
  // Created on first use.
  if (!icon_) icon_ = std::make_unique<TIcon>();
  return icon_.get();
}

// Each of these setters changes the window's style bits, so the window is recreated to apply them.
void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
  if (border_style_ == Value) return;
  border_style_ = Value;
  RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons Value) {
  if (border_icons_ == Value) return;
  border_icons_ = Value;
  RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle Value) {
  if (form_style_ == Value) return;
  form_style_ = Value;
  RecreateWnd();
}

void TCustomForm::SetMenu(TMainMenu* Value) {
  ReplaceReference(menu_, Value);
}

void TCustomForm::SetWindowMenu(TMenuItem* Value) {
  ReplaceReference(window_menu_, Value);
}

TCustomForm* TCustomForm::MDIParent() const {
  // Only an fsMDIChild form whose main form is an fsMDIForm has an MDI parent; otherwise it
  // behaves as an ordinary form.
  if (form_style_ != TFormStyle::fsMDIChild) return nullptr;
  auto* main = dynamic_cast<TCustomForm*>(Application()->MainForm());
  return main && main->form_style_ == TFormStyle::fsMDIForm ? main : nullptr;
}

// ---- TCustomForm: window ----------------------------------------------------------------------

void TCustomForm::CreateParams(TCreateParams& P) {
  TScrollingWinControl::CreateParams(P);
  // Replaces the base class's style with a fresh one, so only the bits set below reach the window.
  P.Style = WS_CLIPCHILDREN;
  P.ExStyle = 0;
  P.WndParent = nullptr;
  switch (border_style_) {
    case TFormBorderStyle::bsNone: P.Style |= WS_POPUP; break;
    case TFormBorderStyle::bsSingle: P.Style |= WS_CAPTION; break;
    case TFormBorderStyle::bsSizeable: P.Style |= WS_CAPTION | WS_THICKFRAME; break;
    // A dialog frame is a popup with a caption and the modal dialog frame.
    case TFormBorderStyle::bsDialog: P.Style |= WS_POPUP | WS_CAPTION; P.ExStyle |= WS_EX_DLGMODALFRAME; break;
    case TFormBorderStyle::bsToolWindow: P.Style |= WS_CAPTION; P.ExStyle |= WS_EX_TOOLWINDOW; break;
    case TFormBorderStyle::bsSizeToolWin: P.Style |= WS_CAPTION | WS_THICKFRAME; P.ExStyle |= WS_EX_TOOLWINDOW; break;
  }
  // Without a border there is no system menu. Minimise and maximise boxes appear only on single
  // and sizeable frames, and only together with the system menu.
  if (border_style_ != TFormBorderStyle::bsNone && border_icons_.Contains(TBorderIcon::biSystemMenu)) {
    P.Style |= WS_SYSMENU;
    if (border_style_ == TFormBorderStyle::bsSingle || border_style_ == TFormBorderStyle::bsSizeable) {
      if (border_icons_.Contains(TBorderIcon::biMinimize)) P.Style |= WS_MINIMIZEBOX;
      if (border_icons_.Contains(TBorderIcon::biMaximize)) P.Style |= WS_MAXIMIZEBOX;
    }
  }
  if (form_style_ == TFormStyle::fsStayOnTop) P.ExStyle |= WS_EX_TOPMOST;
  // An MDI child becomes a child of its parent's client window; the parent's window is made first,
  // so client_handle_ exists.
  if (TCustomForm* parent = MDIParent(); parent && parent != this) {
    P.Style = (P.Style & ~WS_POPUP) | WS_CHILD | WS_CLIPSIBLINGS;
    P.ExStyle |= WS_EX_MDICHILD;
    parent->HandleNeeded();
    P.WndParent = parent->client_handle_;
  } else if (Parent()) {
    // A form placed inside another control (a form shown as a preview inside a dialog) is a
    // child window of that control, positioned in its client area.
    P.Style = (P.Style & ~WS_POPUP) | WS_CHILD | WS_CLIPSIBLINGS;
    P.WndParent = Parent()->Handle();
  }
  // The window starts hidden; VisibleChanged shows it with the stored window state.
  if (!Visible()) P.Style &= ~WS_VISIBLE;
  P.WinClassName = "TForm";
}

void TCustomForm::CreateWnd() {
  TScrollingWinControl::CreateWnd();
  if (form_style_ == TFormStyle::fsMDIForm) {
    TRect r = ClientRect();
    // The MDI client fills the form's client area; AlignControls resizes it after each layout.
    client_handle_ = CreateWindowEx(WS_EX_CLIENTEDGE, MDIClientClass(), "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                                    r.Left, r.Top, r.Width(), r.Height(), handle_, nullptr, nullptr, nullptr);
  }
  if (TCustomForm* parent = MDIParent(); parent && parent != this) {
    auto& list = parent->mdi_children_;
    // Recreating the window must not add the form a second time.
    if (std::none_of(list.begin(), list.end(), [this](const TWeak<TCustomForm>& f) { return f.Get() == this; })) {
      list.push_back(TWeak<TCustomForm>(this));
    }
  }
}

void TCustomForm::DestroyWnd() {
  client_handle_ = nullptr;  // a child of the form's window: destroyed with it
  TScrollingWinControl::DestroyWnd();
}

// The MDI client takes the area left after the aligned children.
void TCustomForm::AlignControls(TControl* AControl, TRect& Rect) {
  TScrollingWinControl::AlignControls(AControl, Rect);
  if (client_handle_) MoveWindow(client_handle_, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), TRUE);
}

void TCustomForm::SetClientWidth(int Value) {
  // Without a window there is no client area to measure, so the outer width is derived from the
  // styles the window would get. For example, a frame adding 8 pixels across turns a client width
  // of 300 into a width of 308.
  if (!HandleAllocated()) {
    TRect r = Rect(0, 0, Value, ClientHeight());
    TCreateParams p;
    CreateParams(p);
    AdjustWindowRectEx(&r, p.Style, FALSE, p.ExStyle);
    SetWidth(r.Width());
    return;
  }
  TScrollingWinControl::SetClientWidth(Value);
}

void TCustomForm::SetClientHeight(int Value) {
  // The same as SetClientWidth, for the height.
  if (!HandleAllocated()) {
    TRect r = Rect(0, 0, ClientWidth(), Value);
    TCreateParams p;
    CreateParams(p);
    AdjustWindowRectEx(&r, p.Style, FALSE, p.ExStyle);
    SetHeight(r.Height());
    return;
  }
  TScrollingWinControl::SetClientHeight(Value);
}

TWindowState TCustomForm::WindowState() const {
  // With a window, the state is read from the window, so a minimise by the user shows here;
  // without one, it is the stored request.
  if (HandleAllocated()) {
    if (IsIconic(handle_)) return TWindowState::wsMinimized;
    if (IsZoomed(handle_)) return TWindowState::wsMaximized;
    return TWindowState::wsNormal;
  }
  return window_state_;
}

void TCustomForm::SetWindowState(TWindowState Value) {
  // Always stored. Applied now only to a visible window; otherwise VisibleChanged applies it at
  // the next show.
  window_state_ = Value;
  if (!HandleAllocated() || !Visible()) return;
  switch (Value) {
    case TWindowState::wsNormal: ShowWindow(handle_, SW_RESTORE); break;
    case TWindowState::wsMinimized: ShowWindow(handle_, SW_MINIMIZE); break;
    case TWindowState::wsMaximized: ShowWindow(handle_, SW_MAXIMIZE); break;
  }
}

void TCustomForm::VisibleChanged() {
  // While loading without a window, showing and hiding are left for later.
  if (Loading() && !HandleAllocated()) return;
  if (Visible()) {
    HandleNeeded();
    // A form centred on the screen is placed when first shown and then stays where the user put
    // it; one centred on its main form or owner is centred again at every show, as the window
    // it belongs to may have moved meanwhile.
    const bool followsAnchor =
        position_ == TPosition::poMainFormCenter || position_ == TPosition::poOwnerFormCenter;
    if (!placed_ || followsAnchor) {
      placed_ = true;
      // PlaceOnScreen does nothing for child forms and for other positions.
      PlaceOnScreen(*this);
    }
    DoShow();
    if (!Visible() || !HandleAllocated()) return;  // OnShow hid or freed the form's window
    // The stored window state picks the show command.
    int cmd = SW_SHOW;
    if (window_state_ == TWindowState::wsMaximized) cmd = SW_SHOWMAXIMIZED;
    if (window_state_ == TWindowState::wsMinimized) cmd = SW_SHOWMINIMIZED;
    ShowWindow(handle_, cmd);
  } else if (HandleAllocated()) {
    DoHide();
    ShowWindow(handle_, SW_HIDE);
  }
}

void TCustomForm::Show() {
  SetVisible(true);
  // A top-level window is brought to the foreground; a child window, either parented or MDI, is
  // only raised among its siblings.
  if (HandleAllocated() && !(GetWindowLongPtr(handle_, GWL_STYLE) & WS_CHILD)) SetForegroundWindow(handle_);
  else if (HandleAllocated()) BringToFront();
}

void TCustomForm::SetFocus() {
  // Throws for a hidden or disabled form.
  if (!Visible() || !Enabled()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  if (HandleAllocated()) ::SetFocus(handle_);
}

void TCustomForm::SetActiveControl(TWinControl* Control) {
  // The control must lie inside the form and not be the form itself; nullptr clears the choice.
  if (Control && (!ContainsControl(Control) || Control == this)) {
    throw EInvalidOperation("Invalid ActiveControl value");
  }
  // In an active form, a focusable control receives the focus now. Otherwise it is only recorded,
  // and WMActivate focuses FocusedControl() at the next activation.
  if (active_ && Control && Control->CanFocus()) {
    Control->SetFocus();
  } else {
    SetFocusedControlQuiet(Control);
  }
}

void TCustomForm::SetFocusedControl(TWinControl* Control) {
  TScrollingWinControl::SetFocusedControl(Control);
  // The screen's event fires only for changes in the active form.
  if (Screen()->ActiveForm() == this && Screen()->OnActiveControlChange) Screen()->OnActiveControlChange(Screen());
}

// ---- TCustomForm: messages ----------------------------------------------------------------------

void TCustomForm::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_ACTIVATE: WMActivate(M); break;
    case WM_CLOSE: WMClose(M); break;
    case CM_RELEASE: CMRelease(M); break;
    // Answers 1 when the form or its menu took the key as a shortcut.
    case CM_ISSHORTCUT: M.Result = IsShortCut(M) ? 1 : 0; break;
    default: TScrollingWinControl::Dispatch(M); break;
  }
}

void TCustomForm::WMActivate(TMessage& M) {
  if (LOWORD(M.WParam) != WA_INACTIVE) {
    // Activating a form first activates the application if it was inactive.
    if (!Application()->Active()) SendMessage(Application()->Handle(), WM_ACTIVATEAPP, TRUE, 0);
    active_ = true;
    Screen()->SetActiveForm(this);
    Activate();
    TWinControl* target = FocusedControl();
    // The remembered control is used only if it can still take the focus and is still on the form;
    // otherwise the first control found takes it, and failing that the form itself.
    if (!target || !target->CanFocus() || !ContainsControl(target)) target = FindNextControl(nullptr, true, true, false);
    if (target && target->CanFocus()) ::SetFocus(target->Handle());
    else ::SetFocus(handle_);
  } else {
    active_ = false;
    Deactivate();
    // Activation leaving the program's forms deactivates the application.
    HWND other = reinterpret_cast<HWND>(M.LParam);
    if (!other || !dynamic_cast<TCustomForm*>(FindControl(GetAncestorRoot(other)))) {
      if (Application()->Active()) SendMessage(Application()->Handle(), WM_ACTIVATEAPP, FALSE, 0);
    }
  }
}

void TCustomForm::Activate() {
  if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}

// Routes the system close through Close, so OnCloseQuery and OnClose apply.
void TCustomForm::WMClose(TMessage&) { Close(); }

void TCustomForm::CMRelease(TMessage&) {
  // The form's own message: every handler that asked for the release has returned.
  delete this;
}

void TCustomForm::Release() {
  // With a window, the deletion is posted, so it happens only after the handlers now running have
  // returned; without one, the form is deleted at once. Either way the form must have been created
  // with new.
  if (HandleAllocated()) PostMessage(handle_, CM_RELEASE, 0, 0);
  else delete this;
}

bool TCustomForm::CloseQuery() {
  // An MDI form asks each child first; the first refusal stops the close.
  if (form_style_ == TFormStyle::fsMDIForm) {
    for (int i = 0; i < MDIChildCount(); ++i) {
      if (!MDIChildren(i)->CloseQuery()) return false;
    }
  }
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::DoClose(TCloseAction& Action) {
  if (OnClose) OnClose(this, Action);
}

void TCustomForm::Close() {
  // During a modal run, closing only sets mrCancel; ModalLoop then does the closing through
  // CloseModal.
  if (modal_) {
    modal_result_ = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  // The default action hides the form; an MDI child is minimised instead.
  TCloseAction action = form_style_ == TFormStyle::fsMDIChild ? TCloseAction::caMinimize : TCloseAction::caHide;
  DoClose(action);
  if (action == TCloseAction::caNone) return;
  // Closing the main form ends the application; the form itself is hidden or minimised only when
  // the action is caFree, which releases it.
  if (Application()->MainForm() == this) {
    Application()->Terminate();
    if (action != TCloseAction::caFree) return;
  }
  switch (action) {
    case TCloseAction::caHide: Hide(); break;
    case TCloseAction::caMinimize: SetWindowState(TWindowState::wsMinimized); break;
    case TCloseAction::caFree: Release(); break;
    default: break;
  }
}

// ---- TCustomForm: a modal run --------------------------------------------------------------------

TModalResult TCustomForm::ShowModal() {
  // Throws for a visible, disabled or already modal form.
  if (Visible() || !Enabled() || modal_) throw EInvalidOperation("Cannot make a visible window modal");
  // No dispatch guard here: the loop ends when the form is freed, which the weak link sees.
  const TWeak<TCustomForm> self(this);
  Application()->CancelHint();
  // Any mouse capture is cancelled and released, so no drag outlives the switch to the dialog.
  if (GetCapture()) SendMessage(GetCapture(), WM_CANCELMODE, 0, 0);
  ReleaseCapture();
  modal_ = true;
  modal_result_ = mrNone;
  TModalState state;
  // The other forms are collected and disabled before the dialog is shown, so none can take input
  // meanwhile.
  DisableOthers(state);
  TModalResult result = mrCancel;
  try {
    Show();
    result = ModalLoop(self);
  } catch (...) {
    // Restoring on both paths re-enables the other forms even when the run throws.
    RestoreAfterModal(state, self);
    throw;
  }
  RestoreAfterModal(state, self);
  return result;
}

void TCustomForm::DisableOthers(TModalState& State) {
  for (int i = 0; i < Screen()->FormCount(); ++i) {
    TCustomForm* f = Screen()->Forms(i);
    // Only forms that are visible and enabled now are recorded, so forms that were already
    // disabled stay disabled afterwards.
    if (f != this && f->HandleAllocated() && IsWindowVisible(f->Handle()) && IsWindowEnabled(f->Handle())) {
      State.disabled.push_back(f->Handle());
    }
  }
  // The dialog needs its window before its owner can be changed.
  HandleNeeded();
  HWND dialog = handle_;
  State.previous_owner = GetWindow(dialog, GW_OWNER);
  State.owner = ModalOwner();
  // The window that was active owns the dialog while it is up: the desktop keeps the dialog
  // above it, and a press on it (disabled below) brings the dialog back to the front.
  if (State.owner && State.owner != State.previous_owner) {
    // Setting GWLP_HWNDPARENT on a top-level window changes its owner.
    SetWindowLongPtr(dialog, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(State.owner));
  }
  // Disabling comes last, after the owner has been chosen from the active window.
  for (HWND h : State.disabled) EnableWindow(h, FALSE);
}

void TCustomForm::RestoreAfterModal(const TModalState& State, const TWeak<TCustomForm>& Self) {
  for (HWND h : State.disabled) {
    // Forms freed during the run are skipped.
    if (IsWindow(h)) EnableWindow(h, TRUE);
  }
  // The owner is put back only if it was changed and the form still has its window.
  if (Self && Self->HandleAllocated() && State.owner && State.owner != State.previous_owner) {
    SetWindowLongPtr(Self->Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(State.previous_owner));
  }
  if (Self) {
    Self->modal_ = false;
    Self->Hide();
  }
}

// Returns the active window if it is usable, else the main form's window if that is usable, else
// nullptr. Usable means a visible top-level window other than the dialog itself.
HWND TCustomForm::ModalOwner() const {
  if (Parent() || MDIParent()) return nullptr;  // not a top-level
  auto usable = [this](HWND h) {
    return h && h != handle_ && IsWindowVisible(h) && !(GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD);
  };
  HWND active = GetActiveWindow();
  if (usable(active)) return active;
  auto* main = dynamic_cast<TCustomForm*>(Application()->MainForm());
  HWND mainHandle = main && main->HandleAllocated() ? main->Handle() : nullptr;
  return usable(mainHandle) ? mainHandle : nullptr;
}

TModalResult TCustomForm::ModalLoop(const TWeak<TCustomForm>& Self) {
  // One message per turn; the weak link is checked after each one, since any handler may delete
  // the form.
  while (Self) {
    Application()->HandleMessage();
    if (!Self) break;
    // Ending the application cancels the dialog.
    if (Application()->Terminated()) Self->modal_result_ = mrCancel;
    if (Self->modal_result_ != mrNone) {
      Self->CloseModal();
      if (!Self) break;
      // CloseModal clears the result when the close is refused; the loop then keeps running.
      if (Self->modal_result_ != mrNone) break;
    }
    // A form that lost its window cannot be shown, so the run ends as cancelled.
    if (!Self->HandleAllocated()) {
      Self->modal_result_ = mrCancel;
      break;
    }
  }
  return Self ? Self->modal_result_ : mrCancel;
}

void TCustomForm::CloseModal() {
  TCloseAction action = TCloseAction::caNone;
  // A refusal by CloseQuery, or caNone from OnClose, clears the result and keeps the dialog up.
  // caFree posts the release, and ModalLoop sees the deletion once that message arrives. caHide
  // keeps the result, and RestoreAfterModal does the hiding.
  if (CloseQuery()) {
    action = TCloseAction::caHide;
    DoClose(action);
  }
  if (action == TCloseAction::caNone) modal_result_ = mrNone;
  else if (action == TCloseAction::caFree) Release();
}

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}

void TCustomForm::PaintWindow(HDC DC) {
  if (!OnPaint) return;
  // The form's canvas draws on DC, with the form's font, only for the handler's call.
  TCanvasPaintScope scope(canvas_.get(), DC, Font());
  OnPaint(this);
}

bool TCustomForm::IsShortCut(TMessage& M) {
  bool handled = false;
  // OnShortCut is asked first; the main menu only when the handler leaves the key.
  if (OnShortCut) OnShortCut(M, handled);
  if (handled) return true;
  if (menu_ && menu_->IsShortCut(static_cast<WORD>(M.WParam), KeyboardStateToShiftState())) return true;
  return false;
}

void TCustomForm::WMKeyDown(TMessage& M) { TScrollingWinControl::WMKeyDown(M); }

void TCustomForm::CMDialogKey(TMessage& M) {
  const WORD key = static_cast<WORD>(M.WParam);
  const TShiftState shift = KeyboardStateToShiftState();
  // Keys with Alt or Ctrl go straight to the base class.
  if (shift.Contains(TShiftStateFlag::ssAlt) || shift.Contains(TShiftStateFlag::ssCtrl)) {
    TScrollingWinControl::CMDialogKey(M);
    return;
  }
  TWinControl* active = ActiveControl();
  switch (key) {
    case VK_TAB:
      // Tab moves through the whole form, and Shift+Tab moves backwards.
      SelectNext(active, !shift.Contains(TShiftStateFlag::ssShift), true);
      M.Result = 1;
      return;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      // The arrow keys move among the active control's siblings in its parent; right and down move
      // forward.
      if (active && active->Parent()) {
        active->Parent()->SelectNext(active, key == VK_RIGHT || key == VK_DOWN, false);
        M.Result = 1;
        return;
      }
      break;
    default:
      break;
  }
  TScrollingWinControl::CMDialogKey(M);
}

// ---- MDI --------------------------------------------------------------------------------------------

int TCustomForm::MDIChildCount() const {
  int n = 0;
  // Only links whose forms still exist are counted.
  for (auto& f : mdi_children_) n += f ? 1 : 0;
  return n;
}

// The index counts only live links, the same ones MDIChildCount counts.
TCustomForm* TCustomForm::MDIChildren(int I) const {
  for (auto& f : mdi_children_) {
    if (!f) continue;
    if (I-- == 0) return f.Get();
  }
  throw EListError("List index out of bounds (" + std::to_string(I) + ")");
}

TCustomForm* TCustomForm::ActiveMDIChild() const {
  if (!client_handle_) return nullptr;
  // The top visible child window of the client area.
  for (HWND h = GetWindow(client_handle_, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    if (!IsWindowVisible(h)) continue;
    if (auto* f = dynamic_cast<TCustomForm*>(FindControl(h))) return f;
  }
  return nullptr;
}

void TCustomForm::Tile() {
  std::vector<TCustomForm*> list;
  for (auto& f : mdi_children_) {
    if (f && f->Visible() && f->WindowState() != TWindowState::wsMinimized) list.push_back(f.Get());
  }
  if (list.empty() || !client_handle_) return;
  TRect r;
  GetClientRect(client_handle_, &r);
  const int n = static_cast<int>(list.size());
  for (int i = 0; i < n; ++i) {
    // Splits the client area evenly. For example, a height of 600 and 3 children give strips 200
    // high at y 0, 200 and 400; the pixels left over by the division stay empty.
    if (TileMode == TTileMode::tbHorizontal) {
      const int h = r.Height() / n;
      list[static_cast<std::size_t>(i)]->SetBounds(0, i * h, r.Width(), h);
    } else {
      const int w = r.Width() / n;
      list[static_cast<std::size_t>(i)]->SetBounds(i * w, 0, w, r.Height());
    }
  }
}

void TCustomForm::Cascade() {
  if (!client_handle_) return;
  TRect r;
  GetClientRect(client_handle_, &r);
  int i = 0;
  for (auto& f : mdi_children_) {
    if (!f || !f->Visible() || f->WindowState() == TWindowState::wsMinimized) continue;
    const int offset = i * kCascadeStep;
    // Each child gets three quarters of the client area, at least 100 by 60. For example, 800 by
    // 600 gives 600 by 450 at offsets 0, 24 and 48, each raised above the one before.
    f->SetBounds(offset, offset, std::max(r.Width() * 3 / 4, 100), std::max(r.Height() * 3 / 4, 60));
    f->BringToFront();
    ++i;
  }
}

void TCustomForm::ArrangeIcons() {
  if (!client_handle_) return;
  TRect r;
  GetClientRect(client_handle_, &r);
  int x = 0;
  for (auto& f : mdi_children_) {
    if (!f || f->WindowState() != TWindowState::wsMinimized) continue;
    // Minimised children are lined up left to right along the bottom edge of the client area.
    f->SetBounds(x, r.Bottom - f->Height(), f->Width(), f->Height());
    x += f->Width();
  }
}

void TCustomForm::Next() {
  if (TCustomForm* active = ActiveMDIChild()) {
    // Sending the active child to the bottom makes the next one in z-order the top.
    SetWindowPos(active->Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

void TCustomForm::Previous() {
  if (!client_handle_) return;
  HWND last = nullptr;
  // Keeps the last visible form window in z-order, the bottom one, and raises it to the top.
  for (HWND h = GetWindow(client_handle_, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    if (IsWindowVisible(h) && FindControl(h)) last = h;
  }
  if (last) SetWindowPos(last, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// ---- TMonitor, TScreen ------------------------------------------------------------------------------

TRect TMonitor::BoundsRect() const {
  MONITORINFO info;
  GetMonitorInfo(static_cast<HMONITOR>(handle_), &info);
  return info.rcMonitor;
}

TRect TMonitor::WorkareaRect() const {
  MONITORINFO info;
  GetMonitorInfo(static_cast<HMONITOR>(handle_), &info);
  return info.rcWork;
}

bool TMonitor::Primary() const {
  MONITORINFO info;
  GetMonitorInfo(static_cast<HMONITOR>(handle_), &info);
  return (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
}

TScreen* Screen() {
  // Created on the first call and kept for the life of the program.
  static TScreen* screen = new TScreen(nullptr);
  return screen;
}

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {}
TScreen::~TScreen() = default;

// Adds without checking for duplicates; each form calls this once, from its constructor.
void TScreen::AddForm(TCustomForm* Form) { forms_.push_back(Form); }

void TScreen::RemoveForm(TCustomForm* Form) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), Form), forms_.end());
}

void TScreen::SetActiveForm(TCustomForm* Form) {
  if (active_form_.Get() == Form) return;
  active_form_ = Form;
  // The active form moves to the front of the list, as the forms' z-order goes.
  auto it = std::find(forms_.begin(), forms_.end(), Form);
  // rotate moves the form to the front and keeps the others in order: [A, B, C] with C activated
  // becomes [C, A, B].
  if (it != forms_.end()) std::rotate(forms_.begin(), it, it + 1);
  if (OnActiveFormChange) OnActiveFormChange(this);
}

TWinControl* TScreen::ActiveControl() const {
  TCustomForm* f = ActiveForm();
  return f ? f->ActiveControl() : nullptr;
}

TCursor TScreen::Cursor() const { return Application()->ScreenCursor(); }

void TScreen::SetCursor(TCursor Value) {
  Application()->SetScreenCursor(Value);
  ::SetCursor(Value == crDefault ? LoadCursor(nullptr, IDC_ARROW) : CursorHandle(Value));
}

int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }

TRect TScreen::WorkAreaRect() const {
  TRect r;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0);
  return r;
}

// At least one monitor is always reported.
int TScreen::MonitorCount() const { return std::max(1, GetSystemMetrics(SM_CMONITORS)); }

TMonitor* TScreen::Monitors(int Index) const {
  if (Index < 0 || Index >= MonitorCount()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  // Monitors are made on demand up to Index, each with index + 1 as its handle; MonitorFromWindow
  // maps a handle back by subtracting one and clamping to the valid range.
  while (static_cast<int>(monitors_.size()) <= Index) {
    const int n = static_cast<int>(monitors_.size());
    monitors_.push_back(std::make_unique<TMonitor>(reinterpret_cast<void*>(static_cast<std::intptr_t>(n + 1)), n));
  }
  return monitors_[static_cast<std::size_t>(Index)].get();
}

TMonitor* TScreen::MonitorFromWindow(HWND Handle) const {
  HMONITOR m = ::MonitorFromWindow(Handle, MONITOR_DEFAULTTONEAREST);
  const int index = static_cast<int>(reinterpret_cast<std::intptr_t>(m)) - 1;
  return Monitors(std::clamp(index, 0, MonitorCount() - 1));
}

TStrings* TScreen::Fonts() const {
  // Built on the first call as a sorted list with duplicates dropped, then kept.
  if (fonts_) return fonts_.get();
  auto list = std::make_unique<TStringList>();
  list->SetSorted(true);
  list->SetDuplicates(TDuplicates::dupIgnore);
  for (const std::string& family : InstalledFontFamilies()) list->Add(family);
  fonts_ = std::move(list);
  return fonts_.get();
}
