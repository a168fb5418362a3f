/*
 * Shows a list of items in four styles: report rows with column cells, columns of a plain list,
 * and grids of large or small icons. Columns and items live in TListColumns and TListItems, which
 * call back into the view (ColumnsChanged, ItemsChanged, Change). In owner-data mode only a count
 * is kept, and a single scratch item is filled through OnData on each access. The view keeps
 * `selected_`, `focused_`, `anchor_` and `editing_` keyed by item index, which insertions and
 * deletions shift. Scroll state is `top_pos_` and `horz_pos_`, whose units depend on the style;
 * UpdateLayout clamps them and updates the bars and header, while BeginUpdate/EndUpdate hold it
 * off. WndProc answers the LVM_* and scroll messages, the input handlers drive selection and label
 * editing, and TListViewPainter draws.
 */
#include "platform/controls/ListView.h"

#include <algorithm>
#include <cstdlib>

#include "platform/core/Clock.h"
#include "platform/controls/DispatchGuard.h"
#include "platform/core/Exceptions.h"
#include "platform/graphics/Gdi.h"
#include "platform/windowing/Painting.h"
#include "platform/windowing/ScrollBars.h"
#include "platform/core/SysUtils.h"
#include "platform/windowing/WindowTree.h"

namespace {

// Typed characters further apart than this start a new search.
constexpr DWORD kFindTimeoutMs = 1000;

// Width of a column of items in list style (until LVM_SETCOLUMNWIDTH) and of a cell in
// small-icon style (pixels).
constexpr int kListColumnWidth = 120;
// A large-icon cell.
constexpr TSize kIconCell{76, 72};
// Report view: pixels one step of the horizontal bar scrolls.
constexpr int kReportLineWidth = 8;

// The room an item's small image takes before its label.
int SmallImageWidth(const TCustomImageList* Images) { return Images != nullptr ? Images->Width() + 2 : 0; }

// A part of a cell laid out as a row: the icon at its left, the label after it.
TRect RowCellPart(const TRect& Cell, int IconWidth, TDisplayCode Code) {
  if (Code == TDisplayCode::drIcon) return {Cell.Left, Cell.Top, Cell.Left + IconWidth, Cell.Bottom};
  if (Code == TDisplayCode::drLabel) return {Cell.Left + IconWidth, Cell.Top, Cell.Right, Cell.Bottom};
  // Any other code, bounds and select bounds included, gets the whole cell.
  return Cell;
}

// A part of a large-icon cell: the icon on top, the label under it.
TRect LargeIconCellPart(const TRect& Cell, const TCustomImageList* Images, TDisplayCode Code) {
  // Without a large image list the icon part is taken as 32 pixels high.
  const int iconHeight = Images != nullptr ? Images->Height() : 32;
  // For example, with 32-high images in a cell whose top is 0, the icon part spans 2..36 and the
  // label part 36 to the cell's bottom.
  if (Code == TDisplayCode::drIcon) return {Cell.Left, Cell.Top + 2, Cell.Right, Cell.Top + 4 + iconHeight};
  if (Code == TDisplayCode::drLabel) return {Cell.Left, Cell.Top + 4 + iconHeight, Cell.Right, Cell.Bottom};
  return Cell;
}

// The first item from Start (wrapping) whose caption begins with Prefix, ignoring case; -1 for
// none.
int ScanCaptions(const TListItems& Items, int Start, const std::string& Prefix) {
  const int count = Items.Count();
  if (count == 0 || Prefix.empty()) return -1;
  // Clamping keeps the start inside the list, so any Start value is usable, including -1 or one
  // past the last item.
  Start = std::clamp(Start, 0, count - 1);
  for (int step = 0; step < count; ++step) {
    // The modulo wraps the scan: with 5 items and Start 3, the order is 3, 4, 0, 1, 2, so each
    // item is tried once.
    const int i = (Start + step) % count;
    const std::string& caption = Items.Item(i)->Caption();
    // A caption shorter than the prefix cannot match. Only the caption's first Prefix.size() bytes
    // are compared, so "ab" matches "Abc".
    if (caption.size() >= Prefix.size() && AnsiSameText(caption.substr(0, Prefix.size()), Prefix)) return i;
  }
  return -1;
}

}  // namespace

// ---- TListColumn ------------------------------------------------------------------------------

void TListColumn::SetCaption(const std::string& Value) {
  caption_ = Value;
  Changed();
}
void TListColumn::SetWidth(int Value) {
  // Negative widths are stored as 0. Each setter ends in Changed, so the header's sections and the
  // layout follow the new value.
  width_ = std::max(0, Value);
  Changed();
}
void TListColumn::SetMaxWidth(int Value) {
  max_width_ = std::max(0, Value);
  Changed();
}
void TListColumn::SetAlignment(TAlignment Value) {
  alignment_ = Value;
  Changed();
}
// A linear search of the owner's columns; -1 if this column is not among them.
int TListColumn::Index() const { return owner_->Columns()->IndexOf(this); }
void TListColumn::Changed() { owner_->ColumnsChanged(); }

// ---- TListColumns -----------------------------------------------------------------------------

TListColumn* TListColumns::Add() {
  // The list owns the new column. ColumnsChanged resends every section to the header and lays the
  // view out again.
  columns_.emplace_back(new TListColumn(owner_));
  owner_->ColumnsChanged();
  return columns_.back().get();
}

TListColumn* TListColumns::Items(int Index) const {
  // Column indexes outside 0..Count-1 raise EListError instead of reaching the vector.
  if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", Index));
  return columns_[static_cast<std::size_t>(Index)].get();
}

void TListColumns::Delete(int Index) {
  (void)Items(Index);
  // The validating call above throws before erase could get an out-of-range iterator.
  columns_.erase(columns_.begin() + Index);
  owner_->ColumnsChanged();
}

void TListColumns::Clear() {
  // The header loses every section through ColumnsChanged.
  columns_.clear();
  owner_->ColumnsChanged();
}

int TListColumns::IndexOf(const TListColumn* Column) const {
  for (int i = 0; i < Count(); ++i)
    if (columns_[static_cast<std::size_t>(i)].get() == Column) return i;
  return -1;
}

// ---- TListItem --------------------------------------------------------------------------------

TListItem::TListItem(TCustomListView* Owner) : owner_(Owner), sub_items_(std::make_unique<TStringList>()) {}
TListItem::~TListItem() = default;

void TListItem::SetCaption(const std::string& Value) {
  caption_ = Value;
  Changed(TItemChange::ctText);
}
void TListItem::SetImageIndex(int Value) {
  image_index_ = Value;
  Changed(TItemChange::ctImage);
}
// Selection is not stored in the item but in the view's `selected_`, looked up by this item's
// index.
bool TListItem::Selected() const { return owner_->IsItemSelected(index_); }
void TListItem::SetSelected(bool Value) { owner_->SelectItem(index_, Value); }
// An item with index -1 is never focused, even when the view's ItemIndex is -1.
bool TListItem::Focused() const { return index_ >= 0 && owner_->ItemIndex() == index_; }
// Unfocusing clears the view's focus only when this item holds it; unfocusing another item leaves
// the focus where it is.
void TListItem::SetFocused(bool Value) {
  if (Value) {
    owner_->SetFocusedIndex(index_);
  } else if (Focused()) {
    owner_->SetFocusedIndex(-1);
  }
}
// Every one of these calls works through the item's index, so they follow the item as renumbering
// changes it.
TRect TListItem::DisplayRect(TDisplayCode Code) const { return owner_->ItemRect(index_, Code); }
void TListItem::Delete() { owner_->Items()->Delete(index_); }
bool TListItem::EditCaption() { return owner_->StartEditing(index_); }
void TListItem::MakeVisible(bool) { owner_->MakeItemVisible(index_); }

// Prepares the shared owner-data scratch item for another index: the fields are emptied so nothing
// from the previous index remains when OnData fills only some of them.
void TListItem::StandFor(int Index) {
  caption_.clear();
  sub_items_->Clear();
  image_index_ = -1;
  data_ = nullptr;
  index_ = Index;
}

void TListItem::Changed(TItemChange Change) {
  // Detached items (index -1) and owner-data scratch items raise nothing.
  if (index_ < 0 || owner_->owner_data_) return;
  // Within BeginUpdate the repaint waits for the ItemsChanged of the last EndUpdate, but OnChange
  // still fires at once.
  if (owner_->update_count_ == 0) owner_->Invalidate();
  owner_->Change(this, Change);
}

// ---- TListItems -------------------------------------------------------------------------------

TListItems::~TListItems() = default;

// Appends by inserting at the current size.
TListItem* TListItems::Add() { return Insert(static_cast<int>(items_.size())); }

TListItem* TListItems::Insert(int Index) {
  // An owner-data view stores no items; its length comes from SetCount.
  if (owner_->OwnerData()) throw EListError("Items of an owner-data list view are set by count");
  // Index may equal the size, which appends.
  if (Index < 0 || Index > static_cast<int>(items_.size()))
    throw EListError(Format("List index out of bounds (%d)", Index));
  items_.emplace(items_.begin() + Index, new TListItem(owner_));
  // Every item from Index on moves down one place. Inserting at 2 into 5 items gives the old items
  // 2..4 the indexes 3..5.
  Renumber(Index);
  // Inserted shifts the view's selection, focus, anchor and editing indexes to match.
  Inserted(Index);
  return items_[static_cast<std::size_t>(Index)].get();
}

void TListItems::Delete(int Index) {
  if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", Index));
  if (owner_->OwnerData()) {
    // An owner-data view only shrinks its count; it has no stored item to erase.
    --virtual_count_;
  } else {
    items_.erase(items_.begin() + Index);
    Renumber(Index);
  }
  // Deleted drops the item's selection entry and moves the later indexes back by one.
  Deleted(Index);
}

void TListItems::Clear() {
  // The update bracket turns the whole clear into one ItemsChanged at EndUpdate, or into none
  // inside an outer update.
  BeginUpdate();
  items_.clear();
  virtual_count_ = 0;
  // Selection, focus, anchor and scroll positions are reset directly, not through SelectItem, so
  // no OnSelectItem or OnChange fires for the cleared items.
  owner_->selected_.clear();
  owner_->focused_ = owner_->anchor_ = -1;
  owner_->top_pos_ = owner_->horz_pos_ = 0;
  EndUpdate();
}

int TListItems::Count() const {
  return owner_->OwnerData() ? virtual_count_ : static_cast<int>(items_.size());
}

// Ignored unless the view is owner-data; a negative count becomes 0.
void TListItems::SetCount(int Value) {
  if (!owner_->OwnerData()) return;
  virtual_count_ = std::max(0, Value);
  // Growing appends unselected entries; shrinking drops the selections past the new end.
  owner_->selected_.resize(static_cast<std::size_t>(virtual_count_), false);
  // Focus and anchor past the new end become -1.
  if (owner_->focused_ >= virtual_count_) owner_->focused_ = -1;
  if (owner_->anchor_ >= virtual_count_) owner_->anchor_ = -1;
  owner_->ItemsChanged();
}

TListItem* TListItems::Item(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", Index));
  // A stored item is returned as it stands, without OnData.
  if (!owner_->OwnerData()) return items_[static_cast<std::size_t>(Index)].get();
  // An owner-data view has one scratch item that each call refills through OnData. A pointer from
  // an earlier call then stands for the latest index.
  auto& scratch = owner_->scratch_;
  // The scratch item is made on first use and kept for the view's life.
  if (!scratch) scratch.reset(new TListItem(owner_));
  scratch->StandFor(Index);
  (void)owner_->OwnerDataFetch(scratch.get(), TItemRequest{TItemRequestKind::irText, TItemRequestKind::irImage,
                                                            TItemRequestKind::irParam, TItemRequestKind::irState});
  return scratch.get();
}

void TListItems::BeginUpdate() { owner_->BeginUpdate(); }
void TListItems::EndUpdate() { owner_->EndUpdate(); }

// An item of another view, or null, gives -1; otherwise the item's own index, which Renumber keeps
// current.
int TListItems::IndexOf(const TListItem* Item) const {
  if (Item == nullptr || Item->owner_ != owner_) return -1;
  return Item->index_;
}

// A negative From starts at 0.
void TListItems::Renumber(int From) {
  for (std::size_t i = static_cast<std::size_t>(std::max(0, From)); i < items_.size(); ++i)
    items_[i]->index_ = static_cast<int>(i);
}

void TListItems::Inserted(int Index) {
  TCustomListView& v = *owner_;
  // Keeps `selected_` the same length as the items, with the new item unselected.
  v.selected_.insert(v.selected_.begin() + Index, false);
  // Indexes at or after the insertion move down one. A focus on 4 becomes 5 when an item goes in
  // at 4, so it stays on the same item.
  if (v.focused_ >= Index) ++v.focused_;
  if (v.anchor_ >= Index) ++v.anchor_;
  if (v.editing_ >= Index) ++v.editing_;
  v.ItemsChanged();
}

void TListItems::Deleted(int Index) {
  TCustomListView& v = *owner_;
  // Deleting the item being edited ends the edit without accepting its text. Edits on later items
  // follow their item down by one.
  if (v.editing_ == Index) v.EndEditing(false);
  else if (v.editing_ > Index) --v.editing_;
  // An entry is erased only when the vector reaches Index.
  if (Index < static_cast<int>(v.selected_.size())) v.selected_.erase(v.selected_.begin() + Index);
  // A focus on the deleted item is lost (-1), not moved to a neighbour. The anchor below is
  // handled the same way.
  if (v.focused_ == Index) v.focused_ = -1;
  else if (v.focused_ > Index) --v.focused_;
  if (v.anchor_ == Index) v.anchor_ = -1;
  else if (v.anchor_ > Index) --v.anchor_;
  v.ItemsChanged();
}

// ---- TCustomListView: properties --------------------------------------------------------------

TCustomListView::TCustomListView(TComponent* AOwner)
    : TCustomControl(AOwner),
      columns_(std::make_unique<TListColumns>(this)),
      items_(std::make_unique<TListItems>(this)),
      list_column_width_(kListColumnWidth),
      editor_(this, [this](bool Accept) { EndEditing(Accept); }) {
  // The default size is 250 by 150 pixels, with the window colour and a tab stop.
  SetBounds(0, 0, 250, 150);
  SetColor(clWindow);
  SetParentColor(false);
  SetTabStop(true);
}

TCustomListView::~TCustomListView() {
  // The header window goes before the items.
  header_.reset();
  // Items call back into the view while they go; let them go while it is still whole.
  items_.reset();
}

void TCustomListView::SetViewStyle(TViewStyle Value) {
  if (view_style_ == Value) return;
  view_style_ = Value;
  // Both positions restart at 0 because their units differ by style: rows and pixels in report
  // view, columns in list view, pixels in the icon styles.
  top_pos_ = horz_pos_ = 0;
  // Only the report view has a header, so switching style creates or destroys it.
  UpdateHeader();
  ItemsChanged();
}

void TCustomListView::SetRowSelect(bool Value) {
  row_select_ = Value;
  Invalidate();
}
void TCustomListView::SetGridLines(bool Value) {
  grid_lines_ = Value;
  Invalidate();
}

// Switching on changes nothing selected; switching off trims the selection to one item.
void TCustomListView::SetMultiSelect(bool Value) {
  if (multi_select_ == Value) return;
  multi_select_ = Value;
  if (!Value) {
    // Only the focused item (or the first selected one) stays selected.
    int keep = IsItemSelected(focused_) ? focused_ : (Selected() ? Selected()->Index() : -1);
    // Each other item is cleared through SelectItem, so each raises its own OnChange and
    // OnSelectItem.
    for (int i = 0; i < static_cast<int>(selected_.size()); ++i)
      if (i != keep) SelectItem(i, false);
  }
}

void TCustomListView::SetShowColumnHeaders(bool Value) {
  if (show_column_headers_ == Value) return;
  show_column_headers_ = Value;
  UpdateHeader();
  ItemsChanged();
}

void TCustomListView::SetOwnerData(bool Value) {
  if (owner_data_ == Value) return;
  // Clear runs under the old mode, so the stored items or the owner-data count are dropped before
  // the switch.
  items_->Clear();
  owner_data_ = Value;
  ItemsChanged();
}

void TCustomListView::SetSmallImages(TCustomImageList* Value) {
  ReplaceReference(small_images_, Value, large_images_);
  // Row height depends on the small images, so the layout is redone.
  ItemsChanged();
}

void TCustomListView::SetLargeImages(TCustomImageList* Value) {
  ReplaceReference(large_images_, Value, small_images_);
  ItemsChanged();
}

// Drops the reference to an image list that is being freed, so painting and geometry stop using
// it.
void TCustomListView::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  if (AComponent == small_images_) small_images_ = nullptr;
  if (AComponent == large_images_) large_images_ = nullptr;
}

// Updates nest; the count tracks how many EndUpdate calls are still due.
void TCustomListView::BeginUpdate() { ++update_count_; }

void TCustomListView::EndUpdate() {
  // Only the outermost EndUpdate lays out and repaints. An EndUpdate at a count of zero does
  // nothing.
  if (update_count_ > 0 && --update_count_ == 0) ItemsChanged();
}

// ---- Selection --------------------------------------------------------------------------------

bool TCustomListView::IsItemSelected(int Index) const {
  // Indexes outside the vector, -1 included, read as unselected.
  return Index >= 0 && Index < static_cast<int>(selected_.size()) && selected_[static_cast<std::size_t>(Index)];
}

// The first selected item by index. In an owner-data view this is the scratch item.
TListItem* TCustomListView::Selected() const {
  for (int i = 0; i < static_cast<int>(selected_.size()); ++i)
    if (selected_[static_cast<std::size_t>(i)]) return items_->Item(i);
  return nullptr;
}

int TCustomListView::SelCount() const {
  return static_cast<int>(std::count(selected_.begin(), selected_.end(), true));
}

void TCustomListView::SelectItem(int Index, bool Value) {
  // A call that would not change the item does nothing and fires no events. This also ends the
  // recursion below, because the items it clears are already unselected by the time a nested call
  // reaches them.
  if (Index < 0 || Index >= static_cast<int>(selected_.size()) || IsItemSelected(Index) == Value) return;
  // Program code calls this outside the view's dispatch too: the handlers, the other items'
  // included, may free the view.
  TDispatchGuard guard(this);
  // With single selection every other item is cleared first, each with its own events, before this
  // one becomes selected.
  if (Value && !multi_select_) {
    for (int i = 0; i < static_cast<int>(selected_.size()); ++i)
      if (i != Index) SelectItem(i, false);
  }
  selected_[static_cast<std::size_t>(Index)] = Value;
  Invalidate();
  // OnChange gets the item after the flag is set, so Selected() already shows the new state.
  TListItem* item = items_->Item(Index);
  Change(item, TItemChange::ctState);
  // The item is fetched again: in an owner-data view OnChange may have refilled the shared scratch
  // item for another index.
  if (OnSelectItem) OnSelectItem(this, items_->Item(Index), Value);
}

// Single-selection views ignore it.
void TCustomListView::SelectAll() {
  if (!multi_select_) return;
  TDispatchGuard guard(this);  // every item's handlers run, whatever one of them frees
  for (int i = 0; i < static_cast<int>(selected_.size()); ++i) SelectItem(i, true);
}

void TCustomListView::ClearSelection() {
  TDispatchGuard guard(this);  // every item's handlers run, whatever one of them frees
  for (int i = 0; i < static_cast<int>(selected_.size()); ++i) SelectItem(i, false);
}

// Makes Value the only selected item, the focused one and the anchor.
void TCustomListView::SetItemIndex(int Value) {
  // An index outside the items clears the selection and the focus but leaves the anchor.
  if (Value < 0 || Value >= items_->Count()) {
    ClearSelection();
    focused_ = -1;
    return;
  }
  TDispatchGuard guard(this);  // the handlers of the items it clears may free the view
  // The other items are cleared before the focus moves and Value is selected, so their deselection
  // events come first.
  for (int i = 0; i < static_cast<int>(selected_.size()); ++i)
    if (i != Value) SelectItem(i, false);
  SetFocusedIndex(Value);
  // The anchor is where a later Shift-click or Shift-arrow range starts.
  anchor_ = Value;
  SelectItem(Value, true);
}

void TCustomListView::SetSelected(TListItem* Item) {
  // A null item, or one of another view (IndexOf gives -1), clears the selection.
  SetItemIndex(Item == nullptr ? -1 : items_->IndexOf(Item));
}

// Moves only the focus mark; the selection is left as it is.
void TCustomListView::SetFocusedIndex(int Index) {
  if (Index == focused_) return;
  focused_ = Index;
  Invalidate();
}

// ---- Items changing ---------------------------------------------------------------------------

void TCustomListView::ItemsChanged() {
  // Inside BeginUpdate nothing happens; EndUpdate calls this again once the count reaches 0.
  if (update_count_ > 0) return;
  UpdateLayout();
  Invalidate();
}

void TCustomListView::Change(TListItem* Item, TItemChange Change) {
  if (OnChange) OnChange(this, Item, Change);
}

// ---- Geometry ---------------------------------------------------------------------------------

int TCustomListView::RowHeight() const {
  // The row fits the font plus 6 pixels. A font height of -13 gives 19, which 16-high small images
  // (17 with their pixel) do not raise.
  int h = std::abs(Font()->Height()) + 6;
  // Icon view draws large images, so the small ones do not set its row height.
  if (small_images_ != nullptr && view_style_ != TViewStyle::vsIcon) h = std::max(h, small_images_->Height() + 1);
  return h;
}

int TCustomListView::HeaderHeight() const {
  // 0 when there is no header window, which is the case in every style but report.
  return HeaderHandle() != nullptr ? std::abs(Font()->Height()) + 9 : 0;
}

int TCustomListView::VisibleRowCount() const {
  // Whole rows below the header. Client 150, header 22 and row 19 give 128 / 19 = 6 rows; a partly
  // shown row does not count.
  return std::max(0, (ClientHeight() - HeaderHeight()) / RowHeight());
}

TListItem* TCustomListView::GetItemAt(int X, int Y) const {
  int index = IndexAt({X, Y});
  return index < 0 ? nullptr : items_->Item(index);
}

int TCustomListView::FindCaption(int Start, const std::string& Prefix) {
  if (owner_data_) {
    // An empty list or prefix finds nothing without asking OnDataFind.
    if (items_->Count() == 0 || Prefix.empty()) return -1;
    // An owner-data view asks OnDataFind (or scans captions through OnData) for a partial match
    // with wrapping, from a start clamped into the list.
    const int found = OwnerDataFind(TItemFind::ifPartialString, Prefix, TPoint{0, 0}, nullptr,
                                    std::clamp(Start, 0, items_->Count() - 1), TSearchDirection::sdAll, true);
    // Whatever the handler returns is checked, so an index outside the items becomes -1.
    return found >= 0 && found < items_->Count() ? found : -1;
  }
  return ScanCaptions(*items_, Start, Prefix);
}

// ---- Layout: where items sit and how far the view is scrolled -------------------------------

void TCustomListView::SetListColumnWidth(int Width) {
  // Only LVM_SETCOLUMNWIDTH in list view calls this; equal widths do nothing.
  if (Width == list_column_width_) return;
  list_column_width_ = Width;
  UpdateLayout();
  Invalidate();
}

// The first item shown, derived from the scroll position of the style.
int TCustomListView::TopIndex() const {
  switch (view_style_) {
    case TViewStyle::vsReport: return top_pos_;
    // List view: the first item of the first column shown. With 7 items a column and horz_pos_ 3,
    // that is item 21.
    case TViewStyle::vsList: return horz_pos_ * ItemsPerColumn();
    // Icon styles: the first item of the row at the top edge. With top_pos_ 150 and 72-pixel cells
    // that is row 2, times the cells in a row.
    default: return (top_pos_ / IconCell().cy) * IconColumns();
  }
}

int TCustomListView::TotalColumnWidth() const {
  int total = 0;
  for (int i = 0; i < columns_->Count(); ++i) total += columns_->Items(i)->Width();
  return total;
}

// At least 1, so callers can divide by it even when the client is lower than a row.
int TCustomListView::ItemsPerColumn() const { return std::max(1, ClientHeight() / RowHeight()); }

int TCustomListView::PageColumns() const { return std::max(1, ClientWidth() / list_column_width_); }

// List style: the columns the items fill.
int TCustomListView::ListColumnCount() const { return (items_->Count() + ItemsPerColumn() - 1) / ItemsPerColumn(); }

// A small-icon cell is the default list column width wide and one row high.
TSize TCustomListView::IconCell() const {
  return view_style_ == TViewStyle::vsIcon ? kIconCell : TSize{kListColumnWidth, RowHeight()};
}

int TCustomListView::IconColumns() const { return std::max(1, ClientWidth() / IconCell().cx); }

// Rows are rounded up. 10 items in 3 cells a row make 4 rows, or 288 pixels with 72-pixel cells.
int TCustomListView::ContentHeight() const {
  const int rows = (items_->Count() + IconColumns() - 1) / IconColumns();
  return rows * IconCell().cy;
}

// The icon styles count every item as on the page.
int TCustomListView::CountPerPage() const {
  if (view_style_ == TViewStyle::vsReport) return VisibleRowCount();
  if (view_style_ == TViewStyle::vsList) return ItemsPerColumn() * PageColumns();
  return items_->Count();
}

int TCustomListView::MaxTopPos() const {
  switch (view_style_) {
    // Report view counts in rows: 20 items with 6 whole rows give a last top row of 14. A view too
    // low for a row still keeps 1.
    case TViewStyle::vsReport: return std::max(0, items_->Count() - std::max(1, VisibleRowCount()));
    // List view never scrolls vertically.
    case TViewStyle::vsList: return 0;
    default: return std::max(0, ContentHeight() - ClientHeight());
  }
}

int TCustomListView::MaxHorzPos() const {
  switch (view_style_) {
    case TViewStyle::vsReport: return std::max(0, TotalColumnWidth() - ClientWidth());
    // List view counts in columns. 30 items at 7 a column fill 5 columns; with 2 shown, the last
    // first column is 3.
    case TViewStyle::vsList: return std::max(0, ListColumnCount() - PageColumns());
    default: return 0;
  }
}

// The bar's range, page and position, in the units the style scrolls by.
TCustomListView::TScrollState TCustomListView::ScrollInfo(int Bar) const {
  TScrollBarState s;
  switch (view_style_) {
    case TViewStyle::vsReport:
      // Report vertical: rows 0..Count-1 with a page of whole visible rows. The horizontal bar
      // below is in pixels over the columns' total width.
      if (Bar == SB_VERT) s = {0, std::max(0, items_->Count() - 1), VisibleRowCount(), top_pos_};
      else s = {0, TotalColumnWidth(), ClientWidth(), horz_pos_};
      break;
    case TViewStyle::vsList:
      // List view fills only the horizontal bar, in columns; its vertical bar stays at the default
      // state.
      if (Bar == SB_HORZ) s = {0, std::max(0, ListColumnCount() - 1), PageColumns(), horz_pos_};
      break;
    default:
      // Icon styles: the vertical bar is in pixels over the content height. The horizontal range
      // is 0..0, so there is nothing to scroll sideways.
      if (Bar == SB_VERT) s = {0, ContentHeight(), ClientHeight(), top_pos_};
      else s = {0, 0, ClientWidth(), 0};
      break;
  }
  return s;
}

TRect TCustomListView::ItemRect(int Index, TDisplayCode Code) const {
  // An index outside the items gives an empty rectangle.
  if (Index < 0 || Index >= items_->Count()) return {};
  switch (view_style_) {
    case TViewStyle::vsReport: return ReportItemRect(Index, Code);
    case TViewStyle::vsIcon: return LargeIconCellPart(GridCell(Index), large_images_, Code);
    case TViewStyle::vsList: {
      const int perColumn = ItemsPerColumn();
      // The column is counted from the first one shown. Index 10 with 7 items a column is column
      // 1; with horz_pos_ 1 and width 120 it starts at x 0, on row 3.
      const int x = (Index / perColumn - horz_pos_) * list_column_width_;
      const int y = (Index % perColumn) * RowHeight();
      return RowCellPart({x, y, x + list_column_width_, y + RowHeight()}, SmallImageWidth(small_images_), Code);
    }
    // Small-icon style lays its grid cell out as a row, with the small image before the label.
    default: return RowCellPart(GridCell(Index), SmallImageWidth(small_images_), Code);
  }
}

// A row across every column; its icon and label lie in the first column.
TRect TCustomListView::ReportItemRect(int Index, TDisplayCode Code) const {
  // Rows above the top one get negative y, which keeps this true for items scrolled out of view.
  const int y = HeaderHeight() + (Index - top_pos_) * RowHeight();
  // The label runs to the first column's right edge; with no columns, to the total width.
  const int captionWidth = columns_->Count() > 0 ? columns_->Items(0)->Width() : TotalColumnWidth();
  // The row spans every column, shifted left by the pixels scrolled sideways.
  const TRect bounds{-horz_pos_, y, TotalColumnWidth() - horz_pos_, y + RowHeight()};
  const int iconWidth = SmallImageWidth(small_images_);
  if (Code == TDisplayCode::drBounds || Code == TDisplayCode::drSelectBounds) return bounds;
  if (Code == TDisplayCode::drIcon) return {bounds.Left + 2, y, bounds.Left + 2 + iconWidth, bounds.Bottom};
  // Every other code is the label: after a 2-pixel margin and the icon's room.
  return {bounds.Left + 2 + iconWidth, y, bounds.Left + captionWidth, bounds.Bottom};
}

// Cells fill rows left to right. With 3 cells a row, index 7 is in column 1 of row 2; y is moved
// up by the pixels scrolled.
TRect TCustomListView::GridCell(int Index) const {
  const TSize cell = IconCell();
  const int x = (Index % IconColumns()) * cell.cx;
  const int y = (Index / IconColumns()) * cell.cy - top_pos_;
  return {x, y, x + cell.cx, y + cell.cy};
}

int TCustomListView::IndexAt(TPoint Pos) const {
  const int count = items_->Count();
  // Points outside the client area hit no item.
  if (Pos.X < 0 || Pos.Y < 0 || Pos.X >= ClientWidth() || Pos.Y >= ClientHeight()) return -1;
  switch (view_style_) {
    case TViewStyle::vsReport: {
      if (Pos.Y < HeaderHeight()) return -1;
      // The header band hits nothing; below it, the row comes from y and the top row.
      const int index = top_pos_ + (Pos.Y - HeaderHeight()) / RowHeight();
      if (index >= count) return -1;
      // Without whole-row selection only the caption column is the item.
      const TRect hit = row_select_ ? ItemRect(index, TDisplayCode::drBounds)
                                       : TRect{ItemRect(index, TDisplayCode::drBounds).Left, 0,
                                               ItemRect(index, TDisplayCode::drLabel).Right, ClientHeight()};
      // With row select the whole row hits; otherwise only the span from the row's left to the
      // label's right.
      return Pos.X >= hit.Left && Pos.X < hit.Right ? index : -1;
    }
    case TViewStyle::vsList: {
      // The column is counted from the first one shown, so scrolling adds horz_pos_.
      const int column = Pos.X / list_column_width_ + horz_pos_;
      const int row = Pos.Y / RowHeight();
      // Space below the last whole row holds no item.
      if (row >= ItemsPerColumn()) return -1;
      const int index = column * ItemsPerColumn() + row;
      return index < count ? index : -1;
    }
    default: {
      const TSize cell = IconCell();
      // Space right of the last whole cell holds no item.
      const int column = Pos.X / cell.cx;
      if (column >= IconColumns()) return -1;
      // The row is counted from the content top by adding the pixels scrolled.
      const int index = ((Pos.Y + top_pos_) / cell.cy) * IconColumns() + column;
      return index < count ? index : -1;
    }
  }
}

void TCustomListView::ScrollTo(int TopPos, int HorzPos) {
  // Both positions are clamped to their style's range. When neither changes, there is no layout
  // and no repaint.
  TopPos = std::clamp(TopPos, 0, MaxTopPos());
  HorzPos = std::clamp(HorzPos, 0, MaxHorzPos());
  if (TopPos == top_pos_ && HorzPos == horz_pos_) return;
  top_pos_ = TopPos;
  horz_pos_ = HorzPos;
  UpdateLayout();
  Invalidate();
}

void TCustomListView::Scroll(int DX, int DY) {
  switch (view_style_) {
    // LVM_SCROLL's DY is in pixels, turned into whole rows (30 pixels with 19-pixel rows is 1
    // row). DX stays in pixels.
    case TViewStyle::vsReport: ScrollTo(top_pos_ + DY / RowHeight(), horz_pos_ + DX); break;
    // In list view DX becomes whole columns and DY is ignored.
    case TViewStyle::vsList: ScrollTo(0, horz_pos_ + DX / list_column_width_); break;
    // The icon styles scroll by pixels on both axes; the clamp keeps the horizontal position at 0.
    default: ScrollTo(top_pos_ + DY, horz_pos_ + DX); break;
  }
}

void TCustomListView::ScrollRequest(int Bar, int Code, int Thumb) {
  const TViewStyle style = view_style_;
  // One line is a row in report view and a column in list view.
  int line = 1;
  if (style == TViewStyle::vsReport && Bar == SB_HORZ) line = kReportLineWidth;
  // The vertical line of the icon styles is one cell height in pixels.
  if ((style == TViewStyle::vsIcon || style == TViewStyle::vsSmallIcon) && Bar == SB_VERT) line = IconCell().cy;
  const std::optional<int> pos = ScrollRequestPos(ScrollInfo(Bar), Code, Thumb, line);
  // A request with no new position does nothing.
  if (!pos) return;
  if (Bar == SB_VERT) ScrollTo(*pos, horz_pos_);
  else ScrollTo(top_pos_, *pos);
}

void TCustomListView::MakeItemVisible(int Index) {
  if (Index < 0) return;
  switch (view_style_) {
    case TViewStyle::vsReport: {
      const int page = std::max(1, VisibleRowCount());
      int top = top_pos_;
      // The view moves as little as it can. With 6 rows, top 0 and index 8, the top becomes 3, so
      // item 8 is on the last whole row.
      if (Index < top) top = Index;
      if (Index >= top + page) top = Index - page + 1;
      ScrollTo(top, horz_pos_);
      break;
    }
    case TViewStyle::vsList: {
      // In list view the item's column is brought into the columns shown, in the same way.
      const int column = Index / ItemsPerColumn();
      int first = horz_pos_;
      if (column < first) first = column;
      if (column >= first + PageColumns()) first = column - PageColumns() + 1;
      ScrollTo(0, first);
      break;
    }
    default: {
      const TRect r = ItemRect(Index, TDisplayCode::drBounds);
      int top = top_pos_;
      // The icon styles adjust by pixels so the cell's rectangle lies within the client height.
      // The horizontal position goes to 0.
      if (r.Top < 0) top += r.Top;
      if (r.Bottom > ClientHeight()) top += r.Bottom - ClientHeight();
      ScrollTo(top, 0);
      break;
    }
  }
}

void TCustomListView::UpdateLayout() {
  // The guard stops nesting: setting the bars can resize the client area, and the WM_SIZE this
  // sends calls UpdateLayout through WndProc.
  if (update_count_ > 0 || in_layout_update_) return;
  in_layout_update_ = true;
  // Twice: showing or hiding one bar changes the page of the other.
  for (int pass = 0; pass < 2; ++pass) {
    ClampPositions();
    UpdateScrollBars();
  }
  in_layout_update_ = false;
  // A last clamp follows the final client size. The header then gets at least the visible width
  // plus what is scrolled sideways, so it reaches the right edge.
  ClampPositions();
  // The header slides with the horizontal scroll, like the rows under it.
  PlaceHeader(-horz_pos_, std::max(ClientWidth() + horz_pos_, TotalColumnWidth()), HeaderHeight());
}

void TCustomListView::ClampPositions() {
  top_pos_ = std::clamp(top_pos_, 0, MaxTopPos());
  horz_pos_ = std::clamp(horz_pos_, 0, MaxHorzPos());
}

void TCustomListView::UpdateScrollBars() {
  // Without a window there are no bars; CreateWnd lays out again.
  if (!HandleAllocated()) return;
  for (int bar : {SB_HORZ, SB_VERT}) SetScrollBarState(handle_, bar, ScrollInfo(bar));
}

void TCustomListView::BoundsChanged(const TRect& OldBounds) {
  TCustomControl::BoundsChanged(OldBounds);
  UpdateLayout();
}

// ---- Window -----------------------------------------------------------------------------------

void TCustomListView::CreateParams(TCreateParams& Params) {
  // WS_CLIPCHILDREN keeps the view's painting off its child windows, such as the header and the
  // label editor.
  TCustomControl::CreateParams(Params);
  Params.Style |= WS_CLIPCHILDREN;
  Params.WinClassName = "SysListView32";
}

// The header needs the window, so it is made only once the window exists, before the first layout.
void TCustomListView::CreateWnd() {
  TCustomControl::CreateWnd();
  UpdateHeader();
  UpdateLayout();
}

void TCustomListView::DestroyWnd() {
  // The header window goes before the view's own window.
  header_.reset();
  TCustomControl::DestroyWnd();
}

// ---- The report's column header -------------------------------------------------------------

void TCustomListView::UpdateHeader() {
  // A header exists only with a window, in report view and with headers shown; otherwise any
  // header is destroyed.
  const bool wanted = HandleAllocated() && view_style_ == TViewStyle::vsReport && show_column_headers_;
  if (!wanted) {
    header_.reset();
    return;
  }
  // An existing header is kept as it is.
  if (HeaderHandle() != nullptr) return;
  CreateHeader();
  // A new header gets every column's section, then the view lays out for its height.
  ColumnsChanged();
}

void TCustomListView::CreateHeader() {
  header_ = std::make_unique<THeaderWindow>(Handle());
  header_->SetFont(Font());
  header_->OnSectionResize = [this](int Index, int NewWidth) {
    // The header shows the width already (it is dragging it): only the rows lay out anew.
    if (Index >= columns_->Count()) return;
    // Setting width_ directly skips Changed, which would resend every section to the header while
    // it drags.
    columns_->Items(Index)->width_ = std::max(0, NewWidth);
    UpdateLayout();
    Invalidate();
  };
  header_->OnSectionClick = [this](int Index) {
    // Clicks on sections without a column are ignored.
    if (Index < columns_->Count()) ColumnClick(columns_->Items(Index));
  };
}

void TCustomListView::ColumnsChanged() {
  // The header gets every column's caption, width, maximum width and alignment. Without a header
  // only the layout follows.
  if (header_) {
    std::vector<THeaderSection> sections;
    for (int i = 0; i < columns_->Count(); ++i) {
      const TListColumn* c = columns_->Items(i);
      sections.push_back({c->Caption(), c->Width(), c->MaxWidth(), c->Alignment()});
    }
    header_->SetSections(std::move(sections));
  }
  UpdateLayout();
  Invalidate();
}

void TCustomListView::PlaceHeader(int Left, int Width, int Height) {
  // Moves the header only when one exists; its top is always 0.
  if (HWND h = HeaderHandle()) MoveWindow(h, Left, 0, Width, Height, TRUE);
}

// ---- Answers to the LVM_* messages and scrolling ----------------------------------------------

LRESULT TCustomListView::AnswerColumnWidth(bool Set, int Column, int Width) {
  // List view has a single width for all columns, answered for column 0 only. Other columns get
  // FALSE on set and 0 on get.
  if (view_style_ == TViewStyle::vsList) {
    if (Column != 0) return Set ? FALSE : 0;
    if (!Set) return list_column_width_;
    // Widths below 1 are refused.
    if (Width < 1) return FALSE;
    SetListColumnWidth(Width);
    return TRUE;
  }
  // In the other styles an unknown column gives FALSE on set and 0 on get.
  if (Column < 0 || Column >= columns_->Count()) return Set ? FALSE : 0;
  if (!Set) return columns_->Items(Column)->Width();
  // A negative width becomes 0.
  columns_->Items(Column)->SetWidth(std::max(Width, 0));
  return TRUE;
}

LRESULT TCustomListView::AnswerImageList(bool Set, WPARAM Which, HIMAGELIST List) {
  // Only LVSIL_SMALL and LVSIL_NORMAL are known. Any other kind answers 0 and sets nothing.
  const bool small = Which == LVSIL_SMALL, large = Which == LVSIL_NORMAL;
  TCustomImageList* old = small ? small_images_ : large ? large_images_ : nullptr;
  // The answer is the handle of the list held before the set.
  const LRESULT result = old ? reinterpret_cast<LRESULT>(old->Handle()) : 0;
  if (Set && small) SetSmallImages(TCustomImageList::FromHandle(List));
  if (Set && large) SetLargeImages(TCustomImageList::FromHandle(List));
  return result;
}

LRESULT TCustomListView::RedrawItemRange(int First, int Last) {
  // The range is clamped to the items; a range with First above Last invalidates nothing and still
  // answers TRUE.
  const int first = std::max(0, First);
  const int last = std::min(items_->Count() - 1, Last);
  for (int i = first; i <= last; ++i) {
    const TRect r = ItemRect(i, TDisplayCode::drBounds);
    InvalidateRect(handle_, &r, TRUE);
  }
  return TRUE;
}

LRESULT TCustomListView::AnswerEditLabel(int Index) {
  // A negative index cancels any edit without accepting it.
  if (Index < 0) {
    if (IsEditing()) EndEditing(false);
    return 0;
  }
  // The answer is the editor's window handle, or 0 when editing could not start.
  TEdit* edit = StartEditing(Index) ? editor_.Edit() : nullptr;
  return edit ? reinterpret_cast<LRESULT>(edit->Handle()) : 0;
}

LRESULT TCustomListView::AnswerItemRect(int Index, TRect* Rect) const {
  if (Rect == nullptr || Index < 0 || Index >= items_->Count()) return FALSE;
  // On entry Left picks the part (LVIR_ICON, LVIR_LABEL, else the bounds); the whole rectangle is
  // then overwritten with it.
  TDisplayCode code = Rect->Left == LVIR_ICON    ? TDisplayCode::drIcon
                      : Rect->Left == LVIR_LABEL ? TDisplayCode::drLabel
                                                 : TDisplayCode::drBounds;
  *Rect = ItemRect(Index, code);
  return TRUE;
}

void TCustomListView::TurnWheel(WPARAM W) {
  const TWheelScroll wheel = WheelScroll(W);
  // List view turns the wheel into one sideways step; the other styles repeat the line code once
  // per wheel line.
  const bool sideways = view_style_ == TViewStyle::vsList;
  for (int i = 0; i < (sideways ? 1 : wheel.Lines); ++i) ScrollRequest(sideways ? SB_HORZ : SB_VERT, wheel.Code, 0);
}

void TCustomListView::WndProc(TMessage& Message) {
  const WPARAM w = Message.WParam;
  const LPARAM l = Message.LParam;
  switch (Message.Msg) {
    case LVM_GETITEMCOUNT: Message.Result = items_->Count(); return;
    case LVM_GETTOPINDEX: Message.Result = TopIndex(); return;
    case LVM_GETCOUNTPERPAGE: Message.Result = CountPerPage(); return;
    case LVM_GETHEADER: Message.Result = reinterpret_cast<LRESULT>(HeaderHandle()); return;
    case LVM_GETCOLUMNWIDTH:
    case LVM_SETCOLUMNWIDTH:
      Message.Result = AnswerColumnWidth(Message.Msg == LVM_SETCOLUMNWIDTH, static_cast<int>(w), static_cast<int>(l));
      return;
    case LVM_GETIMAGELIST:
    case LVM_SETIMAGELIST:
      Message.Result = AnswerImageList(Message.Msg == LVM_SETIMAGELIST, w, reinterpret_cast<HIMAGELIST>(l));
      return;
    case LVM_REDRAWITEMS: Message.Result = RedrawItemRange(static_cast<int>(w), static_cast<int>(l)); return;
    case LVM_EDITLABEL: Message.Result = AnswerEditLabel(static_cast<int>(w)); return;
    case LVM_SCROLL:
      Scroll(static_cast<int>(w), static_cast<int>(l));
      Message.Result = TRUE;
      return;
    case LVM_GETITEMRECT: Message.Result = AnswerItemRect(static_cast<int>(w), reinterpret_cast<TRect*>(l)); return;
    case WM_VSCROLL:
    case WM_HSCROLL: {
      const int bar = Message.Msg == WM_VSCROLL ? SB_VERT : SB_HORZ;
      // ScrollThumbPos supplies the thumb position for the request; ScrollRequest turns it into
      // the new position.
      ScrollRequest(bar, LOWORD(w), ScrollThumbPos(handle_, bar, HIWORD(w)));
      Message.Result = 0;
      return;
    }
    case WM_MOUSEWHEEL:
      TurnWheel(w);
      Message.Result = 0;
      return;
    default: break;
  }
  // Messages not answered above go to the base handling.
  TCustomControl::WndProc(Message);
  // The layout follows a new size only after the base has handled WM_SIZE.
  if (Message.Msg == WM_SIZE) UpdateLayout();
  // Selected items and the focus mark look different with and without the focus.
  if ((Message.Msg == WM_SETFOCUS || Message.Msg == WM_KILLFOCUS) && HandleAllocated()) Invalidate();
}

// ---- Input ------------------------------------------------------------------------------------

void TCustomListView::PressItem(TMouseButton Button, TShiftState Shift, int Index) {
  // A left press on empty space clears the selection; other buttons there do nothing.
  if (Index < 0) {
    if (Button == TMouseButton::mbLeft) ClearSelection();
    return;
  }
  // A right or middle press on a selected item leaves the selection as it is.
  if (Button != TMouseButton::mbLeft && IsItemSelected(Index)) return;
  const bool ctrl = Shift.Contains(TShiftStateFlag::ssCtrl), shift = Shift.Contains(TShiftStateFlag::ssShift);
  // Ctrl with the left button flips one item and moves the focus and anchor to it.
  if (multi_select_ && ctrl && Button == TMouseButton::mbLeft) {
    SetFocusedIndex(Index);
    anchor_ = Index;
    SelectItem(Index, !IsItemSelected(Index));
  } else if (multi_select_ && shift && anchor_ >= 0) {
    SelectRun(Index);
  } else {
    SetItemIndex(Index);
  }
}

void TCustomListView::MoveFocusBy(int Delta, TShiftState Shift) {
  const int count = items_->Count();
  if (count == 0) return;
  // Without a focus any move lands on item 0; otherwise the target is clamped into the list (focus
  // 2 moved by -6 gives 0).
  const int target = focused_ < 0 ? 0 : std::clamp(focused_ + Delta, 0, count - 1);
  if (multi_select_ && Shift.Contains(TShiftStateFlag::ssShift)) {
    // A Shift move with no anchor starts the range at the focus, or at item 0.
    if (anchor_ < 0) anchor_ = std::max(focused_, 0);
    SelectRun(target);
  } else if (multi_select_ && Shift.Contains(TShiftStateFlag::ssCtrl)) {
    SetFocusedIndex(target);  // moves the focus only
  } else {
    SetItemIndex(target);
  }
  // The target is scrolled into view in every case.
  items_->Item(target)->MakeVisible(false);
}

// Selects only the items from the anchor to Target. With anchor 5 and target 2, items 2..5 are
// selected.
void TCustomListView::SelectRun(int Target) {
  // The items outside the run are cleared first, so their deselection events come before the
  // selections.
  const int lo = std::min(anchor_, Target), hi = std::max(anchor_, Target);
  for (int i = 0; i < items_->Count(); ++i)
    if (i < lo || i > hi) SelectItem(i, false);
  SetFocusedIndex(Target);
  for (int i = lo; i <= hi; ++i) SelectItem(i, true);
}

void TCustomListView::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The view takes the focus before the press, so the press is painted with the focused look.
  if (CanFocus() && !Focused()) SetFocus();
  PressItem(Button, Shift, IndexAt({X, Y}));
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

bool TCustomListView::WantsKey(WORD Key) {
  // These keys are claimed so they reach KeyDown.
  switch (Key) {
    case VK_UP: case VK_DOWN: case VK_LEFT: case VK_RIGHT:
    case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END:
      return true;
    default:
      return TCustomControl::WantsKey(Key);
  }
}

void TCustomListView::KeyDown(WORD& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  const int count = items_->Count();
  // A page is one row fewer than the visible rows: 6 rows give 5. A view showing 1 row or fewer
  // still moves 1.
  int page = std::max(1, VisibleRowCount() - 1);
  // Left and right move a whole column (items per column) in list view and one item in the icon
  // styles. In report view they scroll sideways instead.
  int across = view_style_ == TViewStyle::vsList ? ItemsPerColumn()
               : view_style_ == TViewStyle::vsReport ? 0 : 1;
  // Up and down step a grid row in the icon styles and one item otherwise.
  int down = view_style_ == TViewStyle::vsIcon || view_style_ == TViewStyle::vsSmallIcon ? IconColumns() : 1;
  switch (Key) {
    case VK_UP: MoveFocusBy(-down, Shift); break;
    case VK_DOWN: MoveFocusBy(down, Shift); break;
    case VK_LEFT: if (across > 0) MoveFocusBy(-across, Shift); else ScrollRequest(SB_HORZ, SB_LINELEFT, 0); break;
    case VK_RIGHT: if (across > 0) MoveFocusBy(across, Shift); else ScrollRequest(SB_HORZ, SB_LINERIGHT, 0); break;
    case VK_PRIOR: MoveFocusBy(-page, Shift); break;
    case VK_NEXT: MoveFocusBy(page, Shift); break;
    // Home and End move by the whole count, which the clamp turns into the first and the last
    // item.
    case VK_HOME: MoveFocusBy(-count, Shift); break;
    case VK_END: MoveFocusBy(count, Shift); break;
    case VK_F2: if (focused_ >= 0) StartEditing(focused_); break;
    case 'A':
      // Only Ctrl+A in a multi-selection view is handled; other letters keep their key.
      if (!multi_select_ || !Shift.Contains(TShiftStateFlag::ssCtrl)) return;
      SelectAll();
      break;
    default: return;
  }
  // Zeroing the key marks it as handled.
  Key = 0;
}

void TCustomListView::KeyPress(char32_t& Key) {
  TCustomControl::KeyPress(Key);
  // Control characters and DEL take no part in the search.
  if (Key < 32 || Key == 127) return;
  DWORD now = GetTickCount();
  // More than a second since the last character starts a new search. The unsigned subtraction
  // stays right across a tick counter wrap.
  if (now - find_time_ > kFindTimeoutMs) find_buffer_.clear();
  find_time_ = now;
  find_buffer_ += Utf8Encode(Key);
  // The same letter typed again steps to the next item starting with it; a longer prefix keeps
  // the current item while it still matches.
  std::string first = Utf8Encode(Key);
  // The buffer counts as repeated when it holds two or more copies of the typed character only.
  bool repeated = find_buffer_.size() > first.size();
  for (std::size_t i = 0; repeated && i < find_buffer_.size(); i += first.size())
    repeated = find_buffer_.compare(i, first.size(), first) == 0;
  std::string prefix = repeated ? first : find_buffer_;
  // For example, "a" then "a" searches "a" from the item after the focus, stepping on. "a" then
  // "b" searches "ab" from the focus, so a still matching item stays.
  int start = find_buffer_.size() == first.size() || repeated ? focused_ + 1 : std::max(focused_, 0);
  // A start of -1, with no focus, becomes 0.
  int found = FindCaption(start < 0 ? 0 : start, prefix);
  if (found >= 0) {
    SetItemIndex(found);
    // The index is checked against the count again, since the selection handlers run inside
    // SetItemIndex.
    if (found < items_->Count()) items_->Item(found)->MakeVisible(false);
  }
  Key = 0;
}

// ---- Label editing ----------------------------------------------------------------------------

bool TCustomListView::StartEditing(int Index) {
  // No edit in a read-only view, for an unknown index, or before the window exists.
  if (read_only_ || Index < 0 || Index >= items_->Count() || !HandleAllocated()) return false;
  // A running edit is accepted before another starts.
  if (IsEditing()) EndEditing(true);
  TDispatchGuard guard(this);  // OnEditing may free the view
  TListItem* item = items_->Item(Index);
  bool allow = true;
  // OnEditing can refuse by clearing allow.
  if (OnEditing) OnEditing(this, item, allow);
  if (!allow) return false;
  // Scrolling comes before ItemRect, so the editor opens over the label as it is shown.
  item->MakeVisible(false);
  editing_ = Index;
  const TRect label = ItemRect(Index, TDisplayCode::drLabel);
  // The editor is at least 40 pixels wide. The caption is fetched again, since OnEditing may have
  // used the owner-data scratch item.
  editor_.Open(Bounds(label.Left, label.Top, std::max(label.Width(), 40), label.Height()), items_->Item(Index)->Caption());
  return true;
}

void TCustomListView::EndEditing(bool Accept) {
  if (!IsEditing()) return;
  const int index = editing_;
  // The index is held in a local so the edit is still known after the field is cleared.
  editing_ = -1;  // first: hiding the edit moves the focus, which must not end it twice
  std::string text = editor_.Close(true);
  // Nothing is reported when the item is gone, for instance when a handler removed items.
  if (index >= items_->Count()) return;
  // A cancelled edit passes no text, so Edit changes nothing.
  Edit(index, Accept ? &text : nullptr);
}

void TCustomListView::Edit(int ItemIndex, const std::string* Text) {
  if (Text == nullptr || ItemIndex < 0 || ItemIndex >= items_->Count()) return;
  // A copy, so OnEdited can change the text before it becomes the caption.
  std::string text = *Text;
  TDispatchGuard guard(this);  // OnEdited may free the view
  if (OnEdited) OnEdited(this, items_->Item(ItemIndex), text);
  // An owner-data view stores no captions; the count is checked again because OnEdited may remove
  // items.
  if (!owner_data_ && ItemIndex < items_->Count()) items_->Item(ItemIndex)->SetCaption(text);
}

bool TCustomListView::OwnerDataFetch(TListItem* Item, TItemRequest Request) {
  (void)Request;  // the base hands every request to OnData
  if (OnData) OnData(this, Item);
  return true;
}

int TCustomListView::OwnerDataFind(TItemFind Find, const std::string& FindString, TPoint FindPosition, void* FindData,
                                   int StartIndex, TSearchDirection Direction, bool Wrap) {
  // Without OnDataFind the captions are scanned with a wrapping prefix match, each read through
  // OnData; the kind, position, data, direction and wrap go unused then.
  if (!OnDataFind) return ScanCaptions(*items_, StartIndex, FindString);
  // A handler that sets nothing leaves -1, meaning not found.
  int index = -1;
  OnDataFind(this, Find, FindString, FindPosition, FindData, StartIndex, Direction, Wrap, index);
  return index;
}

void TCustomListView::ColumnClick(TListColumn* Column) {
  if (OnColumnClick) OnColumnClick(this, Column);
}

// ---- Painting ---------------------------------------------------------------------------------

TListSelectionLook TCustomListView::SelectionLook(bool HasFocus) const {
  // Unfocused, a selection is filled with the button face colour and keeps the font's colour for
  // its text.
  return HasFocus ? TListSelectionLook{clHighlight, clHighlightText} : TListSelectionLook{clBtnFace, Font()->Color()};
}

namespace {

// Paints a list view: the background, every item that shows (its highlight, image, caption
// and, in report view, sub-items) and the report's grid lines.
// The look of the selected items is the view's for this paint; everything else is what the
// view shows to everyone.
class TListViewPainter {
 public:
  TListViewPainter(const TCustomListView& View, TCanvas* Canvas, TListSelectionLook Look)
      : v_(View), canvas_(Canvas), look_(Look) {}

  void Paint() {
    canvas_->Brush()->SetColor(v_.Color());
    // The whole client area is cleared in the view's colour before any item is drawn.
    canvas_->FillRect(v_.ClientRect());
    const int count = v_.Items()->Count();
    int first = 0, last = count - 1;
    // Report view draws only from the top row, up to one row past the whole rows, which covers a
    // partly shown last row. With top 3 and 6 rows that is items 3..9.
    if (v_.ViewStyle() == TViewStyle::vsReport) {
      first = v_.TopIndex();
      last = std::min(count - 1, first + v_.VisibleRowCount());
    }
    for (int i = first; i <= last; ++i) {
      const TRect bounds = v_.ItemRect(i, TDisplayCode::drBounds);
      // Items lying wholly outside the client area are skipped.
      if (bounds.Bottom < 0 || bounds.Top >= v_.ClientHeight() || bounds.Right < 0 || bounds.Left >= v_.ClientWidth())
        continue;
      Item(i);
    }
    // Grid lines are drawn after the items, so they lie over any highlight.
    if (v_.GridLines() && v_.ViewStyle() == TViewStyle::vsReport) GridLines();
  }

 private:
  void Item(int Index) {
    const TListItem* item = v_.Items()->Item(Index);
    HDC dc = canvas_->Handle();
    // The font and the transparent mode are set on the DC for each item.
    SelectObject(dc, v_.Font()->Handle());
    SetBkMode(dc, TRANSPARENT);
    const bool selected = v_.IsItemSelected(Index);
    const TRect label = v_.ItemRect(Index, TDisplayCode::drLabel);
    // Only a report row with row select is highlighted across its width; otherwise the label
    // alone.
    const TRect highlight = v_.RowSelect() && v_.ViewStyle() == TViewStyle::vsReport
                                ? v_.ItemRect(Index, TDisplayCode::drBounds)
                                : label;
    if (selected) {
      canvas_->Brush()->SetColor(look_.Fill);
      canvas_->FillRect(highlight);
    }
    // The image is drawn over the highlight and before the caption.
    Image(Index, item->ImageIndex());
    SetTextColor(dc, ColorToRGB(selected ? look_.Text : v_.Font()->Color()));
    // The caption is inset 2 pixels on each side of the label.
    TRect r{label.Left + 2, label.Top, label.Right - 2, label.Bottom};
    DrawText(dc, item->Caption(), &r, TextFormat());
    if (v_.ViewStyle() == TViewStyle::vsReport) SubItems(Index, *item, label, selected);
    // The focus frame shows only while the view itself has the focus.
    if (Index == v_.ItemIndex() && v_.Focused()) canvas_->DrawFocusRect(highlight);
  }

  [[nodiscard]] UINT TextFormat() const {
    // Icon captions are centred under the icon but not centred vertically; the other styles centre
    // them vertically in the row.
    if (v_.ViewStyle() == TViewStyle::vsIcon) return DT_CENTER | DT_NOPREFIX | DT_END_ELLIPSIS | DT_SINGLELINE;
    return DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
  }

  // The item's image, centred across the icon cell in icon view, at its left otherwise.
  void Image(int Index, int ImageIndex) {
    // Icon view draws from the large image list, the other styles from the small one; without a
    // list or an image index nothing is drawn.
    TCustomImageList* images = v_.ViewStyle() == TViewStyle::vsIcon ? v_.LargeImages() : v_.SmallImages();
    if (images == nullptr || ImageIndex < 0) return;
    const TRect icon = v_.ItemRect(Index, TDisplayCode::drIcon);
    // The image is centred vertically in every style, and horizontally only in icon view.
    const int x = v_.ViewStyle() == TViewStyle::vsIcon ? icon.Left + (icon.Width() - images->Width()) / 2 : icon.Left;
    images->Draw(canvas_, x, icon.Top + (icon.Height() - images->Height()) / 2, ImageIndex);
    HDC dc = canvas_->Handle();
    SelectObject(dc, v_.Font()->Handle());
    SetBkMode(dc, TRANSPARENT);
  }

  // Report view: sub-item k in column k + 1, in the column's alignment.
  void SubItems(int Index, const TListItem& Item, const TRect& Label, bool Selected) {
    HDC dc = canvas_->Handle();
    // Column positions start at the row's left edge, so they follow sideways scrolling.
    int x = v_.ItemRect(Index, TDisplayCode::drBounds).Left;
    for (int c = 0; c < v_.Columns()->Count(); ++c) {
      const TListColumn* column = v_.Columns()->Items(c);
      const int left = x;
      x += column->Width();
      // Column 0 shows the caption. Zero-width columns and columns past the last sub-item are
      // skipped, but x has already advanced past them.
      if (c == 0 || column->Width() == 0 || c - 1 >= Item.SubItems()->Count()) continue;
      // A selected row under row select keeps the selection's text colour; otherwise sub-items use
      // the font's colour.
      if (!(Selected && v_.RowSelect())) SetTextColor(dc, ColorToRGB(v_.Font()->Color()));
      const UINT align = column->Alignment() == TAlignment::taRightJustify ? DT_RIGHT
                         : column->Alignment() == TAlignment::taCenter     ? DT_CENTER
                                                                           : DT_LEFT;
      // Cells are inset 6 pixels on each side and aligned as their column is.
      TRect cell{left + 6, Label.Top, x - 6, Label.Bottom};
      DrawText(dc, Item.SubItems()->Strings(c - 1), &cell, align | TextFormat());
    }
  }

  void GridLines() {
    const int horz = v_.ScrollInfo(SB_HORZ).Pos;  // report: pixels scrolled sideways
    canvas_->Pen()->SetColor(clBtnFace);
    int total = 0;
    for (int c = 0; c < v_.Columns()->Count(); ++c) total += v_.Columns()->Items(c)->Width();
    const int right = total - horz;
    // A line runs under each row, down the whole client height, below the last item too.
    for (int y = v_.HeaderHeight() + v_.RowHeight() - 1; y < v_.ClientHeight(); y += v_.RowHeight()) {
      canvas_->MoveTo(-horz, y);
      canvas_->LineTo(right, y);
    }
    int x = -horz;
    for (int c = 0; c < v_.Columns()->Count(); ++c) {
      const int w = v_.Columns()->Items(c)->Width();
      x += w;
      if (w == 0) continue;
      // A vertical line sits one pixel inside each visible column's right edge, from the header
      // down.
      canvas_->MoveTo(x - 1, v_.HeaderHeight());
      canvas_->LineTo(x - 1, v_.ClientHeight());
    }
  }

  const TCustomListView& v_;
  TCanvas* canvas_;
  TListSelectionLook look_;
};

}  // namespace

// Whether the view has the focus decides the selection look for this paint.
void TCustomListView::Paint() { TListViewPainter(*this, Canvas(), SelectionLook(Focused())).Paint(); }
