/*
 * Opens the in-place edit, creating it on first use, then placing, filling, focusing and selecting
 * it; Close hides it and returns its text.
 */
#include "platform/controls/InPlaceEditor.h"

#include "platform/controls/Edit.h"

void TInPlaceEditor::Open(const TRect& Bounds, const std::string& Text) {
  if (edit_ == nullptr) edit_ = CreateInPlaceEdit(owner_, on_end_);
  edit_->SetBounds(Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height());
  edit_->SetText(Text);
  edit_->Show();
  edit_->SetFocus();
  edit_->SelectAll();
}

std::string TInPlaceEditor::Close(bool GiveFocusBack) {
  std::string text = edit_->Text();
  edit_->Hide();
  if (GiveFocusBack && owner_->CanFocus()) owner_->SetFocus();
  return text;
}
