/*
 * Keeps the process-wide table of optional system entry points and the fading glow layer.
 * vlUtilsStartup fills the table from the platform once, counted, and the matching last
 * vlUtilsShutdown empties it. Every wrapper reads the table through vlEntryPoints and does
 * nothing, or falls back, when its entry is empty. TvlLayerManager::Show builds a TvlLayerWindow
 * and a per-pixel-alpha bitmap from an image and a mask, and pushes the bitmap at constant alpha
 * 0. It then starts a 25 ms timer whose ticks raise the alpha by a step up to the end value; Hide
 * or destruction stops the timer and frees the window and bitmap.
 */
#include "lib/drawing/vlLayerManager.h"

#include <algorithm>
#include <mutex>

#include "lib/drawing/vlUtils.h"
#include "platform/graphics/Gdi.h"
#include "platform/windowing/Messages.h"
#include "platform/windowing/WindowTree.h"

namespace {

// State shared by every function in this file: the start-up count, the MMX choice recorded at the
// first start-up and the entry points in force.
struct TUnitState {
  int starts = 0;
  bool mmx = false;
  TvlSystemEntryPoints points;
};

// A function-local static, so the state is built on first use whatever order other units start in.
TUnitState& Unit() {
  static TUnitState state;
  return state;
}

// The platform's own functions: every optional entry point exists here.
TvlSystemEntryPoints PlatformEntryPoints() {
  TvlSystemEntryPoints p;
  p.MonitorFromWindow = ::MonitorFromWindow;
  // A captureless lambda converts to a plain function pointer, which lets the platform call fit
  // the table's field type.
  p.GetMonitorInfoA = [](HMONITOR m, MONITORINFO* mi) { return ::GetMonitorInfo(m, mi); };
  p.GetScrollBarInfo = ::GetScrollBarInfo;
  p.SetLayeredWindowAttributes = ::SetLayeredWindowAttributes;
  p.UpdateLayeredWindow = ::UpdateLayeredWindow;
  // Looked up only where the version says it is there; the transparent drawing does not use it.
  if (IsWin2000OrLater()) p.TransparentBlt = ::TransparentBlt;
  return p;
}

constexpr const char* kLayerWindowClass = "TvlLayerWindow";

}  // namespace

const TvlSystemEntryPoints& vlEntryPoints() { return Unit().points; }
// Replaces the whole table by copy. The copy holds until a start-up finds the count at zero and
// puts the platform's entries back.
void vlSetEntryPoints(const TvlSystemEntryPoints& Points) { Unit().points = Points; }

void vlUtilsStartup() {
  TUnitState& u = Unit();
  // Post-increment: only the call that finds the count at 0 does the work. Two start-ups leave
  // starts at 2 with the table resolved once.
  if (u.starts++ > 0) return;
  // The drawing unit's table is chosen before anything here draws; the flag reports that choice
  // rather than asking the processor a second time.
  u.mmx = &vlPixelRoutines() == &vlMMXPixelRoutines();
  u.points = PlatformEntryPoints();
}

void vlUtilsShutdown() {
  TUnitState& u = Unit();
  // A shut-down with no start-up before it does nothing, so the count never goes below 0. Only the
  // call that takes it from 1 to 0 empties the table.
  if (u.starts == 0 || --u.starts > 0) return;
  u.points = TvlSystemEntryPoints{};
}

bool vlMMXInUse() { return Unit().mmx; }

void SetWindowAlpha(HWND Wnd, BYTE Alpha) {
  if (auto f = vlEntryPoints().SetLayeredWindowAttributes) f(Wnd, 0, Alpha, LWA_ALPHA);
}

void UpdateLayeredBitmap(TvlBitmap* Bitmap, BYTE Alpha, HWND Wnd) {
  auto f = vlEntryPoints().UpdateLayeredWindow;
  // Nothing is drawn for a missing entry point, a null or empty bitmap, or a window whose
  // rectangle cannot be read.
  if (!f || !Bitmap || Bitmap->Empty()) return;
  TRect r;
  if (!GetWindowRect(Wnd, &r)) return;
  // The layer is placed at the window's current screen position and the whole bitmap is used from
  // its top-left, so the window takes the bitmap's size.
  TPoint dst{r.Left, r.Top}, src{0, 0};
  TSize size{Bitmap->Width(), Bitmap->Height()};
  BLENDFUNCTION blend;
  blend.BlendOp = AC_SRC_OVER;
  blend.SourceConstantAlpha = Alpha;
  // AC_SRC_ALPHA makes the system apply each pixel's own alpha on top of SourceConstantAlpha.
  blend.AlphaFormat = AC_SRC_ALPHA;
  f(Wnd, nullptr, &dst, &size, Bitmap->DC(), &src, 0, &blend, ULW_ALPHA);
}

void ImageMaskToAlphaBitmap(TBitmap* Image, TBitmap* Mask, TvlBitmap* Dest) {
  if (!Image || !Mask || !Dest) return;
  Dest->Assign(Image);
  // Made opaque first, so any pixel SetAlphaFromMask leaves alone stays fully visible; the mask
  // goes through a temporary TvlBitmap copy.
  Dest->SetAlpha(255);
  TvlBitmap mask;
  mask.Assign(Mask);
  SetAlphaFromMask(Dest, &mask);
}

BOOL GetScrollBarInfoSafe(HWND Wnd, LONG idObject, SCROLLBARINFO& Info) {
  if (auto f = vlEntryPoints().GetScrollBarInfo) return f(Wnd, idObject, &Info);
  // Marks the bar invisible, so callers that test rgstate[0] without looking at the 0 result treat
  // the bar as absent.
  Info.rgstate[0] = STATE_SYSTEM_INVISIBLE;
  return 0;
}

// True only with more than one monitor and a monitor-info entry point. GetMonitorWorkArea's
// multi-monitor branch relies on this to call GetMonitorInfoA without checking it.
bool HasMultipleMonitors() { return GetSystemMetrics(SM_CMONITORS) > 1 && vlEntryPoints().GetMonitorInfoA; }

void GetDesktopWorkArea(bool WorkArea, TRect& R) {
  if (WorkArea) {
    SystemParametersInfo(SPI_GETWORKAREA, 0, &R, 0);
  } else {
    R = TRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
}

void GetMonitorWorkArea(HWND Wnd, bool WorkArea, TRect& R) {
  if (!HasMultipleMonitors()) {
    GetDesktopWorkArea(WorkArea, R);
    return;
  }
  const TvlSystemEntryPoints& p = vlEntryPoints();
  // Without the monitor lookup, R is left as the caller passed it.
  if (!p.MonitorFromWindow) return;
  HMONITOR m = p.MonitorFromWindow(Wnd, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info;
  if (!p.GetMonitorInfoA(m, &info)) return;  // the caller's rectangle stays
  R = WorkArea ? info.rcWork : info.rcMonitor;
}

// ---- TvlLayerWindow ----------------------------------------------------------------------------

LRESULT TvlLayerWindow::WndProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  // Answering MA_NOACTIVATE keeps a click on the glow from activating it and taking the focus
  // away.
  if (msg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  return DefWindowProc(h, msg, w, l);
}

TvlLayerWindow::TvlLayerWindow(TComponent* AOwner) : TComponent(AOwner) {
  // The class is registered once per process; every later layer window reuses it.
  static std::once_flag registered;
  std::call_once(registered, [] {
    WNDCLASS cls;
    cls.style = CS_SAVEBITS;
    cls.lpfnWndProc = WndProc;
    cls.lpszClassName = kLayerWindowClass;
    RegisterClass(&cls);
  });
  // A zero-size popup with no owner; SetBounds and the manager's SetWindowPos give it its place
  // and size later. WS_EX_TRANSPARENT lets mouse input pass to the windows below.
  handle_ = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT, kLayerWindowClass, "", WS_POPUP, 0, 0, 0, 0,
                           nullptr, nullptr, nullptr, nullptr);
}

TvlLayerWindow::~TvlLayerWindow() {
  if (handle_) DestroyWindow(handle_);
}

void TvlLayerWindow::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // Moves and sizes only; the z-order, activation and painting stay as they are.
  SetWindowPos(handle_, nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

// ---- TvlLayerManager ---------------------------------------------------------------------------

TvlLayerManager::TvlLayerManager(TComponent* AOwner) : TComponent(AOwner) {
  Timer = new TTimer(this);  // owned through the component tree
  Timer->SetEnabled(false);
  // With an end of 255 the step is 25, and the fade reaches 255 on the eleventh tick, about 275
  // ms.
  Timer->SetInterval(25);
  Timer->OnTimer = [this](TObject* Sender) { TimerTick(Sender); };
}

TvlLayerManager::~TvlLayerManager() {
  // The timer is stopped first, so no tick can run against the layer that FreeLayer releases.
  StopTimer();
  FreeLayer();
  // The timer is freed with the other owned components.
}

void TvlLayerManager::FreeLayer() {
  Bmp.reset();
  delete LayerWindow;  // a component the manager owns: deleting it takes it off the owner's list
  LayerWindow = nullptr;
}

void TvlLayerManager::Show(int X, int Y, TBitmap* AImage, TBitmap* AImageMask, int AAlphaBlendValue) {
  // A null image or mask, or no layered windows, leaves any layer already shown as it is.
  if (!IsWin2000OrLater() || !AImage || !AImageMask) return;
  // Hide stops the timer and destroys a visible layer; FreeLayer also covers a window left while
  // IsVisible was false.
  if (IsVisible) Hide();
  IsVisible = true;
  FreeLayer();
  LayerWindow = new TvlLayerWindow(this);
  HWND h = LayerWindow->Handle();
  LayerWindow->SetBounds(X, Y, AImage->Width(), AImage->Height());
  // WS_EX_LAYERED must be on before UpdateLayeredBitmap reaches UpdateLayeredWindow with this
  // handle.
  SetWindowLongPtr(h, GWL_EXSTYLE, GetWindowLongPtr(h, GWL_EXSTYLE) | WS_EX_LAYERED);
  Bmp = std::make_unique<TvlBitmap>();
  ImageMaskToAlphaBitmap(AImage, AImageMask, Bmp.get());
  // Pushed at constant alpha 0, so the window appears fully transparent until the ticks raise it.
  UpdateLayeredBitmap(Bmp.get(), 0, h);
  // SWP_NOSIZE keeps the size set by SetBounds. The z-order follows TopMostMode as it is at the
  // moment of showing.
  SetWindowPos(h, TopMostMode ? HWND_TOPMOST : HWND_NOTOPMOST, X, Y, 0, 0,
               SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  EndAlphaBlendValue = std::clamp(AAlphaBlendValue, 0, 255);
  // At least 1: a glow under 10 would otherwise never get anywhere and tick for ever.
  StepAlphaBlendValue = std::max(1, EndAlphaBlendValue / 10);
  StartTimer();
}

void TvlLayerManager::Hide() {
  if (!IsWin2000OrLater()) return;
  StopTimer();
  Bmp.reset();
  IsVisible = false;
  if (LayerWindow) {
    SetWindowPos(LayerWindow->Handle(), nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    delete LayerWindow;
    LayerWindow = nullptr;
  }
}

void TvlLayerManager::StartTimer() {
  // Every fade restarts from 0, whatever alpha a previous fade reached.
  BeginAlphaBlendValue = 0;
  Timer->SetEnabled(true);
}

void TvlLayerManager::StopTimer() { Timer->SetEnabled(false); }

void TvlLayerManager::TimerTick(TObject*) {
  // A tick that comes after Hide or FreeLayer does nothing.
  if (!Bmp || !LayerWindow) return;
  // The min keeps the value on the end even when the step does not divide it: an end of 255 with a
  // step of 25 goes 250, then 255.
  BeginAlphaBlendValue = std::min(BeginAlphaBlendValue + StepAlphaBlendValue, EndAlphaBlendValue);
  UpdateLayeredBitmap(Bmp.get(), static_cast<BYTE>(BeginAlphaBlendValue), LayerWindow->Handle());
  // The fade stops once the end is pushed, so the last value shown is exactly the end; an end of 0
  // stops on the first tick.
  if (BeginAlphaBlendValue >= EndAlphaBlendValue) StopTimer();
}
