/*
 * Declares the classic panel, bevel, splitter, image and shape controls. Panels are windowed
 * containers that draw bevels and an optional caption and shrink their client area by them. The
 * bevel, splitter, image and shape are graphic controls painted on their parent. The image owns
 * its picture, and the shape owns its pen and brush. The splitter keeps per-drag state between its
 * mouse-down, mouse-move and mouse-up handlers.
 */
#pragma once
// Panels, bevels, splitters, images and shapes, in the classic system-colour look.

#include <memory>

#include "platform/controls/CustomControl.h"
#include "platform/controls/GraphicControl.h"

// Only a forward declaration: TImage holds a unique_ptr to this incomplete type, so its destructor
// is declared here and must be defined where TPicture is complete.
class TPicture;

// How one bevel ring of a panel is cut; a panel has an inner and an outer ring.
enum class TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

// A windowed container with two bevel rings, a border between them and an optional caption.
class TCustomPanel : public TCustomControl {
 public:
  explicit TCustomPanel(TComponent* AOwner);
  [[nodiscard]] TBevelCut BevelInner() const { return bevel_inner_; }
  void SetBevelInner(TBevelCut Value);
  [[nodiscard]] TBevelCut BevelOuter() const { return bevel_outer_; }
  void SetBevelOuter(TBevelCut Value);
  [[nodiscard]] int BevelWidth() const { return bevel_width_; }
  void SetBevelWidth(int Value);
  [[nodiscard]] int BorderWidth() const { return border_width_; }
  void SetBorderWidth(int Value);
  [[nodiscard]] TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment Value);
  // Off: the caption is not drawn (a panel used as a plain container).
  [[nodiscard]] bool ShowCaption() const { return show_caption_; }
  void SetShowCaption(bool Value);

 protected:
  // The client area less the bevels and the border.
  void AdjustClientRect(TRect& Rect) override;
  // Draws the bevels and, unless ShowCaption is off, the caption placed by Alignment.
  void Paint() override;

 private:
  void Relayout();
  // With these defaults a new panel shows one raised outer ring, 1 pixel wide, with no inner ring
  // and no border, and a centred caption.
  TBevelCut bevel_inner_ = TBevelCut::bvNone;
  TBevelCut bevel_outer_ = TBevelCut::bvRaised;
  int bevel_width_ = 1;
  int border_width_ = 0;
  TAlignment alignment_ = TAlignment::taCenter;
  bool show_caption_ = true;
};

// Adds nothing to TCustomPanel but a public constructor.
class TPanel : public TCustomPanel {
 public:
  explicit TPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}
};

// bsBox and bsFrame are framed shapes, the four line shapes draw a single edge, and bsSpacer is a
// bevel kept only for spacing.
enum class TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum class TBevelStyle { bsLowered, bsRaised };

// A painted bevel shape with no window of its own; the default is a lowered box.
class TBevel : public TGraphicControl {
 public:
  explicit TBevel(TComponent* AOwner);
  [[nodiscard]] TBevelShape Shape() const { return shape_; }
  void SetShape(TBevelShape Value);
  [[nodiscard]] TBevelStyle Style() const { return style_; }
  void SetStyle(TBevelStyle Value);

 protected:
  void Paint() override;

 private:
  TBevelShape shape_ = TBevelShape::bsBox;
  TBevelStyle style_ = TBevelStyle::bsLowered;
};

// A bar between aligned controls that resizes the control before it when dragged.
class TSplitter : public TGraphicControl {
 public:
  explicit TSplitter(TComponent* AOwner);
  // The smallest size the resized control (and the space after the splitter) may get.
  [[nodiscard]] int MinSize() const { return min_size_; }
  // Stored as given, with no range check and no relayout.
  void SetMinSize(int Value) { min_size_ = Value; }
  [[nodiscard]] bool Beveled() const { return beveled_; }
  void SetBeveled(bool Value);
  // Fired for a drag of the splitter; the handler receives the splitter.
  TNotifyEvent OnMoved;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // Lets the splitter take part in hit testing, so the mouse handlers above receive the presses on
  // it.
  void CMHitTest(TMessage& Message) override;

 private:
  // Finds the control the drag will resize; its result is kept in resized_ for the duration of a
  // drag.
  [[nodiscard]] TControl* FindResizedControl() const;
  [[nodiscard]] bool Horizontal() const { return Align() == TAlign::alTop || Align() == TAlign::alBottom; }
  int min_size_ = 30;
  bool beveled_ = false;
  TControl* resized_ = nullptr;  // while dragging only
  // The press point and the resized control's size when the drag began; the mouse-move handler
  // measures from these.
  TPoint down_{0, 0};
  int start_size_ = 0;
};

class TImage : public TGraphicControl {
 public:
  explicit TImage(TComponent* AOwner);
  // Declared out of line because of the incomplete TPicture held by picture_.
  ~TImage() override;
  // A non-owning pointer: the image keeps ownership, and the pointer dies with the image or with a
  // replaced picture.
  [[nodiscard]] TPicture* Picture() const { return picture_.get(); }
  void SetPicture(TPicture* Value);
  [[nodiscard]] bool Stretch() const { return stretch_; }
  void SetStretch(bool Value);
  [[nodiscard]] bool Center() const { return center_; }
  void SetCenter(bool Value);
  [[nodiscard]] bool Proportional() const { return proportional_; }
  void SetProportional(bool Value);
  [[nodiscard]] bool Transparent() const { return transparent_; }
  void SetTransparent(bool Value);
  // Where the picture is drawn in the client area.
  [[nodiscard]] TRect DestRect() const;

 protected:
  void Paint() override;
  // Reports the size the image wants when auto-sizing, through the two out parameters.
  bool CanAutoSize(int& NewWidth, int& NewHeight) override;

 private:
  // Called when the picture changes, so the image can repaint or resize.
  void PictureChanged();
  std::unique_ptr<TPicture> picture_;
  // Stretch, Center and Proportional together decide DestRect; Transparent decides how the picture
  // is drawn on the parent.
  bool stretch_ = false;
  bool center_ = false;
  bool proportional_ = false;
  bool transparent_ = false;
};

enum class TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

class TShape : public TGraphicControl {
 public:
  explicit TShape(TComponent* AOwner);
  // Declared out of line; the pen and brush are freed with the shape.
  ~TShape() override;
  [[nodiscard]] TShapeType Shape() const { return shape_; }
  void SetShape(TShapeType Value);
  // The pen draws the outline and the brush fills the inside; both are owned by the shape, and
  // callers get non-owning pointers.
  [[nodiscard]] TPen* Pen() const { return pen_.get(); }
  [[nodiscard]] TBrush* Brush() const { return brush_.get(); }

 protected:
  void Paint() override;

 private:
  TShapeType shape_ = TShapeType::stRectangle;
  std::unique_ptr<TPen> pen_;
  std::unique_ptr<TBrush> brush_;
};
