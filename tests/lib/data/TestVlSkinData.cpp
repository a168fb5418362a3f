/*
 * Tests the skin container: saving and loading compressed skin files, folders of an ini
 * description with bitmaps, stored skins and skin lists, and the messages it sends to forms when
 * the skin or a property changes. FillFixture builds a small known skin, and ExpectFixture checks
 * a skin against it down to the bitmap rows. MessageRecorder swaps the form directory's hooks, so
 * each message sent to a fake window handle is recorded instead of delivered, and puts the old
 * hooks back when it goes out of scope. The payload and container helpers build damaged or unusual
 * input by hand. The hostile cases check that a failed load throws, sends nothing, and leaves the
 * previous skin intact.
 */
#include "lib/data/vlSkinData.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "lib/data/vlCompressedSkin.h"
#include "lib/data/vlResourceStrData.h"
#include "lib/data/vlzlibcompress.h"
#include "tests/lib/data/SkinContainerBytes.h"
#include "platform/graphics/BmpCodec.h"
#include "platform/core/Exceptions.h"
#include "platform/controls/Forms.h"
#include "platform/windowing/HeadlessDisplay.h"
#include "platform/windowing/Window.h"
#include "platform/core/StringCopyWarnings.h"

namespace fs = std::filesystem;

namespace {

using skin_container::AppendInt32;
using skin_container::Bytes;
using skin_container::BytesOf;
using skin_container::Compress;
using skin_container::Container;

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty result.
Bytes FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Fills each row with bytes that depend on the seed, the row and the byte offset, wrapping at 256.
// For example, seed 1 puts 31 at row 0, byte 0. Different seeds give different pictures. Any
// format other than 24-bit is treated as four bytes per pixel.
void Paint(TBitmap* bitmap, TPixelFormat format, int w, int h, int seed) {
  bitmap->SetPixelFormat(format);
  bitmap->SetSize(w, h);
  const int bytes = format == TPixelFormat::pf24bit ? 3 : 4;
  for (int y = 0; y < h; ++y) {
    auto* row = static_cast<std::uint8_t*>(bitmap->ScanLine(y));
    for (int x = 0; x < w * bytes; ++x) row[x] = static_cast<std::uint8_t>(seed * 31 + y * 7 + x);
  }
}

// Size and format must match first. Rows are then compared only over width times bytes per pixel,
// so any padding at the end of a row is ignored.
bool SamePixels(TBitmap* a, TBitmap* b) {
  if (a->Width() != b->Width() || a->Height() != b->Height() || a->PixelFormat() != b->PixelFormat()) return false;
  const int bytes = a->PixelFormat() == TPixelFormat::pf24bit ? 3 : 4;
  for (int y = 0; y < a->Height(); ++y)
    if (std::memcmp(a->ScanLine(y), b->ScanLine(y), static_cast<std::size_t>(a->Width()) * bytes) != 0) return false;
  return true;
}

// A small skin: a frame picture and mask, two further pictures, three control elements and two
// frame objects.
void FillFixture(TvlSkinData& skin) {
  // Seeds 1 and 2 keep the picture and the mask apart, so swapping them would fail the pixel
  // checks.
  Paint(skin.FPicture.get(), TPixelFormat::pf24bit, 20, 10, 1);
  Paint(skin.FMask.get(), TPixelFormat::pf24bit, 20, 10, 2);
  skin.FPictureName = "frame.bmp";
  skin.FMaskName = "mask.bmp";
  for (int i = 0; i < 2; ++i) {
    auto bitmap = std::make_unique<TBitmap>();
    // The first further picture is 24-bit at 8 x 6 and the second 32-bit at 9 x 6, so both formats
    // go through saving and loading.
    Paint(bitmap.get(), i == 0 ? TPixelFormat::pf24bit : TPixelFormat::pf32bit, 8 + i, 6, 3 + i);
    skin.FActivePictures.push_back(std::move(bitmap));
  }
  skin.FActivePicturesNames->Add("buttons.bmp");
  skin.FActivePicturesNames->Add("glow.bmp");
  skin.SkinName = "Fixture";
  skin.SkinAuthor = "Tests";
  skin.ClRect = TRect{3, 3, 17, 8};
  skin.LTPoint = TPoint{3, 3};
  skin.RTPoint = TPoint{17, 3};
  skin.LBPoint = TPoint{3, 8};
  skin.RBPoint = TPoint{17, 8};
  skin.BorderW = 3;
  // Already in the normal form reading gives (mask area and hit-test points from the geometry).
  skin.MaskRectArea = skin.ClRect;
  skin.HitTestLTPoint = skin.LTPoint;
  skin.HitTestRTPoint = skin.RTPoint;
  skin.HitTestLBPoint = skin.LBPoint;
  skin.HitTestRBPoint = skin.RBPoint;

  // The names are chosen for the index lookups in ExpectFixture: controls "button", "panel" and
  // "hupdown" at 0 to 2, and objects "closebutton" and "caption" at 0 and 1.
  auto button = std::make_unique<TvlDataSkinButtonControl>("button");
  button->PictureIndex = 0;
  button->SkinRect = TRect{0, 0, 8, 3};
  button->ActiveSkinRect = TRect{0, 3, 8, 6};
  button->FontName = "Tahoma";
  skin.CtrlList.push_back(std::move(button));
  auto panel = std::make_unique<TvlDataSkinPanelControl>("panel");
  panel->Alignment = TAlignment::taLeftJustify;
  skin.CtrlList.push_back(std::move(panel));
  skin.CtrlList.push_back(std::make_unique<TvlDataSkinUpDownControl>("hupdown"));

  auto close = std::make_unique<TvlDataSkinStdButton>("closebutton");
  close->Command = TvlStdCommand::cmClose;
  close->SkinRect = TRect{1, 1, 5, 5};
  skin.ObjectList.push_back(std::move(close));
  skin.ObjectList.push_back(std::make_unique<TvlDataSkinCaption>("caption"));
  skin.FSkinColors->SetColorsToDefault();
  // The fields are set directly, so the skin has to be marked as not empty by hand.
  skin.Empty = false;
}

void ExpectFixture(TvlSkinData& skin) {
  EXPECT_FALSE(skin.Empty);
  EXPECT_EQ(skin.SkinName, "Fixture");
  EXPECT_EQ(skin.BorderW, 3);
  ASSERT_EQ(skin.CtrlList.size(), 3u);
  // The control lookup is by exact name: "Button" is not found.
  const int index = skin.GetControlIndex("button");
  ASSERT_EQ(index, 0);
  auto* button = dynamic_cast<TvlDataSkinButtonControl*>(skin.CtrlList[index].get());
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->SkinRect, (TRect{0, 0, 8, 3}));
  EXPECT_EQ(button->ActiveSkinRect, (TRect{0, 3, 8, 6}));
  EXPECT_EQ(button->FontName, "Tahoma");
  EXPECT_EQ(skin.GetControlIndex("Button"), -1);
  EXPECT_EQ(skin.GetControlIndex("panel"), 1);
  EXPECT_EQ(skin.GetControlIndex("hupdown"), 2);
  EXPECT_EQ(skin.GetIndex("closebutton"), 0);
  EXPECT_EQ(skin.GetIndex("caption"), 1);
  ASSERT_EQ(skin.FActivePictures.size(), 2u);
  ASSERT_EQ(skin.FActivePicturesNames->Count(), 2);
  EXPECT_EQ(skin.FActivePicturesNames->Strings(1), "glow.bmp");
  // A second skin filled the same way is the reference for the pixel comparisons. The inactive
  // picture is never painted by the fixture, so it must stay empty.
  TvlSkinData reference(nullptr);
  FillFixture(reference);
  EXPECT_TRUE(SamePixels(skin.FPicture.get(), reference.FPicture.get()));
  EXPECT_TRUE(SamePixels(skin.FMask.get(), reference.FMask.get()));
  EXPECT_TRUE(skin.FInActivePicture->Empty());
  EXPECT_TRUE(SamePixels(skin.FActivePictures[0].get(), reference.FActivePictures[0].get()));
  EXPECT_TRUE(SamePixels(skin.FActivePictures[1].get(), reference.FActivePictures[1].get()));
}

// Records every skin message the container sends; installs fake forms in the directory.
class MessageRecorder {
 public:
  struct Sent {
    HWND to;
    UINT message;
    friend bool operator==(const Sent&, const Sent&) = default;
  };

  // Keeps a copy of the directory so the destructor can restore it, then replaces its hooks. Only
  // ownerForm gets a window handle. Every sent message must carry an lParam of 1000 and a non-zero
  // wParam.
  MessageRecorder() : saved_(vlFormDirectory()) {
    vlFormDirectory().ScreenForms = [this] { return forms; };
    vlFormDirectory().FormHandle = [this](TComponent* c) -> HWND { return c == ownerForm ? ownerHandle : nullptr; };
    vlFormDirectory().Send = [this](HWND to, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
      EXPECT_EQ(lParam, 1000);
      EXPECT_NE(wParam, 0u);
      sent.push_back({to, message});
      return 0;
    };
  }
  ~MessageRecorder() { vlFormDirectory() = saved_; }

  std::vector<TvlScreenForm> forms;
  TComponent* ownerForm = nullptr;
  HWND ownerHandle = nullptr;
  std::vector<Sent> sent;

 private:
  TvlFormDirectory saved_;
};

HWND Window(std::uintptr_t n) { return reinterpret_cast<HWND>(n); }

// The steady-clock count in the name keeps folders from different runs and tests apart.
fs::path TempDir(const std::string& name) {
  fs::path dir = fs::temp_directory_path() /
                 ("vlskin-" + name + "-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::create_directories(dir);
  return dir;
}

// The stored skin of the fixture.
std::unique_ptr<TvlCompressedStoredSkin> PackedFixture() {
  TvlSkinData skin(nullptr);
  FillFixture(skin);
  auto stored = std::make_unique<TvlCompressedStoredSkin>(nullptr);
  stored->LoadFromSkinData(&skin);
  return stored;
}

// A 2 x 2, 24-bit bitmap. Its 16 bgra bytes are 2*2 pixels of four bytes each.
Bytes SmallBmp() {
  bmp::Image image;
  image.width = 2;
  image.height = 2;
  image.bitsPerPixel = 24;
  image.bgra.assign(16, 0x40);
  return bmp::Encode(image);
}

// One further picture name, no objects, and one control "edit" with a rectangle section of its
// own.
const char* const kDescription =
    "[VERSION]\r\nver=1\r\nskinname=Hostile\r\n[PICTURES]\r\npicture=\r\nactivepicturescount=1\r\n0=a.bmp\r\n"
    "[FORMINFO]\r\nborderwidth=1\r\n[SKINOBJECTS]\r\ncount=0\r\n[SKINCONTROLS]\r\ncount=1\r\n0=edit:edit\r\n"
    "[edit]\r\nskinrect=0,0,2,2\r\n";

// The search text includes the "edit" line, so only the count under [SKINCONTROLS] is replaced,
// not the "count=0" under [SKINOBJECTS].
std::string WithControlCount(const std::string& count) {
  std::string text = kDescription;
  const std::string from = "count=1\r\n0=edit:edit";
  text.replace(text.find(from), from.size(), "count=" + count + "\r\n0=edit:edit");
  return text;
}

// A payload: version, three flags (all "no picture"), further pictures, description.
Bytes Payload(std::int32_t version, std::int32_t count, const std::vector<Bytes>& pictures, const std::string& text) {
  Bytes b;
  AppendInt32(b, version);
  GCC12_STRING_COPY_WARNINGS_OFF
  b.insert(b.end(), {1, 1, 1});
  GCC12_STRING_COPY_WARNINGS_ON
  if (version == 2) b.insert(b.end(), {1, 1});
  AppendInt32(b, count);
  for (const Bytes& p : pictures) b.insert(b.end(), p.begin(), p.end());
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

// An empty container leaves the stream empty. Any exception from either load step reaches the
// caller.
void LoadContainer(TvlSkinData& skin, const Bytes& container) {
  TMemoryStream in;
  if (!container.empty()) in.WriteBuffer(container.data(), static_cast<std::int64_t>(container.size()));
  TvlCompressedStoredSkin stored(nullptr);
  stored.LoadFromCompressStream(&in);
  skin.LoadCompressedStoredSkin(&stored);
}

}  // namespace

TEST(SkinData, PackedFixtureHasTheContainerHeader) {
  auto stored = PackedFixture();
  TMemoryStream out;
  stored->SaveToCompressStream(&out);
  const Bytes b = BytesOf(out);
  ASSERT_GT(b.size(), 10u);
  // The version is 3, little-endian. The 32-bit length counts every byte after the 8-byte header,
  // and the zlib stream starts right after it.
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), (Bytes{3, 0, 0, 0}));
  const std::uint32_t length = b[4] | b[5] << 8 | b[6] << 16 | static_cast<std::uint32_t>(b[7]) << 24;
  EXPECT_EQ(length, b.size() - 8);
  EXPECT_EQ(b[8], 0x78);
  EXPECT_EQ(b[9], 0xDA);
}

TEST(SkinData, CompressedFileRoundTripIsByteIdentical) {
  const fs::path dir = TempDir("compressed");
  TvlSkinData original(nullptr);
  FillFixture(original);
  original.SaveToCompressedFile(dir / "a.skn");

  TvlSkinData loaded(nullptr);
  loaded.LoadFromCompressedFile(dir / "a.skn");
  ExpectFixture(loaded);
  loaded.SaveToCompressedFile(dir / "b.skn");
  // The two files must match byte for byte, so saving what was loaded reproduces the same output.
  EXPECT_EQ(FileBytes(dir / "a.skn"), FileBytes(dir / "b.skn"));
  fs::remove_all(dir);
}

TEST(SkinData, FolderRoundTripAndRepacking) {
  const fs::path dir = TempDir("folder");
  TvlSkinData original(nullptr);
  FillFixture(original);
  original.StoreToDisk(dir / "skin.ini");
  for (const char* name : {"skin.ini", "frame.bmp", "mask.bmp", "buttons.bmp", "glow.bmp"})
    EXPECT_TRUE(fs::exists(dir / name)) << name;
  // The inactive picture has no name and is empty, so no file named only ".bmp" may appear.
  EXPECT_FALSE(fs::exists(dir / ".bmp"));

  TvlSkinData loaded(nullptr);
  loaded.LoadFromFile(dir / "skin.ini");
  ExpectFixture(loaded);

  // Packing the folder gives a stored skin that loads the same skin.
  TvlCompressedStoredSkin fromFolder(nullptr);
  fromFolder.LoadFromIniFile(dir / "skin.ini");
  ASSERT_FALSE(fromFolder.Empty());
  TvlSkinData repacked(nullptr);
  repacked.LoadCompressedStoredSkin(&fromFolder);
  ExpectFixture(repacked);
  fs::remove_all(dir);
}

// A new list names its items "vlSkin0", "vlSkin1" and so on. Deleting the second leaves a one-item
// list.
TEST(SkinData, StoredSkinsAndSkinListsSendTheChangeMessages) {
  MessageRecorder recorder;
  recorder.forms = {{Window(1), "TForm1"}};
  auto list = std::make_unique<TvlCompressedSkinList>(nullptr);
  TvlSkinListItem* item = list->Skins()->Add();
  EXPECT_EQ(item->Name, "vlSkin0");
  EXPECT_EQ(list->Skins()->Add()->Name, "vlSkin1");
  list->Skins()->Delete(1);
  {
    TvlSkinData source(nullptr);
    FillFixture(source);
    item->Skin()->LoadFromSkinData(&source);
  }

  TvlSkinData skin(nullptr);
  skin.SetSkinIndex(0);  // the index it already has: nothing happens
  EXPECT_TRUE(recorder.sent.empty());
  // The index is kept without a list. Attaching the list then tries index 1, which is out of
  // range: the skin is empty and no message is sent.
  skin.SetSkinIndex(1);  // no list yet: only stored
  skin.SetSkinList(list.get());
  EXPECT_TRUE(skin.Empty);  // index 1 lies outside the one-item list
  EXPECT_TRUE(recorder.sent.empty());
  // Loading item 0 sends messages 1225, 1226 and 1227, in that order, to the one screen form.
  skin.SetSkinIndex(0);
  ExpectFixture(skin);
  using S = MessageRecorder::Sent;
  EXPECT_EQ(recorder.sent, (std::vector<S>{{Window(1), 1225}, {Window(1), 1226}, {Window(1), 1227}}));
  // An index past the end of the list leaves the current index at 0.
  skin.SetSkinIndex(1);  // ignored
  EXPECT_EQ(skin.SkinIndex(), 0);

  recorder.sent.clear();
  TvlCompressedStoredSkin stored(nullptr);
  TMemoryStream data;
  // The item's skin is written to a stream and read back into a separate stored skin. Setting that
  // stored skin sends the same three messages.
  item->WriteSkin(&data);
  stored.LoadFromCompressStream(&data);
  skin.SetCompressedStoredSkin(&stored);
  EXPECT_EQ(recorder.sent.size(), 3u);
  ExpectFixture(skin);

  recorder.sent.clear();
  // Clearing empties the control list and sends the same three messages as loading.
  skin.ClearSkin();
  EXPECT_TRUE(skin.Empty);
  EXPECT_EQ(skin.GetControlIndex("button"), -1);
  EXPECT_EQ(recorder.sent, (std::vector<S>{{Window(1), 1225}, {Window(1), 1226}, {Window(1), 1227}}));
  skin.SetSkinList(nullptr);

  // A copied list carries the same skins.
  TvlCompressedSkinList copy(nullptr);
  copy.SetSkins(list->Skins());
  ASSERT_EQ(copy.Skins()->Count(), 1);
  EXPECT_EQ(copy.Skins()->GetItem(0)->Name, "vlSkin0");
  TvlSkinData fromCopy(nullptr);
  fromCopy.SetSkinList(&copy);
  ExpectFixture(fromCopy);
  EXPECT_THROW((void)copy.Skins()->GetItem(1), EListError);
}

// Windows 1, 2 and 4 are ordinary forms, window 2 belonging to the owner. Window 3's class is the
// layer window, and it never gets the message. Without layered borders, the owner comes first.
// With layered borders, the order is the screen's order, or the reverse of it when the layer frame
// has a picture.
TEST(SkinData, BroadcastOrder) {
  struct Case {
    const char* name;
    bool layered;
    int layerPicture;
    std::vector<std::uintptr_t> expected;
  };
  // Screen forms: 1, owner 2, layered border window 3, 4.
  const Case cases[] = {
      {"owner first", false, -1, {2, 1, 4}},
      {"owner first even with a layer picture", false, 0, {2, 1, 4}},
      {"layered borders without a layer picture", true, -1, {1, 2, 4}},
      {"layered borders with a layer picture", true, 0, {4, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageRecorder recorder;
    TComponent form(nullptr);
    auto* skin = new TvlSkinData(&form);  // the form owns and frees it
    recorder.ownerForm = &form;
    recorder.ownerHandle = Window(2);
    recorder.forms = {{Window(1), "TForm1"}, {Window(2), "TForm2"}, {Window(3), "TvlFormLayerWindow"}, {Window(4), "TForm5"}};
    skin->SetShowLayeredBorders(c.layered);
    // Changing the layered-borders setting sends a message of its own, so the log is cleared
    // before the broadcast being tested.
    recorder.sent.clear();
    skin->LayerFrame->PictureIndex = c.layerPicture;
    skin->SendSkinDataMessage(1226);
    std::vector<MessageRecorder::Sent> expected;
    for (std::uintptr_t w : c.expected) expected.push_back({Window(w), 1226});
    EXPECT_EQ(recorder.sent, expected);
  }
}

// Real windows record messages 1225 to 1227. The skin has no owner, so the forms are reached in
// screen order and the layer window gets nothing. Each message goes to all forms before the next
// one is sent. wParam carries the skin's address and lParam is 1000.
TEST(SkinData, ChangeMessagesReachRealWindowsInOrder) {
  struct Received {
    int window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Received&) const = default;
  };
  std::vector<Received> received;
  auto recorder = [&](int window) {
    return [&received, window](TMessage& m) {
      if (m.Msg >= 1225 && m.Msg <= 1227) received.push_back({window, m.Msg, m.WParam, m.LParam});
    };
  };
  HWND first = AllocateHWnd(recorder(1));
  HWND layer = AllocateHWnd(recorder(2));
  HWND second = AllocateHWnd(recorder(3));
  // The directory is restored, and the windows freed, only after the skin's block has ended.
  const TvlFormDirectory saved = vlFormDirectory();
  vlFormDirectory().ScreenForms = [&] {
    return std::vector<TvlScreenForm>{{first, "TForm1"}, {layer, "TvlFormLayerWindow"}, {second, "TForm2"}};
  };
  {
    TvlSkinData skin(nullptr);
    auto stored = PackedFixture();
    skin.LoadCompressedStoredSkin(stored.get());
    const auto w = reinterpret_cast<WPARAM>(&skin);
    EXPECT_EQ(received, (std::vector<Received>{{1, 1225, w, 1000}, {3, 1225, w, 1000}, {1, 1226, w, 1000},
                                               {3, 1226, w, 1000}, {1, 1227, w, 1000}, {3, 1227, w, 1000}}));
  }
  vlFormDirectory() = saved;
  DeallocateHWnd(first);
  DeallocateHWnd(layer);
  DeallocateHWnd(second);
}

// Both setters start at true, so setting true changes nothing and sends nothing. The two changes
// to false and attaching a string table send 1294, 1427 and 1274, in that order.
TEST(SkinData, PropertyMessages) {
  MessageRecorder recorder;
  recorder.forms = {{Window(7), "TForm1"}};
  TvlSkinData skin(nullptr);
  skin.SetSkinnableForm(true);  // unchanged
  skin.SetShowLayeredBorders(true);
  EXPECT_TRUE(recorder.sent.empty());
  skin.SetSkinnableForm(false);
  skin.SetShowLayeredBorders(false);
  auto* table = new TvlResourceStrData(nullptr);
  skin.SetResourceStrData(table);
  using S = MessageRecorder::Sent;
  EXPECT_EQ(recorder.sent, (std::vector<S>{{Window(7), 1294}, {Window(7), 1427}, {Window(7), 1274}}));
  TObject::Free(table);  // the container hears of it and drops its reference
  EXPECT_EQ(skin.ResourceStrData(), nullptr);
}

// An empty skin finds nothing, not even the empty name. With duplicate names the first match wins,
// and a prefix does not match. Colours are 0 until ClearAll sets the defaults. Deleting a bitmap
// from an empty list throws EListError.
TEST(SkinData, LookupsOnAnEmptyContainer) {
  TvlSkinData skin(nullptr);
  EXPECT_TRUE(skin.Empty);
  EXPECT_EQ(skin.GetControlIndex("button"), -1);
  EXPECT_EQ(skin.GetIndex(""), -1);
  skin.CtrlList.push_back(std::make_unique<TvlDataSkinPanelControl>("button"));
  skin.CtrlList.push_back(std::make_unique<TvlDataSkinButtonControl>("button"));
  EXPECT_EQ(skin.GetControlIndex("button"), 0);  // the first of two with the name
  EXPECT_EQ(skin.GetControlIndex("butto"), -1);
  EXPECT_EQ(skin.FSkinColors->FcBtnFace, 0);  // no clear yet
  skin.ClearAll();
  EXPECT_EQ(skin.FSkinColors->FcBtnFace, clBtnFace);
  EXPECT_THROW(skin.DeleteBitMap(0), EListError);
}

TEST(SkinData, DescriptionReadsBackNormalised) {
  const fs::path dir = TempDir("forminfo");
  {
    // Corner points 5,5 and 50,60, client rect 10,20,100,80 and mask area 15,5,90,70.
    std::ofstream ini(dir / "skin.ini");
    ini << "[VERSION]\nver=1\n[PICTURES]\nmask=m.bmp\n[FORMINFO]\nlefttoppoint=5,5\nrightbottompoint=50,60\n"
           "clientrect=10,20,100,80\nmaskrectarea=15,5,90,70\n[SKINOBJECTS]\ncount=0\n[SKINCONTROLS]\ncount=0\n";
  }
  {
    // A second skin stores m.bmp in the same folder, so the mask named in skin.ini exists when it
    // is loaded.
    TvlSkinData writer(nullptr);
    Paint(writer.FMask.get(), TPixelFormat::pf24bit, 4, 4, 9);
    writer.FMaskName = "m.bmp";
    writer.StoreToDisk(dir / "other.ini");
  }
  TvlSkinData skin(nullptr);
  skin.LoadFromFile(dir / "skin.ini");
  // Reading combines the two rectangles: left 10 and right 100 come from the client rect, top 5
  // from the mask area, and bottom 80 from the client rect. The left-top point becomes the client
  // rect's corner 10,20, while the hit-test point keeps the 5,5 as read.
  EXPECT_EQ(skin.MaskRectArea, (TRect{10, 5, 100, 80}));
  EXPECT_EQ(skin.LTPoint, (TPoint{10, 20}));
  EXPECT_EQ(skin.HitTestLTPoint, (TPoint{5, 5}));  // from the corner point as read
  // Saving and reading again must give the same values, so the normalised form is stable.
  skin.SaveToFile(dir / "skin.ini");
  TvlSkinData again(nullptr);
  again.LoadFromFile(dir / "skin.ini");
  EXPECT_EQ(again.MaskRectArea, skin.MaskRectArea);
  EXPECT_EQ(again.LTPoint, skin.LTPoint);
  EXPECT_EQ(again.RBPoint, skin.RBPoint);
  fs::remove_all(dir);
}

TEST(SkinData, IniFilesThatAreNotSkinsChangeNothingAndForeignSectionsSurvive) {
  MessageRecorder recorder;
  recorder.forms = {{Window(1), "TForm1"}};
  const fs::path dir = TempDir("notskin");
  {
    std::ofstream ini(dir / "other.ini");
    // The file has a version section but no other skin sections. Loading it leaves the fixture as
    // it was, sends no message, and packs into an empty stored skin.
    ini << "[Options]\nThread_Count=2\n[VERSION]\nver=1\n";
  }
  TvlSkinData skin(nullptr);
  FillFixture(skin);
  skin.LoadFromFile(dir / "other.ini");
  ExpectFixture(skin);
  EXPECT_TRUE(recorder.sent.empty());
  TvlCompressedStoredSkin stored(nullptr);
  stored.LoadFromIniFile(dir / "other.ini");
  EXPECT_TRUE(stored.Empty());

  // Saving into that file keeps the foreign [Options] section. Controls and objects are written as
  // "name:kind".
  skin.SaveToFile(dir / "other.ini");
  TMemIniFile written(dir / "other.ini");
  EXPECT_EQ(written.ReadString("Options", "Thread_Count", ""), "2");
  EXPECT_EQ(written.ReadString("SKINCONTROLS", "0", ""), "button:button");
  EXPECT_EQ(written.ReadString("SKINCONTROLS", "2", ""), "hupdown:updown");
  EXPECT_EQ(written.ReadString("SKINOBJECTS", "0", ""), "closebutton:stdbutton");
  EXPECT_EQ(written.ReadString("VERSION", "ver", ""), "1");
  fs::remove_all(dir);
}

TEST(SkinData, PayloadVariantsLoad) {
  const Bytes picture = SmallBmp();
  struct Case {
    const char* name;
    Bytes payload;
    std::size_t pictures;
  };
  // Versions 3, 2 and 0 all load. A negative picture count loads with no pictures. Control counts
  // of 2^31-1 and 2^31 do not stop the load.
  const Case cases[] = {
      {"version 3", Payload(3, 1, {picture}, kDescription), 1},
      {"version 2 with two extra pictures", Payload(2, 1, {picture}, kDescription), 1},
      {"version 0", Payload(0, 1, {picture}, kDescription), 1},
      {"negative picture count", Payload(3, -5, {}, kDescription), 0},
      {"lying list count", Payload(3, 0, {}, WithControlCount("2147483647")), 0},
      {"count beyond 32 bits", Payload(3, 0, {}, WithControlCount("2147483648")), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TvlSkinData skin(nullptr);
    LoadContainer(skin, Container(Compress(c.payload)));
    EXPECT_FALSE(skin.Empty);
    EXPECT_EQ(skin.SkinName, "Hostile");
    EXPECT_EQ(skin.FActivePictures.size(), c.pictures);
  }

  // A rectangle that is no rectangle leaves its element out; the rest of the skin loads.
  std::string badRect = kDescription;
  // 16 is the length of "skinrect=0,0,2,2". The two-number value replacing it cannot form a
  // rectangle, so only the "edit" control is dropped.
  badRect.replace(badRect.find("skinrect=0,0,2,2"), 16, "skinrect=1,2");
  TvlSkinData skin(nullptr);
  LoadContainer(skin, Container(Compress(Payload(3, 1, {picture}, badRect))));
  EXPECT_FALSE(skin.Empty);
  EXPECT_EQ(skin.FActivePictures.size(), 1u);
  EXPECT_EQ(skin.GetControlIndex("edit"), -1);
}

TEST(SkinData, HostileSkinsFailCleanlyAndKeepTheOldSkin) {
  const Bytes picture = SmallBmp();
  const Bytes good = Compress(Payload(3, 1, {picture}, kDescription));
  Bytes lyingBmp = picture;
  // Offsets 2 to 5 of a BMP file hold the little-endian file size. Setting the lowest and highest
  // of those bytes claims a size far beyond the data.
  lyingBmp[2] = 0xFF;  // bfSize far beyond the data
  lyingBmp[5] = 0x7F;
  Bytes corrupt = good;
  // Flipping two bytes in the middle of the compressed stream damages it.
  corrupt[good.size() / 2] ^= 0xFF;
  corrupt[good.size() / 2 + 1] ^= 0xA5;
  struct Case {
    const char* name;
    Bytes container;
  };
  const Case cases[] = {
      {"truncated header", Bytes{3, 0, 0}},
      {"length beyond the data", Container(3, static_cast<std::int32_t>(good.size() + 100), good)},
      {"negative length", Container(3, -1, good)},
      {"truncated zlib stream", Container(Bytes(good.begin(), good.begin() + good.size() / 2))},
      {"corrupt zlib stream", Container(corrupt)},
      {"payload version 4", Container(Compress(Payload(4, 1, {picture}, kDescription)))},
      {"payload shorter than its version", Container(Compress(Bytes{3, 0}))},
      {"picture count 2^31-1", Container(Compress(Payload(3, 0x7FFFFFFF, {picture}, kDescription)))},
      {"fewer pictures than counted", Container(Compress(Payload(3, 3, {picture}, kDescription)))},
      {"bad BMP", Container(Compress(Payload(3, 1, {Bytes(40, 0x11)}, kDescription)))},
      {"BMP with a lying size", Container(Compress(Payload(3, 1, {lyingBmp}, kDescription)))},
  };
  // Each case starts from the fixture loaded into a skin and a cleared log. The bad load must
  // throw, send nothing, leave ChangeSkinDataProcess false, and keep the fixture intact.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageRecorder recorder;
    recorder.forms = {{Window(1), "TForm1"}};
    TvlSkinData skin(nullptr);
    auto stored = PackedFixture();
    skin.LoadCompressedStoredSkin(stored.get());
    recorder.sent.clear();
    EXPECT_ANY_THROW(LoadContainer(skin, c.container));
    EXPECT_TRUE(recorder.sent.empty());
    EXPECT_FALSE(skin.ChangeSkinDataProcess);
    ExpectFixture(skin);
  }
}

TEST(SkinData, ContainerVersionAboveThreeIsNoSkin) {
  MessageRecorder recorder;
  recorder.forms = {{Window(1), "TForm1"}};
  const fs::path dir = TempDir("v4");
  // A container whose version is 4 loads as no skin, without throwing and without messages.
  const Bytes container = Container(4, 2, Bytes{0x78, 0xDA});
  { std::ofstream(dir / "v4.skn", std::ios::binary).write(reinterpret_cast<const char*>(container.data()), container.size()); }
  TvlSkinData skin(nullptr);
  skin.LoadFromCompressedFile(dir / "v4.skn");
  EXPECT_TRUE(skin.Empty);
  EXPECT_TRUE(recorder.sent.empty());

  // An empty stored skin writes only the header, with version 3 and length 0, and
  // SaveToCompressFile writes no file for it.
  TvlCompressedStoredSkin empty(nullptr);
  TMemoryStream header;
  empty.SaveToCompressStream(&header);
  EXPECT_EQ(BytesOf(header), (Bytes{3, 0, 0, 0, 0, 0, 0, 0}));
  empty.SaveToCompressFile(dir / "none.skn");
  EXPECT_FALSE(fs::exists(dir / "none.skn"));
  fs::remove_all(dir);
}

// Picture names that climb out of the folder, are absolute, or name a missing file make both the
// skin and the stored skin throw, and the skin keeps the fixture.
TEST(SkinData, FolderSkinsWithBadPictureNamesAreRefused) {
  const fs::path dir = TempDir("names");
  const Bytes picture = SmallBmp();
  { std::ofstream(dir / "a.bmp", std::ios::binary).write(reinterpret_cast<const char*>(picture.data()), picture.size()); }
  struct Case {
    const char* name;
    const char* pictures;
  };
  const Case cases[] = {
      {"parent folder", "activepicturescount=1\n0=../a.bmp\n"},
      {"dot dot", "activepicturescount=1\n0=..\n"},
      {"absolute path", "activepicturescount=1\n0=/etc/passwd\n"},
      {"missing file", "activepicturescount=1\n0=b.bmp\n"},
  };
  TvlSkinData skin(nullptr);
  FillFixture(skin);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::ofstream ini(dir / "skin.ini");
      ini << "[VERSION]\nver=1\n[PICTURES]\npicture=\n" << c.pictures
          << "[FORMINFO]\nborderwidth=9\n[SKINOBJECTS]\ncount=0\n[SKINCONTROLS]\ncount=0\n";
    }
    EXPECT_ANY_THROW(skin.LoadFromFile(dir / "skin.ini"));
    ExpectFixture(skin);
    TvlCompressedStoredSkin stored(nullptr);
    EXPECT_ANY_THROW(stored.LoadFromIniFile(dir / "skin.ini"));
  }
  // A description naming fewer pictures than the skin holds still stores the named ones.
  skin.FActivePicturesNames->Delete(1);
  skin.StoreToDisk(dir / "out.ini");
  EXPECT_TRUE(fs::exists(dir / "buttons.bmp"));
  fs::remove_all(dir);
}

namespace {

// With no recorder installed, the container reaches the platform screen's forms: its owner form
// first (without layered borders), then the other forms with a window, in the screen's order.
TEST(SkinChangeBroadcast, ReachesTheScreensFormsOwnerFirst) {
  (void)HeadlessDisplay();
  struct Received {
    std::string form;
    UINT message;
    bool operator==(const Received&) const = default;
  };
  std::vector<Received> received;
  auto record = [&received](TForm* form, std::string name) {
    form->AddWindowProcHook([&received, name](TMessage& m, const TWndMethod& next) {
      if (m.Msg >= 1225 && m.Msg <= 1227) received.push_back({name, m.Msg});
      next(m);
    });
  };
  TForm* first = TForm::CreateNew(nullptr);
  TForm* owner = TForm::CreateNew(nullptr);
  // This form never gets a window handle, so it must receive nothing and must not be made to
  // create one.
  TForm* windowless = TForm::CreateNew(nullptr);
  first->HandleNeeded();
  owner->HandleNeeded();
  record(first, "first");
  record(owner, "owner");
  record(windowless, "windowless");
  {
    // The skin is created with the owner form as its owner, and the owner has a handle, so the
    // owner is reached first.
    auto* skin = new TvlSkinData(owner);
    skin->SetShowLayeredBorders(false);  // with layered borders the owner gets no message of its own
    auto stored = PackedFixture();
    skin->LoadCompressedStoredSkin(stored.get());
  }
  EXPECT_EQ(received, (std::vector<Received>{{"owner", 1225}, {"first", 1225}, {"owner", 1226}, {"first", 1226},
                                             {"owner", 1227}, {"first", 1227}}));
  EXPECT_FALSE(windowless->HandleAllocated()) << "a skin change makes no form create its window";
  delete windowless;
  delete owner;
  delete first;
}

}  // namespace
