/*
 * Holds the working skin: decodes it from an INI description with BMP files or from an inflated
 * payload, checks it, and tells the application's forms when it changes. Each load builds a
 * complete TvlSkinContent aside, with pictures, form info, window sections, colours and the object
 * and control lists, dropping elements whose values were refused. Only then does ReplaceSkin move
 * it into the component, between WM_vlSkinChangeBegin and WM_vlSkinChangeEnd sent to the forms.
 * The same content is written back as an INI description, as BMP files, or through
 * TvlCompressedStoredSkin as a compressed file. Links to a stored skin, a skin list and resource
 * strings are watched with free notifications and cleared when those components are freed.
 */
#include "lib/data/vlSkinData.h"

#include <cstring>

#include "lib/data/vlCompressedSkin.h"
#include "lib/data/vlResourceStrData.h"
#include "lib/data/vlconst.h"
#include "platform/graphics/BmpCodec.h"
#include "platform/core/Exceptions.h"
#include "platform/controls/Forms.h"
#include "platform/core/IniFiles.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/core/SysUtils.h"

// ---- form directory ----

TvlFormDirectory& vlFormDirectory() {
  // The screen's forms that have a window, in the screen's order; a form without a window has
  // nothing to repaint and is not made to create one.
  static TvlFormDirectory directory{
      [] {
        std::vector<TvlScreenForm> forms;
        TScreen* screen = Screen();
        for (int i = 0; i < screen->FormCount(); ++i) {
          TCustomForm* form = screen->Forms(i);
          if (form->HandleAllocated()) forms.push_back({form->Handle(), form->ClassName()});
        }
        return forms;
      },
      [](TComponent* Component) -> HWND {
        // A component that is not a form, or a form without a window, gives nullptr, and
        // SendSkinDataMessage then skips its owner-first step.
        auto* form = dynamic_cast<TCustomForm*>(Component);
        return form && form->HandleAllocated() ? form->Handle() : nullptr;
      },
      [](HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam) { return SendMessage(Wnd, Msg, wParam, lParam); },
  };
  // One directory for the process, built on first use; its three functions list the windowed
  // forms, find a component's form window and deliver a message synchronously through SendMessage.
  return directory;
}

// ---- pictures ----

std::size_t vlReadSkinBitmap(TBitmap* Bitmap, const std::uint8_t* Data, std::size_t Size) {
  // Returns how many bytes the BMP file took, so PayloadReader can step to the next of several
  // files stored back to back.
  std::size_t consumed = 0;
  bmp::Image image = bmp::Decode(Data, Size, &consumed);
  // A 32-bit source keeps its fourth byte as alpha; any other source becomes a 24-bit bitmap and
  // drops that byte, so a two-pixel row of 8 decoded bytes becomes 6.
  const bool alpha = image.bitsPerPixel == 32;
  Bitmap->SetPixelFormat(alpha ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
  Bitmap->SetSize(image.width, image.height);
  for (int y = 0; y < image.height; ++y) {
    auto* row = static_cast<std::uint8_t*>(Bitmap->ScanLine(y));
    // Decoded pixels are four bytes each, so source row y starts at y * width * 4.
    const std::uint8_t* src = image.bgra.data() + static_cast<std::size_t>(y) * image.width * 4;
    if (alpha) {
      std::memcpy(row, src, static_cast<std::size_t>(image.width) * 4);
    } else {
      for (int x = 0; x < image.width; ++x) {
        row[x * 3] = src[x * 4];
        row[x * 3 + 1] = src[x * 4 + 1];
        row[x * 3 + 2] = src[x * 4 + 2];
      }
    }
  }
  return consumed;
}

void vlWriteSkinBitmap(TBitmap* Bitmap, TStream* Stream) {
  TBitmap copy;
  TBitmap* source = Bitmap;
  const bool rgb = Bitmap->PixelFormat() == TPixelFormat::pf24bit;
  // Other pixel formats are converted to 32 bits on a copy, so the caller's bitmap keeps its
  // format.
  if (!rgb && Bitmap->PixelFormat() != TPixelFormat::pf32bit && Bitmap->PixelFormat() != TPixelFormat::pfDevice) {
    copy.Assign(Bitmap);
    copy.SetPixelFormat(TPixelFormat::pf32bit);
    source = &copy;
  }
  bmp::Image image;
  image.width = source->Width();
  image.height = source->Height();
  // Only 24-bit sources become 24-bit BMPs; all others, device format included, are written as
  // 32-bit with their rows taken as four bytes per pixel.
  image.bitsPerPixel = rgb ? 24 : 32;
  image.bgra.resize(static_cast<std::size_t>(image.width) * image.height * 4);
  for (int y = 0; y < image.height; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(source->ScanLine(y));
    std::uint8_t* dst = image.bgra.data() + static_cast<std::size_t>(y) * image.width * 4;
    if (rgb) {
      for (int x = 0; x < image.width; ++x) {
        dst[x * 4] = row[x * 3];
        dst[x * 4 + 1] = row[x * 3 + 1];
        dst[x * 4 + 2] = row[x * 3 + 2];
      }
    } else {
      std::memcpy(dst, row, static_cast<std::size_t>(image.width) * 4);
    }
  }
  const std::vector<std::uint8_t> bytes = bmp::Encode(image);
  Stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

void vlLoadSkinBitmapFile(TBitmap* Bitmap, const std::string& FileName) {
  TMemoryStream file;
  file.LoadFromFile(FileName);
  // The consumed count is not needed here, so bytes after the first BMP image are ignored.
  vlReadSkinBitmap(Bitmap, static_cast<const std::uint8_t*>(file.Memory()), static_cast<std::size_t>(file.Size()));
}

void vlCheckPictureName(const std::string& Name) {
  // Refusing empty names, dot names, either slash and NUL keeps folder + Name pointing at a file
  // directly inside the skin's folder; every picture read or write by name calls this first.
  if (Name.empty() || Name == "." || Name == ".." || Name.find('/') != std::string::npos ||
      Name.find('\\') != std::string::npos || Name.find('\0') != std::string::npos)
    throw EFOpenError("Invalid picture file name \"" + Name + "\" in the skin description");
}

// ---- description sections ----

void SplitObjectEntry(const std::string& Entry, std::string& IDName, std::string& TypeWord) {
  // Splits at the first colon: "button1:button" gives ID "button1" and word "button", "a:b:c"
  // gives "a" and "b:c", and an entry without a colon gives two empty strings.
  const std::size_t colon = Entry.find(':');
  if (colon == std::string::npos) {
    IDName.clear();
    TypeWord.clear();
    return;
  }
  IDName = Entry.substr(0, colon);
  TypeWord = Entry.substr(colon + 1);
}

// Every owned part is allocated here, so the rest of the code dereferences them without null
// checks.
TvlSkinContent::TvlSkinContent()
    : FSkinColors(std::make_unique<TvlSkinColors>()),
      PopupWindow(std::make_unique<TvlDataSkinPopupWindow>()),
      LayerFrame(std::make_unique<TvlDataSkinLayerFrame>()),
      HintWindow(std::make_unique<TvlDataSkinHintWindow>()),
      FPicture(std::make_unique<TBitmap>()),
      FInActivePicture(std::make_unique<TBitmap>()),
      FMask(std::make_unique<TBitmap>()),
      FActivePicturesNames(std::make_unique<TStringList>()) {}

// Moves hand the owned parts over, which lets ClearedSkin return a skin by value and ReplaceSkin
// move a fully built one in.
TvlSkinContent::TvlSkinContent(TvlSkinContent&&) noexcept = default;
TvlSkinContent& TvlSkinContent::operator=(TvlSkinContent&&) noexcept = default;
TvlSkinContent::~TvlSkinContent() = default;

// One key table serves both ReadFormInfo and WriteFormInfo, so names and defaults agree in both
// directions; the two background picture indexes default to -1.
void TvlSkinContent::BindFormInfoKeys(TvlSkinKeys& Keys) {
  Keys.Add("lefttoppoint", LTPoint);
  Keys.Add("righttoppoint", RTPoint);
  Keys.Add("leftbottompoint", LBPoint);
  Keys.Add("rightbottompoint", RBPoint);
  Keys.Add("clientrect", ClRect);
  Keys.Add("bgpictureindex", BGPictureIndex, -1);
  Keys.Add("mdibgpictureindex", MDIBGPictureIndex, -1);
  Keys.Add("leftstretch", LeftStretch);
  Keys.Add("rightstretch", RightStretch);
  Keys.Add("topstretch", TopStretch);
  Keys.Add("bottomstretch", BottomStretch);
  Keys.Add("stretcheffect", StretchEffect);
  Keys.Add("stretchtype", StretchType);
  Keys.Add("mdibgstretcheffect", MDIBGStretchEffect);
  Keys.Add("mdibgstretchtype", MDIBGStretchType);
  Keys.Add("maskrectarea", MaskRectArea);
  Keys.Add("hittestlefttoppoint", HitTestLTPoint);
  Keys.Add("hittestrighttoppoint", HitTestRTPoint);
  Keys.Add("hittestleftbottompoint", HitTestLBPoint);
  Keys.Add("hittestrightbottompoint", HitTestRBPoint);
  Keys.Add("buttonsrect", ButtonsRect);
  Keys.Add("captionrect", CaptionRect);
  Keys.Add("buttonsoffset", ButtonsOffset);
  Keys.Add("buttonsinleft", CapButtonsInLeft);
  Keys.Add("mainmenupopupup", MainMenuPopupUp);
  Keys.Add("borderwidth", BorderW);
  Keys.Add("autorenderinginactiveimage", AutoRenderingInActiveImage);
  Keys.Add("inactiveeffect", InActiveEffect);
  Keys.Add("formminwidth", FormMinWidth);
  Keys.Add("mditabstransparent", MDITabsTransparent);
  Keys.Add("mainmenubartransparent", MainMenuBarTransparent);
}

void TvlSkinContent::ReadFormInfo(TCustomIniFile* IniFile) {
  TvlSkinKeys keys;
  BindFormInfoKeys(keys);
  keys.Read(IniFile, "FORMINFO");
  // Mask geometry is adjusted only when the skin names a mask picture.
  if (!FMaskName.empty()) {
    // A mask area without width or height takes the client rect; otherwise it is widened to cover
    // it, so mask 10,10,90,90 with client rect 5,20,95,80 becomes 5,10,95,90.
    if (MaskRectArea.Width() <= 0 || MaskRectArea.Height() <= 0) {
      MaskRectArea = ClRect;
    } else {
      MaskRectArea.Left = std::min(MaskRectArea.Left, ClRect.Left);
      MaskRectArea.Top = std::min(MaskRectArea.Top, ClRect.Top);
      MaskRectArea.Right = std::max(MaskRectArea.Right, ClRect.Right);
      MaskRectArea.Bottom = std::max(MaskRectArea.Bottom, ClRect.Bottom);
    }
    // A hit-test corner with either coordinate 0 takes the matching frame corner.
    auto fallback = [](TPoint& hit, TPoint corner) {
      if (hit.X == 0 || hit.Y == 0) hit = corner;
    };
    fallback(HitTestLTPoint, LTPoint);
    fallback(HitTestRTPoint, RTPoint);
    fallback(HitTestLBPoint, LBPoint);
    fallback(HitTestRBPoint, RBPoint);
  }
  // Clamping happens only when bottom-right and top-left differ on both axes; each corner is then
  // moved to the inner side of the client rect's edges, so top-left 3,4 with client left 10 and
  // top 20 becomes 10,20.
  if (RBPoint.X != LTPoint.X && RBPoint.Y != LTPoint.Y) {
    LTPoint.X = std::max(LTPoint.X, ClRect.Left);
    LTPoint.Y = std::max(LTPoint.Y, ClRect.Top);
    RTPoint.X = std::min(RTPoint.X, ClRect.Right);
    RTPoint.Y = std::max(RTPoint.Y, ClRect.Top);
    LBPoint.X = std::max(LBPoint.X, ClRect.Left);
    LBPoint.Y = std::min(LBPoint.Y, ClRect.Bottom);
    RBPoint.X = std::min(RBPoint.X, ClRect.Right);
    RBPoint.Y = std::min(RBPoint.Y, ClRect.Bottom);
  }
}

void TvlSkinContent::WriteFormInfo(TCustomIniFile* IniFile) {
  TvlSkinKeys keys;
  BindFormInfoKeys(keys);
  keys.Write(IniFile, "FORMINFO");
}

namespace {

// Entries "0" .. count-1 of a list section, bounded by the numbered keys actually present.
int ListCount(TCustomIniFile* IniFile, const std::string& Section) {
  const int count = ReadIniInteger(IniFile, Section, "count", 0);
  // A missing or non-positive count gives no entries, and a count above the numbered keys is cut
  // down to them.
  if (count <= 0) return 0;
  return std::min(count, vlHighestNumberedKey(IniFile, Section));
}

template <typename List, typename Create>
void ReadList(TCustomIniFile* IniFile, const std::string& Section, List& list, Create create) {
  const int count = ListCount(IniFile, Section);
  std::string name, word;
  for (int i = 0; i < count; ++i) {
    SplitObjectEntry(IniFile->ReadString(Section, std::to_string(i), ""), name, word);
    auto description = create(word, name);
    if (!description) continue;  // a kind this library does not know
    // The refusal counter is sampled around each element's load; any increase means one of its
    // values was refused.
    const std::uint64_t refusedBefore = vlSkinRefusalCount();
    description->LoadFromFile(IniFile);
    // An element with a refused value is left out: its controls draw their built-in look.
    if (vlSkinRefusalCount() != refusedBefore) continue;
    list.push_back(std::move(description));
  }
}

template <typename List, typename WordOf>
void WriteList(TCustomIniFile* IniFile, const std::string& Section, List& list, WordOf wordOf) {
  // Erased first so entries from a longer earlier list do not survive; each entry is written as
  // ID:word, the form SplitObjectEntry reads back.
  IniFile->EraseSection(Section);
  IniFile->WriteInteger(Section, "count", static_cast<int>(list.size()));
  for (std::size_t i = 0; i < list.size(); ++i) {
    IniFile->WriteString(Section, std::to_string(i), list[i]->IDName + ":" + std::string(wordOf(list[i].get())));
    list[i]->SaveToFile(IniFile);
  }
}

}  // namespace

void TvlSkinContent::ReadSkinObjects(TCustomIniFile* IniFile) {
  ReadList(IniFile, "SKINOBJECTS", ObjectList, vlCreateObjectDescription);
}

void TvlSkinContent::ReadSkinControls(TCustomIniFile* IniFile) {
  ReadList(IniFile, "SKINCONTROLS", CtrlList, vlCreateControlDescription);
}

void TvlSkinContent::WriteSkinObjects(TCustomIniFile* IniFile) {
  WriteList(IniFile, "SKINOBJECTS", ObjectList, vlObjectTypeWord);
}

void TvlSkinContent::WriteSkinControls(TCustomIniFile* IniFile) {
  WriteList(IniFile, "SKINCONTROLS", CtrlList, vlControlTypeWord);
}

void TvlSkinContent::WriteActivePictureList(TCustomIniFile* IniFile) {
  WriteIniStrings(IniFile, "PICTURES", "activepictures", FActivePicturesNames.get());
}

void TvlSkinContent::ReadVersionAndPictureNames(TCustomIniFile* IniFile) {
  // Missing keys read as empty strings; the picture names decide which files LoadFromFile opens,
  // and FMaskName decides whether ReadFormInfo adjusts mask geometry.
  SkinName = IniFile->ReadString("VERSION", "skinname", "");
  SkinAuthor = IniFile->ReadString("VERSION", "skinauthor", "");
  AuthorEmail = IniFile->ReadString("VERSION", "authoremail", "");
  AuthorURL = IniFile->ReadString("VERSION", "authorurl", "");
  SkinComments = IniFile->ReadString("VERSION", "skincomments", "");
  FPictureName = IniFile->ReadString("PICTURES", "picture", "");
  FInActivePictureName = IniFile->ReadString("PICTURES", "inactivepicture", "");
  FMaskName = IniFile->ReadString("PICTURES", "mask", "");
}

namespace {

// Reads a popup, layer or hint window; one that refused a value is left at its defaults
// (no picture).
template <typename Window>
void ReadWindowSection(TCustomIniFile* IniFile, std::unique_ptr<Window>& Target) {
  const std::uint64_t refusedBefore = vlSkinRefusalCount();
  Target->LoadFromFile(IniFile);
  // A fresh default window replaces the partly loaded one, so values read before the refusal do
  // not remain.
  if (vlSkinRefusalCount() != refusedBefore) Target = std::make_unique<Window>();
}

}  // namespace

// Both loaders run ReadVersionAndPictureNames before this, which ReadFormInfo relies on because it
// tests FMaskName.
void TvlSkinContent::ReadSections(TCustomIniFile* IniFile) {
  ReadFormInfo(IniFile);
  ReadWindowSection(IniFile, PopupWindow);
  ReadWindowSection(IniFile, LayerFrame);
  ReadWindowSection(IniFile, HintWindow);
  FSkinColors->LoadFromFile(IniFile);
  ReadSkinObjects(IniFile);
  ReadSkinControls(IniFile);
}

void TvlSkinContent::DropElementsOutsidePictures() {
  std::erase_if(CtrlList, [&](const std::unique_ptr<TvlDataSkinControl>& control) {
    const std::int32_t index = control->PictureIndex;
    // Only controls whose picture index names an existing active picture are checked; all others
    // are kept.
    if (index < 0 || index >= static_cast<std::int32_t>(FActivePictures.size())) return false;
    const TBitmap* picture = FActivePictures[static_cast<std::size_t>(index)].get();
    const TRect& r = control->SkinRect;
    // The rect must lie inside its picture: with a 100 x 50 picture, 0,0,100,50 is kept while
    // 0,0,101,50 is removed and reported as a refusal.
    if (r.Left >= 0 && r.Top >= 0 && r.Right <= picture->Width() && r.Bottom <= picture->Height()) return false;
    vlReportSkinRefusal(control->IDName, "skinrect",
                        std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
                            std::to_string(r.Bottom) + " lies outside picture " + std::to_string(index) + " (" +
                            std::to_string(picture->Width()) + " x " + std::to_string(picture->Height()) + ")");
    return true;
  });
}

void TvlSkinContent::WriteSkinDescription(TCustomIniFile* IniFile) {
  // Each section is erased before it is rewritten, so keys the skin no longer holds do not remain
  // in a reused file; the version key is always written as 1.
  IniFile->EraseSection("VERSION");
  IniFile->WriteInteger("VERSION", "ver", 1);
  IniFile->WriteString("VERSION", "skinname", SkinName);
  IniFile->WriteString("VERSION", "skinauthor", SkinAuthor);
  IniFile->WriteString("VERSION", "authoremail", AuthorEmail);
  IniFile->WriteString("VERSION", "authorurl", AuthorURL);
  IniFile->WriteString("VERSION", "skincomments", SkinComments);
  IniFile->EraseSection("PICTURES");
  IniFile->WriteString("PICTURES", "picture", FPictureName);
  IniFile->WriteString("PICTURES", "inactivepicture", FInActivePictureName);
  IniFile->WriteString("PICTURES", "mask", FMaskName);
  WriteActivePictureList(IniFile);
  IniFile->EraseSection("FORMINFO");
  WriteFormInfo(IniFile);
  PopupWindow->SaveToFile(IniFile);
  LayerFrame->SaveToFile(IniFile);
  HintWindow->SaveToFile(IniFile);
  IniFile->EraseSection("SKINCOLORS");
  FSkinColors->SaveToFile(IniFile);
  WriteSkinObjects(IniFile);
  WriteSkinControls(IniFile);
}

// ---- the component ----

namespace {

// A fresh, cleared skin: what ClearAll leaves (system colours, no pictures).
TvlSkinContent ClearedSkin() {
  TvlSkinContent skin;
  skin.FSkinColors->SetColorsToDefault();
  return skin;
}

// Bounds-checked reading of an inflated payload.
class PayloadReader {
 public:
  PayloadReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::int32_t Int32() {
    // Little-endian like the container's ReadInt32, with the bytes left checked first.
    Need(4);
    std::uint32_t v = static_cast<std::uint32_t>(data_[pos_]) | static_cast<std::uint32_t>(data_[pos_ + 1]) << 8 |
                      static_cast<std::uint32_t>(data_[pos_ + 2]) << 16 |
                      static_cast<std::uint32_t>(data_[pos_ + 3]) << 24;
    pos_ += 4;
    return static_cast<std::int32_t>(v);
  }
  std::uint8_t Byte() {
    Need(1);
    return data_[pos_++];
  }
  // Advances by the bytes vlReadSkinBitmap reports, so pictures stored back to back are read in
  // turn.
  void Bitmap(TBitmap* bitmap) { pos_ += vlReadSkinBitmap(bitmap, data_ + pos_, size_ - pos_); }
  void FlaggedBitmap(TBitmap* bitmap) {
    // Any nonzero flag means an empty slot with no bytes after it, and the target bitmap is
    // cleared.
    if (Byte() != 0) {
      bitmap->SetSize(0, 0);
      return;
    }
    Bitmap(bitmap);
  }
  [[nodiscard]] std::size_t Left() const { return size_ - pos_; }
  [[nodiscard]] const std::uint8_t* Here() const { return data_ + pos_; }

 private:
  void Need(std::size_t n) const {
    // Compares the bytes left with n, so a payload cut short raises EReadError instead of reading
    // past its end.
    if (size_ - pos_ < n) throw EReadError("Skin data is truncated");
  }
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// The smallest a BMP file can be: its 14-byte file header and a 12-byte core header.
constexpr std::size_t kMinBmpLength = 26;

TvlSkinContent DecodePayload(const std::uint8_t* data, std::size_t size) {
  PayloadReader in(data, size);
  const std::int32_t version = in.Int32();
  // Unlike the container, where a newer version gives an empty skin, a payload version of 4 or
  // more raises here, before the current skin is touched.
  if (version >= 4) throw EReadError("Unsupported skin version " + std::to_string(version));
  TvlSkinContent skin = ClearedSkin();
  in.FlaggedBitmap(skin.FPicture.get());
  in.FlaggedBitmap(skin.FInActivePicture.get());
  in.FlaggedBitmap(skin.FMask.get());
  // Version 2 payloads carry two extra flagged pictures that are read past and discarded.
  if (version == 2) {
    TBitmap dropped;
    in.FlaggedBitmap(&dropped);
    in.FlaggedBitmap(&dropped);
  }
  const std::int32_t count = in.Int32();
  if (count > 0) {
    // Each picture takes at least kMinBmpLength bytes, so 260 bytes left allow at most 10; a
    // larger count is refused before the reserve below allocates for it.
    if (static_cast<std::uint64_t>(count) > in.Left() / kMinBmpLength)
      throw EReadError("Skin picture count " + std::to_string(count) + " exceeds the data");
    skin.FActivePictures.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
      auto bitmap = std::make_unique<TBitmap>();
      in.Bitmap(bitmap.get());
      skin.FActivePictures.push_back(std::move(bitmap));
    }
  }
  TCustomMemoryStream text;
  // All bytes after the last picture are the description text.
  text.SetPointer(in.Here(), static_cast<std::int64_t>(in.Left()));
  TStringList lines;
  lines.LoadFromStream(&text);
  TMemIniFile ini("");
  ini.SetStrings(&lines);
  // The names come from the description even though the pictures came from the payload;
  // StoreToDisk pairs them by position.
  skin.ReadVersionAndPictureNames(&ini);
  ReadIniStrings(&ini, "PICTURES", "activepictures", skin.FActivePicturesNames.get());
  skin.ReadSections(&ini);
  skin.DropElementsOutsidePictures();
  return skin;
}

}  // namespace

TvlSkinData::TvlSkinData(TComponent* AOwner) : TComponent(AOwner) {}

TvlSkinData::~TvlSkinData() {
  Empty = true;
  ClearObjects();
}

bool TvlSkinData::Designing() const { return ComponentState().Contains(TComponentStateFlag::csDesigning); }

// Linear search; the first element with the name wins, and -1 means none.
int TvlSkinData::GetIndex(const std::string& AIDName) const {
  for (std::size_t i = 0; i < ObjectList.size(); ++i)
    if (ObjectList[i]->IDName == AIDName) return static_cast<int>(i);
  return -1;
}

int TvlSkinData::GetControlIndex(const std::string& AIDName) const {
  for (std::size_t i = 0; i < CtrlList.size(); ++i)
    if (CtrlList[i]->IDName == AIDName) return static_cast<int>(i);
  return -1;
}

void TvlSkinData::SendSkinDataMessage(UINT M) {
  TvlFormDirectory& forms = vlFormDirectory();
  // Every message carries this component as wParam and vlSkinMessageLParam as lParam.
  const auto wParam = reinterpret_cast<WPARAM>(this);
  HWND owner = nullptr;
  // Without layered borders the owner form, if it has a window, is told first and then skipped in
  // the pass over all forms, so it receives each message once.
  if (!FShowLayeredBorders && Owner()) {
    owner = forms.FormHandle(Owner());
    if (owner) forms.Send(owner, M, wParam, vlSkinMessageLParam);
  }
  std::vector<HWND> handles;
  for (const TvlScreenForm& form : forms.ScreenForms()) {
    if (owner && form.Handle == owner) continue;
    // Layer windows are left out of the broadcast.
    if (form.ClassName == "TvlFormLayerWindow") continue;
    handles.push_back(form.Handle);
  }
  // With layered borders and a layer picture, forms are told in reverse screen order; otherwise in
  // screen order.
  if (FShowLayeredBorders && LayerFrame->PictureIndex != -1) {
    for (auto it = handles.rbegin(); it != handles.rend(); ++it) forms.Send(*it, M, wParam, vlSkinMessageLParam);
  } else {
    for (HWND h : handles) forms.Send(h, M, wParam, vlSkinMessageLParam);
  }
}

void TvlSkinData::ReplaceSkin(TvlSkinContent&& NewSkin) {
  // The new skin is complete before anything is sent, so a load that throws never reaches the
  // forms; Empty is true during the swap, and ChangeSkinDataProcess stays set until
  // WM_vlSkinChanged has gone out.
  Empty = true;
  ChangeSkinDataProcess = true;
  SendSkinDataMessage(WM_vlSkinChangeBegin);
  // Assigns only the TvlSkinContent part, moving in the new pictures, lists and settings while the
  // component's own fields stay as they were.
  static_cast<TvlSkinContent&>(*this) = std::move(NewSkin);
  ForgetMissing();
  Empty = false;
  SendSkinDataMessage(WM_vlSkinChanged);
  ChangeSkinDataProcess = false;
  SendSkinDataMessage(WM_vlSkinChangeEnd);
}

void TvlSkinData::LoadCompressedStoredSkin(TvlCompressedStoredSkin* AStoredSkin) {
  // A missing or empty stored skin leaves the current skin as it is.
  if (!AStoredSkin || AStoredSkin->Empty()) return;
  TMemoryStream payload;
  // Decompression and decoding both finish before ReplaceSkin, so a corrupt or oversized stored
  // skin raises without changing the current skin.
  AStoredSkin->DeCompressToStream(&payload);
  ReplaceSkin(DecodePayload(static_cast<const std::uint8_t*>(payload.Memory()),
                            static_cast<std::size_t>(payload.Size())));
}

void TvlSkinData::LoadFromFile(const std::string& FileName) {
  TMemIniFile ini(FileName);
  // A file that is not a skin description changes nothing.
  if (!IsSkinIniFile(&ini)) return;
  const std::string folder = ExtractFilePath(FileName);
  // Everything is built in a separate cleared skin, so a missing picture file or a rejected name
  // raises before the current skin is replaced.
  TvlSkinContent skin = ClearedSkin();
  skin.ReadVersionAndPictureNames(&ini);
  auto loadFrame = [&](TBitmap* bitmap, const std::string& name) {
    if (name.empty()) return;
    vlCheckPictureName(name);
    vlLoadSkinBitmapFile(bitmap, folder + name);
  };
  loadFrame(skin.FPicture.get(), skin.FPictureName);
  loadFrame(skin.FInActivePicture.get(), skin.FInActivePictureName);
  loadFrame(skin.FMask.get(), skin.FMaskName);
  ReadIniStrings(&ini, "PICTURES", "activepictures", skin.FActivePicturesNames.get());
  // Active pictures keep the order in which the description names them, which is the order
  // PictureIndex values refer to.
  for (int i = 0; i < skin.FActivePicturesNames->Count(); ++i) {
    const std::string name = skin.FActivePicturesNames->Strings(i);
    vlCheckPictureName(name);
    auto bitmap = std::make_unique<TBitmap>();
    vlLoadSkinBitmapFile(bitmap.get(), folder + name);
    skin.FActivePictures.push_back(std::move(bitmap));
  }
  skin.ReadSections(&ini);
  skin.DropElementsOutsidePictures();
  ReplaceSkin(std::move(skin));
}

void TvlSkinData::SaveToFile(const std::string& FileName) {
  TMemIniFile ini(FileName);
  WriteSkinDescription(&ini);
  ini.UpdateFile();
}

void TvlSkinData::StoreToDisk(const std::string& AFileName) {
  SaveToFile(AFileName);
  const std::string folder = ExtractFilePath(AFileName);
  auto store = [&](TBitmap* bitmap, const std::string& name) {
    // Empty pictures are skipped, and each name is checked before it is joined to the
    // description's folder.
    if (bitmap->Empty()) return;
    vlCheckPictureName(name);
    TMemoryStream bytes;
    vlWriteSkinBitmap(bitmap, &bytes);
    bytes.SaveToFile(folder + name);
  };
  store(FPicture.get(), FPictureName);
  store(FInActivePicture.get(), FInActivePictureName);
  store(FMask.get(), FMaskName);
  // A description may name fewer pictures than the skin holds; the unnamed ones are not stored.
  const int named = std::min<int>(FActivePicturesNames->Count(), static_cast<int>(FActivePictures.size()));
  for (int i = 0; i < named; ++i) store(FActivePictures[i].get(), FActivePicturesNames->Strings(i));
}

void TvlSkinData::LoadFromCompressedFile(const std::string& FileName) {
  // A temporary stored skin reads the container; a version above 3 leaves it empty, and the
  // current skin stays.
  auto stored = std::make_unique<TvlCompressedStoredSkin>(nullptr);
  stored->LoadFromCompressFile(FileName);
  if (!stored->Empty()) LoadCompressedStoredSkin(stored.get());
}

void TvlSkinData::SaveToCompressedFile(const std::string& FileName) {
  auto stored = std::make_unique<TvlCompressedStoredSkin>(nullptr);
  stored->LoadFromSkinData(this);
  stored->SaveToCompressFile(FileName);
}

void TvlSkinData::AddBitMap(const std::string& FileName) {
  // The picture is loaded before anything is added, so a failed read changes neither list; name
  // and picture are then appended together, keeping their indexes paired.
  auto bitmap = std::make_unique<TBitmap>();
  vlLoadSkinBitmapFile(bitmap.get(), FileName);
  FActivePicturesNames->Add(ExtractFileName(FileName));
  FActivePictures.push_back(std::move(bitmap));
}

void TvlSkinData::DeleteBitMap(int Index) {
  if (Index < 0 || Index >= static_cast<int>(FActivePictures.size()))
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  // Names can be fewer than pictures, so a name is removed only when one exists at that index.
  if (Index < FActivePicturesNames->Count()) FActivePicturesNames->Delete(Index);
  FActivePictures.erase(FActivePictures.begin() + Index);
}

void TvlSkinData::ClearObjects() {
  ObjectList.clear();
  CtrlList.clear();
  FActivePictures.clear();
  // With no pictures left, the window picture indexes go back to -1.
  LayerFrame->PictureIndex = -1;
  PopupWindow->WindowPictureIndex = -1;
  HintWindow->WindowPictureIndex = -1;
  FActivePicturesNames->Clear();
  FSkinColors->SetColorsToDefault();
}

void TvlSkinData::ClearAll() {
  ClearObjects();
  FPicture->SetSize(0, 0);
  FInActivePicture->SetSize(0, 0);
  FMask->SetSize(0, 0);
  FPictureName.clear();
  FInActivePictureName.clear();
  FMaskName.clear();
  ForgetMissing();
  // Empty is set last, and no form is told here, unlike ClearSkin.
  Empty = true;
}

void TvlSkinData::ClearSkin() {
  // Unlike ReplaceSkin, ChangeSkinDataProcess is not set, and the three messages follow one
  // another after the skin is already cleared.
  ClearAll();
  SendSkinDataMessage(WM_vlSkinChangeBegin);
  SendSkinDataMessage(WM_vlSkinChanged);
  SendSkinDataMessage(WM_vlSkinChangeEnd);
}

// ---- properties ----

void TvlSkinData::Watch(TComponent* Old, TComponent* New) {
  // The old component's notification is dropped only when another one replaces it, and the new one
  // is watched so Notification can clear the pointer when it is freed.
  if (Old && Old != New) Old->RemoveFreeNotification(this);
  if (New) New->FreeNotification(this);
}

void TvlSkinData::SetSkinnableForm(bool Value) {
  if (FSkinnableForm == Value) return;
  FSkinnableForm = Value;
  // No message is sent while designing or while the form is still loading.
  if (!Designing() && !ComponentState().Contains(TComponentStateFlag::csLoading))
    SendSkinDataMessage(WM_vlSkinnableFormChanged);
}

void TvlSkinData::SetShowLayeredBorders(bool Value) {
  if (FShowLayeredBorders == Value) return;
  FShowLayeredBorders = Value;
  if (!Designing() && !ComponentState().Contains(TComponentStateFlag::csLoading))
    SendSkinDataMessage(WM_vlLayeredBordersChanged);
}

void TvlSkinData::LoadSkinListItem(int Index) {
  // GetItem raises EListError for an index outside the list.
  LoadCompressedStoredSkin(FCompressedSkinList->Skins()->GetItem(Index)->Skin());
}

void TvlSkinData::SetSkinList(TvlCompressedSkinList* Value) {
  Watch(FCompressedSkinList, Value);
  FCompressedSkinList = Value;
  // At run time the item at the current index is loaded as soon as a list is set; an index outside
  // the list loads nothing.
  if (!Designing() && Value && FCompressedSkinIndex >= 0 && FCompressedSkinIndex < Value->Skins()->Count())
    LoadSkinListItem(FCompressedSkinIndex);
}

void TvlSkinData::SetSkinIndex(int Value) {
  if (Value == FCompressedSkinIndex) return;
  // Without a list the index is only stored, and SetSkinList loads it once a list is set.
  if (!FCompressedSkinList) {
    FCompressedSkinIndex = Value;
    return;
  }
  // An index outside the list is ignored and the old index kept.
  if (Value < 0 || Value >= FCompressedSkinList->Skins()->Count()) return;
  if (Designing()) {
    FCompressedSkinIndex = Value;
    return;
  }
  // The index names the loaded skin, so it changes only when the load succeeded.
  LoadSkinListItem(Value);
  FCompressedSkinIndex = Value;
}

void TvlSkinData::SetCompressedStoredSkin(TvlCompressedStoredSkin* Value) {
  Watch(FCompressedStoredSkin, Value);
  FCompressedStoredSkin = Value;
  if (!Designing() && Value) LoadCompressedStoredSkin(Value);
}

void TvlSkinData::SetResourceStrData(TvlResourceStrData* Value) {
  Watch(FResourceStrData, Value);
  FResourceStrData = Value;
  // Forms are told at run time even when Value is null.
  if (!Designing()) SendSkinDataMessage(WM_vlResourceStringsChanged);
}

void TvlSkinData::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  // Each link that names the freed component is cleared, so none of them is left pointing at it.
  if (AComponent == FCompressedStoredSkin) FCompressedStoredSkin = nullptr;
  if (AComponent == FResourceStrData) FResourceStrData = nullptr;
  if (AComponent == FCompressedSkinList) FCompressedSkinList = nullptr;
}

std::string vlInterfaceText(const TvlSkinData* SD, const char* Key) {
  // Without skin data or resource strings, the built-in text for Key is used.
  if (SD && SD->ResourceStrData()) return SD->ResourceStrData()->GetResStr(Key);
  return vlBuiltInText(Key);
}
