// The skinned labels, bevel and splitter: TvlSkinStdLabel, TvlSkinTextLabel, TvlSkinBevel,
// TvlSkinSplitter.

#include <algorithm>

#include "lib/controls/vlSkinCtrls.h"
#include "lib/controls/vlSkinCtrlsDetail.h"
#include "lib/data/vlSkinData.h"
#include "platform/graphics/Bitmap.h"
#include "platform/windowing/Painting.h"
#include "platform/core/StringCopyWarnings.h"

using namespace vlskinctrls_detail;

namespace {

// What a label draws its text with.
struct LabelLook {
  TvlSkinData* SkinData = nullptr;
  bool Skinned = false;
  bool UseSkinFont = true;
  bool UseSkinColor = true;
  TFont* DefaultFont = nullptr;
  TFont* Font = nullptr;  // the control's own
  const std::string* FontName = nullptr;
  TFontStyles FontStyle{};
  int FontHeight = 14;
  TColor FontColor = 0;
  bool Enabled = true;
};

// Without an element (Skinned false) the whole font comes from the default font or the control's
// own, by UseSkinFont. With one it starts from the control's font, takes the element's name, style
// and height only under UseSkinFont, and the element's colour only under UseSkinColor. Both paths
// end with the skin charset applied.
void MakeLabelFont(TFont& f, const LabelLook& look) {
  if (!look.Skinned) {
    f.Assign(look.UseSkinFont ? look.DefaultFont : look.Font);
  } else {
    f.Assign(look.Font);
    if (look.UseSkinFont) {
      f.SetName(*look.FontName);
      f.SetStyle(look.FontStyle);
      f.SetHeight(look.FontHeight);
    }
    f.SetColor(look.UseSkinColor ? look.FontColor : look.Font->Color());
  }
  ApplySkinCharset(&f, look.SkinData, look.DefaultFont);
}

// Draws (or with DT_CALCRECT measures) Text in Rect: once when enabled, else a highlight copy
// one pixel right and down under a shadow copy.
void DrawLabelTextOn(HDC DC, const std::string& Text, TRect& Rect, UINT Flags, const LabelLook& look) {
  TFont f;
  MakeLabelFont(f, look);
  // SaveDC and RestoreDC put back the context's previous font before the local TFont f is
  // destroyed at the end of the call.
  const int saved = SaveDC(DC);
  SelectObject(DC, f.Handle());
  SetBkMode(DC, TRANSPARENT);
  // When measuring, no colour is set and only the final DrawText runs, which with DT_CALCRECT
  // grows Rect to the text instead of drawing.
  if ((Flags & DT_CALCRECT) == 0) {
    if (!look.Enabled) {
      // Skin colours are used only when the label has an element and the skin data carries a
      // colour set; otherwise the system button colours are used.
      const bool skinColours = look.Skinned && look.SkinData && look.SkinData->SkinColors();
      // The copy offset one pixel right and down is drawn in the highlight colour; the shadow
      // colour is then left selected for the final DrawText at the unshifted Rect.
      TRect shadow{Rect.Left + 1, Rect.Top + 1, Rect.Right + 1, Rect.Bottom + 1};
      SetTextColor(DC, ColorToRGB(skinColours ? look.SkinData->SkinColors()->FcBtnHighLight : clBtnHighlight));
      DrawText(DC, Text, &shadow, Flags);
      SetTextColor(DC, ColorToRGB(skinColours ? look.SkinData->SkinColors()->FcBtnShadow : clBtnShadow));
    } else {
      SetTextColor(DC, ColorToRGB(f.Color()));
    }
  }
  DrawText(DC, Text, &Rect, Flags);
  RestoreDC(DC, saved);
}

UINT AlignmentFlags(TAlignment a) {
  switch (a) {
    case TAlignment::taRightJustify: return DT_RIGHT;
    case TAlignment::taCenter: return DT_CENTER;
    // Left justification and any other value map to DT_LEFT.
    default: return DT_LEFT;
  }
}

// A screen context for measuring, released with the object.
class ScreenDC {
 public:
  // GetDC can return null, so callers check Get() before drawing, and the destructor releases only
  // a context it actually got.
  ScreenDC() : dc_(GetDC(nullptr)) {}
  ~ScreenDC() {
    if (dc_) ReleaseDC(nullptr, dc_);
  }
  // Copying is deleted so the context is released exactly once.
  ScreenDC(const ScreenDC&) = delete;
  ScreenDC& operator=(const ScreenDC&) = delete;
  [[nodiscard]] HDC Get() const { return dc_; }

 private:
  HDC dc_;
};

}  // namespace

// ---- TvlSkinStdLabel ---------------------------------------------------------------------------

TvlSkinStdLabel::TvlSkinStdLabel(TComponent* AOwner) : TCustomLabel(AOwner), FDefaultFont(std::make_unique<TFont>()) {
  SetTransparent(true);
}

TvlSkinStdLabel::~TvlSkinStdLabel() { ReplaceReference(FSD, static_cast<TvlSkinData*>(nullptr)); }

void TvlSkinStdLabel::SetSkinData(TvlSkinData* Value) {
  ReplaceReference(FSD, Value);
  // Only a non-null value rereads the element; setting nullptr leaves the font fields as they
  // were.
  if (FSD) ChangeSkinData();
}

void TvlSkinStdLabel::SetEllipsType(TvlEllipsType Value) {
  if (FEllipsType == Value) return;
  FEllipsType = Value;
  Invalidate();
}

void TvlSkinStdLabel::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomLabel::Notification(AComponent, Operation);
  // Dropping the pointer when the skin data component is removed keeps later GetSkinData calls
  // from reading a freed object.
  if (Operation == TOperation::opRemove && AComponent == FSD) FSD = nullptr;
}

void TvlSkinStdLabel::GetSkinData() {
  // FIndex is -1 when no element is found, which every draw treats as unskinned. An element of
  // another type leaves the font fields unchanged.
  FIndex = vlFindControlElement(FSD, FSkinDataName);
  if (auto* d = dynamic_cast<TvlDataSkinStdLabelControl*>(vlControlElement(FSD, FIndex))) {
    FontName = d->FontName;
    FontColor = d->FontColor;
    FontStyle = d->FontStyle;
    FontHeight = d->FontHeight;
  }
}

void TvlSkinStdLabel::ChangeSkinData() {
  GetSkinData();
  if (AutoSize()) AdjustBounds();
  Invalidate();
}

void TvlSkinStdLabel::DrawLabelText(HDC DC, const std::string& Text, TRect& Rect, UINT Flags) {
  // The look is treated as skinned exactly when an element was found (FIndex != -1).
  LabelLook look{FSD,        FIndex != -1, UseSkinFont, UseSkinColor, FDefaultFont.get(), Font(), &FontName,
                 FontStyle, FontHeight,   FontColor,   Enabled()};
  DrawLabelTextOn(DC, Text, Rect, Flags, look);
}

void TvlSkinStdLabel::DoDrawText(TRect& Rect, UINT Flags) {
  // The element is looked up again on every draw, so a changed skin takes effect without
  // ChangeSkinData.
  GetSkinData();
  const bool measuring = (Flags & DT_CALCRECT) != 0;
  std::string text = Caption();
  GCC12_STRING_COPY_WARNINGS_OFF
  if (measuring && text.empty()) text = " ";
  GCC12_STRING_COPY_WARNINGS_ON
  if (measuring && ShowAccelChar() && text == "&") text += " ";
  if (!ShowAccelChar()) Flags |= DT_NOPREFIX;
  // DT_EDITCONTROL with DT_WORDBREAK lets words longer than the line be broken.
  if (BreakLongWords && (Flags & DT_WORDBREAK)) Flags |= DT_EDITCONTROL;
  if (FEllipsType == TvlEllipsType::vletEndEllips) Flags |= DT_END_ELLIPSIS;
  if (FEllipsType == TvlEllipsType::vletPathEllips) Flags |= DT_PATH_ELLIPSIS;
  // Measuring, or a canvas with no handle, goes through a screen context. If that cannot be
  // obtained, Rect is returned unchanged.
  if (measuring || !Canvas()->HandleAllocated()) {
    ScreenDC screen;
    if (screen.Get()) DrawLabelText(screen.Get(), text, Rect, Flags);
    return;
  }
  DrawLabelText(Canvas()->Handle(), text, Rect, Flags);
}

// Draws the caption onto another canvas with the client rectangle shifted by (X, Y); the
// background is filled there only when the label is not transparent.
void TvlSkinStdLabel::PaintSkinTo(TCanvas* Canvas, int X, int Y, const std::string& AText) {
  if (!Canvas) return;
  GetSkinData();
  HDC dc = Canvas->Handle();
  TRect r = ClientRect();
  if (!Transparent()) {
    Canvas->Brush()->SetColor(Color());
    Canvas->FillRect(TRect{r.Left + X, r.Top + Y, r.Right + X, r.Bottom + Y});
  }
  UINT flags = DT_EXPANDTABS | AlignmentFlags(Alignment());
  if (WordWrap()) flags |= DT_WORDBREAK | (BreakLongWords ? DT_EDITCONTROL : 0);
  if (!ShowAccelChar()) flags |= DT_NOPREFIX;
  if (FEllipsType == TvlEllipsType::vletEndEllips) flags |= DT_END_ELLIPSIS;
  if (FEllipsType == TvlEllipsType::vletPathEllips) flags |= DT_PATH_ELLIPSIS;
  flags = DrawTextBiDiModeFlags(flags);
  // Layout offset: the text is measured from the top, and the free height is Height minus the
  // measured bottom. For example, Height 30 with a measured bottom of 14 leaves 16, so bottom
  // layout moves the text 16 pixels and centre layout 8.
  if (Layout() != TTextLayout::tlTop) {
    TRect calc = r;
    // An empty text is measured as a space, so centring still uses one line's height.
    DrawLabelText(dc, AText.empty() ? std::string(" ") : AText, calc, flags | DT_CALCRECT);
    const int offset = Height() - calc.Bottom;
    const int dy = Layout() == TTextLayout::tlBottom ? offset : offset / 2;
    r.Top += dy;
    r.Bottom += dy;
  }
  // The (X, Y) shift is applied after the layout offset, so both add up.
  r = TRect{r.Left + X, r.Top + Y, r.Right + X, r.Bottom + Y};
  DrawLabelText(dc, AText, r, flags);
}

// ---- TvlSkinTextLabel --------------------------------------------------------------------------

TvlSkinTextLabel::TvlSkinTextLabel(TComponent* AOwner)
    : TGraphicControl(AOwner), FDefaultFont(std::make_unique<TFont>()), FLines(std::make_unique<TStringList>()) {
  // A new label starts 65 by 65 at its current position.
  SetBounds(Left(), Top(), 65, 65);
  TControlStyle style = ControlStyle();
  // Not opaque, so whatever lies behind the label shows between its letters.
  style.Exclude(TControlStyleFlag::csOpaque);
  style.Include(TControlStyleFlag::csReplicatable);
  SetControlStyle(style);
  // Any change to the lines refits the bounds and repaints.
  FLines->OnChange = [this](TObject*) {
    AdjustBounds();
    Invalidate();
  };
  // This calls the base setter directly, so the override's AdjustBounds does not run from the
  // constructor.
  TGraphicControl::SetAutoSize(true);
}

TvlSkinTextLabel::~TvlSkinTextLabel() {
  // OnChange is cleared first, so the lambda capturing this is not called while FLines is torn
  // down.
  FLines->OnChange = nullptr;
  ReplaceReference(FSD, static_cast<TvlSkinData*>(nullptr));
}

void TvlSkinTextLabel::SetSkinData(TvlSkinData* Value) {
  ReplaceReference(FSD, Value);
  if (FSD) ChangeSkinData();
}

void TvlSkinTextLabel::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == FSD) FSD = nullptr;
}

void TvlSkinTextLabel::SetLines(TStrings* Value) {
  FLines->Assign(Value);
  Repaint();
}

void TvlSkinTextLabel::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  Invalidate();
}

void TvlSkinTextLabel::SetLayout(TTextLayout Value) {
  if (FLayout == Value) return;
  FLayout = Value;
  Invalidate();
}

void TvlSkinTextLabel::SetWordWrap(bool Value) {
  if (FWordWrap == Value) return;
  FWordWrap = Value;
  AdjustBounds();
  Invalidate();
}

void TvlSkinTextLabel::SetAutoSize(bool Value) {
  if (AutoSize() == Value) return;
  // The base setter runs first so that AdjustBounds sees the new AutoSize value.
  TGraphicControl::SetAutoSize(Value);
  AdjustBounds();
}

void TvlSkinTextLabel::Loaded() {
  TGraphicControl::Loaded();
  // AdjustBounds does nothing while loading, so Loaded runs it once all properties are in.
  AdjustBounds();
}

void TvlSkinTextLabel::CMFontChanged(TMessage& Message) {
  TGraphicControl::CMFontChanged(Message);
  AdjustBounds();
  Invalidate();
}

void TvlSkinTextLabel::GetSkinData() {
  FIndex = vlFindControlElement(FSD, FSkinDataName);
  if (auto* d = dynamic_cast<TvlDataSkinStdLabelControl*>(vlControlElement(FSD, FIndex))) {
    FontName = d->FontName;
    FontColor = d->FontColor;
    FontStyle = d->FontStyle;
    FontHeight = d->FontHeight;
  }
}

void TvlSkinTextLabel::ChangeSkinData() {
  GetSkinData();
  AdjustBounds();
  Invalidate();
}

std::string TvlSkinTextLabel::GetLabelText() const { return FLines->Text(); }

void TvlSkinTextLabel::DrawLabelText(HDC DC, const std::string& Text, TRect& Rect, UINT Flags) {
  LabelLook look{FSD,        FIndex != -1, UseSkinFont, UseSkinColor, FDefaultFont.get(), Font(), &FontName,
                 FontStyle, FontHeight,   FontColor,   Enabled()};
  DrawLabelTextOn(DC, Text, Rect, Flags, look);
}

void TvlSkinTextLabel::AdjustBounds() {
  if (!AutoSize() || Loading()) return;
  GetSkinData();
  ScreenDC screen;
  if (!screen.Get()) return;
  TRect r = ClientRect();
  // Without word wrap, the measuring width is made practically unlimited, so each line measures on
  // one row.
  if (!FWordWrap) r.Right = r.Left + 100000;
  DrawLabelText(screen.Get(), GetLabelText(), r,
                DrawTextBiDiModeFlags(DT_EXPANDTABS | DT_CALCRECT | (FWordWrap ? DT_WORDBREAK : 0)));
  TRect a{0, 0, 0, 0};
  // The height of "A" gives one line's height, which is taken off the measured bottom (clamped to
  // 0). For example, a measured bottom of 64 with 16-pixel lines gives a height of 48.
  DrawLabelText(screen.Get(), "A", a, DT_CALCRECT);
  TAlignment alignment = FAlignment;
  // Under right-to-left reading, left and right justification swap; centring stays.
  if (UseRightToLeftAlignment() && alignment != TAlignment::taCenter)
    alignment = alignment == TAlignment::taLeftJustify ? TAlignment::taRightJustify : TAlignment::taLeftJustify;
  // The width is r.Right because the measured rectangle starts at the client origin.
  // Right-justified labels keep their right edge: Left 10, Width 100 and a new width 60 give x 50,
  // so the right edge stays at 110.
  const int w = r.Right, h = std::max(0, r.Bottom - a.Height());
  int x = Left();
  if (alignment == TAlignment::taRightJustify) x += Width() - w;
  SetBounds(x, Top(), w, h);
}

void TvlSkinTextLabel::Paint() {
  GetSkinData();
  TCanvas* c = Canvas();
  // A clear brush keeps DrawText from filling behind the text.
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  HDC dc = c->Handle();
  const std::string text = GetLabelText();
  UINT flags = DT_EXPANDTABS | AlignmentFlags(FAlignment);
  if (FWordWrap) flags |= DT_WORDBREAK;
  flags = DrawTextBiDiModeFlags(flags);
  TRect r = ClientRect();
  if (FLayout != TTextLayout::tlTop) {
    TRect calc = r;
    DrawLabelText(dc, text, calc, flags | DT_CALCRECT);
    TRect a{0, 0, 0, 0};
    DrawLabelText(dc, "A", a, DT_CALCRECT);
    // As in AdjustBounds, one line's height (that of "A") is taken off the measured bottom before
    // the free height is split. For example, Height 40, a measured bottom of 48 and a line of 16
    // leave 8, moving the text 8 pixels for bottom layout and 4 for centre layout.
    const int offset = Height() - (calc.Bottom - a.Height());
    const int dy = FLayout == TTextLayout::tlBottom ? offset : offset / 2;
    r.Top += dy;
    r.Bottom += dy;
  }
  DrawLabelText(dc, text, r, flags);
}

// ---- TvlSkinBevel ------------------------------------------------------------------------------

TvlSkinBevel::TvlSkinBevel(TComponent* AOwner) : TBevel(AOwner) {}

TvlSkinBevel::~TvlSkinBevel() { ReplaceReference(FSD, static_cast<TvlSkinData*>(nullptr)); }

void TvlSkinBevel::SetSkinData(TvlSkinData* Value) {
  ReplaceReference(FSD, Value);
  // ChangeSkinData runs even for nullptr. With no element found (FIndex -1), the system button
  // colours come back.
  ChangeSkinData();
}

void TvlSkinBevel::Notification(TComponent* AComponent, TOperation Operation) {
  TBevel::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == FSD) FSD = nullptr;
}

void TvlSkinBevel::ChangeSkinData() {
  FIndex = vlFindControlElement(FSD, FSkinDataName);
  if (FIndex == -1) {
    LightColor = clBtnHighlight;
    DarkColor = clBtnShadow;
  } else if (auto* d = dynamic_cast<TvlDataSkinBevel*>(vlControlElement(FSD, FIndex))) {
    LightColor = d->LightColor;
    DarkColor = d->DarkColor;
  }
  Invalidate();
}

void TvlSkinBevel::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TBevel::SetBounds(ALeft, vlCentredTop(this, ATop, AHeight), AWidth, AHeight);
}

void TvlSkinBevel::SetDividerMode(bool Value) {
  // There is no equality check, so every call repaints.
  FDividerMode = Value;
  Invalidate();
}

void TvlSkinBevel::Paint() {
  TCanvas* c = Canvas();
  c->Pen()->SetStyle(TPenStyle::psSolid);
  c->Pen()->SetWidth(1);
  c->Brush()->SetStyle(TBrushStyle::bsSolid);
  const int W = Width(), H = Height();
  // Lowered bevels put the dark colour on the top and left edges and the light colour on the
  // bottom and right edges; raised bevels swap them.
  const TColor color1 = Style() == TBevelStyle::bsLowered ? DarkColor : LightColor;
  const TColor color2 = Style() == TBevelStyle::bsLowered ? LightColor : DarkColor;
  // Left and top edges in First, right and bottom edges in Second.
  auto bevelRect = [&](int l, int t, int r, int b, TColor first, TColor second) {
    c->Pen()->SetColor(first);
    // The first polyline runs from bottom-left up to top-left and across to top-right; the second
    // runs from top-right down to bottom-right and back to bottom-left.
    c->Polyline({TPoint{l, b}, TPoint{l, t}, TPoint{r, t}});
    c->Pen()->SetColor(second);
    c->Polyline({TPoint{r, t}, TPoint{r, b}, TPoint{l, b}});
  };
  auto line = [&](int x1, int y1, int x2, int y2, TColor color) {
    c->Pen()->SetColor(color);
    c->MoveTo(x1, y1);
    c->LineTo(x2, y2);
  };
  // Divider mode draws a thin two-tone rectangle inset 2 pixels from the ends. It is horizontal
  // for the top and bottom lines, at rows H/2-1 and H/2 (rows 4 and 5 when H is 10), draws nothing
  // for a spacer, and is vertical through the centre for every other shape.
  if (FDividerMode) {
    switch (Shape()) {
      case TBevelShape::bsTopLine:
      case TBevelShape::bsBottomLine: bevelRect(2, H / 2 - 1, W - 2, H / 2, color1, color2); break;
      case TBevelShape::bsSpacer: break;
      default: bevelRect(W / 2 - 1, 2, W / 2, H - 2, color1, color2); break;
    }
    return;
  }
  switch (Shape()) {
    case TBevelShape::bsBox: bevelRect(0, 0, W - 1, H - 1, color1, color2); break;
    case TBevelShape::bsFrame:
      // A frame is the second colour offset one pixel right and down, with the first colour drawn
      // over it at the origin, giving an etched double line.
      bevelRect(1, 1, W - 1, H - 1, color2, color2);
      bevelRect(0, 0, W - 2, H - 2, color1, color1);
      break;
    case TBevelShape::bsTopLine:
      // LineTo stops short of its end point, so ending at W reaches the last column.
      line(0, 0, W, 0, color1);
      line(0, 1, W, 1, color2);
      break;
    case TBevelShape::bsBottomLine:
      line(0, H - 2, W, H - 2, color1);
      line(0, H - 1, W, H - 1, color2);
      break;
    case TBevelShape::bsLeftLine:
      line(0, 0, 0, H, color1);
      line(1, 0, 1, H, color2);
      break;
    case TBevelShape::bsRightLine:
      line(W - 2, 0, W - 2, H, color1);
      line(W - 1, 0, W - 1, H, color2);
      break;
    case TBevelShape::bsSpacer: break;
  }
}

// ---- TvlSkinSplitter ---------------------------------------------------------------------------

TvlSkinSplitter::TvlSkinSplitter(TComponent* AOwner) : TSplitter(AOwner) {
  // Splitters start opaque; SetTransparent removes the flag and puts it back.
  SetControlStyle(TControlStyle(ControlStyle()).Include(TControlStyleFlag::csOpaque));
}

TvlSkinSplitter::~TvlSkinSplitter() { ReplaceReference(FSD, static_cast<TvlSkinData*>(nullptr)); }

void TvlSkinSplitter::SetSkinData(TvlSkinData* Value) {
  ReplaceReference(FSD, Value);
  ChangeSkinData();
}

void TvlSkinSplitter::Notification(TComponent* AComponent, TOperation Operation) {
  TSplitter::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == FSD) {
    FSD = nullptr;
    // The picture belongs to the skin data, so it is dropped together with it.
    FSkinPicture = nullptr;
  }
}

void TvlSkinSplitter::SetTransparent(bool Value) {
  if (FTransparent == Value) return;
  FTransparent = Value;
  TControlStyle style = ControlStyle();
  if (Value)
    style.Exclude(TControlStyleFlag::csOpaque);
  else
    style.Include(TControlStyleFlag::csOpaque);
  SetControlStyle(style);
  Invalidate();
}

void TvlSkinSplitter::GetSkinData() {
  FIndex = vlFindControlElement(FSD, FSkinDataName);
  // The picture is reset on every lookup, so a missing or wrong-type element leaves no stale
  // picture behind.
  FSkinPicture = nullptr;
  auto* d = dynamic_cast<TvlDataSkinSplitterControl*>(vlControlElement(FSD, FIndex));
  if (!d) return;
  LTPt = d->LTPoint;
  RTPt = d->RTPoint;
  LBPt = d->LBPoint;
  SkinRect = d->SkinRect;
  StretchEffect = d->StretchEffect;
  GripperRect = d->GripperRect;
  GripperTransparent = d->GripperTransparent;
  GripperTransparentColor = d->GripperTransparentColor;
  TBitmap* picture = vlSkinPicture(FSD, d->PictureIndex);
  // The picture is kept only when SkinRect lies wholly inside it, so Paint's fallback covers bad
  // rectangles.
  if (picture && RectInsidePicture(SkinRect, picture)) FSkinPicture = picture;
}

void TvlSkinSplitter::ChangeSkinData() {
  GetSkinData();
  // A skinned, opaque splitter takes its thickness from SkinRect (its height when along the top or
  // bottom, else its width). Otherwise it takes FDefaultSize.
  const bool skinned = FIndex != -1 && FSkinPicture && !FTransparent;
  if (AlongTopOrBottom())
    SetHeight(skinned ? SkinRect.Height() : FDefaultSize);
  else
    SetWidth(skinned ? SkinRect.Width() : FDefaultSize);
  Invalidate();
}

void TvlSkinSplitter::Paint() {
  if (FTransparent || Width() < 1 || Height() < 1) return;
  GetSkinData();
  // Unskinned splitters, and those not docked to an edge, fall back to the base painting.
  if (FIndex == -1 || !FSkinPicture || Align() == TAlign::alNone || Align() == TAlign::alClient) {
    TSplitter::Paint();
    return;
  }
  TBitmap b;
  if (AlongTopOrBottom())
    ComposeSkinStrip(LTPt.X, SkinRect.Width() - RTPt.X, &b, FSkinPicture, SkinRect, Width(), SkinRect.Height(),
                     StretchEffect);
  else
    ComposeSkinStripVert(LTPt.Y, SkinRect.Height() - LBPt.Y, &b, FSkinPicture, SkinRect, SkinRect.Width(), Height(),
                         StretchEffect);
  // An empty composite draws nothing at all, not even the base painting.
  if (b.Empty()) return;
  TBitmap gripper;
  if (!IsNullRect(GripperRect) && CopyPiece(&gripper, FSkinPicture, GripperRect)) {
    if (GripperTransparent) {
      gripper.SetTransparentColor(GripperTransparentColor);
      gripper.SetTransparent(true);
    }
    // The gripper is centred, for example a 20 by 4 gripper on a 200 by 6 strip lands at (90, 1).
    b.Canvas()->Draw(b.Width() / 2 - gripper.Width() / 2, b.Height() / 2 - gripper.Height() / 2, &gripper);
  }
  Canvas()->Draw(0, 0, &b);
}
