#pragma once
// Drives a modal dialog a test shows on an X server of its own with real input (xdotool).

#include <chrono>
#include <functional>
#include <utility>

#include "platform/controls/Application.h"
#include "platform/controls/Forms.h"
#include "tests/lib/SkinnedTestForm.h"
#include "tests/support/ModalWaker.h"

// Runs a modal dialog of type Form on the X server: Act runs once, when the dialog is the active
// form (it sends the real input); Finished is asked at every idle turn after that and cancels the
// dialog when it holds, as does a deadline. A thread wakes the modal loop now and then so a
// dialog that waits for input that never comes ends the test rather than hanging it.
template <typename Form>
class TModalDriver {
 public:
  TModalDriver(std::function<void(Form*)> Act, std::function<bool(Form*)> Finished)
      : act_(std::move(Act)), finished_(std::move(Finished)) {}

  // Runs Execute (which shows the dialog and returns when it closes) with the driver at work.
  void Run(const std::function<void()>& Execute) {
    TModalWaker waker(std::chrono::milliseconds(50));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    Application()->OnIdle = [&](TObject*, bool& Done) {
      Done = true;
      TCustomForm* active = Screen()->ActiveForm();
      if (!active || active->ModalResult() != mrNone) return;
      auto* form = dynamic_cast<Form*>(active);
      if (!form) {
        // A message box the dialog put up: closed at the deadline like the dialog itself.
        if (std::chrono::steady_clock::now() > deadline) {
          timedOut_ = true;
          active->SetModalResult(mrCancel);
        }
        return;
      }
      if (!acted_) {
        acted_ = true;
        waker.Wake(form->Handle());
        act_(form);
        return;
      }
      if ((finished_ && finished_(form)) || std::chrono::steady_clock::now() > deadline) {
        timedOut_ = !(finished_ && finished_(form));
        form->SetModalResult(mrCancel);
      }
    };
    Execute();
    Application()->OnIdle = nullptr;
    waker.Stop();
    skinned_test_form::Pump();
  }
  [[nodiscard]] bool Acted() const { return acted_; }
  [[nodiscard]] bool TimedOut() const { return timedOut_; }

 private:
  std::function<void(Form*)> act_;
  std::function<bool(Form*)> finished_;
  bool acted_ = false;
  bool timedOut_ = false;
};
