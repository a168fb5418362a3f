/*
 * Saves snapshots of the preview and keeps the snapshot menu in step with section [SnapShot] of
 * the options file. TSnapshotOptions reads the folder and type again on each call, makes the
 * folder, and writes back a default it had to substitute. A snapshot copies the shown bitmap,
 * reads folder and type, marks the menu, then writes to the first unused numbered name with the
 * chosen encoder. TSnapshots builds the popup menu, and every menu command and the snapshot
 * command run through Telling, which hands an Exception's message to ShowError when that hook is
 * set.
 */
#include "app/Snapshots.h"


#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/core/Exceptions.h"
#include "platform/graphics/Bitmap.h"
#include "platform/controls/Controls.h"
#include "platform/shell/DesktopOpener.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/GIFImage.h"
#include "platform/core/IniFiles.h"
#include "platform/windowing/Input.h"
#include "platform/graphics/JPEGImage.h"
#include "platform/graphics/PngImage.h"
#include "platform/core/SysUtils.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSection = "SnapShot";
constexpr const char* kDirKey = "Dir";
constexpr const char* kPictureKey = "Picture";
// What the options file answers for a key it does not hold.
constexpr const char* kMissing = "Error";

struct TTypeInfo {
  TSnapshotType Type;
  const char* Key;
  const char* Extension;
  const char* Caption;
};

// InfoOf and type_items_ index by the enum's value, so the rows must stay in enum order: stGIF is
// 2 and reads kTypes[2], the GIF row.
constexpr TTypeInfo kTypes[] = {
    {TSnapshotType::stBMP, "BMP", ".bmp", "BMP文件"},
    {TSnapshotType::stJPG, "JPG", ".jpg", "JPG文件"},
    {TSnapshotType::stGIF, "GIF", ".gif", "GIF文件"},
    {TSnapshotType::stPNG, "PNG", ".png", "PNG文件"},
};

const TTypeInfo& InfoOf(TSnapshotType Type) { return kTypes[static_cast<int>(Type)]; }

void MakeFolder(const std::string& Folder) {
  // A folder that cannot be made is used all the same: saving into it reports the error.
  if (!DirectoryExists(Folder)) ForceDirectories(Folder);
}

// Whether anything of that name is there (a dangling link too: writing through it would create
// a file somewhere else).
bool NameTaken(const std::string& Path) {
  // The error_code overload does not throw, and any lookup error makes the name count as free;
  // symlink_status looks at a link itself rather than its target.
  std::error_code error;
  const fs::file_status status = fs::symlink_status(Path, error);
  return !error && status.type() != fs::file_type::not_found;
}

}  // namespace

const char* SnapshotTypeKey(TSnapshotType Type) { return InfoOf(Type).Key; }
const char* SnapshotTypeExtension(TSnapshotType Type) { return InfoOf(Type).Extension; }
const char* SnapshotTypeCaption(TSnapshotType Type) { return InfoOf(Type).Caption; }

std::string DefaultSnapshotFolder() {
  // With HOME unset or empty the prefix is "", so the answer becomes "/Qirelo视频软件/快照" at the root.
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "") + "/Qirelo视频软件/快照";
}

// ---- Options ------------------------------------------------------------------------------------

TSnapshotOptions::TSnapshotOptions(std::string OptionsFile, std::string DefaultFolder,
                                   std::function<void(const std::string&)> Log)
    : options_file_(std::move(OptionsFile)),
      default_folder_(std::move(DefaultFolder)),
      log_(std::move(Log)),
      file_(options_file_, log_) {}

std::string TSnapshotOptions::ReadKey(const char* Key) const { return file_.Read(kSection, Key); }

void TSnapshotOptions::WriteBack(const char* Key, const std::string& Value) const {
  try {
    file_.Write(kSection, Key, Value);
  } catch (const Exception& E) {
    // Only Exception is caught and sent to the log (when there is one); the caller keeps using the
    // value it chose.
    if (log_) log_(E.Message);
  }
}

std::string TSnapshotOptions::Folder() const {
  const std::string stored = ReadKey(kDirKey);
  // An empty value and the file's "Error" answer for an absent key both fall through to the
  // default, which is created and then stored.
  if (!stored.empty() && stored != kMissing) {
    // A relative folder lies in the program's folder (where the options file is).
    const std::string folder = file_.PathFromFile(stored);
    MakeFolder(folder);
    return folder;
  }
  MakeFolder(default_folder_);
  WriteBack(kDirKey, default_folder_);
  return default_folder_;
}

TSnapshotType TSnapshotOptions::PictureType() const {
  const std::string stored = ReadKey(kPictureKey);
  for (const TTypeInfo& info : kTypes)
    if (stored == info.Key) return info.Type;
  WriteBack(kPictureKey, SnapshotTypeKey(TSnapshotType::stBMP));
  return TSnapshotType::stBMP;
}

void TSnapshotOptions::SetPictureType(TSnapshotType Type) const {
  // Unlike WriteBack, a refused write here propagates to the caller; the menu items route it
  // through Telling.
  file_.Write(kSection, kPictureKey, SnapshotTypeKey(Type));
}

void TSnapshotOptions::SetFolder(const std::string& Folder) const {
  file_.Write(kSection, kDirKey, Folder);
}

// ---- Files --------------------------------------------------------------------------------------

std::string SnapshotFileName(const std::string& Folder, const std::string& MovieFile, int N, TSnapshotType Type) {
  std::string name = Folder;
  // A separator is added only when missing, so an empty Folder gives "/". For example, "/v",
  // "/m/holiday.mp4", 3 and JPG give "/v/holiday_3.jpg"; stem drops only the last extension, so
  // "a.b.mp4" yields "a.b".
  if (name.empty() || name.back() != '/') name += '/';
  return name + fs::path(MovieFile).stem().string() + "_" + std::to_string(N) + SnapshotTypeExtension(Type);
}

std::string NextSnapshotFileName(const std::string& Folder, const std::string& MovieFile, TSnapshotType Type) {
  // The search starts again at 1 on each call and has no upper bound: with holiday_1.jpg and
  // holiday_2.jpg present, the answer is holiday_3.jpg after three lookups.
  for (int n = 1;; ++n) {
    std::string name = SnapshotFileName(Folder, MovieFile, n, Type);
    if (!NameTaken(name)) return name;
  }
}

std::string SnapshotFailedText(const std::string& Detail) {
  const auto has = [&](const char* Words) { return Detail.find(Words) != std::string::npos; };
  constexpr const char* kChooseFolder = "点击“设置”→“设置快照目录”选择";
  std::string reason, advice;
  // The tests look for system error texts inside Detail in this order, so a message naming both a
  // full disk and a denied permission is reported as a full disk. Anything unmatched gets the
  // generic reason.
  if (has("No space left on device") || has("Disk quota exceeded")) {
    reason = "磁盘空间不足";
    advice = std::string("请清理磁盘空间，或") + kChooseFolder + "其他目录，然后再试一次。";
  } else if (has("Permission denied") || has("Read-only file system") || has("Operation not permitted")) {
    reason = "快照目录不可写";
    advice = std::string("请") + kChooseFolder + "一个可以写入的目录，然后再试一次。";
  } else if (has("No such file or directory") || has("Not a directory")) {
    reason = "快照目录不存在，也无法创建";
    advice = std::string("请") + kChooseFolder + "一个已有的目录，然后再试一次。";
  } else {
    reason = "保存图片时出错";
    advice = std::string("请") + kChooseFolder + "其他目录，或在“快照保存类型”中换一种类型，然后再试一次。";
  }
  return "无法保存快照：" + reason + "。\n" + advice + "\n\n详细信息：\n" + Detail;
}

void SaveSnapshotPicture(TBitmap& Picture, TSnapshotType Type, const std::string& FileName) {
  std::unique_ptr<TGraphic> image;
  switch (Type) {
    case TSnapshotType::stBMP:
      // A BMP is written by the bitmap itself; the other types copy the bitmap into a fresh
      // encoder and save that.
      Picture.SaveToFile(FileName);
      return;
    case TSnapshotType::stJPG:
      image = std::make_unique<TJPEGImage>();
      break;
    case TSnapshotType::stGIF:
      image = std::make_unique<TGIFImage>();
      break;
    case TSnapshotType::stPNG:
      image = std::make_unique<TPngImage>();
      break;
  }
  image->Assign(&Picture);
  image->SaveToFile(FileName);
}

// ---- The snapshot commands ------------------------------------------------------------------------

TSnapshots::TSnapshots(std::string OptionsFile, TSnapshotHooks Hooks, std::string DefaultFolder)
    : options_(std::move(OptionsFile), std::move(DefaultFolder), Hooks.Log), hooks_(std::move(Hooks)) {
  // Building the menu here means Menu() and the item getters are valid from construction on.
  BuildMenu();
}

TSnapshots::~TSnapshots() = default;

void TSnapshots::BuildMenu() {
  menu_ = std::make_unique<TvlSkinPopupMenu>(nullptr);
  auto item = [this](TMenuItem* Parent, const std::string& Caption, std::function<void()> Action) {
    // Each item is created with the menu as its owner, so the raw pointers kept in the fields need
    // no deleting.
    auto* i = new TMenuItem(menu_.get());
    i->SetCaption(Caption);
    // The separator and the submenu header pass no action and so get no click handler.
    if (Action) i->OnClick = [Action = std::move(Action)](TObject*) { Action(); };
    Parent->Add(i);
    return i;
  };
  TMenuItem* root = menu_->Items();
  // With no Text, Telling shows the options file's own message unchanged.
  open_folder_item_ = item(root, "打开快照目录", [this] { Telling([this] { OpenSnapshotFolder(); }); });
  choose_folder_item_ = item(root, "设置快照目录", [this] { Telling([this] { ChooseSnapshotFolder(); }); });
  item(root, cLineCaption, nullptr);
  TMenuItem* types = item(root, "快照保存类型", nullptr);
  for (const TTypeInfo& info : kTypes) {
    TMenuItem* i =
        item(types, info.Caption, [this, type = info.Type] { Telling([this, type] { ChoosePictureType(type); }); });
    i->SetRadioItem(true);
    i->SetGroupIndex(1);
    type_items_[static_cast<int>(info.Type)] = i;
  }
  // BMP is only the mark until the menu opens or a snapshot is taken, since both reread the file.
  Mark(TSnapshotType::stBMP);
  // Whatever changed the file since, the menu shows the type the next snapshot takes.
  menu_->OnPopup = [this](TObject*) { MarkPictureType(); };
}

TMenuItem* TSnapshots::TypeItem(TSnapshotType Type) const { return type_items_[static_cast<int>(Type)]; }

void TSnapshots::Mark(TSnapshotType Type) { TypeItem(Type)->SetChecked(true); }

std::optional<std::string> TSnapshots::TakeSnapshot(TBitmap* Shown, const std::string& MovieFile) {
  TBitmap picture;
  if (Shown) picture.Assign(Shown);
  // Folder and type are read before the emptiness check, so even with no picture the folder is
  // created, defaults are written back and the menu mark is updated.
  const std::string folder = options_.Folder();
  const TSnapshotType type = options_.PictureType();
  Mark(type);
  if (picture.Width() == 0) return std::nullopt;
  std::string file = NextSnapshotFileName(folder, MovieFile, type);
  SaveSnapshotPicture(picture, type, file);
  return file;
}

void TSnapshots::SnapshotCommand(TBitmap* Shown, const std::string& MovieFile) {
  // Here, unlike the menu items, a failure reaches ShowError rewritten by SnapshotFailedText.
  Telling([&] { (void)TakeSnapshot(Shown, MovieFile); }, SnapshotFailedText);
}

void TSnapshots::Telling(const std::function<void()>& Command,
                         const std::function<std::string(const std::string&)>& Text) {
  // With no ShowError hook the command runs unguarded, and what it raises reaches the caller.
  if (!hooks_.ShowError) return Command();
  try {
    Command();
  } catch (const Exception& E) {
    // Only Exception is caught; other exception types propagate past the hook.
    hooks_.ShowError(Text ? Text(E.Message) : E.Message);
  }
}

void TSnapshots::PopupMenuAtCursor(TControl* Opener) {
  TPoint p{0, 0};
  GetCursorPos(&p);
  // A null opener, or one without a parent form, leaves the menu with no form to take its skin
  // from.
  menu_->FComponentForm = TWeak<TCustomForm>(Opener ? GetParentForm(Opener) : nullptr);
  menu_->Popup(p.X, p.Y);
}

void TSnapshots::MarkPictureType() { Mark(options_.PictureType()); }

void TSnapshots::OpenSnapshotFolder() { OpenWithDesktop(options_.Folder()); }

void TSnapshots::ChooseSnapshotFolder() {
  if (!hooks_.ChooseFolder) return;
  const std::optional<std::string> chosen = hooks_.ChooseFolder();
  // A cancelled dialog or a folder that does not exist changes nothing; this path never creates
  // the folder.
  if (chosen && DirectoryExists(*chosen)) options_.SetFolder(*chosen);
}

void TSnapshots::ChoosePictureType(TSnapshotType Type) {
  options_.SetPictureType(Type);
  Mark(Type);
}
