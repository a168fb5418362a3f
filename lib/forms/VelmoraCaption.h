#pragma once
// The caption text of a skinned form, one of its frame objects (VelmoraObjects.h): the form's
// caption drawn inside the text area with an optional plate, light and shadow copies, glow or
// reflection, a cross-fade or frame animation on activation, and the skin's inactive effect; at
// its left the form skinner's quick buttons (small image-list buttons with hover and pressed
// looks, hints and click events). GUI thread only.

#include <string>

#include "lib/forms/VelmoraObjects.h"
#include "platform/core/Collection.h"
#include "platform/core/Types.h"

class TBitmap;
class TCanvas;

// A small image-list button at the left of the caption text.
class TvlQuickButtonItem : public TCollectionItem {
 public:
  explicit TvlQuickButtonItem(TCollection* Collection);

  [[nodiscard]] int ImageIndex() const { return FImageIndex; }
  virtual void SetImageIndex(int Value);
  [[nodiscard]] bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool Value);
  [[nodiscard]] bool Visible() const { return FVisible; }
  virtual void SetVisible(bool Value);
  // Copies ImageIndex, Hint, Enabled and Visible of another item (not OnClick).
  void Assign(TPersistent* Source) override;

  std::string Hint;
  TNotifyEvent OnClick;  // Sender: the caption object
  TRect ItemRect{};      // window coordinates, set at each paint
  bool Active = false;   // hovered
  bool Down = false;     // pressed

 private:
  int FImageIndex = -1;
  bool FEnabled = true;
  bool FVisible = true;
};

// The quick buttons of a form skinner; any change repaints the form's frame.
class TvlQuickButtonItems : public TCollection {
 public:
  explicit TvlQuickButtonItems(TvlActiveSkinObject::THost* AVMR);
  [[nodiscard]] TvlQuickButtonItem* Items(int Index) const;
  TvlQuickButtonItem* Add();

 protected:
  [[nodiscard]] TPersistent* GetOwner() const override;
  void Update(TCollectionItem* Item) override;

 private:
  TvlActiveSkinObject::THost* FVMR;
};

// The caption text; the part of the caption that moves the form.
class TvlSkinCaptionObject : public TvlActiveSkinObject {
 public:
  TvlSkinCaptionObject(TvlActiveSkinObject::THost* AParent, TvlDataSkinCaption* AData);

  void Draw(TCanvas* Cnvs, bool UpDate) override;
  void MouseDown(int X, int Y, TMouseButton Button) override;
  void MouseUp(int X, int Y, TMouseButton Button) override;
  void MouseMove(int X, int Y) override;
  void MouseEnter() override;
  void MouseLeave() override;

  // The activation animation applies: a strip of frames and the skin's effects on.
  [[nodiscard]] bool EnableAnimation() const;
  // Hover and press of the quick buttons at a window point (-1, -1: none).
  void TestQuickButtons(int X, int Y);

  int ActiveQuickButton = -1, OldActiveQuickButton = -1;
  std::string FontName;
  TFontStyles FontStyle{};
  int FontHeight = 14;
  TColor FontColor = 0, ActiveFontColor = 0, ShadowColor = 0, ActiveShadowColor = 0;
  bool Shadow = false;
  TColor LightColor = 0, ActiveLightColor = 0;
  bool Light = false;
  TAlignment Alignment = TAlignment::taCenter;
  TRect TextRct{};
  TRect FrameRect{}, ActiveFrameRect{};
  int FrameLeftOffset = 0, FrameRightOffset = 0;
  TRect FrameTextRect{};
  bool StretchEffect = false;
  bool FullFrame = false;
  int FIncTime = 0;
  TRect AnimateSkinRect{};
  int FrameCount = 0;
  int AnimateInterval = 25;
  int CurrentFrame = 0;
  bool InActiveAnimation = false;
  bool VistaGlowEffect = false, VistaGlowInActiveEffect = false;
  bool GlowEffect = false, GlowInActiveEffect = false;
  int GlowSize = 3;
  TColor GlowColor = 0, GlowActiveColor = 0;
  int GlowOffset = 0;
  bool ReflectionEffect = false;
  TColor ReflectionColor = 0, ReflectionActiveColor = 0;
  int ReflectionOffset = 0;

 private:
  [[nodiscard]] bool HasQuickButtons() const;
  // The text area (object-relative).
  [[nodiscard]] TRect TextArea() const;
  void PrepareFont(TCanvas* C, TColor Color) const;
  // The caption text with plate, light, shadow and effect at the origin, in the active style A.
  void DrawCaptionText(TCanvas* C, int OX, int OY, bool A);
  // The caption background of Src from P at the object's size.
  void CaptionImage(TBitmap* B, TBitmap* P, const TRect& Src);
  // The normal (N) or hover (H) image with its text.
  void StateImage(TBitmap* B, bool Hover);
  [[nodiscard]] TRect AnimationFrameRect() const;
  void DrawQuickButtons(TCanvas* C);
  void DrawInActiveEffect(TBitmap* B);
  void DrawBitmap(TCanvas* C, TBitmap* B);
};
