#include "Src/Previewer.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "Src/FFMediaUtils.h"
#include "platform/controls/Application.h"
#include "platform/graphics/Canvas.h"
#include "platform/controls/Forms.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/Messages.h"
#include "platform/windowing/Painting.h"
#include "platform/core/Thread.h"
#include "platform/windowing/WindowTree.h"

// The GUI thread's side of a previewer: the form, the picture it shows and the message hook that
// turns a press on the picture into a caption drag. The queued call that releases it shares it,
// so it may outlive its previewer until the GUI thread gets there.
class TPreviewer::TWindow {
 public:
  TWindow() = default;
  TWindow(const TWindow&) = delete;
  TWindow& operator=(const TWindow&) = delete;
  ~TWindow() { Release(); }

  // Shows APicture, making the form for the first one. Nothing once the user has closed it or
  // the window has been released.
  void Show(TPicture APicture) {
    if (Closed() || FReleased) return;
    FPicture = std::move(APicture);
    if (!FForm) Open(FPicture.Shown());
    FForm->SetCaption(FormatMicroseconds(FPicture.PTS));
    // The window system keeps the new text without drawing it: the caption is drawn anew here.
    RedrawWindow(FForm->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
    FForm->Invalidate();
  }

  // Takes the hook out of the application's chain and frees the form; nothing when there is none.
  void Release() {
    FReleased = true;
    if (TApplication* app = FApplication.Get()) app->RemoveMessageHook(this);
    FApplication = TWeak<TApplication>();
    std::erase(Registry(), this);
    FForm.reset();
  }

  [[nodiscard]] bool Closed() const { return FClosed.load(); }
  [[nodiscard]] TForm* Form() const { return FForm.get(); }

 private:
  // AFirst: the first picture's size as shown.
  void Open(TSize AFirst) {
    FForm.reset(TForm::CreateNew(nullptr));
    FForm->SetBorderStyle(TFormBorderStyle::bsToolWindow);
    FForm->SetBorderIcons(TBorderIcons{TBorderIcon::biSystemMenu});
    FForm->SetColor(clBlack);
    FForm->SetClientWidth(AFirst.cx);
    FForm->SetClientHeight(AFirst.cy);
    Place(AFirst);
    // The close goes ahead (the form hides); the previewer answers false from now on.
    FForm->OnCloseQuery = [this](TObject*, bool&) { FClosed = true; };
    FForm->OnPaint = [this](TObject*) { Paint(); };
    // Keyed, so previewers of engines that end in any order leave the others' hooks in place.
    FApplication = TWeak<TApplication>(Application());
    FApplication->AddMessageHook([this](MSG& AMsg, bool& AHandled) { DragByPicture(AMsg, AHandled); }, this);
    FForm->Show();
  }

  // Sizes and places the form for a first picture of ASize, owned by the main window (kept above
  // it by the desktop, not above every other program).
  void Place(TSize ASize) {
    HWND ownerHandle = nullptr;
    const TRect owner = Owner(&ownerHandle);
    FForm->HandleNeeded();  // the window has its border and caption from here on
    FFirstSize = ASize;
    MoveOffOthers(owner, OpenWindows());
    if (ownerHandle) SetWindowLongPtr(FForm->Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(ownerHandle));
    Registry().push_back(this);
  }

 public:
  // The main window moved: a window that now covers its commands is placed again, off them,
  // sized for its first picture as when it opened.
  void FollowOwner() {
    if (!FForm || !FForm->Visible() || !OwnerCommands()) return;
    const TRect owner = Owner(nullptr);
    const TRect commands = owner.IsEmpty() ? TRect{} : OwnerCommands()();
    const TRect at = FForm->BoundsRect();
    if (commands.IsEmpty() || at.Right <= commands.Left || commands.Right <= at.Left || at.Bottom <= commands.Top ||
        commands.Bottom <= at.Top)
      return;
    std::vector<TRect> others;
    for (TWindow* w : Registry())
      if (w != this && w->FForm && w->FForm->Visible()) others.push_back(w->FForm->BoundsRect());
    MoveOffOthers(owner, others);
    FForm->Invalidate();
  }
  // Every preview window follows its owner's move.
  static void OwnerMovedAll() {
    const std::vector<TWindow*> windows = Registry();
    for (TWindow* w : windows) w->FollowOwner();
  }

 private:
  // The main window's rectangle on the screen while it is shown (empty when not), its handle in
  // AHandle when asked for.
  static TRect Owner(HWND* AHandle) {
    TRect owner;
    if (auto* main = dynamic_cast<TCustomForm*>(Application()->MainForm()); main && main->HandleAllocated()) {
      if (AHandle) *AHandle = main->Handle();
      if (main->Visible()) GetWindowRect(main->Handle(), &owner);
    }
    return owner;
  }
  // Sizes and places the form for its first picture by PlacePreview, off AOwner's commands and
  // the windows AOthers.
  void MoveOffOthers(const TRect& AOwner, const std::vector<TRect>& AOthers) {
    FForm->SetClientWidth(FFirstSize.cx);
    FForm->SetClientHeight(FFirstSize.cy);
    const TSize frame{FForm->Width() - FForm->ClientWidth(), FForm->Height() - FForm->ClientHeight()};
    const TRect commands = !AOwner.IsEmpty() && OwnerCommands() ? OwnerCommands()() : TRect{};
    const TPreviewPlacement place = PlacePreview(FFirstSize, frame, Screen()->WorkAreaRect(), AOwner, commands, AOthers);
    FScale = place.Scale;
    FForm->SetBoundsRect(place.Window);
  }

  void Paint() {
    TBitmap* picture = FPicture.Bitmap.get();
    if (!picture) return;
    const TSize shown = FPicture.Shown();
    if (FScale >= 1 && shown.cx == picture->Width() && shown.cy == picture->Height()) {
      FForm->Canvas()->Draw(0, 0, picture);
      return;
    }
    const int w = std::max(1, static_cast<int>(shown.cx * FScale + 0.5));
    const int h = std::max(1, static_cast<int>(shown.cy * FScale + 0.5));
    FForm->Canvas()->StretchDraw(TRect{0, 0, w, h}, picture);
  }

  // The preview windows shown now (GUI thread), so a new one is placed off the others.
  static std::vector<TWindow*>& Registry() {
    static std::vector<TWindow*> windows;
    return windows;
  }
  static std::vector<TRect> OpenWindows() {
    std::vector<TRect> open;
    for (TWindow* w : Registry())
      if (w->FForm && w->FForm->Visible()) open.push_back(w->FForm->BoundsRect());
    return open;
  }


  // A left press on the picture moves the window as a press on its caption would.
  void DragByPicture(MSG& AMsg, bool& AHandled) {
    if (AMsg.message != WM_LBUTTONDOWN || !FForm || !FForm->HandleAllocated() || AMsg.hwnd != FForm->Handle())
      return;
    AHandled = true;
    SendMessage(AMsg.hwnd, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(AMsg.pt.X, AMsg.pt.Y));
  }

  std::unique_ptr<TForm> FForm;
  TPicture FPicture;  // the picture on show (the form paints it)
  TWeak<TApplication> FApplication;  // the application whose message chain holds the hook
  std::atomic<bool> FClosed{false};  // set on the GUI thread, read by PaintFrame anywhere
  bool FReleased = false;
  double FScale = 1;  // client size / size of the first picture as shown
  TSize FFirstSize;   // the size of the first picture as shown
};

namespace {

// The largest scale (at most 1) at which a picture with its frame fits ASpace.
double FitScale(TSize APicture, TSize AFrame, TSize ASpace) {
  if (APicture.cx <= 0 || APicture.cy <= 0) return 0;
  const double sx = static_cast<double>(ASpace.cx - AFrame.cx) / APicture.cx;
  const double sy = static_cast<double>(ASpace.cy - AFrame.cy) / APicture.cy;
  return std::clamp(std::min(sx, sy), 0.0, 1.0);
}

long long Overlap(const TRect& A, const TRect& B) {
  const long long w = std::min(A.Right, B.Right) - std::max(A.Left, B.Left);
  const long long h = std::min(A.Bottom, B.Bottom) - std::max(A.Top, B.Top);
  return w > 0 && h > 0 ? w * h : 0;
}

// A space windows are tiled in: each window of Size, its picture at Scale; tiles start at the
// corner (FromRight, FromBottom) and go along rows (Rows) or columns away from it.
struct TSpace {
  TRect Area;
  double Scale = 1;
  TSize Size;
  bool FromRight = false, FromBottom = false, Rows = true;
};

TSpace SpaceFor(TSize APicture, TSize AFrame, const TRect& AArea, double AScale) {
  TSpace space;
  space.Area = AArea;
  space.Scale = AScale;
  space.Size = TSize{static_cast<int>(APicture.cx * AScale + 0.5) + AFrame.cx,
                     static_cast<int>(APicture.cy * AScale + 0.5) + AFrame.cy};
  return space;
}

// The places for a window in ASpace, nearest its starting corner first (along its rows or its
// columns): the tiles of a grid from that corner, and the places beside each of AObstacles, so a
// window also fits in the room the obstacles leave. Each lies inside the space's area (at its
// top left where the window is larger).
std::vector<TRect> Places(const TSpace& ASpace, const std::vector<TRect>& AObstacles) {
  const TRect& a = ASpace.Area;
  const int w = ASpace.Size.cx, h = ASpace.Size.cy;
  std::vector<int> xs, ys;
  for (int x = a.Left; x + w <= a.Right; x += std::max(1, w)) xs.push_back(x);
  for (int x = a.Right - w; x >= a.Left; x -= std::max(1, w)) xs.push_back(x);
  for (int y = a.Top; y + h <= a.Bottom; y += std::max(1, h)) ys.push_back(y);
  for (int y = a.Bottom - h; y >= a.Top; y -= std::max(1, h)) ys.push_back(y);
  for (const TRect& o : AObstacles) {
    for (int x : {o.Right, o.Left - w})
      if (x >= a.Left && x + w <= a.Right) xs.push_back(x);
    for (int y : {o.Bottom, o.Top - h})
      if (y >= a.Top && y + h <= a.Bottom) ys.push_back(y);
  }
  if (xs.empty()) xs.push_back(a.Left);
  if (ys.empty()) ys.push_back(a.Top);
  for (std::vector<int>* v : {&xs, &ys}) {
    std::sort(v->begin(), v->end());
    v->erase(std::unique(v->begin(), v->end()), v->end());
  }
  // How far a place lies from the starting corner, across and along the space's rows or columns.
  const auto distance = [&](const TRect& P) {
    const int dx = ASpace.FromRight ? a.Right - P.Right : P.Left - a.Left;
    const int dy = ASpace.FromBottom ? a.Bottom - P.Bottom : P.Top - a.Top;
    return ASpace.Rows ? std::pair{dy, dx} : std::pair{dx, dy};
  };
  std::vector<TRect> out;
  for (int x : xs)
    for (int y : ys) out.push_back(TRect{x, y, x + w, y + h});
  std::stable_sort(out.begin(), out.end(), [&](const TRect& A, const TRect& B) { return distance(A) < distance(B); });
  return out;
}

// The strips of AWork beside, below and above AOwner in which a picture is of use, each tiled
// from the owner's side outwards, the strip giving the largest picture first.
std::vector<TSpace> Strips(TSize APicture, TSize AFrame, const TRect& AWork, const TRect& AOwner) {
  constexpr int kSmallest = 160;  // narrower pictures are no use
  TSpace right, left, below, above;
  right.Area = TRect{std::max(AWork.Left, AOwner.Right), AWork.Top, AWork.Right, AWork.Bottom};
  right.Rows = false;
  left.Area = TRect{AWork.Left, AWork.Top, std::min(AWork.Right, AOwner.Left), AWork.Bottom};
  left.FromRight = true;
  left.Rows = false;
  below.Area = TRect{AWork.Left, std::max(AWork.Top, AOwner.Bottom), AWork.Right, AWork.Bottom};
  below.FromRight = AOwner.Left + AOwner.Right > AWork.Left + AWork.Right;  // from under the owner
  above.Area = TRect{AWork.Left, AWork.Top, AWork.Right, std::min(AWork.Bottom, AOwner.Top)};
  above.FromBottom = true;
  above.FromRight = below.FromRight;
  std::vector<TSpace> out;
  for (TSpace strip : {right, left, below, above}) {
    if (strip.Area.IsEmpty()) continue;
    const double scale = FitScale(APicture, AFrame, TSize{strip.Area.Width(), strip.Area.Height()});
    if (scale * APicture.cx < std::min(kSmallest, APicture.cx)) continue;
    const TSpace sized = SpaceFor(APicture, AFrame, strip.Area, scale);
    strip.Scale = sized.Scale;
    strip.Size = sized.Size;
    out.push_back(strip);
  }
  std::stable_sort(out.begin(), out.end(), [](const TSpace& A, const TSpace& B) { return A.Scale > B.Scale; });
  return out;
}

}  // namespace

TPreviewPlacement PlacePreview(TSize APicture, TSize AFrame, const TRect& AWorkArea, const TRect& AOwner,
                               const TRect& ACommands, const std::vector<TRect>& AOpen) {
  const bool owned = !AOwner.IsEmpty() && Overlap(AOwner, AWorkArea) > 0;
  if (!owned) {
    // The work area; the first window centred in it, the next ones tiled from its top left.
    const TSpace work = SpaceFor(APicture, AFrame, AWorkArea,
                                 FitScale(APicture, AFrame, TSize{AWorkArea.Width(), AWorkArea.Height()}));
    const TSize size = work.Size;
    const TPoint centre{AWorkArea.Left + (AWorkArea.Width() - size.cx) / 2,
                        AWorkArea.Top + (AWorkArea.Height() - size.cy) / 2};
    std::vector<TRect> places{TRect{centre.X, centre.Y, centre.X + size.cx, centre.Y + size.cy}};
    for (const TRect& place : Places(work, AOpen)) places.push_back(place);
    TRect best = places.front();
    long long least = -1;
    for (const TRect& place : places) {
      long long covered = 0;
      for (const TRect& open : AOpen) covered += Overlap(place, open);
      if (least < 0 || covered < least) {
        least = covered;
        best = place;
      }
    }
    return TPreviewPlacement{best, work.Scale};
  }
  // Beside the owner where a strip takes a useful picture; else at most half the work area,
  // tiled from the work area's corner farthest from the owner's commands (or the owner).
  std::vector<TSpace> spaces = Strips(APicture, AFrame, AWorkArea, AOwner);
  TSpace corner = SpaceFor(APicture, AFrame, AWorkArea,
                           FitScale(APicture, AFrame, TSize{AWorkArea.Width() / 2, AWorkArea.Height() / 2}));
  const TRect& keep = ACommands.IsEmpty() ? AOwner : ACommands;
  corner.FromRight = keep.Left + keep.Right <= AWorkArea.Left + AWorkArea.Right;
  corner.FromBottom = keep.Top + keep.Bottom <= AWorkArea.Top + AWorkArea.Bottom;
  spaces.push_back(corner);
  // The first place that covers neither the commands nor an open preview (and, in a strip, not
  // the owner); failing that, the one that covers the least of them, the commands weighing most.
  std::vector<TRect> obstacles = AOpen;
  if (!ACommands.IsEmpty()) obstacles.push_back(ACommands);
  TPreviewPlacement best;
  long long least = -1;
  for (const TSpace& space : spaces)
    for (const TRect& place : Places(space, obstacles)) {
      long long covered = Overlap(place, ACommands) * (1LL << 24);
      for (const TRect& open : AOpen) covered += Overlap(place, open);
      if (least < 0 || covered < least) {
        least = covered;
        best = TPreviewPlacement{place, space.Scale};
      }
      if (covered == 0) return best;
    }
  return best;
}

TPreviewer::TPreviewer() : FWindow(std::make_shared<TWindow>()) {}

TPreviewer::~TPreviewer() {
  FNews.Revoke();  // no picture is shown from here on (waits for one being shown on the GUI thread)
  // Runs at once on the GUI thread; from another thread it is queued and runs there.
  TThread::Queue(nullptr, [window = FWindow] { window->Release(); });
}

TSize TPreviewer::TPicture::Shown() const {
  const int width = Bitmap ? Bitmap->Width() : 0;
  const double shape = PixelShape > 0 ? PixelShape : 1.0;
  return TSize{std::max(1, static_cast<int>(width * shape + 0.5)), Bitmap ? Bitmap->Height() : 0};
}

bool TPreviewer::PaintFrame(TBitmap* ABitmap, int AFrameNumber, int64_t APTS, double APixelShape) {
  if (Closed()) return false;
  if (!ABitmap || ABitmap->Empty()) return true;
  auto copy = std::make_shared<TBitmap>();
  copy->Assign(ABitmap);
  bool queue = false;
  {
    std::lock_guard<std::mutex> guard(FPendingLock);
    FPending = TPicture{std::move(copy), AFrameNumber, APTS, APixelShape};
    queue = !FQueued;
    FQueued = true;
  }
  if (queue) FNews.QueueInMainThread([this](const TLiveness::TAlive&) { ShowPending(); });
  return true;
}

bool TPreviewer::Closed() const { return FWindow->Closed(); }

TForm* TPreviewer::Form() const { return FWindow->Form(); }

std::function<TRect()>& TPreviewer::OwnerCommands() {
  static std::function<TRect()> area;
  return area;
}

void TPreviewer::SetOwnerCommands(std::function<TRect()> AArea) { OwnerCommands() = std::move(AArea); }

void TPreviewer::OwnerMoved() { TWindow::OwnerMovedAll(); }

void TPreviewer::ShowPending() {
  std::optional<TPicture> picture;
  {
    std::lock_guard<std::mutex> guard(FPendingLock);
    picture.swap(FPending);
    FQueued = false;
  }
  // A handler run by the showing may free this previewer; the window stays until it returns.
  const std::shared_ptr<TWindow> window = FWindow;
  if (picture) window->Show(std::move(*picture));
}
