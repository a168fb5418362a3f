/*
 * Implements the menu item tree, the menus that own such trees, and the encoding, text form and
 * accelerator parsing of keyboard shortcuts. Each item gets a command number from a process-wide
 * pool when it is built and returns it when freed. Property setters and tree edits call
 * MenuChanged, which walks up to the root item (the only one with menu_ set) and fires that menu's
 * OnChange. Commands reach items by number: DispatchCommand looks the number up in the live tree
 * and clicks the item. Popup runs the plain popup tracker and then dispatches the chosen item's
 * command, so an item freed meanwhile runs nothing.
 */
#include "platform/controls/Menus.h"

#include <algorithm>
#include <set>

#include "platform/graphics/Bitmap.h"
#include "platform/controls/DispatchGuard.h"
#include "platform/controls/ImageList.h"
#include "platform/controls/WinControl.h"
#include "platform/windowing/Input.h"
#include "platform/windowing/Messages.h"
#include "platform/core/SysUtils.h"
#include "platform/core/Utf8.h"
#include "platform/core/StringCopyWarnings.h"

namespace {

// Command numbers in use by live menu items. Numbers are handed out round the 1..0xFFFF range
// and skip those still taken, so a freed item's number is not reused at once.
class TCommandPool {
 public:
  // Steps next_ round the range, wrapping 0xFFFF to 1. With 0xFFFF tries every number 1..0xFFFF is
  // tested once, and insert() reports false for a taken one.
  WORD Allocate() {
    for (int tries = 0; tries < 0xFFFF; ++tries) {
      next_ = next_ == 0xFFFF ? 1 : static_cast<WORD>(next_ + 1);
      if (used_.insert(next_).second) return next_;
    }
    return 0;  // every number taken: the item dispatches nothing
  }
  // Releasing a number the pool does not hold, such as 0 from an exhausted pool, changes nothing.
  void Release(WORD Command) { used_.erase(Command); }

 private:
  std::set<WORD> used_;
  WORD next_ = 0;
};

// A function-local static, so the pool exists as soon as the first item is built, whatever the
// order of static initialisation.
TCommandPool& CommandPool() {
  static TCommandPool pool;
  return pool;
}

struct TKeyName {
  WORD key;
  const char* name;
};

// Searched before the letter, digit, F-key and numpad ranges. TextToShortCut parses these names
// back, so each name must be unique.
constexpr TKeyName kSpecialKeys[] = {
    {VK_BACK, "BkSp"},  {VK_TAB, "Tab"},   {VK_ESCAPE, "Esc"},  {VK_RETURN, "Enter"}, {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"}, {VK_END, "End"},     {VK_HOME, "Home"},    {VK_LEFT, "Left"},
    {VK_UP, "Up"},      {VK_RIGHT, "Right"}, {VK_DOWN, "Down"}, {VK_INSERT, "Ins"},   {VK_DELETE, "Del"},
};

// VK_F1+4 gives "F5", VK_NUMPAD3 gives "Num 3", 'Q' gives "Q". Any other key yields "", which
// ShortCutToText turns into an empty text.
std::string KeyName(WORD key) {
  for (const TKeyName& k : kSpecialKeys) {
    if (k.key == key) return k.name;
  }
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::string(1, static_cast<char>(key));
  GCC12_STRING_COPY_WARNINGS_OFF
  if (key >= VK_F1 && key <= VK_F1 + 23) return "F" + std::to_string(key - VK_F1 + 1);
  GCC12_STRING_COPY_WARNINGS_ON
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return "Num " + std::to_string(key - VK_NUMPAD0);
  return {};
}

// The UTF-8 code point at s[i] (U+FFFD when the sequence is invalid).
char32_t CodePointAt(const std::string& s, std::size_t i) { return Utf8DecodeAt(s, i).CodePoint; }

// Only ASCII letters change; other code points pass through, so "&é" keeps é as its hotkey.
char32_t UpperAscii(char32_t c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

}  // namespace

// ---- shortcuts and accelerators ----

TShortCut ShortCut(WORD Key, TShiftState Shift) {
  // A key above 0xFF would run into the modifier bits, so it has no shortcut. Ctrl+S gives 0x53 |
  // 0x4000 = 0x4053.
  if ((Key & 0xFF00) != 0) return scNone;
  TShortCut result = Key;
  if (Shift.Contains(TShiftStateFlag::ssShift)) result |= scShift;
  if (Shift.Contains(TShiftStateFlag::ssCtrl)) result |= scCtrl;
  if (Shift.Contains(TShiftStateFlag::ssAlt)) result |= scAlt;
  return result;
}

void ShortCutToKey(TShortCut ShortCut, WORD& Key, TShiftState& Shift) {
  // Key is the low byte only; bits 0x100..0x1FFF are dropped.
  Key = ShortCut & 0xFF;
  Shift = {};
  if (ShortCut & scShift) Shift.Include(TShiftStateFlag::ssShift);
  if (ShortCut & scCtrl) Shift.Include(TShiftStateFlag::ssCtrl);
  if (ShortCut & scAlt) Shift.Include(TShiftStateFlag::ssAlt);
}

// Modifiers always come out as Shift, Ctrl, Alt: 0x6053 gives "Shift+Ctrl+S".
std::string ShortCutToText(TShortCut ShortCut) {
  std::string name = KeyName(ShortCut & 0xFF);
  if (name.empty()) return {};
  std::string result;
  if (ShortCut & scShift) result += "Shift+";
  if (ShortCut & scCtrl) result += "Ctrl+";
  if (ShortCut & scAlt) result += "Alt+";
  return result + name;
}

TShortCut TextToShortCut(const std::string& Text) {
  static constexpr struct {
    const char* prefix;
    TShortCut bit;
  } kPrefixes[] = {{"Shift+", scShift}, {"Ctrl+", scCtrl}, {"Alt+", scAlt}};
  std::string rest = Text;
  TShortCut shift = 0;
  // Repeats until no prefix matches, so modifiers may come in any order, case or number. "size() >
  // n" leaves at least one character, so "Ctrl+" alone is not stripped, matches no key name and
  // gives scNone.
  for (bool found = true; found;) {
    found = false;
    for (const auto& p : kPrefixes) {
      std::size_t n = std::char_traits<char>::length(p.prefix);
      if (rest.size() > n && SameText(rest.substr(0, n), p.prefix)) {
        shift |= p.bit;
        rest.erase(0, n);
        found = true;
      }
    }
  }
  if (rest.empty()) return scNone;
  // Tries every named key by its KeyName text, so any text ShortCutToText makes comes back.
  // "alt+ctrl+F4" strips both prefixes, finds VK_F4 and returns VK_F4 | 0xC000.
  for (WORD key = 0x08; key <= 0xFF; ++key) {
    std::string name = KeyName(key);
    if (!name.empty() && SameText(name, rest)) return static_cast<TShortCut>(key | shift);
  }
  return scNone;
}

// Stops one short of the end, so a trailing "&" marks nothing. "Save &As" gives 'A', "R&&D" gives
// 0 and "&ok" gives 'O'.
char32_t GetHotkey(const std::string& Caption) {
  for (std::size_t i = 0; i + 1 < Caption.size(); ++i) {
    if (Caption[i] != '&') continue;
    if (Caption[i + 1] == '&') {
      ++i;  // a literal ampersand
      continue;
    }
    return UpperAscii(CodePointAt(Caption, i + 1));
  }
  return 0;
}

// Both sides are ASCII-uppercased, so 'a', 'A' and virtual-key 0x41 all match "&Add".
bool IsAccel(WORD Key, const std::string& Caption) {
  char32_t hot = GetHotkey(Caption);
  return hot != 0 && hot == UpperAscii(Key);
}

// A lone trailing "&" is dropped: "Fish && &Chips" becomes "Fish & Chips".
std::string StripHotkey(const std::string& Caption) {
  std::string out;
  out.reserve(Caption.size());
  for (std::size_t i = 0; i < Caption.size(); ++i) {
    if (Caption[i] == '&') {
      if (i + 1 < Caption.size()) out += Caption[++i];  // "&&" leaves one "&"
      continue;
    }
    out += Caption[i];
  }
  return out;
}

// ---- TMenuActionLink ----

TMenuActionLink::TMenuActionLink(TMenuItem* AClient) : TActionLink(AClient), item_(AClient) {}
// Each setter forwards to the item's own setter, which ignores an unchanged value and notifies the
// menu otherwise.
void TMenuActionLink::SetCaption(const std::string& Value) { item_->SetCaption(Value); }
void TMenuActionLink::SetChecked(bool Value) { item_->SetChecked(Value); }
void TMenuActionLink::SetEnabled(bool Value) { item_->SetEnabled(Value); }
void TMenuActionLink::SetHint(const std::string& Value) { item_->SetHint(Value); }
void TMenuActionLink::SetImageIndex(int Value) { item_->SetImageIndex(Value); }
void TMenuActionLink::SetShortCut(TShortCut Value) { item_->SetShortCut(Value); }
void TMenuActionLink::SetVisible(bool Value) { item_->SetVisible(Value); }

// ---- TMenuItem ----

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), command_(CommandPool().Allocate()) {}

TMenuItem::~TMenuItem() {
  actionLink_.reset();
  // Taking this item out first tells the parent's menu of the change while this item is still
  // whole.
  if (parent_) parent_->Remove(this);
  // Children go with their parent; each one takes itself out of the list.
  while (!items_.empty()) delete items_.back();
  // Released last. Allocate hands numbers out round the range, so this number is not given again
  // at once.
  CommandPool().Release(command_);
}

// Only a root item has menu_ set, so a tree not attached to a menu notifies nobody. Source is this
// item and Rebuild is false.
void TMenuItem::MenuChanged() {
  for (const TMenuItem* p = this; p; p = p->parent_) {
    if (p->menu_) {
      p->menu_->MenuChanged(this, false);
      return;
    }
  }
}

void TMenuItem::SetCaption(const std::string& Value) {
  if (Value == caption_) return;
  caption_ = Value;
  MenuChanged();
}

void TMenuItem::SetVisible(bool Value) {
  if (Value == visible_) return;
  visible_ = Value;
  MenuChanged();
}

void TMenuItem::SetEnabled(bool Value) {
  if (Value == enabled_) return;
  enabled_ = Value;
  MenuChanged();
}

// Siblings are cleared directly, with no MenuChanged of their own; the caller's single MenuChanged
// covers them.
void TMenuItem::UncheckRadioSiblings() {
  if (!parent_) return;
  for (TMenuItem* sibling : parent_->items_) {
    if (sibling != this && sibling->radioItem_ && sibling->groupIndex_ == groupIndex_ && sibling->checked_) {
      sibling->checked_ = false;
      // A sibling following an action keeps the action in step.
      if (auto* a = dynamic_cast<TCustomAction*>(sibling->Action())) a->SetChecked(false);
    }
  }
}

void TMenuItem::SetChecked(bool Value) {
  if (Value == checked_) return;
  checked_ = Value;
  // Unchecking leaves the siblings alone, so a group can end up with none checked.
  if (Value && radioItem_) UncheckRadioSiblings();
  MenuChanged();
}

void TMenuItem::SetRadioItem(bool Value) {
  if (Value == radioItem_) return;
  radioItem_ = Value;
  // Turning a checked item into a radio item, or moving it into another group (SetGroupIndex),
  // makes it the only checked one there.
  if (checked_ && radioItem_) UncheckRadioSiblings();
  MenuChanged();
}

void TMenuItem::SetGroupIndex(BYTE Value) {
  if (Value == groupIndex_) return;
  groupIndex_ = Value;
  if (checked_ && radioItem_) UncheckRadioSiblings();
  MenuChanged();
}

void TMenuItem::SetDefault(bool Value) {
  if (Value == default_) return;
  // One default item per level.
  if (Value && parent_) {
    // This also clears this item's own flag, which is then set once below. Siblings get no
    // notification of their own.
    for (TMenuItem* sibling : parent_->items_) sibling->default_ = false;
  }
  default_ = Value;
  MenuChanged();
}

void TMenuItem::SetImageIndex(int Value) {
  if (Value == imageIndex_) return;
  imageIndex_ = Value;
  MenuChanged();
}

void TMenuItem::SetShortCut(TShortCut Value) {
  if (Value == shortCut_) return;
  shortCut_ = Value;
  MenuChanged();
}

// A hint change alone sends no change notification.
void TMenuItem::SetHint(const std::string& Value) { hint_ = Value; }

// Calling this creates an empty bitmap; HasBitmap asks without creating one and counts an empty
// bitmap as none.
TBitmap* TMenuItem::Bitmap() {
  if (!bitmap_) bitmap_ = std::make_unique<TBitmap>();
  return bitmap_.get();
}

bool TMenuItem::HasBitmap() const { return bitmap_ && !bitmap_->Empty(); }

// nullptr drops the picture. Otherwise the item's own bitmap takes Value's contents through
// Assign, and Value stays the caller's.
void TMenuItem::SetBitmap(TBitmap* Value) {
  if (!Value) {
    bitmap_.reset();
  } else {
    Bitmap()->Assign(Value);
  }
  MenuChanged();
}

TBasicAction* TMenuItem::Action() const { return actionLink_ ? actionLink_->Action() : nullptr; }

// Unlinking with nullptr leaves the item's properties as the action last set them.
void TMenuItem::SetAction(TBasicAction* Value) {
  if (Value == Action()) return;
  if (TBasicAction* old = Action()) old->RemoveFreeNotification(this);
  if (!Value) {
    actionLink_.reset();
    return;
  }
  if (!actionLink_) actionLink_ = std::make_unique<TMenuActionLink>(this);
  actionLink_->SetAction(Value);
  // Lets Notification drop the link when the action is freed.
  Value->FreeNotification(this);
  if (auto* a = dynamic_cast<TCustomAction*>(Value)) {
    SetCaption(a->Caption());
    SetEnabled(a->Enabled());
    SetHint(a->Hint());
    SetImageIndex(a->ImageIndex());
    SetShortCut(a->ShortCut());
    SetVisible(a->Visible());
    // Each setter fires MenuChanged only for a value that differs, so one link can send several
    // notifications.
    SetChecked(a->Checked());
  }
}

TMenuItem* TMenuItem::Items(int Index) const {
  // Throws for a bad index instead of reading past the vector.
  if (Index < 0 || Index >= Count()) throw EMenuError("Menu index out of range");
  return items_[static_cast<std::size_t>(Index)];
}

TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* p = this;
  while (p->parent_) p = p->parent_;
  return p->menu_;
}

// Rejects nullptr, an item that already has a parent, and this item or any of its ancestors, which
// would make a cycle. Index may equal Count, which appends.
void TMenuItem::Insert(int Index, TMenuItem* Item) {
  if (!Item) throw EMenuError("Menu item is nil");
  if (Item->parent_) throw EMenuError("Menu inserted twice");
  for (const TMenuItem* p = this; p; p = p->parent_) {
    if (p == Item) throw EMenuError("Menu item inserted into itself");
  }
  if (Index < 0 || Index > Count()) throw EMenuError("Menu index out of range");
  items_.insert(items_.begin() + Index, Item);
  Item->parent_ = this;
  // An arriving checked radio item wins over checked siblings of its group.
  if (Item->checked_ && Item->radioItem_) Item->UncheckRadioSiblings();
  for (const TMenuItem* p = this; p; p = p->parent_) {
    if (p->menu_) {
      // Source is this parent, not the new child, and Rebuild is true because the children
      // changed.
      p->menu_->MenuChanged(this, true);
      break;
    }
  }
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

void TMenuItem::Add(const std::vector<TMenuItem*>& AItems) {
  for (TMenuItem* item : AItems) Add(item);
}

// Only the parent link is cut; the item's owner is unchanged, so it can be inserted elsewhere.
void TMenuItem::Remove(TMenuItem* Item) {
  auto it = std::find(items_.begin(), items_.end(), Item);
  if (it == items_.end()) throw EMenuError("Menu item not found");
  items_.erase(it);
  Item->parent_ = nullptr;
  for (const TMenuItem* p = this; p; p = p->parent_) {
    if (p->menu_) {
      p->menu_->MenuChanged(this, true);
      break;
    }
  }
}

// Items throws before anything is freed; the child's destructor takes it out of items_.
void TMenuItem::Delete(int Index) { delete Items(Index); }

// Each child's destructor removes it from items_, so the list shrinks until the loop ends.
void TMenuItem::Clear() {
  while (!items_.empty()) delete items_.back();
}

int TMenuItem::IndexOf(const TMenuItem* Item) const {
  auto it = std::find(items_.begin(), items_.end(), Item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

// Both captions are stripped and compared without case, so "save as" finds "Save &As".
TMenuItem* TMenuItem::Find(const std::string& ACaption) const {
  std::string wanted = StripHotkey(ACaption);
  for (TMenuItem* item : items_) {
    if (SameText(StripHotkey(item->caption_), wanted)) return item;
  }
  return nullptr;
}

// OnClick takes precedence; the action runs only when no OnClick is set.
void TMenuItem::Click() {
  if (!enabled_) return;
  if (OnClick) {
    OnClick(this);
  } else if (actionLink_ && actionLink_->Action()) {
    actionLink_->Execute(this);
  }
}

// Hidden ordinary items do not count as content. For [-, A, -, -, B, -] with A and B visible: the
// first "-" is hidden (nothing before it), the third shows, the fourth is hidden (double), and the
// last is hidden after the loop, leaving A - B.
bool TMenuItem::RethinkLines() {
  bool changed = false;
  TMenuItem* lastLine = nullptr;  // a separator waiting for a visible item after it
  bool seenItem = false;          // a visible ordinary item came before
  for (TMenuItem* item : items_) {
    if (item->IsLine()) {
      bool show = seenItem && lastLine == nullptr;
      if (item->visible_ != show) {
        item->visible_ = show;
        changed = true;
      }
      if (show) lastLine = item;
    } else if (item->visible_) {
      seenItem = true;
      lastLine = nullptr;
    }
  }
  // A separator with nothing visible after it goes as well.
  if (lastLine) {
    lastLine->visible_ = false;
    changed = true;
  }
  if (changed) MenuChanged();
  return changed;
}

void TMenuItem::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Only the link goes; the item keeps the properties the action last gave it.
  if (Operation == TOperation::opRemove && actionLink_ && AComponent == actionLink_->Action()) actionLink_.reset();
}

// ---- TMenu ----

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner) {
  // menu_ marks this as the root where the MenuChanged walk of every item of the tree stops.
  items_ = new TMenuItem(this);  // owned by this menu as a component
  items_->menu_ = this;
}

TMenu::~TMenu() {
  // Free the tree now, while this object is still a TMenu, so its notifications are sound.
  if (items_) {
    // Cleared first: each freed child removes itself from its parent, and with menu_ gone that
    // removal no longer calls into this menu.
    items_->menu_ = nullptr;
    delete items_;
    items_ = nullptr;
  }
}

void TMenu::SetImages(TCustomImageList* Value) {
  if (Value == images_) return;
  // The free notification moves from the old list to the new one; the change is reported with no
  // Source.
  if (images_) images_->RemoveFreeNotification(this);
  images_ = Value;
  if (images_) images_->FreeNotification(this);
  MenuChanged(nullptr, false);
}

void TMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  // Clearing these lets later calls see nullptr, which Popup and MergedItems check for.
  if (AComponent == images_) images_ = nullptr;
  if (AComponent == items_) items_ = nullptr;
}

void TMenu::MenuChanged(TMenuItem* Source, bool Rebuild) {
  if (OnChange) OnChange(this, Source, Rebuild);
}

namespace {
// Depth-first: each child is tested before its own subtree, and the first match wins.
TMenuItem* FindInTree(TMenuItem* root, const std::function<bool(TMenuItem*)>& match) {
  if (!root) return nullptr;
  for (int i = 0; i < root->Count(); ++i) {
    TMenuItem* item = root->Items(i);
    if (match(item)) return item;
    if (TMenuItem* found = FindInTree(item, match)) return found;
  }
  return nullptr;
}
}  // namespace

TMenuItem* TMenu::FindItem(unsigned Value, TFindItemKind Kind) const {
  switch (Kind) {
    case TFindItemKind::fkCommand:
      // 0 stands for no command (an exhausted pool) and for scNone, so it never matches.
      if (Value == 0) return nullptr;
      return FindInTree(items_, [&](TMenuItem* i) { return i->Command() == Value; });
    case TFindItemKind::fkShortCut:
      if (Value == 0) return nullptr;
      return FindInTree(items_, [&](TMenuItem* i) { return i->ShortCut() == Value; });
    case TFindItemKind::fkHandle:
      return nullptr;  // items here have no handles of their own
  }
  return nullptr;
}

// A number whose item has been freed finds nothing unless the pool has handed it to another item.
bool TMenu::DispatchCommand(WORD ACommand) {
  TMenuItem* item = FindItem(ACommand, TFindItemKind::fkCommand);
  if (!item) return false;
  item->Click();
  return true;
}

bool TMenu::IsShortCut(WORD Key, TShiftState Shift) {
  TShortCut sc = ::ShortCut(Key, Shift);
  if (sc == scNone) return false;
  TMenuItem* item = FindItem(sc, TFindItemKind::fkShortCut);
  if (!item) return false;
  // Only an item the user could reach: every level up to the root visible and enabled.
  std::vector<TMenuItem*> chain;
  // The walk stops below the root, which is never shown and takes no part in the check.
  for (TMenuItem* p = item; p && p != items_; p = p->Parent()) {
    if (!p->Visible() || !p->Enabled()) return false;
    chain.push_back(p);
  }
  // Update lets the action refresh the item through its link, so Enabled is checked again
  // afterwards.
  if (auto* a = item->Action()) a->Update();
  if (!item->Enabled()) return false;
  // Parents hear of the "opening" first, outermost first, as if the user walked down to the item.
  TWeak<TMenuItem> target(item);
  for (auto it = chain.rbegin(); it != chain.rend() && target; ++it) {
    if (*it != item && (*it)->OnClick) (*it)->OnClick(*it);
  }
  if (!target) return true;
  item->Click();
  return true;
}

bool TMenu::IsShortCut(const TMessage& Message) {
  TShiftState shift;
  if (GetKeyState(VK_SHIFT) < 0) shift.Include(TShiftStateFlag::ssShift);
  if (GetKeyState(VK_CONTROL) < 0) shift.Include(TShiftStateFlag::ssCtrl);
  // Bit 29 of lParam is the context code, set while Alt is held. GetKeyState is negative while the
  // key is down.
  if ((Message.LParam & (1 << 29)) != 0 || Message.Msg == WM_SYSKEYDOWN || GetKeyState(VK_MENU) < 0) {
    shift.Include(TShiftStateFlag::ssAlt);
  }
  return IsShortCut(static_cast<WORD>(Message.WParam & 0xFFFF), shift);
}

// ---- TMainMenu ----

TMainMenu::~TMainMenu() {
  // No change notification from a menu going away.
  if (merged_) merged_->RemoveFreeNotification(this);
  merged_ = nullptr;
}

// A self-merge is ignored. Merge(nullptr) ends the merge. The rebuild is reported because the top
// items change.
void TMainMenu::Merge(TMainMenu* Menu) {
  if (Menu == this) return;
  if (merged_) merged_->RemoveFreeNotification(this);
  merged_ = Menu;
  if (merged_) merged_->FreeNotification(this);
  MenuChanged(nullptr, true);
}

void TMainMenu::Unmerge(TMainMenu* Menu) {
  // Any menu other than the merged one is ignored.
  if (Menu && Menu == merged_) Merge(nullptr);
}

// Own File(0), Edit(1), Help(5) merged with Edit2(1), Window(3): groups 1 and 3 are replaced,
// giving File, Help, Edit2, Window before the sort and File, Edit2, Window, Help after.
std::vector<TMenuItem*> TMainMenu::MergedItems() const {
  std::vector<TMenuItem*> result;
  TMenuItem* own = Items();
  if (!own) return result;
  if (!merged_ || !merged_->Items()) {
    for (int i = 0; i < own->Count(); ++i) result.push_back(own->Items(i));
    return result;
  }
  TMenuItem* other = merged_->Items();
  std::set<BYTE> replaced;
  for (int i = 0; i < other->Count(); ++i) replaced.insert(other->Items(i)->GroupIndex());
  for (int i = 0; i < own->Count(); ++i) {
    if (!replaced.count(own->Items(i)->GroupIndex())) result.push_back(own->Items(i));
  }
  for (int i = 0; i < other->Count(); ++i) result.push_back(other->Items(i));
  std::stable_sort(result.begin(), result.end(),
                   [](const TMenuItem* a, const TMenuItem* b) { return a->GroupIndex() < b->GroupIndex(); });
  return result;
}

bool TMainMenu::IsShortCut(WORD Key, TShiftState Shift) {
  // The merged (child) menu's commands win over the ones they replace.
  if (merged_ && merged_->IsShortCut(Key, Shift)) return true;
  return TMenu::IsShortCut(Key, Shift);
}

TMenuItem* TMainMenu::FindItem(unsigned Value, TFindItemKind Kind) const {
  // This menu's own tree is searched before the merged one.
  if (TMenuItem* item = TMenu::FindItem(Value, Kind)) return item;
  return merged_ ? merged_->FindItem(Value, Kind) : nullptr;
}

void TMainMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TMenu::Notification(AComponent, Operation);
  // A freed merged menu ends the merge and the top items are rebuilt.
  if (Operation == TOperation::opRemove && AComponent == merged_) {
    merged_ = nullptr;
    MenuChanged(nullptr, true);
  }
}

// ---- TPopupMenu ----

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

namespace {
// Component as a form, nullptr when it is none.
TWinControl* AsForm(TComponent* Component) {
  auto* control = dynamic_cast<TWinControl*>(Component);
  return control && control->IsForm() ? control : nullptr;
}

// The window that hears the menu loop messages: the form owning the menu, else the form the
// control it pops up for sits on; nullptr when neither has a window.
HWND PopupOwnerWindow(const TPopupMenu* Menu) {
  TWinControl* form = nullptr;
  // Follows the owner chain up to the first form.
  for (TComponent* c = Menu->Owner(); c && !form; c = c->Owner()) form = AsForm(c);
  if (!form) {
    if (auto* control = dynamic_cast<TControl*>(Menu->PopupComponent())) {
      TControl* top = control;
      while (top->Parent()) top = top->Parent();
      form = AsForm(top);
    }
  }
  // A form without a window yet gives nullptr; its handle is not created here.
  return form && form->HandleAllocated() ? form->Handle() : nullptr;
}
}  // namespace

void TPopupMenu::Popup(int X, int Y) {
  // Any plain popup being tracked blocks this call, whether it belongs to this menu or another.
  if (detail::PlainPopupActive()) return;
  // The program calls this outside any dispatch of the menu's: OnPopup and the menu's own loop
  // may free it or its form, which the guard keeps whole until the popup is over.
  TDispatchGuard guard(this);
  // Set before OnPopup so the handler can read where the menu is being shown.
  popupPoint_ = {X, Y};
  if (OnPopup) OnPopup(this);
  // Items() is nullptr once the root has been freed (see Notification).
  if (!Items()) return;
  detail::TPlainPopupOptions options;
  options.Owner = PopupOwnerWindow(this);
  TMenuItem* chosen = detail::TrackPlainPopup(Items(), Images(), {X, Y}, Alignment(), options);
  // The command runs after the window is gone, through the menu so a freed item runs nothing.
  if (chosen) DispatchCommand(chosen->Command());
}

// Cancels whatever plain popup this thread is tracking, whichever menu opened it.
void TPopupMenu::CloseActive() { detail::CancelPlainPopup(); }
