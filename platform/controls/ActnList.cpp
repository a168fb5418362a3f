/*
 * Implements actions, the links that tie clients to them, and the lists that group them. A link's
 * Execute runs its action with the client recorded as ActionComponent. A TCustomAction refreshes
 * itself through Update and skips a disabled run. A contained action offers Execute and Update to
 * its list's handlers before falling back to its own. Each TCustomAction setter pushes the new
 * value to every TActionLink setter, then calls Change, which tells each link and then fires
 * OnChange. The action writes the link's action_ and the list writes the action's actionList_, so
 * each side's pointer is kept by the other class.
 */
#include "platform/controls/ActnList.h"

#include <algorithm>

#include "platform/controls/DispatchGuard.h"
#include "platform/core/Exceptions.h"
#include "platform/controls/ImageList.h"
#include "platform/core/SysUtils.h"

// ---- TBasicActionLink ----

TBasicActionLink::~TBasicActionLink() { SetAction(nullptr); }

// Same value returns at once, so repeated calls never register twice. The old action's
// UnRegisterChanges clears action_ before the new value is stored.
void TBasicActionLink::SetAction(TBasicAction* Value) {
  if (Value == action_) return;
  if (action_) action_->UnRegisterChanges(this);
  action_ = Value;
  if (action_) action_->RegisterChanges(this);
}

// ActionComponent is reset on both the normal and the exception path, so it never keeps pointing
// at the client after the call.
bool TBasicActionLink::Execute(TComponent* AComponent) {
  if (!action_) return false;
  // The client's dispatch holds the client, not the action: its handlers may free it.
  TBasicAction* action = action_;
  TDispatchGuard guard(action);
  action->SetActionComponent(AComponent);
  bool handled = false;
  try {
    handled = action->Execute();
  } catch (...) {
    action->SetActionComponent(nullptr);
    throw;
  }
  action->SetActionComponent(nullptr);
  return handled;
}

bool TBasicActionLink::Update() { return action_ ? action_->Update() : false; }

// The link hands its current action, not its client, to OnChange.
void TBasicActionLink::Change() {
  if (OnChange) OnChange(action_);
}

// ---- TBasicAction ----

TBasicAction::TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}

// action_ is cleared directly rather than through UnRegisterChanges, so clients_ is not erased
// from while it is being iterated.
TBasicAction::~TBasicAction() {
  // Links stay with their clients; they only lose the action.
  for (TBasicActionLink* link : clients_) link->action_ = nullptr;
  clients_.clear();
}

// Returns true whenever a handler is assigned, whatever that handler did.
bool TBasicAction::Execute() {
  if (!OnExecute) return false;
  OnExecute(this);
  return true;
}

bool TBasicAction::Update() {
  if (!OnUpdate) return false;
  OnUpdate(this);
  return true;
}

// A duplicate link is not added again, but its action_ is still set to this action.
void TBasicAction::RegisterChanges(TBasicActionLink* Value) {
  if (std::find(clients_.begin(), clients_.end(), Value) == clients_.end()) clients_.push_back(Value);
  Value->action_ = this;
}

// A link that is not registered is left untouched, including its action_.
void TBasicAction::UnRegisterChanges(TBasicActionLink* Value) {
  auto it = std::find(clients_.begin(), clients_.end(), Value);
  if (it == clients_.end()) return;
  clients_.erase(it);
  Value->action_ = nullptr;
}

void TBasicAction::ForEachActionLink(const std::function<void(TActionLink*)>& F) {
  // A client may drop its link while it is told; walk a copy and skip links already gone.
  std::vector<TBasicActionLink*> snapshot = clients_;
  for (TBasicActionLink* link : snapshot) {
    // Each link is checked against the live list. If link A's callback unregisters link B, B is
    // skipped. Links that are not TActionLink are passed over.
    if (std::find(clients_.begin(), clients_.end(), link) == clients_.end()) continue;
    if (auto* typed = dynamic_cast<TActionLink*>(link)) F(typed);
  }
}

// Uses the same snapshot pattern as ForEachActionLink: links are told first, then the action's own
// OnChange fires.
void TBasicAction::Change() {
  std::vector<TBasicActionLink*> snapshot = clients_;
  for (TBasicActionLink* link : snapshot) {
    if (std::find(clients_.begin(), clients_.end(), link) != clients_.end()) link->Change();
  }
  if (OnChange) OnChange(this);
}

// ---- TContainedAction ----

TContainedAction::~TContainedAction() { SetActionList(nullptr); }

// actionList_ is not written here; AddAction and RemoveAction set it. Passing nullptr only leaves
// the current list.
void TContainedAction::SetActionList(TCustomActionList* Value) {
  if (Value == actionList_) return;
  if (actionList_) actionList_->RemoveAction(this);
  if (Value) Value->AddAction(this);
}

int TContainedAction::Index() const { return actionList_ ? actionList_->IndexOfAction(this) : -1; }

// The action's own OnExecute runs only when there is no list or the list's handler left Handled
// false.
bool TContainedAction::Execute() {
  if (actionList_ && actionList_->ExecuteAction(this)) return true;
  return TBasicAction::Execute();
}

bool TContainedAction::Update() {
  if (actionList_ && actionList_->UpdateAction(this)) return true;
  return TBasicAction::Update();
}

// ---- TCustomAction ----

TCustomAction::TCustomAction(TComponent* AOwner) : TContainedAction(AOwner) {}

// An unchanged value returns early, so no link setters run and no OnChange fires. Each setter
// below follows the same pattern.
void TCustomAction::SetCaption(const std::string& Value) {
  if (Value == caption_) return;
  caption_ = Value;
  ForEachActionLink([&](TActionLink* l) { l->SetCaption(Value); });
  Change();
}

void TCustomAction::SetChecked(bool Value) {
  if (Value == checked_) return;
  checked_ = Value;
  ForEachActionLink([&](TActionLink* l) { l->SetChecked(Value); });
  Change();
}

void TCustomAction::SetEnabled(bool Value) {
  if (Value == enabled_) return;
  enabled_ = Value;
  ForEachActionLink([&](TActionLink* l) { l->SetEnabled(Value); });
  Change();
}

void TCustomAction::SetHint(const std::string& Value) {
  if (Value == hint_) return;
  hint_ = Value;
  ForEachActionLink([&](TActionLink* l) { l->SetHint(Value); });
  Change();
}

void TCustomAction::SetImageIndex(int Value) {
  if (Value == imageIndex_) return;
  imageIndex_ = Value;
  ForEachActionLink([&](TActionLink* l) { l->SetImageIndex(Value); });
  Change();
}

void TCustomAction::SetShortCut(TShortCut Value) {
  if (Value == shortCut_) return;
  shortCut_ = Value;
  ForEachActionLink([&](TActionLink* l) { l->SetShortCut(Value); });
  Change();
}

void TCustomAction::SetVisible(bool Value) {
  if (Value == visible_) return;
  visible_ = Value;
  ForEachActionLink([&](TActionLink* l) { l->SetVisible(Value); });
  Change();
}

// An OnUpdate handler that calls SetEnabled(false) makes this call return false without running
// OnExecute.
bool TCustomAction::Execute() {
  // The state is brought up to date first: OnUpdate decides whether the action may run now.
  // Program code executes actions outside any dispatch: the handlers may free this one.
  TDispatchGuard guard(this);
  Update();
  if (!enabled_) return false;
  return TContainedAction::Execute();
}

TCustomImageList* TCustomAction::Images() const { return ActionList() ? ActionList()->Images() : nullptr; }

// ---- TCustomActionList ----

TCustomActionList::~TCustomActionList() {
  // Actions owned elsewhere outlive the list; they just leave it.
  while (!actions_.empty()) RemoveAction(actions_.back());
}

// With three actions, index 3 or -1 throws.
TContainedAction* TCustomActionList::Actions(int Index) const {
  if (Index < 0 || Index >= ActionCount()) throw EListError(Format("List index out of bounds (%d)", Index));
  return actions_[static_cast<std::size_t>(Index)];
}

// Null and duplicate actions are ignored. An action in another list is moved out of it first.
// FreeNotification makes the action's destruction reach Notification. OnChange fires once per real
// addition.
void TCustomActionList::AddAction(TContainedAction* Action) {
  if (!Action || IndexOfAction(Action) >= 0) return;
  if (Action->actionList_) Action->actionList_->RemoveAction(Action);
  actions_.push_back(Action);
  Action->actionList_ = this;
  Action->FreeNotification(this);
  if (OnChange) OnChange(this);
}

void TCustomActionList::RemoveAction(TContainedAction* Action) {
  auto it = std::find(actions_.begin(), actions_.end(), Action);
  if (it == actions_.end()) return;
  actions_.erase(it);
  Action->actionList_ = nullptr;
  Action->RemoveFreeNotification(this);
  if (OnChange) OnChange(this);
}

int TCustomActionList::IndexOfAction(const TContainedAction* Action) const {
  auto it = std::find(actions_.begin(), actions_.end(), Action);
  return it == actions_.end() ? -1 : static_cast<int>(it - actions_.begin());
}

void TCustomActionList::SetImages(TCustomImageList* Value) {
  if (Value == images_) return;
  ReplaceReference(images_, Value);
  if (OnChange) OnChange(this);
}

// Handled starts false, so a list without OnExecute lets the action fall back to its own handler.
bool TCustomActionList::ExecuteAction(TBasicAction* Action) {
  bool handled = false;
  if (OnExecute) OnExecute(Action, handled);
  return handled;
}

bool TCustomActionList::UpdateAction(TBasicAction* Action) {
  bool handled = false;
  if (OnUpdate) OnUpdate(Action, handled);
  return handled;
}

void TCustomActionList::UpdateActions() {
  // A snapshot is used because an update handler may remove actions. Actions removed meanwhile are
  // skipped.
  std::vector<TContainedAction*> snapshot = actions_;
  for (TContainedAction* a : snapshot) {
    if (IndexOfAction(a) >= 0) a->Update();
  }
}

// When the images list or a member action is destroyed, only the stored pointer is dropped. Unlike
// RemoveAction, this neither fires OnChange nor removes the free notification.
void TCustomActionList::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  if (AComponent == images_) images_ = nullptr;
  auto it = std::find(actions_.begin(), actions_.end(), AComponent);
  if (it != actions_.end()) {
    (*it)->actionList_ = nullptr;
    actions_.erase(it);
  }
}
