// The directory list box and the file list box.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <set>

#include "lib/dialogs/vlFileCtrl.h"
#include "lib/dialogs/vlFileCtrlDetail.h"
#include "lib/dialogs/vlShellGuards.h"
#include "lib/controls/vlSkinCtrls.h"
#include "lib/drawing/vlUtils.h"
#include "platform/graphics/Bitmap.h"
#include "platform/controls/Edit.h"
#include "platform/shell/Masks.h"
#include "platform/shell/Mounts.h"
#include "platform/core/SysUtils.h"

using namespace vl_file_ctrl;

namespace {

// Single-bit flags, so one value can carry several of them. FileAttributesOf builds them from a
// stat result, and ReadSubFolders and FillFileList test them with & against a set of wanted or
// unwanted bits.
constexpr std::uint64_t kReadOnly = 0x1, kHidden = 0x2, kSystem = 0x4, kVolumeID = 0x8, kDirectory = 0x10,
                        kArchive = 0x20;

// The names in Folder, "." and ".." included, in the order the system gives them.
std::vector<std::string> FolderEntries(const std::string& Folder) {
  std::vector<std::string> names;
  // A folder that cannot be opened gives an empty list rather than an error.
  if (DIR* dir = ::opendir(Folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
    ::closedir(dir);
  }
  return names;
}

// The visible sub-folders of Folder, sorted ignoring case.
std::vector<std::string> ReadSubFolders(const std::string& Folder) {
  std::vector<std::string> names;
  // Only kDirectory may be set among these three bits. ".git" gives kDirectory|kHidden, masked to
  // 0x12, which is not 0x10, so it is left out. An entry lstat cannot read gives 0 and is left out
  // as well.
  for (const std::string& name : FolderEntries(Folder))
    if (name != "." && name != ".." && (FileAttributesOf(Folder, name) & (kDirectory | kHidden | kSystem)) == kDirectory)
      names.push_back(name);
  // The list box is not sorted (see the constructor), so this case-blind order is the order the
  // rows keep.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return AnsiCompareText(a, b) < 0;
  });
  return names;
}

// The file systems that keep the case of names but find them in any case.
bool CaseBlindFileSystem(const std::string& FileSystem) {
  for (const char* fs : {"vfat", "msdos", "exfat", "ntfs", "ntfs3", "fuseblk", "iso9660", "udf"})
    if (FileSystem == fs) return true;
  return false;
}

bool MatchesAnyName(const std::string& Name, const std::string& Mask) {
  // Both are taken as "everything" before the mask is parsed, so "*.*" also lists a name with no
  // dot, such as "Makefile".
  if (Mask == "*" || Mask == "*.*") return true;
  try {
    return MatchesMask(Name, Mask);
  } catch (const EMaskException&) {
    return false;  // a mask that cannot be read matches nothing
  }
}

}  // namespace

// Returns 0 when lstat fails, for example when the entry vanished after the folder was read. Such
// an entry has no directory, file or hidden bit.
std::uint64_t FileAttributesOf(const std::string& Folder, const std::string& Name) {
  struct stat st {};
  if (::lstat(JoinPath(Folder, Name).c_str(), &st) != 0) return 0;
  // A link is judged by its target. For a broken link, stat fails and st keeps the link's own
  // mode, so it ends up as kSystem below.
  if (S_ISLNK(st.st_mode)) {
    struct stat target {};
    if (::stat(JoinPath(Folder, Name).c_str(), &target) == 0) st = target;
  }
  std::uint64_t bits = 0;
  // Only the owner's write bit counts, not whether the running user may write.
  if ((st.st_mode & S_IWUSR) == 0) bits |= kReadOnly;
  // A leading dot hides a name, but "." and ".." are never hidden. With kDirectory asked for, the
  // file list therefore shows "[.]" and "[..]".
  if (!Name.empty() && Name.front() == '.' && Name != "." && Name != "..") bits |= kHidden;
  // Sockets, pipes, devices and broken links all get kSystem, which both lists leave out unless it
  // is asked for.
  if (S_ISDIR(st.st_mode))
    bits |= kDirectory;
  else if (S_ISREG(st.st_mode))
    bits |= kArchive;
  else
    bits |= kSystem;
  return bits;
}

// ---- Directory list box -------------------------------------------------------------------------

TvlSkinDirectoryListBox::TvlSkinDirectoryListBox(TComponent* AOwner) : TvlSkinListBox(AOwner) {
  OnDrawItem = [this](TCanvas* Cnvs, int Index, int, int, const TRect& TxtRect, TOwnerDrawState) {
    DrawFolderItem(Cnvs, Index, TxtRect);
  };
  SetWidth(145);
  // FPictures is filled in step with Items by index, so sorting the rows would pair names with the
  // wrong pictures and paths.
  SetSorted(false);
  LoadFolderBitmaps();
  // Starts at the process's current folder, until SetDirectory is called.
  FDirectory = NormalFolder(GetCurrentDir());
}

TvlSkinDirectoryListBox::~TvlSkinDirectoryListBox() = default;

void TvlSkinDirectoryListBox::LoadFolderBitmaps() {
  ClosedBMP = LoadPicture("VL_CLOSEDFOLDER");
  OpenedBMP = LoadPicture("VL_OPENFOLDER");
  CurrentBMP = LoadPicture("VL_CURRENTFOLDER");
}

void TvlSkinDirectoryListBox::CreateWnd() {
  TvlSkinListBox::CreateWnd();
  BuildFolderList();
  // FCurrentIndex was set by BuildFolderList just above. It is the row of the current folder, not
  // the top row.
  SetItemIndex(FCurrentIndex);
}

void TvlSkinDirectoryListBox::Notification(TComponent* AComponent, TOperation Operation) {
  TvlSkinListBox::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  // Each linked component is forgotten when it is destroyed, so no later call reaches a freed
  // object.
  if (AComponent == FFileList) FFileList = nullptr;
  if (AComponent == FDriveCombo) FDriveCombo = nullptr;
  if (AComponent == FDirLabel) FDirLabel = nullptr;
}

std::string TvlSkinDirectoryListBox::Drive() const { return MountOf(FDirectory); }

void TvlSkinDirectoryListBox::SetDrive(const std::string& Value) {
  if (!Value.empty() && Value != Drive()) SetDirectory(Value);
}

void TvlSkinDirectoryListBox::SetDirectory(const std::string& Value) {
  // Whether the comparison ignores case follows the mount's file system, as set by the last
  // BuildFolderList.
  if (Value.empty() || FileCompareText(Value, FDirectory) == 0) return;
  const TvlSplitPath split = SplitPathText(Value, FDirectory);
  // SwitchDrive sees FInSetDir and stops before rebuilding, so EnterFolder below rebuilds and
  // notifies only once.
  if (split.Drive != Drive()) {
    TvlFlagScope busy(FInSetDir);
    if (FDriveCombo)
      FDriveCombo->SetDrive(split.Drive);  // reaches SwitchDrive through the combo's link
    else
      SwitchDrive(split.Drive);
  }
  EnterFolder(split.Folder);
}

void TvlSkinDirectoryListBox::SwitchDrive(const std::string& Value) {
  if (Value == Drive()) return;
  if (!Value.empty()) {
    const auto last = FDriveFolders.find(Value);
    // Goes back to the last folder used on that mount while it still exists, else to the mount
    // itself. If neither exists, FDirectory stays as it was.
    const std::string folder = last != FDriveFolders.end() && IsExistingFolder(last->second) ? last->second : Value;
    if (IsExistingFolder(folder)) FDirectory = folder;  // a drive that cannot be entered keeps the folder
  }
  // Inside SetDirectory, only FDirectory changes here; the caller rebuilds the list.
  if (FInSetDir) return;
  // Recorded even when the switch failed, under whatever mount FDirectory is now on.
  FDriveFolders[Drive()] = FDirectory;
  BuildFolderList();
  FolderChanged();
}

void TvlSkinDirectoryListBox::EnterFolder(const std::string& Folder) {
  RequireFolder(Folder);
  // RequireFolder runs before FDirectory changes.
  FDirectory = NormalFolder(Folder);
  FDriveFolders[Drive()] = FDirectory;
  BuildFolderList();
  FolderChanged();
}

void TvlSkinDirectoryListBox::FolderChanged() {
  // The file list is updated before OnChange, so a handler sees both lists on the new folder.
  if (FFileList) FFileList->SetDirectory(FDirectory);
  UpdateDirLabel();
  if (OnChange) OnChange(this);
}

void TvlSkinDirectoryListBox::OpenCurrent() {
  const std::string path = GetItemPath(ItemIndex());
  if (!path.empty()) SetDirectory(path);
}

void TvlSkinDirectoryListBox::Update() {
  BuildFolderList();
  FolderChanged();
}

void TvlSkinDirectoryListBox::ListBoxDblClick() {
  TvlSkinListBox::ListBoxDblClick();
  OpenCurrent();
}

void TvlSkinDirectoryListBox::ListBoxKeyPress(char32_t& Key) {
  TvlSkinListBox::ListBoxKeyPress(Key);
  if (Key == 13) OpenCurrent();
}

std::string TvlSkinDirectoryListBox::DisplayCase(const std::string& S) const {
  // Names are lowered only when both flags are false, that is on an "msdos" mount: "README.TXT"
  // shows as "readme.txt".
  return FPreserveCase || FCaseSensitive ? S : AnsiLowerCase(S);
}

int TvlSkinDirectoryListBox::FileCompareText(const std::string& A, const std::string& B) const {
  return FCaseSensitive ? AnsiCompareStr(A, B) : AnsiCompareText(A, B);
}

void TvlSkinDirectoryListBox::BuildFolderList() {
  TMountPoint mount;
  // When no mount is found, both case flags keep the values of the previous build.
  if (FindUserMount(FDirectory, mount)) {
    FCaseSensitive = !CaseBlindFileSystem(mount.FileSystem);
    FPreserveCase = mount.FileSystem != "msdos";
  }
  TStrings* items = Items();
  items->BeginUpdate();
  items->Clear();
  FPictures.clear();
  // The path from the root: "/" and each folder on the way opened, the folder itself current.
  std::vector<std::string> parts{"/"};
  // Splits FDirectory after its leading "/". "/usr/share/doc" gives "/", "usr", "share", "doc",
  // and FCurrentIndex becomes 3. For "/" alone the loop does not run and the only row is "/".
  for (std::size_t start = 1; start < FDirectory.size();) {
    const std::size_t slash = std::min(FDirectory.find('/', start), FDirectory.size());
    parts.push_back(FDirectory.substr(start, slash - start));
    start = slash + 1;
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    items->Add(parts[i]);
    // Rows above the last are Opened and the last is Current. The Closed sub-folder rows follow
    // it.
    FPictures.push_back(i + 1 < parts.size() ? TFolderPicture::Opened : TFolderPicture::Current);
  }
  FCurrentIndex = static_cast<int>(parts.size()) - 1;
  for (const std::string& name : ReadSubFolders(FDirectory)) {
    items->Add(name);
    FPictures.push_back(TFolderPicture::Closed);
  }
  items->EndUpdate();
  // Without a window nothing is selected here; CreateWnd selects FCurrentIndex once the window
  // exists.
  if (HandleAllocated()) {
    SetItemIndex(FCurrentIndex);
    UpDateScrollBar();
  }
}

TvlSkinDirectoryListBox::TFolderPicture TvlSkinDirectoryListBox::ItemPicture(int Index) const {
  // Out-of-range indexes count as Closed, so drawing and measuring never read past FPictures.
  return Index >= 0 && Index < static_cast<int>(FPictures.size()) ? FPictures[static_cast<std::size_t>(Index)]
                                                                   : TFolderPicture::Closed;
}

int TvlSkinDirectoryListBox::ItemIndent(int Index) const {
  // Path rows step 4 pixels per level: row 0 at 2, row 3 at 14. Closed rows use the indent
  // computed from FDirectory.
  if (ItemPicture(Index) == TFolderPicture::Closed) return (CountBackslashes(FDirectory) + 1) * 4 + 2;
  return Index * 4 + 2;
}

TBitmap* TvlSkinDirectoryListBox::PictureBitmap(TFolderPicture Picture) const {
  switch (Picture) {
    case TFolderPicture::Opened: return OpenedBMP.get();
    case TFolderPicture::Current: return CurrentBMP.get();
    case TFolderPicture::Closed: return ClosedBMP.get();
  }
  return nullptr;
}

std::string TvlSkinDirectoryListBox::GetItemPath(int Index) const {
  if (Index < 0 || Index >= Items()->Count()) return "";
  // Row 0 is always the root.
  if (Index == 0) return "/";
  switch (ItemPicture(Index)) {
    case TFolderPicture::Closed: return JoinPath(FDirectory, Items()->Strings(Index));
    case TFolderPicture::Current: return FDirectory;
    case TFolderPicture::Opened: break;
  }
  // The directory up to its (Index + 1)-th separator.
  std::size_t end = 0;
  // Stops at the (Index + 1)-th "/". For "/usr/share/doc" and Index 2, the finds give 0, 4, then
  // 10, so the result is "/usr/share".
  for (int i = 0; i <= Index && end != std::string::npos; ++i) end = FDirectory.find('/', end + (i > 0 ? 1 : 0));
  return FDirectory.substr(0, end);
}

int TvlSkinDirectoryListBox::GetItemWidth(int Index, TCanvas* Canvas) {
  TBitmap* picture = PictureBitmap(ItemPicture(Index));
  // Holds the indent, the picture (16 if there is no bitmap), a 4-pixel gap and the text.
  // DrawFolderItem uses the same sum.
  return Canvas->TextWidth(Items()->Strings(Index)) + ItemIndent(Index) + (picture ? picture->Width() : 16) + 4;
}

void TvlSkinDirectoryListBox::DrawFolderItem(TCanvas* Cnvs, int Index, const TRect& TxtRect) {
  if (Index < 0 || Index >= Items()->Count()) return;
  TBitmap* picture = PictureBitmap(ItemPicture(Index));
  const int indent = ItemIndent(Index);
  // Subtracted from both the picture and the text, so the row moves with the horizontal scroll.
  const int scrolled = ListBox->HorizontalExtentValue();
  DrawPicture(Cnvs, picture, TxtRect.Left + indent - scrolled, TxtRect);
  Cnvs->Brush()->SetStyle(TBrushStyle::bsClear);
  DrawTextAtLeftOffset(Cnvs, Items()->Strings(Index), TxtRect, (picture ? picture->Width() : 16) + indent + 4 - scrolled);
}

void TvlSkinDirectoryListBox::SetFileList(TvlSkinFileListBox* Value) {
  if (Value == FFileList) return;
  // The old file list is unlinked before the new one is linked. The early return keeps a repeated
  // call from unlinking the current one.
  if (FFileList) FFileList->LinkDirList(nullptr);
  ReplaceReference(FFileList, Value);
  if (FFileList) FFileList->LinkDirList(this);
}

void TvlSkinDirectoryListBox::SetDirLabel(TvlSkinStdLabel* Value) {
  ReplaceReference(FDirLabel, Value);
  UpdateDirLabel();
}

void TvlSkinDirectoryListBox::UpdateDirLabel() {
  if (!FDirLabel) return;
  TBitmap measure;  // the label's font on a canvas of our own: the label may have no window yet
  measure.Canvas()->Font()->Assign(FDirLabel->Font());
  // An auto-sized label is shortened to this list box's width instead of its own.
  const int width = FDirLabel->AutoSize() ? Width() : FDirLabel->Width();
  FDirLabel->SetCaption(ShortenPathToWidth(FDirectory, measure.Canvas(), width));
}

// ---- File list box ------------------------------------------------------------------------------

TvlSkinFileListBox::TvlSkinFileListBox(TComponent* AOwner) : TvlSkinListBox(AOwner) {
  SetWidth(145);
  FDirectory = NormalFolder(GetCurrentDir());
  SetMultiSelect(false);
  // Sorted, so rows from several masks end up in name order rather than mask order.
  SetSorted(true);
}

TvlSkinFileListBox::~TvlSkinFileListBox() = default;

void TvlSkinFileListBox::CreateWnd() {
  TvlSkinListBox::CreateWnd();
  // A window is never refused over a folder that went away meanwhile: the list stays empty.
  if (IsExistingFolder(FDirectory)) FillFileList();
}

void TvlSkinFileListBox::Notification(TComponent* AComponent, TOperation Operation) {
  TvlSkinListBox::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  if (AComponent == FFileEdit) FFileEdit = nullptr;
  if (AComponent == FDirList) FDirList = nullptr;
  if (AComponent == FFilterCombo) FFilterCombo = nullptr;
}

void TvlSkinFileListBox::Update() { FillFileList(); }

void TvlSkinFileListBox::FillFileList() {
  // Without a window nothing is filled; CreateWnd fills the list later.
  if (!HandleAllocated()) return;
  // Only the six attribute bits take part. Any bit of the hidden, system, volume and directory
  // group that is not asked for below excludes an entry.
  const std::uint64_t attributes = FFileType.Bits() & (kReadOnly | kHidden | kSystem | kVolumeID | kDirectory | kArchive);
  // The search leaves out hidden, system and folder entries unless it asks for them.
  const std::uint64_t excluded = ~attributes & (kHidden | kSystem | kVolumeID | kDirectory);
  const bool normal = FFileType.Contains(TvlFileAttr::vlftNormal);
  RequireFolder(FDirectory);
  const std::vector<std::string> names = FolderEntries(FDirectory);
  // Made on the heap: GCC 12 takes the cursor kept inside a std::optional for uninitialized (its
  // bug 80635).
  std::unique_ptr<TvlBusyCursor> busy;
  std::set<std::string> listed;  // a name two masks match is listed once
  TStrings* items = Items();
  items->BeginUpdate();
  items->Clear();
  // FMask is split on ";": "*.cpp;*.h" gives "*.cpp", then "*.h". Empty pieces are skipped, so an
  // empty FMask lists nothing.
  for (std::size_t start = 0; start <= FMask.size();) {
    const std::size_t end = std::min(FMask.find(';', start), FMask.size());
    const std::string mask = FMask.substr(start, end - start);
    start = end + 1;
    if (mask.empty()) continue;
    for (const std::string& name : names) {
      const std::uint64_t bits = FileAttributesOf(FDirectory, name);
      // An entry passes when it has no excluded bit and either normal files are wanted or it has a
      // wanted bit. With kReadOnly wanted and normal not wanted, a writable file (0x20 & 0x1 = 0)
      // is skipped.
      if ((bits & excluded) != 0 || !(normal || (bits & attributes) != 0)) continue;
      // "listed" compares names exactly, so a name that two masks match is added only once.
      if (!MatchesAnyName(name, mask) || !listed.insert(name).second) continue;
      // Folders are shown in brackets. The TvlBusyCursor is made at most once and released when
      // FillFileList returns.
      if (items->Add((bits & kDirectory) ? "[" + name + "]" : name) == 100 && !busy) busy = std::make_unique<TvlBusyCursor>();
    }
  }
  items->EndUpdate();
  UpDateScrollBar();
  // Refreshes FLastSel, the linked edit and OnChange for the new contents.
  FileSelected();
}

void TvlSkinFileListBox::FileSelected() {
  // ListBoxClick compares against this to ignore clicks that keep the same row.
  FLastSel = ItemIndex();
  if (FFileEdit) {
    const std::string name = SelectedName();
    // With nothing selected, the edit shows the mask.
    FFileEdit->SetText(name.empty() ? FMask : name);
    FFileEdit->SelectAll();
  }
  if (OnChange) OnChange(this);
}

void TvlSkinFileListBox::ListBoxClick() {
  TvlSkinListBox::ListBoxClick();
  if (ItemIndex() != FLastSel) FileSelected();
}

std::string TvlSkinFileListBox::SelectedName() const {
  const int index = ItemIndex();
  // Returns "" when nothing is selected. A folder row comes back with its brackets, for example
  // "[src]".
  if (index < 0 || index >= Items()->Count() || !Selected(index)) return "";
  return Items()->Strings(index);
}

void TvlSkinFileListBox::SelectName(const std::string& Name) {
  if (AnsiSameText(Name, SelectedName())) return;
  int found = -1;
  // Case is ignored and the first match wins. With no match, found stays -1 and the selection is
  // cleared, but FileSelected still runs.
  for (int i = 0; i < Items()->Count() && found < 0; ++i)
    if (AnsiSameText(Items()->Strings(i), Name)) found = i;
  SetItemIndex(found);
  FileSelected();
}

std::string TvlSkinFileListBox::FileName() const {
  const std::string name = SelectedName();
  return name.empty() ? std::string() : JoinPath(FDirectory, name);
}

std::string TvlSkinFileListBox::Drive() const { return MountOf(FDirectory); }

void TvlSkinFileListBox::SetDrive(const std::string& Value) {
  if (!Value.empty() && Value != Drive()) ApplyFilePath(Value);
}

void TvlSkinFileListBox::SetDirectory(const std::string& Value) {
  if (Value.empty() || AnsiSameText(Value, FDirectory)) return;
  // A name not starting with "/" is taken relative to the current folder.
  const std::string folder = NormalFolder(Value.front() == '/' ? Value : JoinPath(FDirectory, Value));
  RequireFolder(folder);
  FDirectory = folder;
  FillFileList();
}

void TvlSkinFileListBox::SetFileType(TvlFileType Value) {
  // Each setter refills only on a real change, since a refill re-reads the whole folder.
  if (Value == FFileType) return;
  FFileType = Value;
  FillFileList();
}

void TvlSkinFileListBox::SetMask(const std::string& Value) {
  if (Value == FMask) return;
  FMask = Value;
  FillFileList();
}

void TvlSkinFileListBox::SetFileEdit(TEdit* Value) {
  ReplaceReference(FFileEdit, Value);
  if (!FFileEdit) return;
  const std::string name = SelectedName();
  FFileEdit->SetText(name.empty() ? FMask : name);
}

void TvlSkinFileListBox::ApplyFilePath(const std::string& EditText) {
  if (EditText.empty() || AnsiSameText(EditText, FileName())) return;
  const TvlSplitPath split = SplitPathText(EditText, FDirectory);
  if (FDirList) FDirList->SetDirectory(split.Folder);  // passes the folder on through FolderChanged
  SetDirectory(split.Folder);                            // nothing left to do when it did
  // A file part containing "*" or "?" becomes the new mask, not a selection.
  if (split.File.find_first_of("*?") != std::string::npos) {
    SetMask(split.File);
  } else if (!split.File.empty()) {
    // With mask "*.cpp", typing "notes.txt" finds no row. If that file exists, the check below
    // makes "notes.txt" the mask and selects it.
    SelectName(split.File);
    // A file the mask hides is shown by its own name.
    if (FileExists(JoinPath(FDirectory, split.File)) && !AnsiSameText(SelectedName(), split.File)) {
      // This replaces the whole mask, so other files stop being listed until the mask is set
      // again.
      SetMask(split.File);
      SelectName(split.File);
    }
  }
}
