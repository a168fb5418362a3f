#pragma once
// The edit a view lays over an item's label while the user renames it. The view keeps which
// item is being edited; the editor keeps the edit itself: made on the first use as a component
// of the view, hidden between edits. Return or leaving the edit ends the edit keeping the text,
// Escape ends it dropping the text; either way the view's end handler is called. GUI thread only.

#include <functional>
#include <string>

#include "platform/controls/Forward.h"
#include "platform/core/Types.h"

class TInPlaceEditor {
 public:
  using TEndEvent = std::function<void(bool Accept)>;
  // Owner: the view the edit sits on (and that owns it); OnEnd: the view's end handler.
  TInPlaceEditor(TWinControl* Owner, TEndEvent OnEnd) : owner_(Owner), on_end_(std::move(OnEnd)) {}
  TInPlaceEditor(const TInPlaceEditor&) = delete;
  TInPlaceEditor& operator=(const TInPlaceEditor&) = delete;

  // Lays the edit over Bounds holding Text, focused with all of it selected.
  void Open(const TRect& Bounds, const std::string& Text);
  // Hides the edit and answers the text it held; GiveFocusBack returns the focus to the view
  // when the view can take it. The view forgets its edited item before calling: hiding the edit
  // moves the focus, which must not end the edit a second time.
  std::string Close(bool GiveFocusBack);
  // The edit, nullptr before the first Open.
  [[nodiscard]] TEdit* Edit() const { return edit_; }

 private:
  TWinControl* owner_;
  TEndEvent on_end_;
  TEdit* edit_ = nullptr;  // owned by owner_ as a component
};
