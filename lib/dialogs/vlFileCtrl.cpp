// The path routines, the filter combo box and the drive combo box.
#include "lib/dialogs/vlFileCtrl.h"

#include <cerrno>
#include <filesystem>

#include "lib/dialogs/vlFileCtrlDetail.h"
#include "lib/drawing/vlUtils.h"
#include "platform/graphics/Bitmap.h"
#include "platform/shell/Mounts.h"
#include "platform/core/Resources.h"
#include "platform/core/SysUtils.h"
#include "platform/core/StringCopyWarnings.h"

// ---- Shared helpers -----------------------------------------------------------------------------

namespace vl_file_ctrl {

// Folder names are normalised as text only, without touching the disk. Trailing separators are
// stripped except the root's, and an empty result becomes "/". For example, "/a/b/../c/"
// normalises to "/a/c/" and is returned as "/a/c".
std::string NormalFolder(const std::string& Path) {
  std::string out = std::filesystem::path(Path).lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out.empty() ? std::string("/") : out;
}

// Gives the mount folder holding Folder, or an empty string when FindUserMount finds none.
std::string MountOf(const std::string& Folder) {
  TMountPoint mount;
  return FindUserMount(Folder, mount) ? mount.Path : std::string();
}

// Callers run this before assigning anything, so a folder that cannot be entered throws while
// their state is still unchanged.
void RequireFolder(const std::string& Folder) {
  if (!IsExistingFolder(Folder)) throw EInOutError("无法进入文件夹“" + Folder + "”", ENOENT);
}

// Returns nullptr when the resource is absent. DrawPicture and the item layout therefore accept a
// missing picture.
std::unique_ptr<TBitmap> LoadPicture(const char* Name) {
  if (!FindResourceData(Name, RT_BITMAP)) return nullptr;
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->LoadFromResourceName(HInstance(), Name);
  bitmap->SetTransparent(true);  // the bottom-left pixel's colour is left out
  return bitmap;
}

void DrawPicture(TCanvas* Canvas, TBitmap* Picture, int X, const TRect& R) {
  // Centres the picture vertically. A 0..20 rect and a 16-pixel picture give Y = (0+20-16)/2 = 2.
  if (Picture) Canvas->Draw(X, (R.Top + R.Bottom - Picture->Height()) / 2, Picture);
}

}  // namespace vl_file_ctrl

using namespace vl_file_ctrl;

// ---- Path routines ------------------------------------------------------------------------------

bool IsExistingFolder(const std::string& Path) { return !Path.empty() && DirectoryExists(Path); }

std::string JoinPath(const std::string& Folder, const std::string& Name) {
  // With an empty Folder the result is "/" + Name, an absolute path.
  if (!Folder.empty() && Folder.back() == '/') return Folder + Name;
  return Folder + "/" + Name;
}

int CountBackslashes(const std::string& Path) {
  int count = 0;
  // Counts forward slashes only, whatever the name says.
  for (char c : Path) count += c == '/' ? 1 : 0;
  return count;
}

namespace {

// One step of shortening a folder part ("/a/b/" → "/.../b/"): the leading separator is set
// aside, an earlier "...": dropped, then the first folder gives way to "...".
std::string DropFirstFolder(std::string Folder) {
  // The bare root has nothing left to drop, so it yields an empty folder part.
  if (Folder == "/") return "";
  const bool rooted = !Folder.empty() && Folder.front() == '/';
  if (rooted) Folder.erase(0, 1);
  // A marker left by an earlier step is removed so that only one "..." ever stands at the front.
  if (Folder.rfind(".../", 0) == 0) Folder.erase(0, 4);
  const std::size_t slash = Folder.find('/');
  Folder = slash == std::string::npos ? std::string() : ".../" + Folder.substr(slash + 1);
  // An empty remainder stays empty, with no "/" put back, so the loop in ShortenPathToWidth can
  // end. Trace: "/.../b/" → "b/" → ".../" → "/.../".
  return Folder.empty() ? Folder : (rooted ? "/" : "") + Folder;
}

std::string InCase(const std::string& Text, TTextCase TextCase) {
  // Any case other than tcLowerCase gives upper case.
  return TextCase == TTextCase::tcLowerCase ? AnsiLowerCase(Text) : AnsiUpperCase(Text);
}

bool FindMount(const std::string& Drive, TMountPoint& Out) {
  // The match is exact on the mount folder text, so "/media/u/USB/" with a trailing "/" finds
  // nothing.
  for (const TMountPoint& m : UserMounts())
    if (m.Path == Drive) {
      Out = m;
      return true;
    }
  return false;
}

}  // namespace

std::string ShortenPathToWidth(const std::string& Path, TCanvas* Canvas, int Width) {
  const std::size_t slash = Path.rfind('/');
  // The folder part keeps its trailing "/". A path without "/" has an empty folder part, so it is
  // returned whole even when it is too wide.
  std::string folder = slash == std::string::npos ? std::string() : Path.substr(0, slash + 1);
  const std::string file = Path.substr(folder.size());
  std::string result = Path;
  while (Canvas->TextWidth(result) > Width && !folder.empty()) {
    // DropFirstFolder would turn "/.../" straight into an empty string. The extra ".../" step
    // gives the header's sequence "/.../f" → ".../f" → "f".
    folder = folder == "/.../" ? ".../" : DropFirstFolder(folder);
    result = folder + file;
  }
  return result;
}

std::string VolumeLabelText(const std::string& Drive, TTextCase TextCase) {
  TMountPoint mount;
  const std::string label = FindMount(Drive, mount) ? mount.Label : std::string();
  GCC12_STRING_COPY_WARNINGS_OFF
  return "[" + InCase(label, TextCase) + "]";
  GCC12_STRING_COPY_WARNINGS_ON
}

std::string NetworkDriveText(const std::string& Drive, TTextCase TextCase) {
  TMountPoint mount;
  // The source replaces the label only for a remote mount that reports a non-empty source; any
  // other case falls back to the label text.
  if (FindMount(Drive, mount) && mount.DriveType == DRIVE_REMOTE && !mount.Source.empty())
    return InCase(mount.Source, TextCase);
  return VolumeLabelText(Drive, TextCase);
}

TvlSplitPath SplitPathText(const std::string& Text, const std::string& CurrentFolder) {
  std::string text = Text;
  // A folder entry of the file list ("[name]").
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
  // Either branch leaves full holding at least one "/", so the rfind below always finds one. For
  // example, "docs" seen from "/home/u" becomes "/home/u/docs".
  const std::string full = !text.empty() && text.front() == '/' ? text : JoinPath(CurrentFolder, text);
  const std::size_t slash = full.rfind('/');
  TvlSplitPath out;
  // The example gives Folder "/home/u" and File "docs". A "[..]" entry gives File "..", which the
  // step below normalises to "/home".
  out.Folder = NormalFolder(full.substr(0, slash + 1));
  out.File = full.substr(slash + 1);
  // Throws before Drive is looked up; a missing parent folder never yields a partial result.
  RequireFolder(out.Folder);
  if (!out.File.empty() && out.File.find_first_of("*?") == std::string::npos &&
      !FileExists(JoinPath(out.Folder, out.File))) {
    // Neither a mask nor a file: a folder to enter.
    const std::string folder = NormalFolder(JoinPath(out.Folder, out.File));
    RequireFolder(folder);
    out.Folder = folder;
    out.File.clear();
  }
  out.Drive = MountOf(out.Folder);
  return out;
}

// ---- Filter combo box ---------------------------------------------------------------------------

TvlSkinFilterComboBox::TvlSkinFilterComboBox(TComponent* AOwner) : TvlSkinComboBox(AOwner) {
  // Builds the default single entry at once, so a new box already offers "*.*".
  SetFilter(kDefaultFilter);
}

void TvlSkinFilterComboBox::SetFilter(const std::string& Value) {
  // The early return needs a non-empty current filter, so an empty Value on a fresh box still
  // rebuilds. Otherwise a text equal ignoring case keeps the current selection.
  if (!FFilter.empty() && SameText(Value, FFilter)) return;
  FFilter = Value;
  // The entries exist at once (the items live in the drop-down list, not in the window), so
  // an index chosen before the box is shown stays chosen.
  BuildFilterList();
  // Passes the freshly selected mask to a linked file list.
  ItemIndexChanged();
}

void TvlSkinFilterComboBox::BuildFilterList() {
  Items()->Clear();
  FMaskList.Clear();
  std::string rest = FFilter;
  // Each pass takes a description and the mask after it. "Text|*.txt|All|*.*" gives
  // ("Text","*.txt") and then ("All","*.*"). With "A|*.a|B", no "|" follows "B", so the loop stops
  // and "B" is dropped.
  for (std::size_t bar = rest.find('|'); bar != std::string::npos; bar = rest.find('|')) {
    const std::string description = rest.substr(0, bar);
    rest.erase(0, bar + 1);
    const std::size_t next = rest.find('|');
    const std::string mask = rest.substr(0, next);
    rest.erase(0, next == std::string::npos ? rest.size() : next + 1);
    Items()->Add(description);
    FMaskList.Add(mask);
  }
  if (Items()->Count() > 0) SetItemIndex(0);
}

std::string TvlSkinFilterComboBox::Mask() const {
  if (FMaskList.Count() == 0) return "*.*";
  const int index = ItemIndex();
  // With no selection, or an index out of range, the last mask is used. Three masks and ItemIndex
  // -1 pick index 2.
  return FMaskList.Strings(index >= 0 && index < FMaskList.Count() ? index : FMaskList.Count() - 1);
}

void TvlSkinFilterComboBox::ItemIndexChanged() {
  if (FFileList) FFileList->SetMask(Mask());
}

void TvlSkinFilterComboBox::SetFileList(TvlSkinFileListBox* Value) {
  if (Value == FFileList) return;
  // The old list loses its back link before the reference moves, so it never keeps pointing at
  // this box.
  if (FFileList) FFileList->LinkFilterCombo(nullptr);
  ReplaceReference(FFileList, Value);
  if (FFileList) FFileList->LinkFilterCombo(this);
}

void TvlSkinFilterComboBox::Notification(TComponent* AComponent, TOperation Operation) {
  TvlSkinComboBox::Notification(AComponent, Operation);
  // Runs after the base class and clears the pointer to a freed file list, so later mask changes
  // skip it.
  if (Operation == TOperation::opRemove && AComponent == FFileList) FFileList = nullptr;
}

// ---- Drive combo box ----------------------------------------------------------------------------

TvlSkinDriveComboBox::TvlSkinDriveComboBox(TComponent* AOwner) : TvlSkinComboBox(AOwner) {
  OnChange = [this](TObject*) { DriveSelected(); };
  // The same drawing routine serves both the closed box and the drop-down list.
  auto draw = [this](TCanvas* Cnvs, int Index, int, int, const TRect& TxtRect, TOwnerDrawState) {
    DrawDriveItem(Cnvs, Index, TxtRect);
  };
  OnComboBoxDrawItem = draw;
  SetOnListBoxDrawItem(draw);
  FloppyBMP = LoadPicture("VL_FLOPPY");
  FixedBMP = LoadPicture("VL_HARD");
  NetworkBMP = LoadPicture("VL_NETWORK");
  CDROMBMP = LoadPicture("VL_CDROM");
  RAMBMP = LoadPicture("VL_RAM");
  // Only the drive is remembered here; the items are built once the window exists (CreateWnd).
  FDrive = MountOf(NormalFolder(GetCurrentDir()));
}

TvlSkinDriveComboBox::~TvlSkinDriveComboBox() = default;

// FDrivePaths and FDriveBitmaps run parallel to Items, and ItemIndex indexes all three.
void TvlSkinDriveComboBox::BuildDriveList() {
  Items()->BeginUpdate();
  Items()->Clear();
  FDrivePaths.clear();
  FDriveBitmaps.clear();
  for (const TMountPoint& mount : UserMounts()) {
    std::string text;
    TBitmap* picture = nullptr;
    switch (mount.DriveType) {
      case DRIVE_REMOVABLE: text = mount.Path, picture = FloppyBMP.get(); break;
      case DRIVE_FIXED: text = mount.Path + " " + VolumeLabelText(mount.Path, FTextCase), picture = FixedBMP.get(); break;
      case DRIVE_REMOTE: text = mount.Path + " " + NetworkDriveText(mount.Path, FTextCase), picture = NetworkBMP.get(); break;
      case DRIVE_CDROM: text = mount.Path + " " + VolumeLabelText(mount.Path, FTextCase), picture = CDROMBMP.get(); break;
      case DRIVE_RAMDISK: text = mount.Path + " " + VolumeLabelText(mount.Path, FTextCase), picture = RAMBMP.get(); break;
      // Skipping before any Add keeps the three lists aligned.
      default: continue;  // undetermined, or no root folder
    }
    Items()->Add(text);
    FDrivePaths.push_back(mount.Path);
    FDriveBitmaps.push_back(picture);
  }
  Items()->EndUpdate();
}

void TvlSkinDriveComboBox::CreateWnd() {
  TvlSkinComboBox::CreateWnd();
  // The list is built only once a window exists, and the remembered drive is then selected again.
  BuildDriveList();
  SelectStoredDrive();
}

void TvlSkinDriveComboBox::SelectStoredDrive() {
  const std::string drive = FDrive;
  FDrive.clear();  // an item may be selected already: make the write go through
  SetDrive(drive);
}

void TvlSkinDriveComboBox::SetDrive(const std::string& Value) {
  // The early return needs an item to be selected. A drive that is not listed still gets stored
  // and passed to the directory list, with no item selected.
  if (ItemIndex() >= 0 && Value == FDrive) return;
  FDrive = Value;
  int index = -1;
  for (std::size_t i = 0; i < FDrivePaths.size() && !Value.empty(); ++i)
    if (FDrivePaths[i] == Value) {
      index = static_cast<int>(i);
      break;
    }
  SetItemIndex(index);
  if (FDirList) FDirList->SwitchDrive(FDrive);
  ItemIndexChanged();
}

void TvlSkinDriveComboBox::SetTextCase(TTextCase Value) {
  if (Value == FTextCase) return;
  FTextCase = Value;
  // The item texts carry the case, so they are rebuilt and the stored drive is selected again.
  BuildDriveList();
  SelectStoredDrive();
}

void TvlSkinDriveComboBox::SetDirList(TvlSkinDirectoryListBox* Value) {
  if (Value == FDirList) return;
  // The same unlink-then-link order as in SetFileList, here for the directory list's drive back
  // link.
  if (FDirList) FDirList->LinkDriveCombo(nullptr);
  ReplaceReference(FDirList, Value);
  if (FDirList) FDirList->LinkDriveCombo(this);
}

void TvlSkinDriveComboBox::Notification(TComponent* AComponent, TOperation Operation) {
  TvlSkinComboBox::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == FDirList) FDirList = nullptr;
}

void TvlSkinDriveComboBox::DriveSelected() {
  const int index = ItemIndex();
  // Out-of-range or unselected indexes are ignored, so an empty list never reaches SetDrive.
  if (index >= 0 && index < static_cast<int>(FDrivePaths.size())) SetDrive(FDrivePaths[static_cast<std::size_t>(index)]);
}

TBitmap* TvlSkinDriveComboBox::DriveBitmap(int Index) const {
  return Index >= 0 && Index < static_cast<int>(FDriveBitmaps.size()) ? FDriveBitmaps[static_cast<std::size_t>(Index)]
                                                                        : nullptr;
}

void TvlSkinDriveComboBox::DrawDriveItem(TCanvas* Cnvs, int Index, const TRect& TxtRect) {
  if (Index < 0 || Index >= Items()->Count()) return;
  TBitmap* picture = DriveBitmap(Index);
  DrawPicture(Cnvs, picture, TxtRect.Left, TxtRect);
  // The text starts 6 pixels past the picture, or 6 pixels past the left edge when the drive kind
  // has no picture.
  const int x = TxtRect.Left + (picture ? picture->Width() : 0) + 6;
  Cnvs->Brush()->SetStyle(TBrushStyle::bsClear);
  // "Wg" measures the full line height. A 0..20 rect with 14-pixel text puts the text at Y = 10 -
  // 7 = 3.
  Cnvs->TextOut(x, (TxtRect.Top + TxtRect.Bottom) / 2 - Cnvs->TextHeight("Wg") / 2, Items()->Strings(Index));
}
