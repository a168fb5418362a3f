#pragma once
// TModalRun: one run of a form as a modal dialog (TCustomForm::ShowModal). It disables the
// other forms and lends the dialog an owner while it is up, serves messages until a modal result
// holds, asks the form whether it may close, and puts everything back however the run ends.

#include <vector>

#include "platform/controls/Forms.h"

class TModalRun {
 public:
  explicit TModalRun(TCustomForm& Form) : form_(Form), self_(&Form) {}
  TModalRun(const TModalRun&) = delete;
  TModalRun& operator=(const TModalRun&) = delete;

  // Shows the form and runs the loop; the modal result, mrCancel once the form was freed.
  TModalResult Execute();

 private:
  // What the run changes about the other windows; Restore puts both back.
  void DisableOthers();
  void Restore();
  // The top-level that owns the form while it is modal: the active window, else the main
  // form; nullptr for a form inside another control or when none is shown.
  [[nodiscard]] HWND ModalOwner() const;
  // Serves messages until a modal result holds (Close may refuse it), the application ends or
  // the window goes.
  TModalResult Loop();
  // A modal result was set: CloseQuery and OnClose may keep the form up (the result goes back
  // to mrNone) or free it.
  void CloseModal();

  TCustomForm& form_;  // valid while self_ is
  TWeak<TCustomForm> self_;
  std::vector<HWND> disabled_;  // the visible, enabled forms the run disabled
  HWND owner_ = nullptr;
  HWND previous_owner_ = nullptr;
};
