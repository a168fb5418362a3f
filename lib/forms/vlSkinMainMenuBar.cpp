// The skinned main menu bar: its items, their looks and effects, the pointer, the overflow
// marker and the keyboard menu mode the form skinner drives.

#include "lib/drawing/vlEffects.h"
#include "lib/forms/vlSkinMainMenuBar.h"

#include <algorithm>

#include "lib/forms/vlFindFormHost.h"
#include "lib/forms/VelmoraObjects.h"
#include "lib/data/vlResourceStrData.h"
#include "lib/controls/vlSkinCtrlsDetail.h"
#include "lib/data/vlSkinData.h"
#include "lib/menus/vlSkinMenus.h"
#include "lib/drawing/vlUtils.h"
#include "platform/controls/Application.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/windowing/Input.h"
#include "platform/controls/Timers.h"

using vlskinctrls_detail::PrepareBitmap;

namespace {

// Width in pixels of the overflow marker. Layout reserves it at the right of the items area when
// ScrollMenu is on, and MarkerRect takes it from NewItemsRect.Right.
constexpr int kMarkerWidth = 5;
// Packed as red | green << 8 | blue << 16. It is the inner fill of a hovered item in the built-in
// look, painted inside a one-pixel navy border.
constexpr TColor kHoverFill = static_cast<TColor>(182 | (189 << 8) | (210 << 16));
constexpr TColor kDownFill = static_cast<TColor>(133 | (147 << 8) | (181 << 16));

// Morphing and frame animation both hang on this. They run only while a non-empty skin is attached
// and has EnableSkinEffects set; a null skin gives false.
bool SkinWithEffects(TvlSkinData* SD) { return SD && !SD->Empty && SD->EnableSkinEffects; }

// Returns nullptr for no skin, an empty skin or an empty name. The first object whose IDName
// matches decides the result: if it is not a menu-bar item description, the cast gives nullptr and
// the search stops there.
TvlDataSkinMainMenuBarItem* FindItemDescription(TvlSkinData* SD, const std::string& Name) {
  if (!SD || SD->Empty || Name.empty()) return nullptr;
  for (const auto& d : SD->ObjectList)
    if (d->IDName == Name) return dynamic_cast<TvlDataSkinMainMenuBarItem*>(d.get());
  return nullptr;
}

}  // namespace

// ---- The skinned main menu -----------------------------------------------------------------------

TvlSkinMainMenu::~TvlSkinMainMenu() { ReplaceReference(FSD, static_cast<TvlSkinData*>(nullptr)); }

void TvlSkinMainMenu::SetSkinData(TvlSkinData* Value) { ReplaceReference(FSD, Value); }

void TvlSkinMainMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TMainMenu::Notification(AComponent, Operation);
  // The attached skin is being freed, so the pointer is cleared and no dangling reference is kept.
  if (Operation == TOperation::opRemove && AComponent == FSD) FSD = nullptr;
}

// ---- Objects ----------------------------------------------------------------------------------

TvlMenuBarObject::TvlMenuBarObject(TvlSkinMainMenuBar* AParent, TvlDataSkinObject* AData) : Parent(AParent) {
  // Without a description the object keeps its default rects and has no picture.
  if (!AData) return;
  IDName = AData->IDName;
  SkinRect = AData->SkinRect;
  ActiveSkinRect = AData->ActiveSkinRect;
  // DownRect starts as the active image; bar items may replace it from their own description.
  DownRect = ActiveSkinRect;
  // Morphing needs an active image to morph toward, so a null ActiveSkinRect turns it off whatever
  // the description says.
  Morphing = AData->Morphing && !IsNullRect(ActiveSkinRect);
  MorphKind = AData->MorphKind;
  ObjectRect = SkinRect;
  TvlSkinData* sd = AParent->SkinData();
  Picture = sd ? vlSkinPicture(sd, AData->ActivePictureIndex) : nullptr;
}

void TvlMenuBarObject::SetMorphKf(double Value) {
  // Maps a factor in 0..1 to a whole step in 0..kMorphSteps, rounded to nearest. Out-of-range
  // factors are clamped, so 1.5 gives kMorphSteps and -0.2 gives 0.
  FMorphStep = std::clamp(static_cast<int>(std::lround(Value * kMorphSteps)), 0, kMorphSteps);
}

bool TvlMenuBarObject::EnableMorphing() const { return Morphing && SkinWithEffects(Parent->SkinData()); }

bool TvlMenuBarObject::CanMorphing() {
  // A pressed object with its own pressed image shows that image, so it does not morph while down.
  if (FDown && !IsNullRect(DownRect)) return false;
  // An active object steps up to kMorphSteps and an inactive one steps down to 0. Once the
  // matching end is reached there is nothing left to do, and MorphTimerTick stops the timer.
  return (Active && FMorphStep < kMorphSteps) || (!Active && FMorphStep > 0);
}

void TvlMenuBarObject::DoMorphing() {
  // One step per MorphTimer tick, toward the end that matches Active. The clamp keeps the step in
  // range even when Active flips mid-morph.
  FMorphStep = std::clamp(FMorphStep + (Active ? 1 : -1), 0, kMorphSteps);
  Parent->RedrawObject(this);
}

// With morphing, the timer runs the steps and DoMorphing redraws each one. Without it, the object
// jumps to its new look with a single redraw.
void TvlMenuBarObject::StartHoverEffect() {
  if (EnableMorphing())
    Parent->MorphTimer->SetEnabled(true);
  else
    Parent->RedrawObject(this);
}

void TvlMenuBarObject::MouseEnter() {
  FMouseIn = true;
  Active = true;
  StartHoverEffect();
}

void TvlMenuBarObject::MouseLeave() {
  FMouseIn = false;
  Active = false;
  StartHoverEffect();
}

// ---- Bar items --------------------------------------------------------------------------------------

TvlSkinMainMenuBarItem::TvlSkinMainMenuBarItem(TvlSkinMainMenuBar* AParent, TvlDataSkinMainMenuBarItem* AData,
                                               TMenuItem* AMenuItem)
    : TvlMenuBarObject(AParent, AData), FMenuItem(AMenuItem) {
  // Only an item with a description draws skinned. Without one it keeps the built-in look and the
  // default item font.
  if (AData) {
    FSkinSupport = true;
    FontName = AData->FontName;
    FontHeight = AData->FontHeight;
    FontStyle = AData->FontStyle;
    FontColor = AData->FontColor;
    ActiveFontColor = AData->ActiveFontColor;
    DownFontColor = AData->DownFontColor;
    UnEnabledFontColor = AData->UnEnabledFontColor;
    TextRct = AData->TextRct;
    DownRect = AData->DownRect;
    LO = AData->ItemLO;
    RO = AData->ItemRO;
    StretchEffect = AData->StretchEffect;
    AnimateSkinRect = AData->AnimateSkinRect;
    FrameCount = AData->FrameCount;
    AnimateInterval = AData->AnimateInterval;
    InActiveAnimation = AData->InActiveAnimation;
    // Fallback for the pressed image: the item's own DownRect, else the active image, else the
    // normal image.
    if (IsNullRect(DownRect)) DownRect = IsNullRect(ActiveSkinRect) ? SkinRect : ActiveSkinRect;
  }
  // The menu item's name replaces the description's IDName, and its enabled state is taken over.
  if (AMenuItem) {
    IDName = AMenuItem->Name();
    Enabled = AMenuItem->Enabled();
  }
  // OldEnabled holds the state to give back when an item hidden by the overflow shows again (see
  // Layout and UpDateEnabledItems).
  OldEnabled = Enabled;
}

bool TvlSkinMainMenuBarItem::HasSubItems() const { return MenuItem() && MenuItem()->Count() > 0; }

// Frame animation needs a frame strip, at least one frame and skin effects switched on.
bool TvlSkinMainMenuBarItem::EnableAnimation() const {
  return !IsNullRect(AnimateSkinRect) && FrameCount > 0 && SkinWithEffects(Parent->SkinData());
}

void TvlSkinMainMenuBarItem::StartHoverEffect() {
  if (EnableAnimation()) {
    // The interval is raised to at least 1 before it goes to the shared AnimateTimer, so a zero or
    // negative value from the skin still gives a running timer.
    Parent->AnimateTimer->SetInterval(static_cast<UINT>(std::max(1, AnimateInterval)));
    Parent->AnimateTimer->SetEnabled(true);
  } else {
    TvlMenuBarObject::StartHoverEffect();
  }
}

void TvlSkinMainMenuBarItem::MouseEnter() {
  TvlSkinMainMenuBar* bar = Parent;
  // SetItemDown and the OnItemMouseEnter handler can run code that frees the bar. alive tells
  // whether the bar still exists before it is touched again.
  TWeak<TvlSkinMainMenuBar> alive(bar);
  // Items are told apart by identity: menu items made in code often have no name.
  for (auto& o : bar->ObjectList) {
    auto* other = dynamic_cast<TvlSkinMainMenuBarItem*>(o.get());
    // Only an item whose menu is open, that is a pressed item, makes this item open its menu
    // straight away.
    if (!other || other == this || !other->FDown) continue;
    // Another item's menu is open: this one's takes its place without a click.
    other->SetItemDown(false);
    // Releasing the other item may run code that frees the bar.
    if (!alive) return;
    Active = true;
    FMouseIn = true;
    // The item that takes over is shown at full active step at once; no morph plays.
    if (EnableMorphing()) SetMorphKf(1);
    SetItemDown(true);
    return;
  }
  // Any other item still highlighted, for example one left lit by keyboard selection, is switched
  // off so only one item is active.
  for (auto& o : bar->ObjectList) {
    auto* other = dynamic_cast<TvlSkinMainMenuBarItem*>(o.get());
    if (other && other != this && other->Active) other->MouseLeave();
  }
  FMouseIn = true;
  Active = true;
  StartHoverEffect();
  // The handler runs before the hint is set. The hint is touched only if the bar survived the
  // handler.
  if (bar->OnItemMouseEnter && MenuItem()) {
    bar->OnItemMouseEnter(MenuItem());
    if (!alive) return;
  }
  // The bar's hint is set only when it differs from the item's hint.
  if (MenuItem() && bar->Hint() != MenuItem()->Hint()) bar->SetHint(MenuItem()->Hint());
}

void TvlSkinMainMenuBarItem::MouseLeave() {
  Active = false;
  FMouseIn = false;
  // Without reverse animation the item snaps back to its first frame at once instead of running
  // the frames back.
  if (EnableAnimation() && !InActiveAnimation) {
    CurrentFrame = 0;
    Parent->RedrawObject(this);
  }
  // A pressed morphing item goes straight to step 0, so it shows the normal image without a morph
  // back.
  if (EnableMorphing() && FDown) SetMorphKf(0);
  StartHoverEffect();
  if (Parent->OnItemMouseLeave && MenuItem()) Parent->OnItemMouseLeave(MenuItem());
}

void TvlSkinMainMenuBarItem::MouseDown(int, int, TMouseButton Button) {
  TvlSkinMainMenuBar::THost* v = Parent->Velmora();
  // Only a left click on an enabled item does anything, and only while a host is attached.
  if (!Enabled || !v || Button != TMouseButton::mbLeft) return;
  // Items with a submenu enter menu mode and open their popup through SetItemDown. The command
  // path below is for items without a submenu.
  if (HasSubItems()) {
    Parent->MenuActive = true;
    SetItemDown(true);
    return;
  }
  // Leaving the main menu can run code that frees this item or its menu item. Both are held weakly
  // and checked before use.
  TWeak<TvlSkinMainMenuBarItem> alive(this);
  TWeak<TMenuItem> item(MenuItem());
  // Menu mode ends before the command runs.
  if (v->InMainMenu()) v->LeaveMainMenu();
  if (!alive) return;
  v->SetInMenu(false);
  if (EnableMorphing())
    StartHoverEffect();
  else
    Parent->RedrawObject(this);
  // The command runs through its menu, as a click on the item does.
  if (TMenuItem* m = item.Get()) {
    // A menu item with a parent menu has its command id dispatched through that menu; one without
    // is clicked directly.
    if (TMenu* menu = m->GetParentMenu())
      menu->DispatchCommand(m->Command());
    else
      m->Click();
  }
}

// true presses the item and opens its popup. false releases it and starts the way back to the
// normal look.
void TvlSkinMainMenuBarItem::SetItemDown(bool Value) {
  TvlSkinMainMenuBar* bar = Parent;
  if (Value) {
    FDown = true;
    // A pressed item is drawn at full morph step.
    SetMorphKf(1);
    bar->RedrawObject(this);
    TvlSkinMainMenuBar::THost* v = bar->Velmora();
    if (v && !v->InMainMenu()) {
      TWeak<TvlSkinMainMenuBarItem> alive(this);
      // The early return needs both a true result from NotifyMainMenuEnter and this item having
      // been freed during the call. In every other case the popup opens.
      if (v->NotifyMainMenuEnter(bar) && !alive) return;
    }
    PopupItemMenu();
    return;
  }
  FDown = false;
  Active = false;
  if (EnableAnimation()) {
    if (InActiveAnimation) {
      // The frames run back.
      CurrentFrame = FrameCount + 1;
      bar->AnimateTimer->SetEnabled(true);
    } else {
      CurrentFrame = 0;
      bar->RedrawObject(this);
    }
  } else if (EnableMorphing()) {
    // Active is already false here. Starting from the full step, the morph therefore runs back to
    // the normal image.
    SetMorphKf(1);
    StartHoverEffect();
  } else {
    bar->RedrawObject(this);
  }
}

void TvlSkinMainMenuBarItem::PopupItemMenu() {
  TvlSkinMainMenuBar* bar = Parent;
  TvlSkinMainMenuBar::THost* v = bar->Velmora();
  if (!v || !MenuItem()) return;
  const TPoint o = bar->ClientOrigin();
  // The popup is anchored to the item in screen coordinates. For example, client origin (100,50)
  // and ObjectRect (10,2,60,22) give (110,52,160,72).
  const TRect r{o.X + ObjectRect.Left, o.Y + ObjectRect.Top, o.X + ObjectRect.Right, o.Y + ObjectRect.Bottom};
  // SkinMenuOpen may run code that frees the host component, so it is checked before the host is
  // used again.
  TWeak<TComponent> alive(v->HostComponent());
  v->SkinMenuOpen();
  if (!alive) return;
  v->SetInMainMenu(true);
  v->MenuChain()->Popup(nullptr, bar->SkinData(), 0, r, MenuItem(), bar->PopupToUp);
}

void TvlSkinMainMenuBarItem::ApplyFont(TFont* F) const {
  // The skin's font is used only for a skinned item with UseSkinFont set; otherwise the bar's
  // default item font is copied. The charset from the skin's resource strings applies in both
  // cases.
  if (FSkinSupport && Parent->UseSkinFont()) {
    F->SetName(FontName);
    F->SetStyle(FontStyle);
    F->SetHeight(FontHeight);
  } else {
    F->Assign(Parent->DefItemFont());
  }
  TvlSkinData* sd = Parent->SkinData();
  if (sd && sd->ResourceStrData()) F->SetCharset(sd->ResourceStrData()->CharSet);
}

void TvlSkinMainMenuBarItem::Layout(TCanvas* Measure, int Left) {
  ApplyFont(Measure->Font());
  TRect calc{0, 0, 0, 0};
  const std::string caption = MenuItem() ? MenuItem()->Caption() : std::string();
  // Only measures the caption: DT_CALCRECT fills calc with the text's size.
  DrawTextWide(Measure, caption, calc, DT_CALCRECT | DT_CENTER | DT_SINGLELINE);
  const int tw = calc.Width();
  const TRect& area = Parent->NewItemsRect;
  if (FSkinSupport)
    ObjectRect = TRect{Left, area.Top, Left + SkinRect.Width() - TextRct.Width() + tw + 2, area.Top + SkinRect.Height()};
  else
    ObjectRect = TRect{Left, area.Top, Left + tw + 12, area.Bottom};
  const int margin = Parent->ScrollMenu() ? kMarkerWidth : 0;
  // An item whose right edge passes the items area, less the marker when ScrollMenu is on, is
  // hidden and disabled, and Scroll is set so the marker is drawn. Each next item starts at this
  // one's right edge, so all later items overflow too.
  if (ObjectRect.Right > area.Right - margin) {
    Parent->Scroll = true;
    // The Shown guard makes hiding and restoring happen once per change. Repeated layouts
    // therefore never overwrite OldEnabled with the false just set.
    if (Shown) {
      OldEnabled = Enabled;
      Enabled = false;
      Shown = false;
    }
  } else if (!Shown) {
    Shown = true;
    Enabled = OldEnabled;
  }
}

// Frames are numbered from 1. The strip is cut into rows when it is taller than the skin image,
// and into columns otherwise. For example, a strip 200 wide with FrameCount 4 gives frames 50
// wide, and frame 2 spans Left+50 to Left+100.
TRect TvlSkinMainMenuBarItem::FrameRect() const {
  if (FrameCount <= 0) return TRect{};
  const int k = CurrentFrame - 1;
  if (AnimateSkinRect.Height() > SkinRect.Height()) {
    const int h = AnimateSkinRect.Height() / FrameCount;
    return TRect{AnimateSkinRect.Left, AnimateSkinRect.Top + k * h, AnimateSkinRect.Right, AnimateSkinRect.Top + (k + 1) * h};
  }
  const int w = AnimateSkinRect.Width() / FrameCount;
  return TRect{AnimateSkinRect.Left + k * w, AnimateSkinRect.Top, AnimateSkinRect.Left + (k + 1) * w, AnimateSkinRect.Bottom};
}

void TvlSkinMainMenuBarItem::Draw(TCanvas* Cnvs) {
  // Items hidden by the overflow and zero-size items draw nothing.
  if (!Shown || ObjectRect.IsEmpty()) return;
  if (FSkinSupport)
    DrawSkinned(Cnvs);
  else
    DefaultDraw(Cnvs);
}

void TvlSkinMainMenuBarItem::DrawCaption(TCanvas* C, TRect R, bool Selected, UINT Flags) {
  TMenuItem* m = MenuItem();
  if (!m) return;
  // An owner-draw handler replaces the caption drawing completely. It receives this item, the
  // canvas, the text rect and the selected flag.
  if (m->OnDrawItem) {
    m->OnDrawItem(this, C, R, Selected);
    return;
  }
  C->Brush()->SetStyle(TBrushStyle::bsClear);
  DrawTextWide(C, m->Caption(), R, Parent->DrawTextBiDiModeFlags(Flags));
}

// Order of precedence: the pressed image, then an animation frame, then a settled normal or active
// image, then a morph between the two.
void TvlSkinMainMenuBarItem::DrawSkinned(TCanvas* Cnvs) {
  if (IsNullRect(SkinRect) || IsNullRect(TextRct)) return;
  if (FDown) {
    DrawImage(Cnvs, DownRect, true);
  } else if (EnableAnimation() && CurrentFrame >= 1 && CurrentFrame <= FrameCount) {
    DrawImage(Cnvs, FrameRect(), true);
  } else if (!EnableMorphing() || (Active && FMorphStep == kMorphSteps) || (!Active && FMorphStep == 0)) {
    if (Active)
      DrawImage(Cnvs, IsNullRect(ActiveSkinRect) ? SkinRect : ActiveSkinRect, true);
    else
      DrawImage(Cnvs, SkinRect, false);
  } else {
    // The morph between the normal and the active image.
    TBitmap from, to;
    TCanvas* target = Cnvs;
    const int w = ObjectRect.Width(), h = ObjectRect.Height();
    PrepareBitmap(&from, w, h);
    PrepareBitmap(&to, w, h);
    if (from.Empty() || to.Empty()) return;
    const TRect local{0, 0, w, h};
    // Both bitmaps first get the bar pixels under the item, so the transparent parts of either
    // image blend with the real background.
    from.Canvas()->CopyRect(local, Cnvs, ObjectRect);
    to.Canvas()->CopyRect(local, Cnvs, ObjectRect);
    const TRect saved = ObjectRect;
    // DrawImage draws at ObjectRect. Moving ObjectRect to the origin for a moment makes it draw
    // into the bitmaps at 0,0, and it is restored before the blend is drawn onto the bar.
    ObjectRect = local;
    DrawImage(from.Canvas(), SkinRect, false);
    DrawImage(to.Canvas(), ActiveSkinRect, true);
    ObjectRect = saved;
    vlDrawMorph(target, ObjectRect.Left, ObjectRect.Top, &from, &to, MorphKf(), MorphKind);
  }
}

// S picks the image from the skin picture. A marks the active look: it chooses the active font
// colour, enables the stretch effect and is passed on as the caption's selected flag.
void TvlSkinMainMenuBarItem::DrawImage(TCanvas* Cnvs, const TRect& S, bool A) {
  if (!Picture) return;
  const int w = ObjectRect.Width(), h = ObjectRect.Height();
  TBitmap b;
  PrepareBitmap(&b, w, h);
  if (b.Empty()) return;
  // A transparent item shows the bar through it only when drawing its normal image; then the bar
  // pixels are copied instead of the image.
  if (Parent->ItemTransparent && S == SkinRect)
    b.Canvas()->CopyRect(TRect{0, 0, w, h}, Cnvs, ObjectRect);
  else
    ComposeSkinStrip(LO, RO, &b, Picture, S, w, h, A ? StretchEffect : false);
  TCanvas* c = b.Canvas();
  ApplyFont(c->Font());
  TMenuItem* m = MenuItem();
  // Colour priority: pressed, then active, then enabled normal. A disabled item, or one with no
  // menu item, gets UnEnabledFontColor.
  TColor colour = UnEnabledFontColor;
  if (FDown)
    colour = DownFontColor;
  else if (A)
    colour = ActiveFontColor;
  else if (m && m->Enabled())
    colour = FontColor;
  c->Font()->SetColor(colour);
  TRect t{0, 0, 0, 0};
  if (m) DrawTextWide(c, m->Caption(), t, DT_CALCRECT | DT_CENTER | DT_SINGLELINE);
  // The text box starts at TextRct.Left and is the caption width plus 2, the same 2 Layout adds.
  // The caption is centred vertically within TextRct's height.
  const TRect text{TextRct.Left, TextRct.Top, TextRct.Left + t.Width() + 2, TextRct.Bottom};
  DrawCaption(c, text, A, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  Cnvs->Draw(ObjectRect.Left, ObjectRect.Top, &b);
}

void TvlSkinMainMenuBarItem::DefaultDraw(TCanvas* Cnvs) {
  const int w = ObjectRect.Width(), h = ObjectRect.Height();
  TBitmap b;
  PrepareBitmap(&b, w, h);
  if (b.Empty()) return;
  TCanvas* c = b.Canvas();
  const TRect all{0, 0, w, h};
  // Hovered and pressed items get a one-pixel navy border with the hover or pressed fill inside;
  // otherwise the item is plain button face.
  if (FDown || FMouseIn) {
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(clNavy);
    c->FillRect(all);
    c->Brush()->SetColor(FDown ? kDownFill : kHoverFill);
    c->FillRect(TRect{1, 1, w - 1, h - 1});
  } else {
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(all);
  }
  ApplyFont(c->Font());
  TMenuItem* m = MenuItem();
  c->Font()->SetColor(m && m->Enabled() ? Parent->DefItemFont()->Color() : clGrayText);
  TRect text{1, 1, w - 1, h - 1};
  // A pressed caption is shifted one pixel right and down.
  if (FDown) text = TRect{2, 2, w, h};
  DrawCaption(c, text, Active, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  Cnvs->Draw(ObjectRect.Left, ObjectRect.Top, &b);
}

// ---- The bar ------------------------------------------------------------------------------------

TvlSkinMainMenuBar::TvlSkinMainMenuBar(TComponent* AOwner) : TvlSkinControl(AOwner) {
  FSkinDataName = "mainmenubar";
  FDefItemFont = std::make_unique<TFont>();
  FDefItemFont->SetName("Arial");
  FDefItemFont->SetHeight(14);
  FDefItemFont->SetStyle(TFontStyles{});
  FDefItemFont->SetColor(clBtnText);
  // All three timers start stopped. MouseTimer polls the cursor every 50 ms to notice when it
  // leaves; the morph and animation timers tick every 25 ms.
  MouseTimer = vlNewStoppedTimer(this, 50, [this](TObject*) { MouseTimerTick(); });
  MorphTimer = vlNewStoppedTimer(this, 25, [this](TObject*) { MorphTimerTick(); });
  AnimateTimer = vlNewStoppedTimer(this, 25, [this](TObject*) { AnimateTimerTick(); });
  SetAlign(TAlign::alTop);
  SetHeight(FDefaultHeight);
}

TvlSkinMainMenuBar::~TvlSkinMainMenuBar() {
  // The items are destroyed before the host and menu references are released.
  ObjectList.clear();
  SetVelmora(nullptr);
  ReplaceReference(FMainMenu, static_cast<TMainMenu*>(nullptr));
  ReplaceReference(FMergeMenu, static_cast<TMainMenu*>(nullptr));
}

void TvlSkinMainMenuBar::Notification(TComponent* AComponent, TOperation Operation) {
  // Whether the skin is the component going away is decided before the base Notification runs.
  const bool skinGone = Operation == TOperation::opRemove && AComponent == FSD;
  TvlSkinControl::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  if (skinGone) {
    // The items drew from the freed skin's pictures: they are made anew in the built-in look.
    FSkinSupport = false;
    Picture = nullptr;
    CreateMenu();
    Invalidate();
  }
  // Compared only: a skinner being freed is no longer whole enough to ask.
  if (AComponent == FVelmoraComponent) {
    VMR = nullptr;
    FVelmoraComponent = nullptr;
  }
  // Without a main menu CreateMenu adds no menu items, so the bar is rebuilt without them.
  if (AComponent == FMainMenu) {
    FMainMenu = nullptr;
    CreateMenu();
  }
  if (AComponent == FMergeMenu) FMergeMenu = nullptr;
}

void TvlSkinMainMenuBar::SetScrollMenu(bool Value) {
  FScrollMenu = Value;
  Invalidate();
}

void TvlSkinMainMenuBar::SetUseSkinFont(bool Value) {
  FUseSkinFont = Value;
  Invalidate();
}

void TvlSkinMainMenuBar::SetDefItemFont(TFont* Value) {
  FDefItemFont->Assign(Value);
  // The default font is shown only in the built-in look, so only then is a repaint needed.
  if (!FSkinSupport) Repaint();
}

void TvlSkinMainMenuBar::SetDefaultWidth(int Value) {
  FDefaultWidth = Value;
  // Only positive values resize the bar, and only in the built-in look; a skinned bar takes its
  // height from the skin.
  if (!FSkinSupport && Value > 0) SetWidth(Value);
}

void TvlSkinMainMenuBar::SetDefaultHeight(int Value) {
  FDefaultHeight = Value;
  if (!FSkinSupport && Value > 0) SetHeight(Value);
}

void TvlSkinMainMenuBar::SetVelmora(THost* Value) {
  // FVelmoraComponent is the component watched for removal in Notification; VMR is the interface
  // calls go through.
  ReplaceReference(FVelmoraComponent, Value ? Value->HostComponent() : nullptr);
  VMR = Value;
}

// Returns the host of the first maximized MDI child of the main form. It returns nullptr when the
// main form is not a TCustomForm or no child is maximized.
TvlSkinMainMenuBar::THost* TvlSkinMainMenuBar::MaximizedChild() {
  auto* main = dynamic_cast<TCustomForm*>(Application()->MainForm());
  if (main == nullptr) return nullptr;
  for (int i = 0; i < main->MDIChildCount(); ++i)
    if (auto* v = vlFindFormHost<THost>(main->MDIChildren(i)); v && v->WindowState() == TWindowState::wsMaximized)
      return v;
  return nullptr;
}

void TvlSkinMainMenuBar::SetMainMenu(TMainMenu* Value) {
  ReplaceReference(FMainMenu, Value);
  CreateMenu();
  Repaint();
}

void TvlSkinMainMenuBar::Merge(TMainMenu* Menu) {
  ReplaceReference(FMergeMenu, Menu);
  UpDateItems();
}

void TvlSkinMainMenuBar::UnMerge() {
  ReplaceReference(FMergeMenu, static_cast<TMainMenu*>(nullptr));
  UpDateItems();
}

void TvlSkinMainMenuBar::UpDateItems() {
  CreateMenu();
  Repaint();
  // The old indexes pointed into the rebuilt list. The mouse timer restarts to find the item now
  // under the pointer.
  ActiveObject = OldActiveObject = -1;
  MouseTimer->SetEnabled(true);
}

void TvlSkinMainMenuBar::UpDateEnabledItems() {
  for (auto& o : ObjectList)
    if (auto* i = dynamic_cast<TvlSkinMainMenuBarItem*>(o.get()); i && i->MenuItem()) {
      // An item hidden by the overflow gets its state back when it shows again.
      if (i->Shown)
        i->Enabled = i->MenuItem()->Enabled();
      else
        i->OldEnabled = i->MenuItem()->Enabled();
    }
  Repaint();
}

// A merged menu takes priority. Otherwise the first TMainMenu owned by the active MDI child is
// used; with no main form or no active child the result is nullptr.
TMainMenu* TvlSkinMainMenuBar::GetChildMainMenu() const {
  if (FMergeMenu) return FMergeMenu;
  auto* main = dynamic_cast<TCustomForm*>(Application() != nullptr ? Application()->MainForm() : nullptr);
  TCustomForm* child = main != nullptr ? main->ActiveMDIChild() : nullptr;
  if (child == nullptr) return nullptr;
  for (int i = 0; i < child->ComponentCount(); ++i)
    if (auto* m = dynamic_cast<TMainMenu*>(child->Components(i))) return m;
  return nullptr;
}

// Expects FMainMenu to be set. Without a child menu, every top item of the main menu is returned
// in order.
std::vector<TMenuItem*> TvlSkinMainMenuBar::TopItems() const {
  std::vector<TMenuItem*> items;
  TMainMenu* child = GetChildMainMenu();
  if (!child) {
    for (int i = 0; i < FMainMenu->Items()->Count(); ++i) items.push_back(FMainMenu->Items()->Items(i));
    return items;
  }
  // A child item replaces every main item that shares its group index. For example, main groups 0,
  // 1 and 5 with child groups 1 and 3 keep main 0 and 5; the list 0, 5, 1, 3 is then sorted to 0,
  // 1, 3, 5.
  const auto childHas = [child](BYTE group) {
    for (int i = 0; i < child->Items()->Count(); ++i)
      if (child->Items()->Items(i)->GroupIndex() == group) return true;
    return false;
  };
  for (int i = 0; i < FMainMenu->Items()->Count(); ++i) {
    TMenuItem* m = FMainMenu->Items()->Items(i);
    if (!childHas(m->GroupIndex())) items.push_back(m);
  }
  for (int i = 0; i < child->Items()->Count(); ++i) items.push_back(child->Items()->Items(i));
  // Equal group indexes keep their order (the main menu's first).
  std::stable_sort(items.begin(), items.end(),
                   [](TMenuItem* a, TMenuItem* b) { return a->GroupIndex() < b->GroupIndex(); });
  return items;
}

void TvlSkinMainMenuBar::CreateMenu() {
  // Every index is reset because each one pointed into the list just cleared.
  ObjectList.clear();
  ActiveObject = OldActiveObject = MouseCaptureObject = -1;
  MenuActive = false;
  ButtonsCount = 0;
  if (FMainMenu) {
    // One description is shared by all items. Without skin support every item is built with none
    // and draws in the built-in look.
    TvlDataSkinMainMenuBarItem* d = FSkinSupport ? FindItemDescription(FSD, MenuBarItem) : nullptr;
    ChildMenuIn = GetChildMainMenu() != nullptr;
    // The overflow marker is turned off while a child menu is merged.
    if (ChildMenuIn) FScrollMenu = false;
    for (TMenuItem* m : TopItems())
      if (m->Visible()) ObjectList.push_back(std::make_unique<TvlSkinMainMenuBarItem>(this, d, m));
  }
  if (FMDIChildMax) {
    CreateChildButtons();
    EnableChildButtons();
  }
  Layout();
}

void TvlSkinMainMenuBar::GetSkinData() {
  TvlSkinControl::GetSkinData();
  auto* e = dynamic_cast<TvlDataSkinMainMenuBar*>(vlControlElement(FSD, FIndex));
  if (!e) {
    // FIndex -1 marks the bar as unskinned; ChangeSkinData and Paint derive FSkinSupport from it.
    FIndex = -1;
    Picture = nullptr;
    return;
  }
  SkinRect = e->SkinRect;
  ItemsRect = e->ItemsRect;
  MenuBarItem = e->MenuBarItem;
  MaxButton = e->MaxButton;
  MinButton = e->MinButton;
  SysMenuButton = e->SysMenuButton;
  CloseButton = e->CloseButton;
  TrackMarkColor = static_cast<TColor>(e->TrackMarkColor);
  TrackMarkActiveColor = static_cast<TColor>(e->TrackMarkActiveColor);
  Picture = vlSkinPicture(FSD, e->PictureIndex);
  StretchEffect = e->StretchEffect;
  ItemTransparent = e->ItemTransparent;
}

void TvlSkinMainMenuBar::BeforeChangeSkinData() {
  TvlSkinControl::BeforeChangeSkinData();
  FSkinSupport = false;
  Picture = nullptr;
  ObjectList.clear();
  ActiveObject = OldActiveObject = MouseCaptureObject = -1;
}

void TvlSkinMainMenuBar::ChangeSkinData() {
  GetSkinData();
  FSkinSupport = FIndex != -1;
  CreateMenu();
  if (FSkinSupport && SkinRect.Height() > 0)
    SetHeight(SkinRect.Height());
  else if (!FSkinSupport && FDefaultHeight > 0)
    SetHeight(FDefaultHeight);
  Repaint();
}

void TvlSkinMainMenuBar::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  GetSkinData();
  // A skinned bar is always the skin image's height, whatever height was asked for.
  if (FIndex != -1 && SkinRect.Height() > 0) AHeight = SkinRect.Height();
  TvlSkinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TvlSkinMainMenuBar::Resize() {
  TvlSkinControl::Resize();
  Layout();
  Invalidate();
}

void TvlSkinMainMenuBar::Layout() {
  if (FSkinSupport)
    NewItemsRect = TRect{ItemsRect.Left, ItemsRect.Top, Width() - (SkinRect.Width() - ItemsRect.Right), ItemsRect.Bottom};
  else
    NewItemsRect = TRect{2, 2, Width() - 2, Height() - 2};
  LayoutChildButtons();
  // Scroll is cleared here and set again by any item that does not fit.
  Scroll = false;
  TBitmap measure;
  // The 1×1 bitmap serves only as a canvas for measuring text.
  PrepareBitmap(&measure, 1, 1);
  int left = NewItemsRect.Left;
  for (auto& o : ObjectList) {
    auto* i = dynamic_cast<TvlSkinMainMenuBarItem*>(o.get());
    if (!i) continue;
    i->Layout(measure.Canvas(), left);
    // Items follow each other with no gap.
    left = i->ObjectRect.Right;
  }
}

TRect TvlSkinMainMenuBar::MarkerRect() const {
  return TRect{NewItemsRect.Right - kMarkerWidth, NewItemsRect.Top, NewItemsRect.Right, NewItemsRect.Bottom};
}

// ---- Painting -------------------------------------------------------------------------------------

void TvlSkinMainMenuBar::Paint() {
  if (Width() <= 0 || Height() <= 0) return;
  // The skin data is read again on every paint, so FSkinSupport follows the current skin.
  GetSkinData();
  FSkinSupport = FIndex != -1;
  TBitmap b;
  // The whole bar is composed off-screen and drawn with one blit.
  PrepareBitmap(&b, Width(), Height());
  if (b.Empty()) return;
  PaintBar(b.Canvas());
  Canvas()->Draw(0, 0, &b);
}

void TvlSkinMainMenuBar::PaintBar(TCanvas* C) {
  const TRect all{0, 0, Width(), Height()};
  if (!FSkinSupport || !Picture) {
    C->Brush()->SetStyle(TBrushStyle::bsSolid);
    C->Brush()->SetColor(clBtnFace);
    C->FillRect(all);
  } else if (FSD->MainMenuBarTransparent) {
    DrawParentBackground(this, C);
  } else {
    TBitmap strip;
    PrepareBitmap(&strip, Width(), Height());
    // The skin image's left edge (ItemsRect.Left) and right edge (SkinRect width minus
    // ItemsRect.Right) are passed to ComposeSkinStrip along with the bar's width and height.
    ComposeSkinStrip(ItemsRect.Left, SkinRect.Width() - ItemsRect.Right, &strip, Picture, SkinRect, Width(), Height(),
                     StretchEffect);
    C->Draw(0, 0, &strip);
  }
  // Layout runs before drawing, so item rects match the current width and fonts.
  Layout();
  for (auto& o : ObjectList)
    if (o->Visible) o->Draw(C);
  // The marker is drawn only when items overflowed and ScrollMenu is on.
  if (Scroll && FScrollMenu) DrawMarker(C);
}

void TvlSkinMainMenuBar::DrawMarker(TCanvas* C) {
  // Built-in colours by default; a skinned bar uses the skin's track-mark colours.
  TColor colour = MarkerActive ? clBtnText : clBtnShadow;
  if (FSkinSupport) colour = MarkerActive ? TrackMarkActiveColor : TrackMarkColor;
  DrawArrowGlyph(C, MarkerRect(), colour, 2);
}

void TvlSkinMainMenuBar::RedrawObject(TvlMenuBarObject*) {
  // The whole bar is composed off-screen in one go: an item may show the bar through it and the
  // marker shares its row.
  if (HandleAllocated()) Repaint();
}

// ---- Timers ------------------------------------------------------------------------------------------

void TvlSkinMainMenuBar::MouseTimerTick() {
  // Without a window handle there is no client area to map the cursor into.
  if (!HandleAllocated()) return;
  TPoint p{};
  GetCursorPos(&p);
  p = ScreenToClient(p);
  // Once the cursor is outside the client area, the timer stops and the hover is cleared. The
  // comparison uses >, so a point exactly at Width or Height still counts as inside.
  if (p.X < 0 || p.Y < 0 || p.X > Width() || p.Y > Height()) {
    MouseTimer->SetEnabled(false);
    UpdateHoverObject(-1, -1);
  } else {
    UpdateHoverObject(p.X, p.Y);
  }
}

void TvlSkinMainMenuBar::MorphTimerTick() {
  // The timer stops itself once no object has a step left to take.
  bool any = false;
  for (auto& o : ObjectList) {
    if (!o->EnableMorphing() || !o->CanMorphing()) continue;
    o->DoMorphing();
    any = true;
  }
  if (!any) MorphTimer->SetEnabled(false);
}

void TvlSkinMainMenuBar::AnimateTimerTick() {
  bool moved = false;
  for (auto& o : ObjectList) {
    auto* i = dynamic_cast<TvlSkinMainMenuBarItem*>(o.get());
    if (!i || !i->EnableAnimation()) continue;
    // An active item counts up to FrameCount + 1. For example, with FrameCount 3 it goes 1, 2, 3,
    // 4: frames 1 to 3 are drawn, and at 4 the settled active image shows.
    if (i->Active && i->CurrentFrame <= i->FrameCount) {
      ++i->CurrentFrame;
      moved = true;
    } else if (!i->Active && i->CurrentFrame > 0) {
      --i->CurrentFrame;
      moved = true;
    }
  }
  // One repaint covers every item that moved; the timer stops once none did.
  if (moved)
    Repaint();
  else
    AnimateTimer->SetEnabled(false);
}

// ---- Pointer -------------------------------------------------------------------------------------------

void TvlSkinMainMenuBar::UpdateHoverObject(int X, int Y) {
  if (ObjectList.empty()) return;
  // The previous hover is kept to compare against the new one.
  OldActiveObject = ActiveObject;
  const int count = static_cast<int>(ObjectList.size());
  int candidate = -1;
  for (int i = 0; i < count; ++i) {
    const auto& o = ObjectList[static_cast<std::size_t>(i)];
    // The first enabled object under the point wins. Disabled objects, including items hidden by
    // the overflow, are skipped.
    if (o->Enabled && o->ObjectRect.Contains(TPoint{X, Y})) {
      candidate = i;
      break;
    }
  }
  // While a menu is open and the pointer is over no object, the item that was active stays active.
  const bool keep = candidate == -1 && MenuActive && ItemAt(OldActiveObject) != nullptr;
  if (!keep) ActiveObject = candidate;
  // While a button is held on one object, moving onto another clears the hover.
  if (MouseCaptureObject != -1 && candidate != -1 && MouseCaptureObject != candidate) ActiveObject = -1;
  // The indexes are checked against the current list size.
  if (ActiveObject >= count) ActiveObject = -1;
  if (OldActiveObject >= count) OldActiveObject = -1;
  if (ActiveObject != OldActiveObject) {
    if (OldActiveObject != -1) {
      TvlMenuBarObject* old = ObjectList[static_cast<std::size_t>(OldActiveObject)].get();
      if (old->Enabled) old->MouseLeave();
    }
    // Checked again against the list's current size after MouseLeave has run.
    if (ActiveObject != -1 && ActiveObject < static_cast<int>(ObjectList.size())) {
      TvlMenuBarObject* now = ObjectList[static_cast<std::size_t>(ActiveObject)].get();
      if (now->Enabled) now->MouseEnter();
    }
  }
  // A change in marker hover repaints the bar to switch the marker colour.
  if (Scroll && FScrollMenu) {
    const bool in = MarkerRect().Contains(TPoint{X, Y});
    if (in != MarkerActive) {
      MarkerActive = in;
      Repaint();
    }
  }
}

void TvlSkinMainMenuBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TvlSkinControl::MouseDown(Button, Shift, X, Y);
  UpdateHoverObject(X, Y);
  if (ActiveObject != -1 && ActiveObject < static_cast<int>(ObjectList.size())) {
    // The pressed object is remembered so it alone receives the MouseUp, wherever the button is
    // released.
    MouseCaptureObject = ActiveObject;
    TvlMenuBarObject* o = ObjectList[static_cast<std::size_t>(ActiveObject)].get();
    TWeak<TvlMenuBarObject> object(o);
    o->MouseDown(X, Y, Button);
    // DblClick is called only if the object survived MouseDown.
    if (object && Shift.Contains(TShiftStateFlag::ssDouble)) o->DblClick();
  } else if (Scroll && FScrollMenu && MarkerRect().Contains(TPoint{X, Y})) {
    // A click on the marker opens the popup of items that did not fit.
    PopupOverflowMenu();
  }
}

void TvlSkinMainMenuBar::MouseMove(TShiftState Shift, int X, int Y) {
  TvlSkinControl::MouseMove(Shift, X, Y);
  // Any movement restarts polling, which notices when the pointer leaves.
  MouseTimer->SetEnabled(true);
}

void TvlSkinMainMenuBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (MouseCaptureObject != -1 && MouseCaptureObject < static_cast<int>(ObjectList.size())) {
    ObjectList[static_cast<std::size_t>(MouseCaptureObject)]->MouseUp(X, Y, Button);
  }
  MouseCaptureObject = -1;
  TvlSkinControl::MouseUp(Button, Shift, X, Y);
}

void TvlSkinMainMenuBar::CMMouseEnter(TMessage& Message) {
  TvlSkinControl::CMMouseEnter(Message);
  MouseTimer->SetEnabled(true);
}

void TvlSkinMainMenuBar::CMMouseLeave(TMessage& Message) {
  TvlSkinControl::CMMouseLeave(Message);
  MouseTimer->SetEnabled(false);
  // Leaving the bar clears the hover at once instead of waiting for the next poll.
  UpdateHoverObject(-1, -1);
}

void TvlSkinMainMenuBar::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_vlParentMoved:
      // The bar paints its parent's background when transparent, so a parent move calls for a
      // repaint.
      if (FSkinSupport && FSD && FSD->MainMenuBarTransparent) Repaint();
      return;
    case WM_vlSkinMenuClosed:
      // The system menu a child button opened has closed: a pressed system-menu button comes up.
      for (std::size_t i = 0; i < ObjectList.size(); ++i)
        if (auto* b = dynamic_cast<TvlSkinMainMenuBarButton*>(ObjectList[i].get()); b && b->FDown)
          b->MenuClosed(static_cast<int>(i) == ActiveObject);
      return;
    case WM_MOVE:
      TvlSkinControl::Dispatch(Message);
      // Only a bar that is not aligned repaints here.
      if (FSkinSupport && FSD && FSD->MainMenuBarTransparent && Align() == TAlign::alNone) Repaint();
      return;
    default: TvlSkinControl::Dispatch(Message);
  }
}

void TvlSkinMainMenuBar::PopupOverflowMenu() {
  if (!VMR || !FMainMenu) return;
  // Counts the items that fit on the bar.
  int shown = 0;
  for (auto& o : ObjectList)
    if (auto* i = dynamic_cast<TvlSkinMainMenuBarItem*>(o.get()); i && i->Shown) ++shown;
  // The popup lists the visible top items from the first one that did not fit; the hidden
  // top items of the menu do not count.
  const TRect m = MarkerRect();
  const TPoint o = ClientOrigin();
  const TRect r{o.X + m.Left, o.Y + m.Top, o.X + m.Right, o.Y + m.Bottom};
  int start = 0;
  std::vector<TMenuItem*> top = TopItems();
  // Finds the index in TopItems of the first visible item that did not fit. For example, with A, B
  // (invisible), C, D and two items shown, A and C are counted and the loop stops at D, so start
  // is 3.
  for (int seen = 0; start < static_cast<int>(top.size()); ++start) {
    if (!top[static_cast<std::size_t>(start)]->Visible()) continue;
    if (seen++ == shown) break;
  }
  TWeak<TComponent> alive(VMR->HostComponent());
  VMR->SkinMenuOpen();
  if (!alive) return;
  // With a child menu the popup gets both item lists; otherwise it gets only the main menu's.
  if (TMainMenu* child = GetChildMainMenu())
    VMR->MenuChain()->Popup2(nullptr, SkinData(), start, r, FMainMenu->Items(), child->Items(), PopupToUp);
  else
    VMR->MenuChain()->Popup(nullptr, SkinData(), start, r, FMainMenu->Items(), PopupToUp);
}

// ---- Keyboard -------------------------------------------------------------------------------------------

TvlSkinMainMenuBarItem* TvlSkinMainMenuBar::ItemAt(int Index) const {
  // Gives nullptr for an out-of-range index and for objects that are not menu items.
  if (Index < 0 || Index >= static_cast<int>(ObjectList.size())) return nullptr;
  return dynamic_cast<TvlSkinMainMenuBarItem*>(ObjectList[static_cast<std::size_t>(Index)].get());
}

std::vector<TvlSkinMainMenuBarItem*> TvlSkinMainMenuBar::Items() const {
  std::vector<TvlSkinMainMenuBarItem*> items;
  for (auto& o : ObjectList)
    if (auto* i = dynamic_cast<TvlSkinMainMenuBarItem*>(o.get())) items.push_back(i);
  return items;
}

void TvlSkinMainMenuBar::BeginKeyboardMenu() {
  MenuActive = true;
  std::vector<TvlSkinMainMenuBarItem*> items = Items();
  if (items.empty()) return;
  // Keyboard mode starts on the item already active, or else on the first item even if it is
  // disabled.
  TvlSkinMainMenuBarItem* first = items.front();
  for (TvlSkinMainMenuBarItem* i : items)
    if (i->Active) {
      first = i;
      break;
    }
  // MouseEnter can open a popup whose code frees the bar.
  TWeak<TvlSkinMainMenuBar> alive(this);
  first->MouseEnter();
  if (!alive || !VMR) return;
  VMR->HookAppMessages();
  VMR->SetInMainMenu(true);
  VMR->NotifyMainMenuEnter(this);
}

void TvlSkinMainMenuBar::EndKeyboardMenu() {
  MenuActive = false;
  for (TvlSkinMainMenuBarItem* i : Items()) {
    // Only the first pressed or active item found is reset, because the loop stops after it.
    if (!i->FDown && !i->Active) continue;
    i->Active = false;
    i->FMouseIn = false;
    i->FDown = false;
    if (i->EnableAnimation() && !i->InActiveAnimation) {
      i->CurrentFrame = 0;
      RedrawObject(i);
    } else {
      i->StartHoverEffect();
    }
    break;
  }
  // Both indexes are cleared so the next hover poll starts fresh.
  ActiveObject = OldActiveObject = -1;
}

// The first pressed item becomes merely highlighted again, and its popup state is dropped.
void TvlSkinMainMenuBar::ReturnToBar() {
  for (TvlSkinMainMenuBarItem* i : Items())
    if (i->FDown) {
      i->Active = true;
      i->FDown = false;
      RedrawObject(i);
      return;
    }
}

void TvlSkinMainMenuBar::SelectNextItem() {
  std::vector<TvlSkinMainMenuBarItem*> items;
  for (TvlSkinMainMenuBarItem* i : Items())
    if (i->Enabled && i->Shown) items.push_back(i);
  // Cycles through the enabled, shown items and wraps around. With three items, the third goes to
  // the first; with none selected, the first is entered.
  if (items.empty()) return;
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (!items[k]->Active && !items[k]->FDown) continue;
    TWeak<TvlSkinMainMenuBar> alive(this);
    items[k]->MouseLeave();
    if (!alive) return;
    items[(k + 1) % items.size()]->MouseEnter();
    return;
  }
  items.front()->MouseEnter();
}

void TvlSkinMainMenuBar::SelectPriorItem() {
  std::vector<TvlSkinMainMenuBarItem*> items;
  for (TvlSkinMainMenuBarItem* i : Items())
    if (i->Enabled && i->Shown) items.push_back(i);
  if (items.empty()) return;
  // Counts down to 0 without unsigned underflow. (k + n - 1) % n moves from the first item to the
  // last.
  for (std::size_t k = items.size(); k-- > 0;) {
    if (!items[k]->Active && !items[k]->FDown) continue;
    TWeak<TvlSkinMainMenuBar> alive(this);
    items[k]->MouseLeave();
    if (!alive) return;
    items[(k + items.size() - 1) % items.size()]->MouseEnter();
    return;
  }
  items.back()->MouseEnter();
}

bool TvlSkinMainMenuBar::OpenSelectedItem() {
  const bool inMenu = VMR && VMR->InMenu();
  for (TvlSkinMainMenuBarItem* i : Items()) {
    // Acts on a pressed item without a submenu, or on a highlighted item while no popup is open.
    // The result is true when an item was acted on.
    if (!((i->FDown && !i->HasSubItems()) || (i->Active && !inMenu))) continue;
    // Active is cleared so MouseDown starts from an unhighlighted item.
    i->Active = false;
    i->MouseDown(0, 0, TMouseButton::mbLeft);
    return true;
  }
  return false;
}

bool TvlSkinMainMenuBar::ActivateItemByAccel(WORD Key) {
  TCustomForm* form = GetParentForm(this);
  // Accelerators work only with a host, at least one object and a visible parent form.
  if (!VMR || ObjectList.empty() || !form || !form->Visible()) return false;
  for (TvlSkinMainMenuBarItem* i : Items()) {
    TMenuItem* m = i->MenuItem();
    if (!i->Enabled || !i->Shown || !m || !IsAccel(Key, m->Caption())) continue;
    TWeak<TvlSkinMainMenuBarItem> alive(i);
    // With a popup open the highlight alone moves it: MouseEnter opens this item's menu.
    const bool popupOpen = VMR->MenuChain()->FVisible;
    i->MouseEnter();
    if (!alive) return true;
    // With no popup open, or for an item without a submenu, the item is pressed. This opens its
    // menu or runs its command.
    if (!popupOpen || !i->HasSubItems()) i->MouseDown(0, 0, TMouseButton::mbLeft);
    return true;
  }
  return false;
}
