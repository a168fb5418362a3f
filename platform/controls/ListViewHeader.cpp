/*
 * Keeps the report's column header window in step with its list view. Update makes the window only
 * while the view has a window, shows a report and wants column headers, and drops it otherwise.
 * The window's callbacks store a dragged width in the column and pass clicks to ColumnClick.
 */
#include "platform/controls/ListViewHeader.h"

#include <utility>
#include <vector>

#include "platform/controls/ListView.h"
#include "platform/windowing/WindowTree.h"

void TListViewHeader::Update() {
  const bool wanted = v_.HandleAllocated() && v_.view_style_ == TViewStyle::vsReport && v_.show_column_headers_;
  if (!wanted) {
    Drop();
    return;
  }
  // An existing window is kept as it is; only a newly made one gets its sections filled here.
  if (Handle() != nullptr) return;
  Create();
  ColumnsChanged();
}

void TListViewHeader::Create() {
  window_ = std::make_unique<THeaderWindow>(v_.Handle());
  window_->SetFont(v_.Font());
  window_->OnSectionResize = [this](int Index, int NewWidth) {
    // Sections past the view's columns are ignored, for drags and for clicks alike.
    if (Index >= v_.columns_->Count()) return;
    v_.columns_->Items(Index)->width_ = NewWidth;  // the header has it already
    v_.layout_.Update();
    v_.Invalidate();
  };
  window_->OnSectionClick = [this](int Index) {
    if (Index < v_.columns_->Count()) v_.ColumnClick(v_.columns_->Items(Index));
  };
}

void TListViewHeader::ColumnsChanged() {
  if (window_) {
    std::vector<THeaderSection> sections;
    for (int i = 0; i < v_.columns_->Count(); ++i) {
      const TListColumn* c = v_.columns_->Items(i);
      sections.push_back({c->Caption(), c->Width(), c->MaxWidth(), c->Alignment()});
    }
    window_->SetSections(std::move(sections));
  }
  v_.layout_.Update();
  v_.Invalidate();
}

void TListViewHeader::Place(int Left, int Width, int Height) {
  if (HWND h = Handle()) MoveWindow(h, Left, 0, Width, Height, TRUE);
}
