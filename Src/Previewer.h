#pragma once
// The preview window of a converting engine: a small tool window owned by the main window that
// shows the pictures the engine has just encoded, so the user can watch a conversion. One
// previewer per engine; the engine makes it on its first preview picture and frees it when the
// preview is switched off or the run's resources are released.
//
// Threads: PaintFrame is called on the engine's worker and never waits for the GUI thread. It
// hands a copy of the picture over as a queued call (a newer picture replaces one not shown yet)
// guarded by the previewer's liveness token, and answers from the closed flag, so a slow paint
// never slows a conversion. The form, its message hook and its caption are touched only on the
// GUI thread. The previewer may be destroyed on any thread: the form then goes on the GUI thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <functional>
#include <optional>
#include <vector>

#include "Src/FFUtils.h"
#include "platform/graphics/Bitmap.h"
#include "platform/core/Object.h"

class TForm;

// Where a preview window goes and how its pictures are scaled. The window (client area of the
// picture's size times Scale, plus AFrame for its border and caption) lies inside AWorkArea. With
// an owner (AOwner, the main window; empty: none) it goes in the strips of the work area beside,
// below or above the owner that take a useful picture (the one taking the largest first), scaled
// down to fit its strip keeping the aspect (never enlarged) and tiled from the owner's side
// outwards, so that the previews already open (AOpen, their window rectangles) stay uncovered.
// Where no strip takes one, or no strip has room left, it goes at most half the work area, tiled
// from the work area's corner farthest from the owner's commands ACommands (the buttons that
// must stay reachable, empty: none), and never on them where any place keeps them clear; where
// every place covers something, the one covering least (the commands weighing most). Without
// an owner the first window is centred in the work area and the next ones tiled from its top left.
struct TPreviewPlacement {
  TRect Window;       // screen coordinates
  double Scale = 1;   // client size / picture size, at most 1
};
[[nodiscard]] TPreviewPlacement PlacePreview(TSize APicture, TSize AFrame, const TRect& AWorkArea, const TRect& AOwner,
                                             const TRect& ACommands, const std::vector<TRect>& AOpen);

class TPreviewer : public TObject {
 public:
  // No window yet: the first picture makes it.
  TPreviewer();
  // Pictures not shown yet are dropped; the form and the message hook go on the GUI thread (at
  // once when this runs there, else by a queued call).
  ~TPreviewer() override;
  TPreviewer(const TPreviewer&) = delete;
  TPreviewer& operator=(const TPreviewer&) = delete;

  // Shows ABitmap (copied here: the caller may change it as soon as this returns) with the
  // caption "hh:mm:ss.mmm" of APTS (microseconds; "N/A" for the no-timestamp value), at the shape
  // it is shown at: its pixels APixelShape times as wide as high (an encoder's pixel shape, 16:15
  // for a 4:3 PAL frame; not positive: square). The first picture makes the window, placed and
  // scaled by PlacePreview for that shape (centred on the work area at the picture's size when it
  // fits and no main window is in the way); later pictures of another size are drawn at the
  // top-left corner at the same scale without resizing. A null or empty bitmap shows nothing. Any
  // thread; on the GUI thread the picture is shown before this returns.
  // Returns true while the user has not closed the window, false once they have (nothing is
  // shown then, and the window never comes back for this previewer).
  [[nodiscard]] bool PaintFrame(TBitmap* ABitmap, int AFrameNumber, int64_t APTS, double APixelShape = 1.0);
  // The user has closed the window. Any thread.
  [[nodiscard]] bool Closed() const;
  // The preview form; nullptr until the first picture has been shown. GUI thread.
  [[nodiscard]] TForm* Form() const;

  // The screen rectangle of the main window's commands (its tool bar), which the preview windows
  // leave uncovered, as AArea tells it when a window is placed; nullptr (the start): the main
  // window has none to keep clear. GUI thread, for every previewer of the process.
  static void SetOwnerCommands(std::function<TRect()> AArea);
  // The main window moved (GUI thread): a preview window that now covers its commands is placed
  // again as a new one would be, off them and off the other previews.
  static void OwnerMoved();

 private:
  class TWindow;
  struct TPicture {
    std::shared_ptr<TBitmap> Bitmap;
    int FrameNumber = 0;
    int64_t PTS = 0;  // microseconds
    double PixelShape = 1;  // width of a pixel as shown over its height
    // The picture's size as shown, its pixels made square.
    [[nodiscard]] TSize Shown() const;
  };

  // GUI thread: shows the newest picture handed over.
  void ShowPending();
  // What SetOwnerCommands set. GUI thread.
  static std::function<TRect()>& OwnerCommands();

  std::shared_ptr<TWindow> FWindow;  // GUI thread, but its closed flag is read anywhere

  // The picture handed over and not shown yet, and whether a call to show it is queued.
  std::mutex FPendingLock;
  std::optional<TPicture> FPending;
  bool FQueued = false;

  TLiveness FNews;  // revoked first by the destructor
};
