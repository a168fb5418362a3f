/*
 * Runs a form as a modal dialog. Execute cancels hints and any capture, marks the form modal,
 * disables the other visible, enabled forms and may lend the dialog an owner. It then shows the
 * form and serves messages in Loop until a result holds. Restore undoes the disabling and the
 * owner change, both on return and when an exception escapes. self_ goes null once the form is
 * freed, so every step checks it before touching form_.
 */
#include "platform/controls/ModalRun.h"

#include "platform/controls/Application.h"
#include "platform/windowing/Input.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/windowing/WindowTree.h"

TModalResult TModalRun::Execute() {
  Application()->CancelHint();
  // WM_CANCELMODE lets the current capture holder end its own mode before the capture is released.
  if (GetCapture()) SendMessage(GetCapture(), WM_CANCELMODE, 0, 0);
  ReleaseCapture();
  form_.modal_ = true;
  form_.modal_result_ = mrNone;
  DisableOthers();
  TModalResult result = mrCancel;
  try {
    form_.Show();
    result = Loop();
  } catch (...) {
    // Restores before rethrowing, so a throwing Show or handler does not leave the other forms
    // disabled.
    Restore();
    throw;
  }
  Restore();
  return result;
}

void TModalRun::DisableOthers() {
  for (int i = 0; i < Screen()->FormCount(); ++i) {
    TCustomForm* f = Screen()->Forms(i);
    // Only visible, enabled forms are recorded, so Restore re-enables exactly these and leaves
    // forms that were already disabled as they were.
    if (f != &form_ && f->HandleAllocated() && IsWindowVisible(f->Handle()) && IsWindowEnabled(f->Handle())) {
      disabled_.push_back(f->Handle());
    }
  }
  form_.HandleNeeded();
  HWND dialog = form_.handle_;
  previous_owner_ = GetWindow(dialog, GW_OWNER);
  owner_ = ModalOwner();
  // The window that was active owns the dialog while it is up: the desktop keeps the dialog
  // above it, and a press on it (disabled below) brings the dialog back to the front.
  if (owner_ && owner_ != previous_owner_) SetWindowLongPtr(dialog, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner_));
  for (HWND h : disabled_) EnableWindow(h, FALSE);
}

void TModalRun::Restore() {
  for (HWND h : disabled_) {
    // A recorded window may have been destroyed during the run; IsWindow skips it.
    if (IsWindow(h)) EnableWindow(h, TRUE);
  }
  // The old owner goes back only when DisableOthers replaced it and the form still has a window.
  if (self_ && self_->HandleAllocated() && owner_ && owner_ != previous_owner_) {
    SetWindowLongPtr(self_->Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(previous_owner_));
  }
  if (self_) {
    self_->modal_ = false;
    self_->Hide();
  }
}

HWND TModalRun::ModalOwner() const {
  if (form_.Parent() || form_.MDIParent()) return nullptr;  // not a top-level
  auto usable = [this](HWND h) {
    return h && h != form_.handle_ && IsWindowVisible(h) && !(GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD);
  };
  HWND active = GetActiveWindow();
  if (usable(active)) return active;
  auto* main = dynamic_cast<TCustomForm*>(Application()->MainForm());
  HWND mainHandle = main && main->HandleAllocated() ? main->Handle() : nullptr;
  return usable(mainHandle) ? mainHandle : nullptr;
}

TModalResult TModalRun::Loop() {
  while (self_) {
    Application()->HandleMessage();
    // A handler may have freed the form; form_ must not be read once self_ is null.
    if (!self_) break;
    if (Application()->Terminated()) form_.modal_result_ = mrCancel;
    if (form_.modal_result_ != mrNone) {
      CloseModal();
      if (!self_) break;
      // CloseModal resets the result to mrNone when the close is refused, so the loop goes on.
      if (form_.modal_result_ != mrNone) break;
    }
    if (!form_.HandleAllocated()) {
      form_.modal_result_ = mrCancel;
      break;
    }
  }
  return self_ ? form_.modal_result_ : mrCancel;
}

void TModalRun::CloseModal() {
  TCloseAction action = TCloseAction::caNone;
  if (form_.CloseQuery()) {
    action = TCloseAction::caHide;
    form_.DoClose(action);
  }
  // Any action other than caNone keeps the result, which ends the loop; caFree also hands the form
  // to Release.
  if (action == TCloseAction::caNone) form_.modal_result_ = mrNone;
  else if (action == TCloseAction::caFree) form_.Release();
}
