// The frame objects of a skinned form: what each kind takes from its description, hit testing,
// hover morphs and glow frames, drawing, and the reactions of buttons and animations to the
// mouse. The caption text object is in VelmoraCaption.cpp.

#include "lib/forms/VelmoraObjects.h"

#include <algorithm>
#include <cmath>

#include "lib/drawing/vlEffects.h"
#include "lib/drawing/vlLayerManager.h"
#include "lib/controls/vlSkinCtrls.h"
#include "lib/data/vlSkinData.h"
#include "lib/menus/vlSkinMenus.h"
#include "lib/drawing/vlUtils.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/controls/Menus.h"
#include "platform/controls/Timers.h"

// ---- Shared drawing ----------------------------------------------------------------------------

void vlApplyInActiveEffect(TvlEffectBmp* B, TvlInActiveEffect Effect) {
  // Each effect maps to one filter with a fixed strength; a value not listed here leaves B as it
  // is.
  switch (Effect) {
    case TvlInActiveEffect::ieBrightness: B->ChangeBrightness(0.5); break;
    case TvlInActiveEffect::ieDarkness: B->ChangeDarkness(0.3); break;
    case TvlInActiveEffect::ieGrayScale: B->GrayScale(); break;
    case TvlInActiveEffect::ieNoise: B->AddMonoNoise(50); break;
    case TvlInActiveEffect::ieSplitBlur: B->SplitBlur(1); break;
    case TvlInActiveEffect::ieInvert: B->Invert(); break;
  }
}

namespace {

// The looks of the restore state (maximized, minimized, rolled up) and the two hints.
template <typename Object, typename Description>
void CopyRestoreLooks(Object& O, const Description& D) {
  O.RestoreRect = D.RestoreRect;
  O.RestoreActiveRect = D.RestoreActiveRect;
  O.RestoreInActiveRect = D.RestoreInActiveRect;
  O.RestoreDownRect = D.RestoreDownRect;
  O.RestoreHint = D.RestoreHint;
  // FTempHint keeps the normal hint, so ChooseHint can go back to it once the restore state ends.
  O.FTempHint = O.Hint;
}

// The hint of a caption button or animation on entering: the restore hint in the restore state.
template <typename Object>
void ChooseHint(Object& O) {
  // Objects without a command keep their Hint. For the others the hint is chosen again on each
  // entry: a maximize button on a maximized form shows RestoreHint, but only when that hint is not
  // empty.
  if (O.Command == TvlStdCommand::cmDefault) return;
  O.Hint = !O.RestoreHint.empty() && vlInRestoreState(O.Parent, O.Command) ? O.RestoreHint : O.FTempHint;
}

// A menu linked to a caption object opens through its own skinned popup menu, or else through
// the form skinner's skin menu.
void PopupObjectMenu(TvlActiveSkinObject::THost* Parent, TMenuItem* Item, const TRect& R, bool PopupUp) {
  // A caption menu whose parent menu is a skinned popup menu opens itself, and the skinner's chain
  // is not used.
  if (auto* popup = dynamic_cast<TvlSkinPopupMenu*>(Item->GetParentMenu())) {
    popup->PopupFromRect(R, PopupUp);
    return;
  }
  // SkinMenuOpen runs the skinner's handlers. The weak reference tells whether the host component
  // lived through them, and if it did not, Parent is not touched again.
  TWeak<TComponent> alive(Parent->HostComponent());
  Parent->SkinMenuOpen();
  if (!alive) return;
  // The menus' own skin data wins when it is set; otherwise the menu takes the form's skin.
  TvlSkinData* skin = Parent->MenusSkinData() ? Parent->MenusSkinData() : Parent->SkinData();
  Parent->MenuChain()->Popup(nullptr, skin, 0, R, Item, PopupUp);
}

// The commands that change the window (close, maximize, minimize, roll-up, tray). The hover is
// cleared first, so the object hears MouseLeave before the window changes (not for a roll-up).
void RunWindowCommand(TvlActiveSkinObject::THost* V, TvlStdCommand Command) {
  // Pressing a command twice undoes it: wsMaximized asked while maximized gives wsNormal, and
  // asked while normal gives wsMaximized.
  const auto toggled = [V](TWindowState State) {
    return V->WindowState() == State ? TWindowState::wsNormal : State;
  };
  // A roll-up flips its state at once, without first clearing the hover.
  if (Command == TvlStdCommand::cmRollUp) {
    V->SetRollUpState(!V->RollUpState());
    return;
  }
  // The system menu and a command-less object make no window change here.
  if (Command == TvlStdCommand::cmSysMenu || Command == TvlStdCommand::cmDefault) return;
  TWeak<TComponent> alive(V->HostComponent());
  // Clearing the hover (-1, -1, not in) sends MouseLeave, whose handlers may free the host
  // component, so the weak reference is checked before the command runs.
  V->TestActiveObject(-1, -1, false);
  if (!alive) return;
  switch (Command) {
    case TvlStdCommand::cmClose: V->Form()->Close(); break;
    case TvlStdCommand::cmMaximize: V->SetWindowState(toggled(TWindowState::wsMaximized)); break;
    case TvlStdCommand::cmMinimize:
      // With MinimizesToTray the minimize button goes to the tray; otherwise it toggles the
      // minimized state.
      if (V->MinimizesToTray())
        V->MinimizeToTray();
      else
        V->SetWindowState(toggled(TWindowState::wsMinimized));
      break;
    case TvlStdCommand::cmMinimizeToTray: V->MinimizeToTray(); break;
    default: break;
  }
}

void HideLayerManagers(TvlActiveSkinObject::THost* Parent) {
  // Both glow layers are hidden before a menu opens, so a glow left by another object does not
  // stay beside the new menu.
  const TvlCaptionObjectServices services = Parent->ObjectServices();
  for (TvlLayerManager* m : {services.CaptionLayers, services.MenuLayers})
    if (m->IsVisible) m->Hide();
}

}  // namespace

// Only maximize, minimize and roll-up have a restore state; every other command returns false.
bool vlInRestoreState(TvlActiveSkinObject::THost* Parent, TvlStdCommand Command) {
  switch (Command) {
    case TvlStdCommand::cmMaximize: return Parent->WindowState() == TWindowState::wsMaximized;
    case TvlStdCommand::cmMinimize: return Parent->WindowState() == TWindowState::wsMinimized;
    case TvlStdCommand::cmRollUp: return Parent->RollUpState();
    default: return false;
  }
}

// ---- Base ---------------------------------------------------------------------------------------

TvlActiveSkinObject::TvlActiveSkinObject(THost* AParent, TvlDataSkinObject* AData) : Parent(AParent) {
  // Without a parent there is no skin, and the object never draws (SkinInUse is false).
  SD = AParent ? AParent->SkinData() : nullptr;
  if (SD) Picture = SD->FPicture.get();
  // With no description the declared defaults stay, as for the buttons of the built-in look.
  if (!AData) return;
  IDName = AData->IDName;
  Hint = AData->Hint;
  SkinRectInAPicture = AData->SkinRectInAPicture;
  SkinRect = AData->SkinRect;
  ActiveSkinRect = AData->ActiveSkinRect;
  InActiveSkinRect = AData->InActiveSkinRect;
  Morphing = AData->Morphing;
  MorphKind = AData->MorphKind;
  GlowLayerPictureIndex = AData->GlowLayerPictureIndex;
  GlowLayerMaskPictureIndex = AData->GlowLayerMaskPictureIndex;
  GlowLayerOffsetX = AData->GlowLayerOffsetX;
  GlowLayerOffsetY = AData->GlowLayerOffsetY;
  GlowLayerAlphaBlendValue = AData->GlowLayerAlphaBlendValue;
  ObjectRect = SkinRect;
  // A picture index outside the skin names no picture (vlSkinPicture checks the range).
  ActivePicture = vlSkinPicture(SD, AData->ActivePictureIndex);
  ActiveMaskPicture = vlSkinPicture(SD, AData->ActiveMaskPictureIndex);
  // A hover rect with no picture behind it is dropped, and with no hover rect morphing is turned
  // off, so Draw never morphs toward a missing image.
  if (!ActivePicture) SetNullRect(ActiveSkinRect);
  if (IsNullRect(ActiveSkinRect)) Morphing = false;
}

TvlActiveSkinObject::~TvlActiveSkinObject() = default;

bool TvlActiveSkinObject::SkinInUse() const { return SD && !SD->Empty; }

bool TvlActiveSkinObject::IsPointInObject(int X, int Y) {
  // No skin, no mask or an empty mask means the whole ObjectRect is hit.
  if (!SkinInUse() || !ActiveMaskPicture || ActiveMaskPicture->Empty()) return true;
  const std::shared_ptr<PixelSurface>& s = ActiveMaskPicture->Surface();
  // A point at or beyond the mask's width or height lies outside it.
  if (X < 0 || Y < 0 || X >= s->Width() || Y >= s->Height()) return false;
  // The top byte is masked off, so only the colour counts: 0xFF000000 is inside, 0x00010000 is
  // outside.
  return (s->PixelAt(X, Y) & 0x00FFFFFFu) == 0;
}

void TvlActiveSkinObject::SetMorphKf(double Value) {
  // The value is rounded to the nearest of the five steps and kept in range: 0.33 gives 1.65,
  // rounded to 2; 1.3 gives 7, clamped to 5.
  FMorphStep = std::clamp(static_cast<int>(std::lround(Value * kMorphSteps)), 0, kMorphSteps);
}

bool TvlActiveSkinObject::EnableMorphing() const {
  return Morphing && SD && !SD->Empty && SD->EnableSkinEffects;
}

bool TvlActiveSkinObject::CanMorphing() {
  // A step is due while an active object is below step 5 or an inactive one is above 0.
  return (Active && FMorphStep < kMorphSteps) || (!Active && FMorphStep > 0);
}

bool TvlActiveSkinObject::MorphUnderWay() const {
  // Resting means step 5 while Active or step 0 while not. Step 0 while Active, for example, is
  // under way.
  return (!Active || FMorphStep != kMorphSteps) && (Active || FMorphStep != 0);
}

void TvlActiveSkinObject::DoMorphing() {
  // The step is clamped, so extra timer ticks at either end only redraw.
  FMorphStep = std::clamp(FMorphStep + (Active ? 1 : -1), 0, kMorphSteps);
  Parent->DrawSkinObject(this);
}

void TvlActiveSkinObject::StartHoverEffect() {
  // With morphing on, the enabled morph timer drives the steps; otherwise one redraw shows the
  // final look at once.
  if (EnableMorphing())
    Parent->ObjectServices().MorphTimer->SetEnabled(true);
  else
    Parent->DrawSkinObject(this);
}

TRect TvlActiveSkinObject::ScreenRect() const {
  // Without the MDI-child case below, a form's Left and Top are taken as the window's top-left on
  // the screen.
  TCustomForm* form = Parent->Form();
  TPoint at{form->Left(), form->Top()};
  // An MDI child's Left and Top are relative to its parent's client area, so its window origin is
  // found through ClientToScreen instead.
  if (form->FormStyle() == TFormStyle::fsMDIChild) {
    const TRect clRect = Parent->ObjectServices().ClientRect;
    // The client point lying at the window's top-left is minus the client offset. For a skinned
    // frame with ClientRect at (4, 30) that is (-4, -30). The built-in look assumes a 3-pixel
    // border below a caption of DefCaptionHeight.
    const TPoint client = Parent->SkinData() && !Parent->SkinData()->Empty
                              ? TPoint{-clRect.Left, -clRect.Top}
                              : TPoint{-3, -Parent->DefCaptionHeight() - 3};
    at = form->ClientToScreen(client);
  }
  return TRect{ObjectRect.Left + at.X, ObjectRect.Top + at.Y, ObjectRect.Right + at.X, ObjectRect.Bottom + at.Y};
}

void TvlActiveSkinObject::ShowLayerOn(TvlLayerManager* Manager) {
  // The glow needs a skin, a glow picture index, Windows 2000 or later and the skin's glow-frame
  // switch on.
  if (!SkinInUse() || GlowLayerPictureIndex == -1 || !IsWin2000OrLater() || !SD->ShowCaptionButtonGlowFrames) return;
  // Picture numbers that name no picture give no glow.
  TBitmap* image = vlSkinPicture(SD, GlowLayerPictureIndex);
  TBitmap* mask = vlSkinPicture(SD, GlowLayerMaskPictureIndex);
  if (!image || !mask) return;
  const TRect r = ScreenRect();
  // The offsets move the glow frame up and to the left of the object, so it can surround it.
  Manager->Show(r.Left - GlowLayerOffsetX, r.Top - GlowLayerOffsetY, image, mask, GlowLayerAlphaBlendValue);
}

void TvlActiveSkinObject::ShowLayer() { ShowLayerOn(Parent->ObjectServices().CaptionLayers); }

void TvlActiveSkinObject::HideLayer() { HideLayerOn(Parent->ObjectServices().CaptionLayers); }

void TvlActiveSkinObject::HideLayerOn(TvlLayerManager* Manager) {
  // The manager is hidden only for an object that has a glow picture, whichever object's glow the
  // manager is showing.
  if (SkinInUse() && GlowLayerPictureIndex != -1 && Manager->IsVisible) Manager->Hide();
}

TvlLayerManager* TvlActiveSkinObject::GlowManager(bool MenuOwner) const {
  // An object that opens a menu keeps its glow on the menu layer, beside the open menu.
  const TvlCaptionObjectServices services = Parent->ObjectServices();
  // A menu-opening object keeps its glow on the menu layer, which HideLayerManagers and the
  // caption's own hiding treat apart.
  return MenuOwner ? services.MenuLayers : services.CaptionLayers;
}

void TvlActiveSkinObject::MouseEnter() {
  // The hover flags are set before the effect starts, so the redraw or the morph heads toward the
  // hover look.
  FMouseIn = Active = true;
  if (!IsNullRect(ActiveSkinRect)) StartHoverEffect();
  TWeak<TvlActiveSkinObject> alive(this);
  // The enter handler may free this object, so the glow shows only if the object still lives.
  Parent->FireObjectMouseEnter(IDName);
  if (alive) ShowLayer();
}

void TvlActiveSkinObject::MouseLeave() {
  FMouseIn = Active = false;
  if (!IsNullRect(ActiveSkinRect)) StartHoverEffect();
  TWeak<TvlActiveSkinObject> alive(this);
  Parent->FireObjectMouseLeave(IDName);
  if (alive) HideLayer();
}

void TvlActiveSkinObject::MouseDown(int X, int Y, TMouseButton Button) {
  Parent->FireObjectMouseDown(IDName, X, Y, ObjectRect, Button);
}

void TvlActiveSkinObject::MouseUp(int X, int Y, TMouseButton Button) {
  // The release event fires only while the pointer is still over the object.
  if (FMouseIn) Parent->FireObjectMouseUp(IDName, X, Y, ObjectRect, Button);
}

void TvlActiveSkinObject::MouseMove(int X, int Y) { Parent->FireObjectMouseMove(IDName, X, Y, ObjectRect); }

void TvlActiveSkinObject::CopyImage(TCanvas* C, TBitmap* P, const TRect& Rect) {
  if (!C || !P || P->Empty() || IsNullRect(Rect) || IsNullRect(ObjectRect)) return;
  // CopyRect stretches Rect of the picture onto ObjectRect, so a source rect of a different size
  // is scaled.
  C->CopyRect(ObjectRect, P->Canvas(), Rect);
}

void TvlActiveSkinObject::DrawMorph(TCanvas* C, TBitmap* NormalPicture, const TRect& Normal, const TRect& Hover) {
  if (!NormalPicture || !ActivePicture || IsNullRect(ObjectRect)) return;
  const int w = ObjectRect.Width(), h = ObjectRect.Height();
  TBitmap normal, hover;
  // Both images are cut to the object's size in 32-bit form before vlDrawMorph blends them at
  // MorphKf.
  for (TBitmap* b : {&normal, &hover}) {
    b->SetPixelFormat(TPixelFormat::pf32bit);
    b->SetSize(w, h);
  }
  // An empty bitmap after SetSize stops the morph, and nothing is drawn.
  if (normal.Empty()) return;
  normal.Canvas()->CopyRect(TRect{0, 0, w, h}, NormalPicture->Canvas(), Normal);
  hover.Canvas()->CopyRect(TRect{0, 0, w, h}, ActivePicture->Canvas(), Hover);
  vlDrawMorph(C, ObjectRect.Left, ObjectRect.Top, &normal, &hover, MorphKf(), MorphKind);
}

void TvlActiveSkinObject::Draw(TCanvas* Cnvs, bool UpDate) {
  if (!SkinInUse()) return;
  // On an inactive form an enabled object's inactive image wins over the morph and the hover look.
  if (Enabled && !Parent->GetFormActive() && !IsNullRect(InActiveSkinRect)) {
    CopyImage(Cnvs, ActivePicture, InActiveSkinRect);
    return;
  }
  // Objects in the button row take their normal image from ActivePicture; the others take it from
  // the frame picture.
  TBitmap* normal = SkinRectInAPicture ? ActivePicture : Picture;
  if (EnableMorphing() && MorphUnderWay()) {
    DrawMorph(Cnvs, normal, SkinRect, ActiveSkinRect);
    return;
  }
  if (Active && !IsNullRect(ActiveSkinRect)) {
    CopyImage(Cnvs, ActivePicture, ActiveSkinRect);
  } else if (UpDate || SkinRectInAPicture) {
    CopyImage(Cnvs, normal, SkinRect);
  }
}

// The application paints the area in the paint event; no skin image is used.
void TvlUserObject::Draw(TCanvas* Cnvs, bool) { Parent->FireObjectPaint(IDName, Cnvs, ObjectRect); }

// ---- Button --------------------------------------------------------------------------------------

TvlSkinButtonObject::TvlSkinButtonObject(TvlActiveSkinObject::THost* AParent, TvlDataSkinButton* AData)
    : TvlActiveSkinObject(AParent, AData) {
  // The down and disabled images come only from a description; a built-in button leaves them null.
  if (!AData) return;
  DownRect = AData->DownRect;
  DisableSkinRect = AData->DisableSkinRect;
}

// A button with a MenuItem glows on the menu layer, so its glow stays beside its open menu.
void TvlSkinButtonObject::ShowLayer() { ShowLayerOn(GlowManager(MenuItem != nullptr)); }
void TvlSkinButtonObject::HideLayer() { HideLayerOn(GlowManager(MenuItem != nullptr)); }

bool TvlSkinButtonObject::CanMorphing() {
  // A menu button held down, as its menu opens, takes no morph steps, so the pressed look stays.
  if (MenuItem && FDown) return false;
  return TvlActiveSkinObject::CanMorphing();
}

void TvlSkinButtonObject::Draw(TCanvas* Cnvs, bool UpDate) {
  if (!SkinInUse()) return;
  // The order is disabled image, then pressed image while the pointer is in, then the base looks.
  if (!Enabled && !IsNullRect(DisableSkinRect)) {
    CopyImage(Cnvs, ActivePicture, DisableSkinRect);
  } else if (FDown && FMouseIn && !IsNullRect(DownRect)) {
    CopyImage(Cnvs, ActivePicture, DownRect);
  } else {
    TvlActiveSkinObject::Draw(Cnvs, UpDate);
  }
}

void TvlSkinButtonObject::SetDown(bool Value) {
  FDown = Value;
  // Pressing or releasing while hovered jumps the morph to its hover end. A release then starts
  // the fade from there.
  if (EnableMorphing() && Active) FMorphStep = kMorphSteps;
  Parent->DrawSkinObject(this);
  if (EnableMorphing() && !FDown) StartHoverEffect();
}

void TvlSkinButtonObject::PopupCommandMenu() {
  // A missing item or an item with no children opens nothing.
  if (!MenuItem || MenuItem->Count() == 0) return;
  // Any old glow goes; the button's own glow shows again on the menu layer if the pointer is over
  // it.
  HideLayerManagers(Parent);
  if (FMouseIn) ShowLayer();
  PopupObjectMenu(Parent, MenuItem, ScreenRect(), FPopupUp);
}

void TvlSkinButtonObject::MouseDown(int X, int Y, TMouseButton Button) {
  if (!Enabled) return;
  TWeak<TvlActiveSkinObject> alive(this);
  // A left press on a button not yet down presses it and opens its menu, if it has one. Opening
  // may free the button, so the event fires only if it still lives.
  if (Button == TMouseButton::mbLeft && !FDown) {
    SetDown(true);
    PopupCommandMenu();
    if (!alive) return;
  }
  TvlActiveSkinObject::MouseDown(X, Y, Button);
}

void TvlSkinButtonObject::MouseUp(int X, int Y, TMouseButton Button) {
  if (!Enabled) return;
  // A button with a MenuItem is not released by the mouse-up; it stays pressed.
  if (Button == TMouseButton::mbLeft && !MenuItem && FDown) SetDown(false);
  TvlActiveSkinObject::MouseUp(X, Y, Button);
}

void TvlSkinButtonObject::MouseEnter() {
  FMouseIn = Active = true;
  // A button that is not down, or has no down image, starts its hover effect. A menu button shows
  // its glow before the event.
  if (IsNullRect(DownRect) || !FDown) {
    if (!IsNullRect(ActiveSkinRect)) StartHoverEffect();
    if (MenuItem) ShowLayer();
  } else {
    // A held button coming back under the pointer jumps straight to the end of the morph and
    // redraws with the pressed look.
    if (EnableMorphing()) FMorphStep = kMorphSteps;
    Parent->DrawSkinObject(this);
  }
  TWeak<TvlActiveSkinObject> alive(this);
  Parent->FireObjectMouseEnter(IDName);
  // Plain buttons show their glow after the enter handler, and only if it left them alive.
  if (alive && !MenuItem) ShowLayer();
}

void TvlSkinButtonObject::MouseLeave() {
  FMouseIn = Active = false;
  // A button whose menu is open keeps its pressed look and its glow.
  if (!MenuItem || !FDown) {
    if (MenuItem) HideLayer();
    Parent->DrawSkinObject(this);
    StartHoverEffect();
  }
  TWeak<TvlActiveSkinObject> alive(this);
  Parent->FireObjectMouseLeave(IDName);
  // Plain buttons drop their glow after the leave handler; menu buttons dropped it above, or keep
  // it while their menu is down.
  if (alive && !MenuItem) HideLayer();
}

// ---- Standard button -------------------------------------------------------------------------------

TvlSkinStdButtonObject::TvlSkinStdButtonObject(TvlActiveSkinObject::THost* AParent, TvlDataSkinStdButton* AData)
    : TvlSkinButtonObject(AParent, AData) {
  if (!AData) return;
  // Only a description marks the button as skinned; without one, Draw uses DefaultDraw.
  FSkinSupport = true;
  Command = AData->Command;
  CopyRestoreLooks(*this, *AData);
}

bool TvlSkinStdButtonObject::ShowsIcon() const {
  // The icon shows only on a system-menu button in the button row whose form shows an icon.
  return Command == TvlStdCommand::cmSysMenu && Parent->ShowIcon() && FSkinSupport && SkinRectInAPicture;
}

bool TvlSkinStdButtonObject::IsPointInObject(int X, int Y) {
  // The icon button takes every point of its rect, whatever the mask says.
  return ShowsIcon() || TvlSkinButtonObject::IsPointInObject(X, Y);
}

void TvlSkinStdButtonObject::ShowLayer() {
  if (!ShowsIcon()) TvlSkinButtonObject::ShowLayer();
}

void TvlSkinStdButtonObject::HideLayer() {
  if (!ShowsIcon()) TvlSkinButtonObject::HideLayer();
}

// The icon button never morphs, and ShowLayer and HideLayer skip its glow.
bool TvlSkinStdButtonObject::CanMorphing() { return !ShowsIcon() && TvlSkinButtonObject::CanMorphing(); }

void TvlSkinStdButtonObject::Draw(TCanvas* Cnvs, bool UpDate) {
  if (!FSkinSupport) {
    DefaultDraw(Cnvs);
    return;
  }
  if (!SkinInUse()) return;
  if (ShowsIcon()) {
    Parent->DrawFormIcon(Cnvs, ObjectRect.Left, ObjectRect.Top);
    // The morph step is reset, so a later switch to the skinned image does not start mid-morph.
    FMorphStep = 0;
    return;
  }
  // In a restore state with a restore image, the restore images follow the same order as the
  // normal ones: inactive, pressed, morph, hover, normal.
  if (Enabled && vlInRestoreState(Parent, Command) && !IsNullRect(RestoreRect)) {
    if (!Parent->GetFormActive() && !IsNullRect(RestoreInActiveRect))
      CopyImage(Cnvs, ActivePicture, RestoreInActiveRect);
    else if (FDown && FMouseIn && !IsNullRect(RestoreDownRect))
      CopyImage(Cnvs, ActivePicture, RestoreDownRect);
    else if (EnableMorphing() && MorphUnderWay())
      DrawMorph(Cnvs, ActivePicture, RestoreRect, RestoreActiveRect);
    else if (Active && !IsNullRect(RestoreActiveRect))
      CopyImage(Cnvs, ActivePicture, RestoreActiveRect);
    else
      CopyImage(Cnvs, ActivePicture, RestoreRect);
    return;
  }
  TvlSkinButtonObject::Draw(Cnvs, UpDate);
}

void TvlSkinStdButtonObject::DefaultDraw(TCanvas* Cnvs) {
  // In the built-in look the system-menu button shows the form's icon when there is one, and
  // nothing else.
  if (Command == TvlStdCommand::cmSysMenu && Parent->ShowIcon()) {
    Parent->DrawFormIcon(Cnvs, ObjectRect.Left, ObjectRect.Top);
    return;
  }
  const int w = ObjectRect.Width(), h = ObjectRect.Height();
  // A rect with no width or height draws nothing.
  if (w <= 0 || h <= 0) return;
  TBitmap b;
  b.SetPixelFormat(TPixelFormat::pf32bit);
  b.SetSize(w, h);
  TCanvas* c = b.Canvas();
  const bool pressed = FDown && FMouseIn;
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  // Hovered or pressed, the button gets a 1-pixel navy frame around a lighter fill, darker while
  // pressed.
  if (pressed || FMouseIn) {
    c->Brush()->SetColor(clNavy);
    c->FillRect(TRect{0, 0, w, h});
    c->Brush()->SetColor(static_cast<TColor>(pressed ? RGB(133, 147, 181) : RGB(182, 189, 210)));
    c->FillRect(TRect{1, 1, w - 1, h - 1});
  } else {
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(TRect{0, 0, w, h});
  }
  // The glyph starts 5 pixels left of and 4 above the centre, one pixel further down-right while
  // pressed: w = 18, h = 16 gives (4, 4), or (5, 5) pressed.
  const int x = w / 2 - 5 + (pressed ? 1 : 0), y = h / 2 - 4 + (pressed ? 1 : 0);
  const TColor colour = Enabled ? clBtnText : clBtnShadow;
  switch (Command) {
    case TvlStdCommand::cmClose: DrawCloseGlyph(c, x, y, colour); break;
    case TvlStdCommand::cmMaximize:
      if (Parent->WindowState() == TWindowState::wsMaximized)
        DrawRestoreGlyph(c, x, y, colour);
      else
        DrawMaximizeGlyph(c, x, y, colour);
      break;
    case TvlStdCommand::cmMinimize:
      if (Parent->WindowState() == TWindowState::wsMinimized)
        DrawRestoreGlyph(c, x, y, colour);
      else
        DrawMinimizeGlyph(c, x, y, colour);
      break;
    case TvlStdCommand::cmSysMenu: DrawSysMenuGlyph(c, x, y, colour); break;
    case TvlStdCommand::cmRollUp:
      if (Parent->RollUpState())
        DrawRollDownGlyph(c, x, y, colour);
      else
        DrawRollUpGlyph(c, x, y, colour);
      break;
    case TvlStdCommand::cmMinimizeToTray: DrawTrayGlyph(c, x, y, colour); break;
    case TvlStdCommand::cmDefault: break;
  }
  Cnvs->Draw(ObjectRect.Left, ObjectRect.Top, &b);
}

void TvlSkinStdButtonObject::MouseEnter() {
  ChooseHint(*this);
  TvlSkinButtonObject::MouseEnter();
}

void TvlSkinStdButtonObject::MouseDown(int, int, TMouseButton Button) {
  // Only a left press on an enabled button that is not already down does anything; the press event
  // is not fired here.
  if (Button != TMouseButton::mbLeft || !Enabled || FDown) return;
  TWeak<TvlActiveSkinObject> alive(this);
  SetDown(true);
  // Only the system-menu button acts on the press. Its MenuItem is fetched afresh each time,
  // before the menu opens.
  if (!alive || Command != TvlStdCommand::cmSysMenu) return;
  MenuItem = Parent->GetSystemMenuItems();
  PopupCommandMenu();
}

void TvlSkinStdButtonObject::MouseUp(int X, int Y, TMouseButton Button) {
  // Active false: the pointer left the button before the release, and nothing runs.
  const bool run = Active && Button == TMouseButton::mbLeft;
  if (Command == TvlStdCommand::cmClose) {
    // The button is released and redrawn before the form may go.
    TvlSkinButtonObject::MouseUp(X, Y, Button);
    // The close command runs last, after the release, because closing the form may free this
    // object.
    if (run) ExecuteCommand();
    return;
  }
  TWeak<TvlActiveSkinObject> alive(this);
  // The other commands run first; the release then runs only if the command left the object alive.
  if (run) ExecuteCommand();
  if (alive) TvlSkinButtonObject::MouseUp(X, Y, Button);
}

void TvlSkinStdButtonObject::DblClick() {
  // Double-clicking the system-menu button closes the form.
  if (Command == TvlStdCommand::cmSysMenu) Parent->Form()->Close();
}

void TvlSkinStdButtonObject::ExecuteCommand() { RunWindowCommand(Parent, Command); }

// ---- Animation ---------------------------------------------------------------------------------

TvlSkinAnimateObject::TvlSkinAnimateObject(TvlActiveSkinObject::THost* AParent, TvlDataSkinAnimate* AData)
    : TvlActiveSkinObject(AParent, AData) {
  if (!AData) return;
  // At least one frame, and at least 25 ms a frame, to match the 25 ms tick of ChangeFrame.
  CountFrames = std::max(1, AData->CountFrames);
  Cycle = AData->Cycle;
  ButtonStyle = AData->ButtonStyle;
  TimerInterval = AData->TimerInterval < 25 ? 25 : AData->TimerInterval;
  Command = AData->Command;
  DownSkinRect = AData->DownSkinRect;
  CopyRestoreLooks(*this, *AData);
}

void TvlSkinAnimateObject::ShowLayer() { ShowLayerOn(GlowManager(MenuItem != nullptr)); }
void TvlSkinAnimateObject::HideLayer() { HideLayerOn(GlowManager(MenuItem != nullptr)); }

void TvlSkinAnimateObject::SetFrame(int Value) {
  // Frames run from 1 to CountFrames: with 4 frames, 5 forward wraps to 1, and 0 backward wraps to
  // 4.
  if (Increment && Value > CountFrames) Value = 1;
  if (!Increment && Value <= 0) Value = CountFrames;
  FFrame = Value;
  Parent->DrawSkinObject(this);
}

void TvlSkinAnimateObject::ChangeFrame() {
  // Ticks add 25 ms until TimerInterval is reached. At 50, FInc goes 25 → 50 on one tick, and the
  // next tick moves the frame and resets it to 25: a frame every two ticks.
  if (FInc < TimerInterval) {
    FInc += 25;
    return;
  }
  if (Increment) {
    SetFrame(FFrame + 1);
    // A non-cycling animation stops on its last frame going forward; going backward, any animation
    // stops on frame 1.
    if (!Cycle && FFrame == CountFrames) Active = false;
  } else {
    SetFrame(FFrame - 1);
    if (FFrame == 1) Active = false;
  }
  FInc = 25;
}

void TvlSkinAnimateObject::Start() {
  FInc = 25;
  FFrame = 1;
  Active = true;
  // The animation runs from frame 1 once the animation timer is on.
  Parent->ObjectServices().AnimateTimer->SetEnabled(true);
}

void TvlSkinAnimateObject::Stop() {
  // Stop redraws frame 1 before it clears Active.
  SetFrame(1);
  Active = false;
  FInc = 25;
}

void TvlSkinAnimateObject::PopupCommandMenu() {
  if (!MenuItem || MenuItem->Count() == 0) return;
  // The flag freezes hover handling and mouse-ups, and Draw shows the down image or the last
  // frame. Nothing here clears it.
  FMenuTracking = true;
  HideLayerManagers(Parent);
  if (FMouseIn) ShowLayer();
  PopupObjectMenu(Parent, MenuItem, ScreenRect(), FPopupUp);
}

void TvlSkinAnimateObject::ExecuteCommand() {
  // A system-menu animation fetches the system menu's items each time; a command-less one opens
  // its own MenuItem if it has one.
  if (Command == TvlStdCommand::cmSysMenu) {
    MenuItem = Parent->GetSystemMenuItems();
    PopupCommandMenu();
  } else if (Command == TvlStdCommand::cmDefault) {
    if (MenuItem) PopupCommandMenu();
  } else {
    RunWindowCommand(Parent, Command);
  }
}

void TvlSkinAnimateObject::HoverChanged(bool Entering) {
  // During menu tracking, hover changes do nothing at all: no frames, no events, no glow.
  if (FMenuTracking) return;
  if (ButtonStyle) {
    // Entering runs the frames forward, leaving back.
    Active = true;
    Increment = Entering;
    // A held animation with a down image only redraws; the others run their frames on the timer.
    if (!FDown || IsNullRect(DownSkinRect))
      Parent->ObjectServices().AnimateTimer->SetEnabled(true);
    else
      Parent->DrawSkinObject(this);
  }
  TWeak<TvlActiveSkinObject> alive(this);
  if (Entering)
    Parent->FireObjectMouseEnter(IDName);
  else
    Parent->FireObjectMouseLeave(IDName);
  if (!alive) return;
  if (Entering)
    ShowLayer();
  else
    HideLayer();
}

void TvlSkinAnimateObject::MouseEnter() {
  ChooseHint(*this);
  FMouseIn = true;
  HoverChanged(true);
}

void TvlSkinAnimateObject::MouseLeave() {
  // A second leave without an enter in between is ignored.
  if (!FMouseIn) return;
  FMouseIn = false;
  HoverChanged(false);
}

void TvlSkinAnimateObject::MouseDown(int X, int Y, TMouseButton Button) {
  TWeak<TvlActiveSkinObject> alive(this);
  TvlActiveSkinObject::MouseDown(X, Y, Button);
  if (!alive) return;
  // A left press with a down image jumps to the last frame and shows the pressed image.
  if (Button == TMouseButton::mbLeft && !IsNullRect(DownSkinRect)) {
    FFrame = CountFrames;
    FDown = true;
    Parent->DrawSkinObject(this);
  }
  // A system-menu animation opens its menu on the press; the other commands run on the release.
  if (Command == TvlStdCommand::cmSysMenu && FMouseIn && ButtonStyle && Button == TMouseButton::mbLeft)
    ExecuteCommand();
}

void TvlSkinAnimateObject::MouseUp(int X, int Y, TMouseButton Button) {
  TWeak<TvlActiveSkinObject> alive(this);
  TvlActiveSkinObject::MouseUp(X, Y, Button);
  // Releases are ignored while menu tracking, so the menu's animation keeps its pressed look.
  if (!alive || FMenuTracking) return;
  if (Button == TMouseButton::mbLeft && !IsNullRect(DownSkinRect)) {
    FDown = false;
    Parent->DrawSkinObject(this);
    Parent->ObjectServices().AnimateTimer->SetEnabled(true);
  }
  if (Command != TvlStdCommand::cmSysMenu && FMouseIn && ButtonStyle && Button == TMouseButton::mbLeft)
    ExecuteCommand();
}

void TvlSkinAnimateObject::DblClick() {
  if (Command == TvlStdCommand::cmSysMenu) Parent->Form()->Close();
}

void TvlSkinAnimateObject::Draw(TCanvas* Cnvs, bool) {
  if (!SkinInUse()) return;
  TRect s = SkinRect, d = DownSkinRect, i = InActiveSkinRect;
  // In a restore state, the restore images replace the normal frame, down and inactive images.
  if (!IsNullRect(RestoreRect) && vlInRestoreState(Parent, Command)) {
    s = RestoreRect;
    d = RestoreDownRect;
    i = RestoreInActiveRect;
  }
  const int w = s.Width(), h = s.Height();
  // Frame k lies k-1 widths to the right of the first: with w = 20, frame 3 spans Left+40 to
  // Left+60.
  const auto frame = [&](int k) { return TRect{s.Left + w * (k - 1), s.Top, s.Left + w * k, s.Top + h}; };
  TRect source;
  // Outside menu tracking: inactive image first, then pressed while hovered, else the current
  // frame.
  if (!FMenuTracking) {
    if (!Parent->GetFormActive() && !IsNullRect(i))
      source = i;
    else if (FDown && FMouseIn && !IsNullRect(d))
      source = d;
    else
      source = frame(FFrame);
  } else if (!IsNullRect(d)) {
    source = d;
  } else {
    // While tracking a menu with no down image, the animation sits on its last frame.
    FFrame = CountFrames;
    source = frame(FFrame);
  }
  CopyImage(Cnvs, ActivePicture, source);
}
