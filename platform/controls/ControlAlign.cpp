// Layout of a windowed control's children: Align, anchors, and the DisableAlign/EnableAlign
// bracket that defers it.

#include "platform/controls/ControlAlign.h"

#include <algorithm>

#include "platform/controls/Controls.h"

namespace {
// Whether C1 goes before C2 in the list of controls with the same Align.
bool InsertBefore(const TControl* C1, const TControl* C2, TAlign Align) {
  // The list for one Align is built by inserting each control before the first entry this returns
  // true for. For alTop, ties (equal Top) go after the ones already listed. For alBottom, the
  // control whose bottom edge is lower goes first, nearer the parent's bottom, and ties go before.
  switch (Align) {
    case TAlign::alTop: return C1->Top() < C2->Top();
    case TAlign::alBottom: return C1->Top() + C1->Height() >= C2->Top() + C2->Height();
    case TAlign::alLeft: return C1->Left() < C2->Left();
    case TAlign::alRight: return C1->Left() + C1->Width() >= C2->Left() + C2->Width();
    default: return false;
  }
}
}  // namespace

// Calls nest: each DisableAlign needs a matching EnableAlign before layout runs again.
void TWinControl::DisableAlign() { ++align_level_; }

void TWinControl::EnableAlign() {
  // Clamped at zero, so an extra EnableAlign cannot drive the count negative. Layout runs only
  // when the last bracket closes and a request was recorded meanwhile.
  if (align_level_ > 0) --align_level_;
  if (align_level_ == 0 && ControlState().Contains(TControlStateFlag::csAlignmentNeeded)) Realign();
}

void TWinControl::Realign() { TControlLayout::AlignControl(*this, nullptr); }

void TControlLayout::AlignControl(TWinControl& Parent, TControl* Control) {
  // While deferred, only the flag records the request; the layout itself waits for EnableAlign.
  if (Parent.align_level_ > 0 || Parent.Loading()) {
    Parent.SetControlState(Parent.ControlState() + TControlState{TControlStateFlag::csAlignmentNeeded});
    return;
  }
  // Setting the children's bounds asks for alignment again; the bracket absorbs that.
  ++Parent.align_level_;
  Parent.SetControlState(Parent.ControlState() - TControlState{TControlStateFlag::csAlignmentNeeded});
  TRect r = Parent.ClientRect();
  Parent.AlignControls(Control, r);
  --Parent.align_level_;
  // At most one extra pass runs. The flag is cleared again afterwards, so requests raised during
  // the second pass do not start a third.
  if (Parent.ControlState().Contains(TControlStateFlag::csAlignmentNeeded)) {
    // A child's size rule changed the layout while it was being made (AutoSize): once more.
    Parent.SetControlState(Parent.ControlState() - TControlState{TControlStateFlag::csAlignmentNeeded});
    ++Parent.align_level_;
    r = Parent.ClientRect();
    Parent.AlignControls(Control, r);
    --Parent.align_level_;
    Parent.SetControlState(Parent.ControlState() - TControlState{TControlStateFlag::csAlignmentNeeded});
  }
}

void TWinControl::AdjustClientRect(TRect&) {}

// Top and bottom controls take the full width first; left and right ones then fill the height that
// is left, and client controls get the rest. AControl is listed first in its group when it is
// visible and a child of this control.
void TWinControl::AlignControls(TControl* AControl, TRect& Rect) {
  AdjustClientRect(Rect);
  for (TAlign align : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
    std::vector<TControl*> list;
    if (AControl && AControl->Align() == align && AControl->Visible() && AControl->Parent() == this) {
      list.push_back(AControl);
    }
    for (TControl* c : controls_) {
      if (c == AControl || c->Align() != align || !c->Visible()) continue;
      auto pos = std::find_if(list.begin(), list.end(), [&](TControl* e) { return InsertBefore(c, e, align); });
      list.insert(pos, c);
    }
    for (TControl* c : list) {
      // Clamped, because the rectangle can be overused. With a client height of 100 and top and
      // bottom controls 60 high each, the rectangle is 20 short, so left controls get height 0.
      const int w = std::max(0, Rect.Width()), h = std::max(0, Rect.Height());
      switch (align) {
        case TAlign::alTop:
          c->SetBounds(Rect.Left, Rect.Top, w, c->Height());
          Rect.Top += c->Height();
          break;
        case TAlign::alBottom:
          c->SetBounds(Rect.Left, Rect.Bottom - c->Height(), w, c->Height());
          Rect.Bottom -= c->Height();
          break;
        case TAlign::alLeft:
          c->SetBounds(Rect.Left, Rect.Top, c->Width(), h);
          Rect.Left += c->Width();
          break;
        case TAlign::alRight:
          c->SetBounds(Rect.Right - c->Width(), Rect.Top, c->Width(), h);
          Rect.Right -= c->Width();
          break;
        case TAlign::alClient:
          // The rectangle is not shrunk here, so every client-aligned control is given the same
          // remaining area.
          c->SetBounds(Rect.Left, Rect.Top, w, h);
          break;
        default:
          break;
      }
    }
  }
}

void TControlLayout::AnchorChildren(TWinControl& Parent, int OldClientWidth, int OldClientHeight) {
  if (OldClientWidth <= 0 && OldClientHeight <= 0) return;  // first layout: nothing to keep
  const int dw = Parent.ClientWidth() - OldClientWidth, dh = Parent.ClientHeight() - OldClientHeight;
  if (dw == 0 && dh == 0) return;
  // The bracket keeps the children's SetBounds calls from starting a layout in the middle of the
  // loop. The copy taken next guards the iteration should the list change meanwhile.
  ++Parent.align_level_;
  std::vector<TControl*> children = Parent.controls_;
  for (TControl* c : children) {
    if (c->Align() != TAlign::alNone) continue;
    const TAnchors a = c->Anchors();
    int left = c->Left(), top = c->Top(), width = c->Width(), height = c->Height();
    // With dw = 30: akLeft+akRight widens the control by 30, akRight alone moves it by 30, and
    // neither anchor moves it by 15. The halving truncates toward zero, so dw = -5 moves it by -2.
    if (a.Contains(TAnchorKind::akRight)) {
      if (a.Contains(TAnchorKind::akLeft)) width += dw;
      else left += dw;
    } else if (!a.Contains(TAnchorKind::akLeft)) {
      left += dw / 2;
    }
    if (a.Contains(TAnchorKind::akBottom)) {
      if (a.Contains(TAnchorKind::akTop)) height += dh;
      else top += dh;
    } else if (!a.Contains(TAnchorKind::akTop)) {
      top += dh / 2;
    }
    // A 20-wide control stretched by dw = -50 gets width 0, not a negative width.
    c->SetBounds(left, top, std::max(0, width), std::max(0, height));
  }
  --Parent.align_level_;
}
