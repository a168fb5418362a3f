#pragma once
// TvlVelmoraMDIFamily: the MDI family bookkeeping of one form skinner. On an MDI parent it
// watches the shown children (it hears when one is freed), answers the family messages the
// children send, and holds the hook of the MDI client window. On an MDI child it tells the
// parent's skinner what became of the child: shown or hidden, activated, renamed, destroyed.
// Owned by its TvlVelmora, which it asks through THost (and the main form's skinner through its
// THost); GUI thread only.

#include <vector>

#include "platform/controls/Forms.h"
#include "platform/core/Types.h"
#include "platform/windowing/Window.h"

class TComponent;
class TvlSkinMainMenuBar;

class TvlVelmoraMDIFamily {
 public:
  // What the family asks of a form skinner: its own, or the main form's.
  class THost {
   public:
    [[nodiscard]] virtual TCustomForm* Form() const = 0;
    [[nodiscard]] virtual TComponent* HostComponent() = 0;
    [[nodiscard]] virtual bool IsMDIParent() const = 0;
    [[nodiscard]] virtual bool IsMaximizedMDIChild() const = 0;
    [[nodiscard]] virtual TCustomForm* FindMaximizedMDIChild() const = 0;
    [[nodiscard]] virtual TvlSkinMainMenuBar* MainMenuBar() const = 0;
    [[nodiscard]] virtual TvlVelmoraMDIFamily& MDIFamily() = 0;
    // The skinned window state; a destroyed child's becomes normal without moving the form.
    [[nodiscard]] virtual TWindowState WindowState() const = 0;
    virtual void SetWindowState(TWindowState Value) = 0;
    virtual void TakeNormalState() = 0;
    virtual void SendNCPaint() = 0;
    virtual void RefreshFrameSize() = 0;
    // The hooked MDI client window's messages (an MDI parent's).
    virtual LRESULT MDIClientWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) = 0;
    // The main form's window menu, tabs bar and menu bar follow its children.
    virtual void RefreshMainMenuBar() = 0;
    virtual void RefreshMDITabsBar() = 0;
    virtual void UpDateChildActiveInMenu() = 0;
    virtual void UpDateChildCaptionInMenu(TCustomForm* Child) = 0;
    virtual void RefreshMDIBarTab(TCustomForm* Child) = 0;
    virtual void AddChildToMenu(TCustomForm* Child) = 0;
    virtual void DeleteChildFromMenu(TCustomForm* Child) = 0;
    virtual void AddChildToBar(TCustomForm* Child) = 0;
    virtual void DeleteChildFromBar(TCustomForm* Child) = 0;

   protected:
    ~THost() = default;
  };

  explicit TvlVelmoraMDIFamily(THost& Host) : V(Host) {}
  ~TvlVelmoraMDIFamily() { UnhookClient(); }
  TvlVelmoraMDIFamily(const TvlVelmoraMDIFamily&) = delete;
  TvlVelmoraMDIFamily& operator=(const TvlVelmoraMDIFamily&) = delete;

  // The part of the application main form's client area left free by its visible aligned
  // controls (its whole client area when nothing is aligned; empty without a main form).
  [[nodiscard]] static TRect MDIClientArea();

  // Brings an MDI child to the top of the client area as the active one (a minimized child is
  // restored first) and marks it in the main form's window menu and bars.
  static void ShowChild(TCustomForm* Child);

  // ---- On the parent ----

  // A child is maximized (kept up to date from the children's news).
  [[nodiscard]] bool ChildMaximized() const { return FChildMaximized; }
  // The flag is taken as it stands, before the children's next news.
  void RecordChildMaximized(bool Value) { FChildMaximized = Value; }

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
  THost& V;
  bool FChildMaximized = false;
  std::vector<TComponent*> FWatchedChildren;  // shown children, compared only (never used)
  HWND FClientWnd = nullptr;                  // the MDI client window hooked, nullptr before the hook
  WNDPROC FPrevClientProc = nullptr;          // its procedure before the hook
};
