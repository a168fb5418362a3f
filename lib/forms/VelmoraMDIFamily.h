#pragma once
// TvlVelmoraMDIFamily: the MDI family bookkeeping of one form skinner. On an MDI parent it
// watches the shown children (it hears when one is freed), answers the family messages the
// children send, and holds the hook of the MDI client window. On an MDI child it tells the
// parent's skinner what became of the child: shown or hidden, activated, renamed, destroyed.
// Owned by its TvlVelmora; GUI thread only.

#include <vector>

#include "platform/controls/Forms.h"
#include "platform/core/Types.h"
#include "platform/windowing/Window.h"

class TComponent;
class TvlVelmora;

class TvlVelmoraMDIFamily {
 public:
  explicit TvlVelmoraMDIFamily(TvlVelmora& Owner) : V(Owner) {}
  ~TvlVelmoraMDIFamily() { UnhookClient(); }
  TvlVelmoraMDIFamily(const TvlVelmoraMDIFamily&) = delete;
  TvlVelmoraMDIFamily& operator=(const TvlVelmoraMDIFamily&) = delete;

  // ---- On the parent ----

  // A shown child is watched once: its skinner's parent hears when it is freed.
  void Watch(TCustomForm* Child);
  // True when AComponent was a watched child (then the maximized state is brought up to date
  // unless the parent is going itself).
  bool ChildGone(TComponent* AComponent);
  // WM_vlMDIChildFitClient, WM_vlMDIChildMaximized, WM_vlMDIChildRestored.
  void FamilyMessage(UINT Msg);
  // Takes over the MDI client window's procedure, once per client window; UnhookClient puts the
  // previous one back while the client lives on.
  void HookClient();
  void UnhookClient();
  [[nodiscard]] HWND HookedClient() const { return FClientWnd; }
  // The client window's procedure from before the hook.
  LRESULT CallPrevClientProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) const;

  // ---- On a child: the main form's skinner follows ----

  // Sends Msg to the application's main form; nothing when there is none or it is going.
  void TellMainForm(UINT Msg) const;
  // The child's window goes: the parent no longer counts it as maximized, and its bars follow.
  // False when the owner was freed meanwhile.
  bool ChildDestroyed();
  void ChildActivated() const;
  void ChildCaptionChanged() const;
  // Shown (listed in the window menu and the tabs bar) or hidden (taken out of both).
  void ChildShown(bool Shown) const;
  // The main form's caption shows a maximized child's; its bars and window menu mark the active
  // child.
  void ChildNCActivated() const;

 private:
  TvlVelmora& V;
  std::vector<TComponent*> FWatchedChildren;  // shown children, compared only (never used)
  HWND FClientWnd = nullptr;                  // the MDI client window hooked, nullptr before the hook
  WNDPROC FPrevClientProc = nullptr;          // its procedure before the hook
};
