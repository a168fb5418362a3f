// The form skinner: construction and the window-procedure hook, properties, the window
// procedure, skin changes and the re-skinning of the form's controls. The frame itself is in
// VelmoraFrame.cpp.

#include "lib/forms/Velmora.h"

#include "lib/drawing/vlLayerManager.h"
#include "lib/controls/vlSkinCtrls.h"
#include "lib/controls/vlSkinHint.h"
#include "lib/controls/vlClientInActivePanel.h"
#include "lib/controls/vlSkinCtrlsBars.h"
#include "lib/forms/vlSkinMDITabsBar.h"
#include "lib/forms/vlSkinMainMenuBar.h"
#include "lib/controls/vlTrayIcon.h"
#include "lib/menus/vlSkinMenus.h"
#include "lib/drawing/vlUtils.h"
#include "platform/controls/Application.h"
#include "platform/graphics/Bitmap.h"
#include "platform/core/Exceptions.h"
#include "platform/graphics/Icon.h"
#include "platform/windowing/Input.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/controls/ImageList.h"
#include "platform/controls/Menus.h"
#include "platform/windowing/Painting.h"
#include "platform/controls/Timers.h"
#include "platform/windowing/Window.h"
#include "platform/windowing/WindowTree.h"

namespace {

// GetProductVersion returns this text; nothing else in the file reads it.
constexpr const char* kProductVersion = "1.0";

// The built-in look's caption font: "Arial", bold, height 14.
std::unique_ptr<TFont> CaptionFont(TColor Color) {
  // Each call builds a new font that the caller owns. The constructor builds two that differ only
  // in colour, one for the active caption and one for the inactive caption.
  auto f = std::make_unique<TFont>();
  f->SetName("Arial");
  f->SetHeight(14);
  f->SetStyle(TFontStyles{TFontStyle::fsBold});
  f->SetColor(Color);
  return f;
}

// Works because the platform's eight sizing-border hit codes form one contiguous range, from
// HTLEFT to HTBOTTOMRIGHT. WMSetCursor uses it so that the sizing cursors keep showing over those
// borders.
bool IsSizingHit(LRESULT Hit) { return Hit >= HTLEFT && Hit <= HTBOTTOMRIGHT; }

// The skin-change messages carry the container's pointer in wParam. It is compared by identity
// with FSD and with the menu's skin, and passed on to the children's re-skinning.
TvlSkinData* SkinContainer(const TMessage& M) { return reinterpret_cast<TvlSkinData*>(M.WParam); }

}  // namespace

// A null form, or a form with no TvlVelmora among its components, gives null. If a form has two,
// the one listed first wins.
TvlVelmora* vlFindSkinForm(TCustomForm* Form) {
  if (!Form) return nullptr;
  for (int i = 0; i < Form->ComponentCount(); ++i)
    if (auto* s = dynamic_cast<TvlVelmora*>(Form->Components(i))) return s;
  return nullptr;
}

// ---- Construction and destruction -------------------------------------------------------------

TvlVelmora::TvlVelmora(TComponent* AOwner) : TComponent(AOwner) {
  // Every other method reaches the window through FForm, so any owner that is not a form fails
  // here, before any part is created.
  FForm = dynamic_cast<TCustomForm*>(AOwner);
  if (!FForm) throw EInvalidCast("Invalid class typecast");
  FIsVistaOs = IsVistaOrLater();
  FIsLayerEnabled = IsWin2000OrLater();
  // Order matters below. FBorder keeps references to FTracker and to FIsLayerEnabled's value, and
  // FFadeIn and FStates both take *FBorder, so the border must exist before either of them.
  FMDIFamily = std::make_unique<TvlVelmoraMDIFamily>(*this);
  FLayerManager = new TvlLayerManager(this);
  FMenus = std::make_unique<TvlVelmoraMenus>(*this);
  FLogoBitMap = std::make_unique<TBitmap>();
  FDefCaptionFont = CaptionFont(clBtnText);
  FDefInActiveCaptionFont = CaptionFont(clBtnShadow);
  // All three timers start stopped. ApplySkin and the non-client hit test turn the mouse timer on;
  // the handlers and StopObjectTracking turn it off.
  FMouseTimer = vlNewStoppedTimer(this, 50, [this](TObject*) { MouseTimerTick(); });
  FMorphTimer = vlNewStoppedTimer(this, 25, [this](TObject*) { MorphTimerTick(); });
  FAnimateTimer = vlNewStoppedTimer(this, 25, [this](TObject*) { AnimateTimerTick(); });
  FQuickButtons = std::make_unique<TvlQuickButtonItems>(this);
  FBorder = std::make_unique<TvlVelmoraBorderLayer>(this, *this, FTracker, FIsLayerEnabled);
  FFadeIn = std::make_unique<TvlVelmoraFadeIn>(*this, *FBorder, FIsLayerEnabled);
  FStates = std::make_unique<TvlVelmoraWindowStates>(*this, *FBorder);

  // The form loses its own caption icons because the skin's objects draw the buttons.
  // UpdateFormBorderIcons restores some of them when the form is not skinnable.
  FForm->SetBorderIcons(TBorderIcons{});
  FForm->SetAutoSize(false);
  FForm->SetAutoScroll(false);
  // This replaces any shortcut handler the form had. The destructor sets it back to null and does
  // not restore an earlier handler.
  FForm->OnShortCut = [this](TMessage& Msg, bool& Handled) { FormShortCut(Msg, Handled); };
  // The menus exist before SkinMenu. SkinMenu starts from the same field values that the menu
  // setters below keep in step with it.
  FMenus->CreateMenus();
  SkinMenu = new TvlSkinMenu(this, FForm);
  SkinMenu->AlphaBlend = FMenusAlphaBlend;
  SkinMenu->AlphaBlendValue = FMenusAlphaBlendValue;
  SkinMenu->AlphaBlendAnimation = FMenusAlphaBlendAnimation;
  SkinMenu->MaxMenuItemsInWindow = FMaxMenuItemsInWindow;
  // At design time no hook is installed, so the form keeps the platform's frame.
  if (!Designing()) {
    Hook();
    // A new window asks for its client area again, now through the component.
    if (FForm->HandleAllocated()) FForm->RecreateWnd();
  }
}

TvlVelmora::~TvlVelmora() {
  // Teardown runs in this order: the application and MDI client hooks come off, the caption
  // objects are dropped (which releases any mouse capture they held), and the layered border is
  // hidden, all before the window hook is removed.
  UnhookAppMessages();
  FMDIFamily->UnhookClient();
  ClearObjects();
  FBorder->Hide();
  if (FIcon) DestroyIcon(FIcon);
  // A form being destroyed has taken its window down already; its hook list may be gone.
  if (FForm && !FForm->ComponentState().Contains(TComponentStateFlag::csDestroying)) {
    // The form's shortcut handler was this component's.
    FForm->OnShortCut = nullptr;
    Unhook();
    if (FForm->HandleAllocated()) {
      // The platform draws the frame again: no region, and the client area asked anew.
      FFrame.RemoveRegion(FForm->Handle());
      // SWP_FRAMECHANGED makes the window receive WM_NCCALCSIZE again. The hook is gone by then,
      // so the platform's own procedure computes the client area.
      SetWindowPos(FForm->Handle(), nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
  }
}

void TvlVelmora::Hook() {
  // A nonzero FHookId means the hook is installed, so a second call adds nothing. Unhook resets it
  // to 0.
  if (FHookId) return;
  // The lambda holds this, so it must be removed before the component is gone. The destructor does
  // that unless the form itself is being destroyed.
  FHookId = FForm->AddWindowProcHook([this](TMessage& M, const TWndMethod& Next) { SkinFormWindowProc(M, Next); });
}

void TvlVelmora::Unhook() {
  if (!FHookId) return;
  FForm->RemoveWindowProcHook(FHookId);
  FHookId = 0;
}

bool TvlVelmora::Designing() const { return ComponentState().Contains(TComponentStateFlag::csDesigning); }

void TvlVelmora::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Only removals matter. A component the MDI family recognises as a child ends the checks early,
  // so the references compared after that point are not tested against it.
  if (Operation != TOperation::opRemove) return;
  if (AComponent == FSD) {
    // Nothing of a freed skin stays in use: its objects, the border's pictures, an open menu.
    FSD = nullptr;
    FSkinSupport = false;
    ClearObjects();
    FBorder->Forget();
  }
  // An open skin menu closes when its own skin goes, whether or not that skin is the form's FSD.
  if (SkinMenu && SkinMenu->SkinData == AComponent && SkinMenu->FVisible) SkinMenu->Hide();
  if (AComponent == FMSD) FMSD = nullptr;
  if (FMDIFamily->ChildGone(AComponent)) return;
  if (AComponent == FSystemMenu) FSystemMenu = nullptr;
  if (AComponent == FQuickImageList) FQuickImageList = nullptr;
  if (AComponent == FSkinHint) FSkinHint = nullptr;
  FMenus->Forget(AComponent);
  if (AComponent == FMDITabsBar) FMDITabsBar = nullptr;
  if (AComponent == FInActivePanel) FInActivePanel = nullptr;
  FTray->Forget(AComponent);
  if (AComponent == FStatusBar) FStatusBar = nullptr;
}

// ---- Properties -------------------------------------------------------------------------------

void TvlVelmora::SetSkinData(TvlSkinData* Value) {
  ReplaceReference(FSD, Value, FMSD);
  // The tray menu follows the new skin in every case. FSkinnableForm takes the skin's setting only
  // for forms that are not MDI children.
  FMenus->TrayMenu()->SetSkinData(Value);
  if (FSD && !IsMDIChild()) FSkinnableForm = FSD->SkinnableForm();
  // Loading at design time only stores the reference; nothing is re-skinned.
  if (!Designing()) ApplySkin();
}

void TvlVelmora::SetMenusSkinData(TvlSkinData* Value) { ReplaceReference(FMSD, Value, FSD); }

void TvlVelmora::SetUseRibbon(bool Value) {
  FUseRibbon = Value;
  // Turning the ribbon on at run time drops the skinned frame. Turning it off does not bring the
  // frame back.
  if (Value && !Designing()) SetSkinnableForm(false);
}

void TvlVelmora::SetAlphaBlend(bool Value) {
  if (FAlphaBlend == Value) return;
  FAlphaBlend = Value;
  // The field is always stored. The window style changes only when the component has no state flag
  // set (not loading, designing or destroying) and layered windows are available.
  if (!ComponentState().Empty() || !FIsLayerEnabled) return;
  HWND h = FForm->Handle();
  const auto ex = static_cast<DWORD>(GetWindowLong(h, GWL_EXSTYLE));
  if (Value) {
    // WS_EX_LAYERED is added before the alpha value is applied to the window.
    if (!(ex & WS_EX_LAYERED)) SetWindowLong(h, GWL_EXSTYLE, ex | WS_EX_LAYERED);
    SetWindowAlpha(h, FAlphaBlendValue);
  } else if (ex & WS_EX_LAYERED) {
    SetWindowLong(h, GWL_EXSTYLE, ex & ~WS_EX_LAYERED);
  }
}

void TvlVelmora::SetAlphaBlendValue(BYTE Value) {
  if (FAlphaBlendValue == Value) return;
  FAlphaBlendValue = Value;
  // A new value takes effect on the window only while alpha blending is on. Otherwise it waits for
  // SetAlphaBlend to apply it.
  if (FAlphaBlend && ComponentState().Empty() && FIsLayerEnabled) SetWindowAlpha(FForm->Handle(), Value);
}

void TvlVelmora::SetBorderIcons(TvlBorderIcons Value) {
  FBorderIcons = Value;
  // While loading or designing, the icons are only stored. At run time the caption buttons are
  // rebuilt and the frame is repainted.
  if (Designing() || ComponentState().Contains(TComponentStateFlag::csLoading)) return;
  UpdateCaptionButtons();
  SendNCPaint();
}

void TvlVelmora::SetShowIcon(bool Value) {
  FShowIcon = Value;
  if (Designing() || ComponentState().Contains(TComponentStateFlag::csLoading)) return;
  SendNCPaint();
}

void TvlVelmora::SetMaxMenuItemsInWindow(int Value) {
  // A negative count is ignored. Zero and positive counts are passed on to SkinMenu unchanged.
  if (Value < 0) return;
  FMaxMenuItemsInWindow = Value;
  SkinMenu->MaxMenuItemsInWindow = Value;
}

void TvlVelmora::SetMenusAlphaBlend(bool Value) {
  FMenusAlphaBlend = Value;
  SkinMenu->AlphaBlend = Value;
}

void TvlVelmora::SetMenusAlphaBlendAnimation(bool Value) {
  FMenusAlphaBlendAnimation = Value;
  SkinMenu->AlphaBlendAnimation = Value;
}

void TvlVelmora::SetMenusAlphaBlendValue(BYTE Value) {
  FMenusAlphaBlendValue = Value;
  SkinMenu->AlphaBlendValue = Value;
}

// These three settings live only in SkinMenu, so they depend on the constructor having created it.
int TvlVelmora::DefMenuItemHeight() const { return SkinMenu->FDefaultMenuItemHeight; }
void TvlVelmora::SetDefMenuItemHeight(int Value) { SkinMenu->FDefaultMenuItemHeight = Value; }
TFont* TvlVelmora::DefMenuItemFont() const { return SkinMenu->DefaultMenuItemFont(); }
void TvlVelmora::SetDefMenuItemFont(TFont* Value) { SkinMenu->SetDefaultMenuItemFont(Value); }
bool TvlVelmora::UseSkinFontInMenu() const { return SkinMenu->FUseSkinFont; }
void TvlVelmora::SetUseSkinFontInMenu(bool Value) { SkinMenu->FUseSkinFont = Value; }

void TvlVelmora::SetSkinHint(TvlSkinHint* Value) { ReplaceReference(FSkinHint, Value); }

void TvlVelmora::SetDefCaptionFont(TFont* Value) {
  // Assign copies the font, so the caller keeps its own object. The frame repaints only when
  // FSkinSupport is off, which is the case where the built-in caption look is drawn.
  FDefCaptionFont->Assign(Value);
  if (!Designing() && !ComponentState().Contains(TComponentStateFlag::csLoading) && !FSkinSupport) SendNCPaint();
}

void TvlVelmora::SetDefInActiveCaptionFont(TFont* Value) {
  FDefInActiveCaptionFont->Assign(Value);
  if (!Designing() && !ComponentState().Contains(TComponentStateFlag::csLoading) && !FSkinSupport) SendNCPaint();
}

// The bitmap is copied. A non-empty logo makes WMSize repaint the client area on every size
// change, except on MDI parents.
void TvlVelmora::SetLogoBitMap(TBitmap* Value) { FLogoBitMap->Assign(Value); }

void TvlVelmora::SetQuickImageList(TCustomImageList* Value) { ReplaceReference(FQuickImageList, Value); }

void TvlVelmora::SetQuickButtons(TvlQuickButtonItems* Value) { FQuickButtons->Assign(Value); }

void TvlVelmora::SetSystemMenu(TPopupMenu* Value) { ReplaceReference(FSystemMenu, Value); }

std::string TvlVelmora::GetProductVersion() const { return kProductVersion; }

// ---- Helpers -----------------------------------------------------------------------------------

bool TvlVelmora::IsMDIChild() const { return FForm->FormStyle() == TFormStyle::fsMDIChild; }
bool TvlVelmora::IsMDIParent() const { return FForm->FormStyle() == TFormStyle::fsMDIForm; }
bool TvlVelmora::IsMaximizedMDIChild() const { return IsMDIChild() && WindowState() == TWindowState::wsMaximized; }
bool TvlVelmora::HasBorder() const { return FForm->BorderStyle() != TFormBorderStyle::bsNone; }
// A skin without a frame picture (one that only draws controls) leaves the form its built-in
// frame: composing a frame from an empty picture would take the caption and the borders away.
bool TvlVelmora::SkinUsable() const { return FSD && !FSD->Empty && FSD->FPicture && !FSD->FPicture->Empty(); }

void TvlVelmora::SendNCPaint() {
  // SendMessage paints synchronously before returning. A form without a window yet paints nothing.
  if (FForm->HandleAllocated()) SendMessage(FForm->Handle(), WM_NCPAINT, 0, 0);
}

void TvlVelmora::RepaintForm() {
  if (FForm->HandleAllocated()) FForm->Repaint();
}

bool TvlVelmora::GetFormActive() const {
  // MDI children and parents report the flag that WMNCActivate and WMMouseActivate maintain. Every
  // other form asks the platform through FForm.
  if (PreviewMode) return true;
  if (IsMDIChild() || IsMDIParent()) return FFormActive;
  return FForm->Active();
}

void TvlVelmora::RefreshFrameSize() {
  const int w = FForm->Width();
  // At a form's show this runs with the form visible: a paint at the in-between width would be
  // thrown away at once (a whole paint of a window not seen yet), so only the real width paints.
  const TWeak<TvlVelmora> alive(this);
  FPassingSize = true;
  // The width moves one pixel away and then back, so the frame is laid out again. For example,
  // with width 300 and minimum 200 it goes 299 then 300; with width 200 and minimum 200, 199 would
  // fall below the minimum, so it goes 201 then 200.
  FForm->SetWidth(w - 1 < GetMinWidth() ? w + 1 : w - 1);
  // Resizing can run code that frees this component. In that case FPassingSize and the second
  // resize are skipped.
  if (!alive) return;
  FPassingSize = false;
  FForm->SetWidth(w);
}

bool TvlVelmora::UseLayeredBorder() const { return FBorder->InUse(); }

// ---- Caption objects ----------------------------------------------------------------------------

void TvlVelmora::ClearObjects() {
  // -1 means no object is hot or pressed. Releasing the tracker's capture ensures no cleared
  // object keeps the mouse.
  ObjectList.clear();
  ActiveObject = OldActiveObject = -1;
  FTracker.ReleaseCaptureObject();
}


int TvlVelmora::GetIndex(const std::string& AIDName) const {
  // Linear search that returns the first object with that ID, or -1 when none matches.
  for (std::size_t i = 0; i < ObjectList.size(); ++i)
    if (ObjectList[i]->IDName == AIDName) return static_cast<int>(i);
  return -1;
}


// ---- Applying a skin ------------------------------------------------------------------------------

namespace {

// The form grows to the skin's minimum size (a rolled-up or minimized form keeps the caption's
// height, a minimized one the minimum width too); a form large enough has its frame asked anew.
void FitFormToSkinSize(TvlVelmora& V) {
  TCustomForm* form = V.Form();
  const int minW = V.GetMinWidth(), minH = V.GetMinHeight();
  // For example, a 150x100 form with a 200x120 minimum is set to 200x120 in one SetBounds call. A
  // 150x300 form only widens to 200. A large enough form keeps its size but has its frame laid out
  // anew.
  if (form->Width() < minW && form->Height() < minH)
    form->SetBounds(form->Left(), form->Top(), minW, minH);
  else if (form->Height() < minH)
    form->SetHeight(minH);
  else if (form->Width() < minW)
    form->SetWidth(minW);
  else
    V.RefreshFrameSize();
  // A rolled-up or minimized form is set to exactly the minimum height, even if it was taller.
  if (V.RollUpState() || V.WindowState() == TWindowState::wsMinimized) {
    if (form->Height() != V.GetMinHeight()) form->SetHeight(V.GetMinHeight());
  }
  if (V.WindowState() == TWindowState::wsMinimized && form->Width() != V.GetMinWidth()) form->SetWidth(V.GetMinWidth());
}

}  // namespace

void TvlVelmora::ApplySkin() {
  // The ribbon always wins over a skinned frame.
  if (FUseRibbon) FSkinnableForm = false;
  ActiveObject = OldActiveObject = -1;
  FTracker.ReleaseCaptureObject();
  // FSkinSupport is worked out first, because every branch below depends on it. The layers, menus
  // and border are hidden before the caption objects are rebuilt or cleared.
  FSkinSupport = SkinUsable();
  if (FLayerManager->IsVisible) FLayerManager->Hide();
  FMenus->HideLayer();
  FBorder->HideIfShown();
  if (FSkinSupport && FSkinnableForm) {
    CreateSkinObjects();
    UpdateCaptionButtons();
  } else {
    ClearObjects();
    // Without skin objects the tracker still needs the current size, so that UpdateFormRegion
    // shapes the form at that size.
    FTracker.TakeSize(FForm->Width(), FForm->Height());
    UpdateFormRegion();
  }
  if (FSkinnableForm) {
    // A skinned frame leaves the form no platform icons. The icons are set only when some remain,
    // so an already empty set causes no change on the form.
    if (!FForm->BorderIcons().Empty()) FForm->SetBorderIcons(TBorderIcons{});
  } else {
    UpdateFormBorderIcons();
  }

  FInChangeSkinData = true;
  // FInChangeSkinData is set while the form is fitted to the skin and its layout is redone. It is
  // cleared after OnChangeSkinData has run.
  FitFormToSkinSize(*this);
  FTracker.TakeSize(FForm->Width(), FForm->Height());
  if (FSkinSupport) UpdateSkinLayout();
  if (IsMDIParent()) {
    if (FForm->ClientHandle()) RedrawWindow(FForm->ClientHandle(), nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE);
    TWeak<TvlVelmora> refitted(this);
    RefitMDIChildren();
    // Refitting the children can free this component. After that nothing more of the skinner may
    // be touched.
    if (!refitted) return;
  } else {
    RepaintForm();
  }

  TWeak<TvlVelmora> alive(this);
  UpdateCaptionActive(!IsMaximizedMDIChild());
  if (!alive) return;
  FMouseTimer->SetEnabled(true);
  if (OnChangeSkinData) OnChangeSkinData(this);
  if (!alive) return;
  FInChangeSkinData = false;
  if (!RollUpState()) {
    // ClientWidth and ClientHeight reassert their client size after the frame changed; 0 leaves
    // that dimension alone. A rolled-up form is skipped because its height is the caption's alone.
    if (ClientWidth > 0) FForm->SetClientWidth(ClientWidth);
    if (ClientHeight > 0) FForm->SetClientHeight(ClientHeight);
  }
  // The layered border takes the new skin last, once the size and layout are final.
  FBorder->TakeSkin();
}

void TvlVelmora::UpdateFormBorderIcons() {
  TBorderIcons icons;
  // The system-menu icon comes back only for a form using the platform's frame and not hiding its
  // caption buttons. Minimize and maximize follow FBorderIcons.
  if (!HideCaptionButtons && !FSkinnableForm) icons.Include(TBorderIcon::biSystemMenu);
  if (FBorderIcons.Contains(TvlBorderIcon::biMinimize)) icons.Include(TBorderIcon::biMinimize);
  if (FBorderIcons.Contains(TvlBorderIcon::biMaximize)) icons.Include(TBorderIcon::biMaximize);
  FForm->SetBorderIcons(icons);
}

void TvlVelmora::SetSkinnableForm(bool Value) {
  // The active state is captured before the frame changes, because afterwards MDI forms rely on
  // FFormActive.
  FFormActive = GetFormActive();
  // Design time, and an MDI parent with open children, refuse the change.
  if (Designing() || (IsMDIParent() && FForm->MDIChildCount() > 0)) return;
  bool wasMaximized = false;
  // A maximized form is first brought to normal in the way the current mode keeps that state: the
  // skinner's own record, or the platform's window state. A form that is not an MDI parent is
  // hidden so the change is not seen.
  if (FSkinnableForm && WindowState() == TWindowState::wsMaximized) {
    if (!IsMDIParent()) FForm->Hide();
    FStates->Record(TWindowState::wsNormal);
    wasMaximized = true;
  } else if (!FSkinnableForm && FForm->WindowState() == TWindowState::wsMaximized) {
    FForm->SetWindowState(TWindowState::wsNormal);
    if (!IsMDIParent()) FForm->Hide();
    wasMaximized = true;
  }
  // Even when asked for, a skinned frame is refused while the ribbon is in use.
  FSkinnableForm = Value && !FUseRibbon;
  TWeak<TvlVelmora> alive(this);
  FMDIFamily->HookClient();
  if (!alive) return;
  ApplySkin();
  if (!alive) return;
  vlChangeChildrenSkinData(nullptr, FForm);
  // The hook stays where it is in the form's chain; a form that now uses the platform's frame
  // gets a new window so the platform lays its frame out afresh.
  if (!FSkinnableForm && FIsVistaOs && FForm->HandleAllocated()) FForm->RecreateWnd();
  // The maximized state comes back in the way the new mode keeps it, and the hidden form shows
  // again.
  if (wasMaximized) {
    if (FSkinnableForm)
      FStates->Record(TWindowState::wsMaximized);
    else
      FForm->SetWindowState(TWindowState::wsMaximized);
    if (!IsMDIParent()) FForm->Show();
  }
}

// ---- Skin changes -----------------------------------------------------------------------------------

void TvlVelmora::SkinChangeBegin(TvlSkinData* Container) {
  // An open menu draws from the skin being replaced: it closes first.
  if (SkinMenu->FVisible && SkinMenu->SkinData == Container) {
    TWeak<TvlVelmora> alive(this);
    SkinMenu->Hide();
    if (!alive) return;
  }
  // A change in some other container only closes the menu that draws from it.
  if (Container != FSD) return;
  // The border keeps nothing of the skin being replaced.
  FBorder->Forget();
  // FStopPainting holds off the built-in frame drawing until SkinChanged. The timers stop and the
  // objects are cleared so nothing reads the skin while it is being replaced.
  FStopPainting = true;
  FSkinSupport = false;
  FMouseTimer->SetEnabled(false);
  FMorphTimer->SetEnabled(false);
  FAnimateTimer->SetEnabled(false);
  ClearObjects();
  vlBeforeChildrenSkinChange(Container, FForm);
  if (OnBeforeChangeSkinData) OnBeforeChangeSkinData(this);
}

void TvlVelmora::SkinChanged(TvlSkinData* Container) {
  FStopPainting = false;
  TWeak<TvlVelmora> alive(this);
  // Only the form's own container makes the form re-skin itself.
  if (Container == FSD) ApplySkin();
  // The form's controls that use the changing container follow it, whatever container the
  // form itself uses.
  if (alive) vlChangeChildrenSkinData(Container, FForm);
}

void TvlVelmora::SkinChangeEnd(TvlSkinData* Container) {
  TWeak<TvlVelmora> alive(this);
  // The MDI children are refitted only when the parent's own skin changed. OnAfterChangeSkinData
  // fires for any container.
  if (Container == FSD && IsMDIParent()) RefitMDIChildren();
  if (alive && OnAfterChangeSkinData) OnAfterChangeSkinData(this);
}

// ---- The window procedure's handlers ---------------------------------------------------------------------
// One per message or family of messages; each ends in Next unless it answers the message alone.
// They run inside the form's dispatch, which keeps the form whole until the dispatch ends; the
// skinner is freed only with its form, so it stays whole as well, whatever a call out frees.

void TvlVelmora::WMDestroy(TMessage& M, const TWndMethod& Next) {
  // Timers and the layered border stop before the window goes, so no tick or border reaches a
  // destroyed window.
  FMouseTimer->SetEnabled(false);
  FMorphTimer->SetEnabled(false);
  FAnimateTimer->SetEnabled(false);
  FBorder->Hide();
  // An MDI child's destruction goes on to the form only when the MDI family's ChildDestroyed
  // returns true.
  if (IsMDIChild() && !FMDIFamily->ChildDestroyed()) return;
  Next(M);
}

void TvlVelmora::WMActivate(TMessage& M, const TWndMethod& Next) {
  // The frame work uses the mode the message arrived in, even if the form's own handling changes
  // FSkinnableForm.
  const bool skinnable = FSkinnableForm;
  Next(M);
  if (IsMDIChild()) FMDIFamily->ChildActivated();
  if (IsMDIParent()) RefreshMainMenuBar();
  if (!skinnable) return;
  SendNCPaint();
  if (!IsMaximizedMDIChild()) ResetObjectStates();
  UpdateCaptionActive(!IsMaximizedMDIChild());
}

void TvlVelmora::WMSetText(TMessage& M, const TWndMethod& Next) {
  const bool skinnable = FSkinnableForm;
  Next(M);
  if (IsMDIChild()) FMDIFamily->ChildCaptionChanged();
  if (!skinnable) return;
  if (HasBorder() && !IsMaximizedMDIChild()) SendNCPaint();
}

void TvlVelmora::WMEnterSizeMove() {
  // Snapping starts from the cursor's screen position. Hot objects are reset and the mouse timer
  // stops so no caption button stays lit during the move or size loop.
  if (!FSkinnableForm) return;
  TPoint cursor{};
  GetCursorPos(&cursor);
  FSnap->Begin(cursor);
  ResetObjectStates();
  FMouseTimer->SetEnabled(false);
  ActiveObject = -1;
  FTracker.EnterLoop();
}

void TvlVelmora::WMExitSizeMove() {
  if (!FSkinnableForm) return;
  // The layout is redone only when the tracker reports, for the final bounds, that it is due.
  if (FTracker.ExitLoop(FForm->BoundsRect())) UpdateSkinLayout();
  FMouseTimer->SetEnabled(false);
  ActiveObject = OldActiveObject = -1;
  if (FSkinSupport) SendNCPaint();
  FBorder->Fit();
}

// Over the frame the form's own cursor shows, except on the sizing borders.
void TvlVelmora::WMSetCursor(TMessage& M) {
  if (!FSkinnableForm || !UseFormCursorInNCArea) return;
  // The hit code is the low word of lParam, read as signed. For example, lParam 0x02010002
  // (HTCAPTION with WM_LBUTTONDOWN) becomes 0x02010001 (HTCLIENT), and the high word stays the
  // same. Because the case breaks, the form's handling then sees the client code.
  const auto hit = static_cast<LRESULT>(static_cast<short>(LOWORD(static_cast<std::uintptr_t>(M.LParam))));
  if (!IsSizingHit(hit))
    M.LParam = static_cast<LPARAM>((static_cast<std::uintptr_t>(M.LParam) & ~std::uintptr_t{0xFFFF}) | HTCLIENT);
}

void TvlVelmora::WMWindowPosChanged(const WINDOWPOS* Pos) {
  if (!Pos) return;
  const bool borderResizing = FBorder->ResizingForm();
  FTracker.PositionChanged(*Pos, borderResizing);
  FBorder->FollowWindowPos();
  // The tracker settles only when neither the tracker's sizing nor the border's resizing is in
  // progress.
  if (!FTracker.Sizing() && !borderResizing) FTracker.Settle();
}

// The client area inside the skinned or built-in frame; none for a maximized MDI child (its
// client area is the whole window) or a form without border. The result stays 0.
void TvlVelmora::WMNCCalcSize(TMessage& M, const TWndMethod& Next) {
  if (!FSkinnableForm) {
    Next(M);
    return;
  }
  // Returning without Next leaves the rectangle as the window's own, so the client area covers the
  // whole window. A null lParam has no rectangle to work on.
  if (IsMaximizedMDIChild() || !HasBorder() || !M.LParam) return;
  // With wParam nonzero, lParam points to NCCALCSIZE_PARAMS and its first rectangle is replaced.
  // Otherwise lParam points to a single rectangle.
  TRect* r = M.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(M.LParam)->rgrc[0] : reinterpret_cast<TRect*>(M.LParam);
  const bool skinned = SkinUsable();
  // The skin's geometry is worked out before the client rectangle is taken from the window
  // rectangle.
  if (skinned) CalcSkinGeometry();
  *r = TvlVelmoraFrameGeometry::ClientOfWindow(*r, skinned ? FSD : nullptr, DefCaptionHeight());
}

// Interactive sizing stays within the frame's size limits.
void TvlVelmora::WMGetMinMaxInfo(TMessage& M) {
  auto* mmi = reinterpret_cast<MINMAXINFO*>(M.LParam);
  if (!FSkinnableForm || !mmi) return;
  // The case breaks afterwards, so the form's own handling still sees, and may change, these
  // limits.
  mmi->ptMinTrackSize = TPoint{GetMinWidth(), GetMinHeight()};
  mmi->ptMaxTrackSize = TPoint{GetMaxWidth(), GetMaxHeight()};
}

void TvlVelmora::WMDisplayChange() {
  // A display change that leaves a bordered form larger than its maximum gets its frame laid out
  // anew.
  if (HasBorder() && (FForm->Width() > GetMaxWidth() || FForm->Height() > GetMaxHeight())) RefreshFrameSize();
}

void TvlVelmora::WMNCHitTest(TMessage& M, const TWndMethod& Next) {
  if (!FSkinnableForm) {
    Next(M);
    return;
  }
  // The screen coordinates are signed 16-bit values, because monitors left of or above the primary
  // one have negative positions.
  TPoint p{static_cast<short>(LOWORD(static_cast<std::uintptr_t>(M.LParam))),
           static_cast<short>(HIWORD(static_cast<std::uintptr_t>(M.LParam)))};
  ScreenToFormPoint(p);
  M.Result = FSkinSupport ? SkinHitTest(p) : DefaultHitTest(p);
  // The first hit on an object starts the mouse timer, which then tracks the pointer until it
  // leaves the object.
  if (!FMouseTimer->Enabled() && M.Result == HTOBJECT) {
    TestActiveObject(p.X, p.Y, true);
    FMouseTimer->SetEnabled(true);
  }
}

void TvlVelmora::WMNCPaint(TMessage& M, const TWndMethod& Next) {
  if (!FSkinnableForm) {
    Next(M);
    return;
  }
  // A skinnable form never passes this message on, so the platform never draws its frame.
  if (!HasBorder() || IsMaximizedMDIChild()) return;
  // With no skin in use, FStopPainting holds off the built-in drawing between SkinChangeBegin and
  // SkinChanged.
  if (FSkinSupport)
    PaintNCSkin(nullptr, false);
  else if (!FStopPainting)
    PaintNCDefault(nullptr, false);
}

// A rolled-up form repaints its frame alone.
void TvlVelmora::WMSyncPaint(TMessage& M, const TWndMethod& Next) {
  if (FSkinnableForm && RollUpState()) {
    SendNCPaint();
    M.Result = 0;
    return;
  }
  Next(M);
}

void TvlVelmora::WMSysCommand(TMessage& M, const TWndMethod& Next) {
  // The low four bits of the command are the platform's own, so they are masked off before
  // comparing.
  if ((M.WParam & 0xFFF0) == SC_KEYMENU) {
    // Alt or F10 alone; Alt+Space (lParam ' ') is the form's shortcut, handled before.
    if (M.LParam == 0) FMenus->KeyMenu();
    // SC_KEYMENU never reaches the form, so the platform's own menu loop never starts.
    return;
  }
  // OnRestore fires before the form restores.
  if ((M.WParam & 0xFFF0) == SC_RESTORE && OnRestore) OnRestore(this);
  Next(M);
}

void TvlVelmora::WMMouseActivate(TMessage& M, const TWndMethod& Next) {
  if (FSkinnableForm && IsMDIChild() && !FFormActive) {
    auto* main = dynamic_cast<TCustomForm*>(Application()->MainForm());
    // Only the child that the main form reports as active regains its active caption.
    if (main != nullptr && main->ActiveMDIChild() == FForm) {
      // A click on the active child's client area makes its caption active again.
      FFormActive = true;
      UpdateCaptionActive(!IsMaximizedMDIChild());
    }
  }
  Next(M);
}

void TvlVelmora::SkinnableFormChanged(WPARAM Container) {
  // wParam is compared with FSD's address. A form using the ribbon, a form with no skin, and an
  // MDI child all ignore the change.
  if (!FUseRibbon && FSD && Container == reinterpret_cast<WPARAM>(FSD) && !IsMDIChild())
    SetSkinnableForm(FSD->SkinnableForm());
}

LRESULT TvlVelmora::SkinFrameQueryAnswer() const {
  // Forms with the platform's frame on FIsVistaOs answer differently from all other forms.
  return (!FSkinnableForm && FIsVistaOs) ? vlSkinFrameQueryPlatformFrame : vlSkinFrameQueryAnswer;
}

void TvlVelmora::WMPaintFrameToDC(TMessage& M, const TWndMethod& Next) {
  if (!FSkinnableForm) {
    Next(M);
    return;
  }
  // Without a DC the message ends here, with nothing painted and nothing passed on.
  if (!M.WParam) return;
  PaintFrameToDC(reinterpret_cast<HDC>(M.WParam));
  M.Result = vlPaintFrameToDCAnswer;
}

void TvlVelmora::WMPaintFrameToDCEx(TMessage& M, const TWndMethod& Next) {
  // Only a message carrying the key in lParam is answered here, and the result echoes that key
  // back. Anything else goes on to the form.
  if (!FSkinnableForm || M.LParam != vlPaintFrameToDCExKey) {
    Next(M);
    return;
  }
  if (M.WParam) PaintFrameToDC(reinterpret_cast<HDC>(M.WParam));
  M.Result = vlPaintFrameToDCExKey;
}

// ---- The window procedure ------------------------------------------------------------------------------

// Every message ends in the form's previous procedure (Next) unless its handler answers it
// alone. A handler may free the form, and this component with it: both are destroyed once the
// form's dispatch ends.
void TvlVelmora::SkinFormWindowProc(TMessage& M, const TWndMethod& Next) {
  // Every message is first offered to the menus, which close on input, before any handler runs.
  CloseMenusOnInput(M.Msg);
  // Cases that break reach Next afterwards. Cases that return leave it to their handler whether
  // the form sees the message.
  switch (M.Msg) {
    case WM_DESTROY: WMDestroy(M, Next); return;
    case WM_SIZE: WMSize(M, Next); return;
    case WM_ACTIVATE: WMActivate(M, Next); return;
    case WM_SETTEXT: WMSetText(M, Next); return;
    case WM_SHOWWINDOW: WMShowWindow(M, Next); return;
    case WM_TIMER:
      // A timer message with the fade-in's ID still goes on to the form after the tick.
      if (M.WParam == TvlVelmoraFadeIn::kTimerId) FFadeIn->Tick();
      break;
    case WM_MOVING: WMMoving(M); break;
    case WM_SIZING: WMSizing(M, Next); return;
    case WM_vlTrayRestoreForeground: FTray->RestoreForeground(); break;
    case WM_ENTERSIZEMOVE: WMEnterSizeMove(); break;
    case WM_EXITSIZEMOVE: WMExitSizeMove(); break;
    case WM_ERASEBKGND: WMEraseBkgnd(M); return;
    case WM_SETCURSOR: WMSetCursor(M); break;
    case WM_GETMINMAXINFO: WMGetMinMaxInfo(M); break;
    case WM_WINDOWPOSCHANGED: WMWindowPosChanged(reinterpret_cast<const WINDOWPOS*>(M.LParam)); break;
    case WM_DISPLAYCHANGE: WMDisplayChange(); break;
    case WM_NCCALCSIZE: WMNCCalcSize(M, Next); return;
    case WM_NCHITTEST: WMNCHitTest(M, Next); return;
    case WM_NCPAINT: WMNCPaint(M, Next); return;
    case WM_NCACTIVATE: WMNCActivate(M, Next); return;
    case WM_SYNCPAINT: WMSyncPaint(M, Next); return;
    case WM_SYSCOMMAND: WMSysCommand(M, Next); return;
    case WM_vlSkinChangeBegin: SkinChangeBegin(SkinContainer(M)); break;
    case WM_vlSkinChanged: SkinChanged(SkinContainer(M)); break;
    case WM_vlSkinChangeEnd: SkinChangeEnd(SkinContainer(M)); break;
    case WM_MOUSEACTIVATE: WMMouseActivate(M, Next); return;
    case WM_vlMDIChildFitClient:
    case WM_vlMDIChildMaximized:
    case WM_vlMDIChildRestored: FMDIFamily->FamilyMessage(M.Msg); break;
    case WM_vlSkinMenuClosed: SkinMenuClose(); break;
    case WM_vlResourceStringsChanged: LoadCaptionHints(); break;
    case WM_vlLayeredBordersChanged: FBorder->SettingsChanged(); break;
    case WM_NCMOUSEMOVE:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP:
    case WM_NCRBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      // The form's own handling first (a caption press runs the move loop), then the objects.
      Next(M);
      RouteObjectMouse(M);
      return;
    case WM_vlSkinnableFormChanged: SkinnableFormChanged(M.WParam); break;
    // Answered here; the form never sees this query.
    case WM_vlSkinFrameQuery: M.Result = SkinFrameQueryAnswer(); return;
    case WM_vlSmartEffectsBegin: FBorder->BeginEffectsShow(); break;
    case WM_vlSmartEffectsEnd: FBorder->EndEffectsShow(); break;
    case WM_vlPaintFrameToDC: WMPaintFrameToDC(M, Next); return;
    case WM_vlPaintFrameToDCEx: WMPaintFrameToDCEx(M, Next); return;
    default: break;
  }
  Next(M);
}

void TvlVelmora::WMShowWindow(TMessage& M, const TWndMethod& Next) {
  // The show handling runs around the form's own. wParam nonzero means the window is being shown.
  WMShowWindowBefore(M);
  Next(M);
  WMShowWindowAfter(M);
  // The MDI parent hooks its client when shown, because the client window is present by then.
  if (IsMDIParent() && M.WParam != 0) FMDIFamily->HookClient();
  if (IsMDIChild()) FMDIFamily->ChildShown(M.WParam != 0);
}

void TvlVelmora::PaintFrameToDC(HDC DC) {
  // A form without a border, or a maximized MDI child, has no frame to paint.
  if (!HasBorder() || IsMaximizedMDIChild()) return;
  if (FSkinSupport)
    PaintNCSkin(DC, true);
  else
    PaintNCDefault(DC, true);
}

void TvlVelmora::WMSize(TMessage& M, const TWndMethod& Next) {
  const bool logo = !FLogoBitMap->Empty() && !IsMDIParent();
  // During a live drag only the logo is repainted and the form handles the size itself. The frame
  // waits for the loop to end.
  if (FTracker.LiveDrag()) {
    if (logo) RepaintForm();
    Next(M);
    return;
  }
  // While the layered border resizes the form, the frame follows first.
  const bool borderResizing = FBorder->ResizingForm();
  // Normally the form resizes before the frame. While the layered border drives the resize, the
  // form follows the frame instead.
  if (!borderResizing) Next(M);
  FTracker.TakeSize(FForm->Width(), FForm->Height());
  FSnap->Release();
  if (FSkinnableForm && !FSkinSupport) {
    UpdateFormRegion();
    SendNCPaint();
  } else if (FSkinnableForm && FTracker.Width() >= GetMinWidth() && FTracker.Height() >= GetMinHeight()) {
    FBorder->FollowSize();
    UpdateSkinLayout();
  }
  if (borderResizing) Next(M);
  // A translucent form repaints both frame and client on each size change.
  if (FAlphaBlend && FAlphaBlendValue != 255 && FIsLayerEnabled) {
    SendNCPaint();
    RepaintForm();
  }
  if (logo) RepaintForm();
}

void TvlVelmora::WMNCActivate(TMessage& M, const TWndMethod& Next) {
  if (!FSkinnableForm) {
    Next(M);
    return;
  }
  // Activation ends any border resize, hides layers and open menus, and clears the hot object when
  // the form goes inactive.
  FBorder->EndResizing();
  if (FLayerManager->IsVisible) FLayerManager->Hide();
  FMenus->HideLayer();
  FFormActive = M.WParam != 0;
  if (SkinMenu->FVisible) SkinMenu->Hide();
  if (!FFormActive) TestActiveObject(-1, -1, false);
  if (IsMDIChild() || (IsMDIParent() && !FIsVistaOs)) {
    Next(M);
    if (IsMDIChild()) RepaintForm();
  } else {
    // Answering 1 without Next lets the activation change go ahead while the platform draws no
    // caption of its own.
    M.Result = 1;
  }
  // A maximized MDI child or a borderless form has no caption of its own to show as active.
  if (IsMaximizedMDIChild() || !HasBorder()) {
    UpdateCaptionActive(false);
  } else {
    SendNCPaint();
    UpdateCaptionActive(true);
  }
  if (IsMDIChild()) {
    // The main form's caption shows a maximized child's; its bars and window menu mark the
    // active child.
    FMDIFamily->ChildNCActivated();
  }
  // The inactive-client effect applies only while the form is visible.
  if (FForm->Visible() && ClientInActiveEffect) {
    if (FFormActive)
      HideClientInActiveEffect();
    else
      ShowClientInActiveEffect();
  }
  FBorder->FollowActivation();
}

void TvlVelmora::WMEraseBkgnd(TMessage& M) {
  // An MDI parent draws its background only while FClientInActiveDraw is set; otherwise the
  // message ends unanswered.
  if (IsMDIParent() && !FClientInActiveDraw) return;
  const auto dc = reinterpret_cast<HDC>(M.WParam);
  // The painter is chosen in this order: no skin, then a ribbon form with an MDI background
  // picture, then a skin without a background picture, and finally the skin's background picture.
  if (!FSkinSupport)
    PaintBGDefault(dc);
  else if (FUseRibbon && FSD->MDIBGPictureIndex != -1)
    PaintBG3(dc);
  else if (FSD->BGPictureIndex == -1)
    PaintBG(dc);
  else
    PaintBG2(dc);
  // A result of 1 tells the platform the background is already erased.
  M.Result = 1;
}

// ---- Menus: handed on to the menus (VelmoraMenus.h) -------------------------------------------------

void TvlVelmora::SetMainMenuBar(TvlSkinMainMenuBar* Value) {
  // The reference is copied into a local so that ReplaceReference can update it, then written back
  // to the menus.
  TvlSkinMainMenuBar* bar = FMenus->Bar();
  ReplaceReference(bar, Value);
  FMenus->SetBar(bar);
}
void TvlVelmora::SetMainMenu(TMainMenu* Value) {
  TMainMenu* menu = FMenus->MainMenu();
  ReplaceReference(menu, Value);
  FMenus->SetMainMenu(menu);
}
TvlSkinPopupMenu* TvlVelmora::SysTrayMenu() const { return FMenus->TrayMenu(); }
void TvlVelmora::SkinMenuOpen() { FMenus->Opened(); }
void TvlVelmora::SkinMenuClose() { FMenus->Closed(); }
void TvlVelmora::LeaveMainMenu() { FMenus->LeaveMainMenu(); }
void TvlVelmora::EndSkinMenuInMainMenu() { FMenus->EndMenuInMainMenu(); }
void TvlVelmora::MenuKeyDown(WORD Key) { FMenus->KeyDown(Key); }
void TvlVelmora::CloseMenusOnInput(UINT Msg) { FMenus->CloseOnInput(Msg); }
void TvlVelmora::FormShortCut(TMessage& Msg, bool& Handled) { FMenus->FormShortCut(Msg, Handled); }
bool TvlVelmora::IsMenuBarKey(WORD Key) { return FMenus->IsMenuBarKey(Key); }
bool TvlVelmora::MenuBarEnterKey() { return FMenus->MenuBarEnterKey(); }
void TvlVelmora::HookAppMessages() { FMenus->HookAppMessages(); }
void TvlVelmora::UnhookAppMessages() { FMenus->UnhookAppMessages(); }
TMenuItem* TvlVelmora::GetSystemMenuItems() { return FMenus->SystemMenuItems(); }
void TvlVelmora::BuildDefaultSystemMenu() { FMenus->BuildDefaultSystemMenu(); }
void TvlVelmora::RebuildSystemMenu() { FMenus->RebuildSystemMenu(); }
// The point becomes a zero-size rectangle for the menus.
void TvlVelmora::PopupSystemMenu(int X, int Y) { FMenus->PopupSystemMenuFromRect(TRect{X, Y, X, Y}); }
void TvlVelmora::PopupSystemMenuFromRect(TRect R) { FMenus->PopupSystemMenuFromRect(R); }
void TvlVelmora::PopupSystemMenuAtButton() { FMenus->PopupSystemMenuAtButton(); }
void TvlVelmora::PopupSkinMenu(TMenu* Menu, TPoint P) { FMenus->PopupSkinMenu(Menu, TRect{P.X, P.Y, P.X, P.Y}, false); }
void TvlVelmora::PopupSkinMenu1(TMenu* Menu, TRect R, bool PopupUp) { FMenus->PopupSkinMenu(Menu, R, PopupUp); }
void TvlVelmora::DoPopupMenu(TPopupMenu* Menu, int X, int Y) { FMenus->DoPopupMenu(Menu, X, Y); }

// ---- What the parts ask through their interfaces --------------------------------------------------

bool TvlVelmora::RunOnCaptionPaint(TCanvas* Canvas, TRect R, bool Active) {
  // The return value says whether a handler drew the caption, so the caller knows whether to draw
  // it itself.
  if (!OnCaptionPaint) return false;
  OnCaptionPaint(Canvas, R, Active);
  return true;
}

void TvlVelmora::HideObjectHint() {
  if (ShowObjectHint && FSkinHint) FSkinHint->HideHint();
}

void TvlVelmora::NotifyMenuOpen() {
  if (OnSkinMenuOpen) OnSkinMenuOpen(this);
}

void TvlVelmora::NotifyMenuClose() {
  if (OnSkinMenuClose) OnSkinMenuClose(this);
}

void TvlVelmora::NotifyMainMenuExit() {
  if (OnMainMenuExit) OnMainMenuExit(this);
}

bool TvlVelmora::NotifyMainMenuEnter(TObject* Bar) {
  // Returns false when no handler is set, so the caller can enter the menu bar itself.
  if (!OnMainMenuEnter) return false;
  OnMainMenuEnter(Bar);
  return true;
}

bool TvlVelmora::RunOnShortCut(TMessage& Msg, bool& Handled) {
  // Returns false when no handler is set, which leaves the shortcut to the caller.
  if (!OnShortCut) return false;
  OnShortCut(Msg, Handled);
  return true;
}

void TvlVelmora::StopObjectTracking() {
  FMouseTimer->SetEnabled(false);
  // (-1, -1) lies outside every object, so no object stays hot after the timer stops.
  TestActiveObject(-1, -1, false);
}

void TvlVelmora::StartObjectTracking() { FMouseTimer->SetEnabled(true); }

void TvlVelmora::ShowSizeGrip(bool Show) {
  // The grip changes only on a status bar that has one.
  if (FStatusBar && FStatusBar->SizeGrip()) FStatusBar->SetShowGrip(Show);
}

void TvlVelmora::NotifyMinimize() {
  if (OnMinimize) OnMinimize(this);
}

void TvlVelmora::NotifyMaximize() {
  if (OnMaximize) OnMaximize(this);
}

void TvlVelmora::NotifyRestore() {
  if (OnRestore) OnRestore(this);
}

void TvlVelmora::NotifyRollUpChange() {
  if (OnChangeRollUpState) OnChangeRollUpState(this);
}

void TvlVelmora::MinimizedToTray() {
  if (OnMinimizeToTray) OnMinimizeToTray(this);
}

void TvlVelmora::RestoredFromTray() {
  if (OnRestoreFromTray) OnRestoreFromTray(this);
}

bool TvlVelmora::AllowsLayeredBorder() const {
  // A layered border needs every one of these: a usable skin, a skinned frame, no global or
  // preview veto, a border, and a form that is not an MDI child.
  return SkinUsable() && FSkinnableForm && !AlwaysDisableLayeredFrames && !PreviewMode && HasBorder() && !IsMDIChild();
}

bool TvlVelmora::ResizableFromBorder() const {
  // Only a form in normal state, not rolled up, and allowed to resize can be sized from the
  // layered border.
  return CanResizeForm() && !RollUpState() && WindowState() == TWindowState::wsNormal;
}
