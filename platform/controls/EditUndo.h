#pragma once
// TEditUndo: the one-step undo of an edit. It keeps the text and selection from before the last
// edit; typing joins the edit before it, so a typed word undoes at once. GUI thread.

#include <string>
#include <utility>

struct TEditState {
  std::string text;
  int anchor = 0;
  int caret = 0;
};

class TEditUndo {
 public:
  [[nodiscard]] bool CanUndo() const { return can_undo_; }
  void Clear() { can_undo_ = false; }
  // New text from outside: nothing to undo, and the next typing starts afresh.
  void Reset() {
    can_undo_ = false;
    typing_ = false;
  }
  // An edit is about to change Before: saves it when asked, unless the edit is typing
  // (Coalesce) that joins the typing before it.
  void BeforeEdit(const TEditState& Before, bool Save, bool Coalesce) {
    if (Save && !(Coalesce && typing_ && can_undo_)) {
      saved_ = Before;
      can_undo_ = true;
    }
    typing_ = Coalesce;
  }
  // The caret moved: the next typing starts an edit of its own.
  void EndTyping() { typing_ = false; }
  [[nodiscard]] const TEditState& Saved() const { return saved_; }
  // Keeps State as the one to go back to (after an undo: undoing again redoes).
  void Keep(TEditState State) {
    saved_ = std::move(State);
    can_undo_ = true;
  }

 private:
  TEditState saved_;
  bool can_undo_ = false;
  bool typing_ = false;  // the last edit was typing, so the next typed character joins its undo
};
