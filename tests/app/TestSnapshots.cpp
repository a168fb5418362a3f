// Snapshots: section [SnapShot] of the options file with its defaults and write-backs, the "_n"
// file names, the four picture types, the snapshot menu's mark and commands, and folders or
// options files that refuse to be written.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/Snapshots.h"
#include "platform/graphics/Bitmap.h"
#include "platform/shell/DesktopOpener.h"
#include "platform/core/Exceptions.h"
#include "platform/core/IniFiles.h"
#include "platform/graphics/Picture.h"
#include "tests/Src/MediaFixtures.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own scratch folder holding the options path and a fallback folder that does
// not exist yet; tests reassign options mid-test, and Make reads whatever value it holds at that
// moment.
class SnapshotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch = fixtures::ScratchFolder("snapshots");
    options = (scratch / "option.ini").string();
    // Nothing in the fixture creates this folder, so the tests that expect it to exist show that
    // the snapshot code makes it, parents included.
    fallback = (scratch / "home" / "Qirelo视频软件" / "快照").string();
  }
  void TearDown() override { fs::remove_all(scratch); }

  // Binary mode writes the \r\n line ends exactly as the texts spell them.
  void WriteOptions(const std::string& Text) const { std::ofstream(options, std::ios::binary) << Text; }
  [[nodiscard]] std::string Stored(const char* Key) const {
    // "(none)" comes back only for an absent key, so a missing write-back is told apart from an
    // empty value.
    return TIniFile(options).ReadString("SnapShot", Key, "(none)");
  }
  // Told: the commands' failures go to errors (as the window's box shows them), else they raise.
  TSnapshots Make(std::optional<std::string> Chosen = std::nullopt, bool Told = false) {
    // Chosen is captured by value, so each TSnapshots keeps its own folder answer after Make
    // returns; the log and errors hooks capture the fixture, which must outlive every TSnapshots
    // made here.
    TSnapshotHooks hooks{[Chosen] { return Chosen; }, [this](const std::string& L) { log.push_back(L); }, {}};
    if (Told) hooks.ShowError = [this](const std::string& Text) { errors.push_back(Text); };
    return TSnapshots(options, std::move(hooks), fallback);
  }
  // A small picture of four flat quarters.
  static std::unique_ptr<TBitmap> Picture() {
    // Returned by pointer so tests can hand TakeSnapshot a raw TBitmap*, as they do with nullptr
    // and an empty bitmap.
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(TPixelFormat::pf24bit);
    bitmap->SetSize(32, 24);
    // Three bytes per pixel: the first splits at x = 16, the second at y = 12, the third is
    // constant; pixel (20, 5), for example, is C0 A0 E0. The sharp edges at the quarter borders
    // are what JPEG blurs below.
    for (int y = 0; y < 24; ++y) {
      auto* row = static_cast<uint8_t*>(bitmap->ScanLine(y));
      for (int x = 0; x < 32; ++x) {
        row[x * 3] = x < 16 ? 0x20 : 0xC0;
        row[x * 3 + 1] = y < 12 ? 0xA0 : 0x60;
        row[x * 3 + 2] = 0xE0;
      }
    }
    return bitmap;
  }

  fs::path scratch;
  std::string options;
  std::string fallback;
  std::vector<std::string> log;
  std::vector<std::string> errors;
};

TEST_F(SnapshotsTest, FolderAndTypeComeFromTheOptionsFileOrTheirDefaults) {
  const std::string mine = (scratch / "mine" / "deep").string();
  struct Case {
    const char* what;
    std::optional<std::string> file;  // nothing: no options file
    std::string folder;               // expected folder
    TSnapshotType type;
    std::string storedDir, storedPicture;  // the file afterwards
  };
  // Each case lists what the file holds before construction, the folder and type expected, and the
  // Dir and Picture values the file holds afterwards; values read as "Error" count as missing.
  const Case cases[] = {
      {"no options file", std::nullopt, fallback, TSnapshotType::stBMP, fallback, "BMP"},
      {"no section", "[OutPath]\r\nDir=/x\r\n", fallback, TSnapshotType::stBMP, fallback, "BMP"},
      {"empty values", "[SnapShot]\r\nDir=\r\nPicture=\r\n", fallback, TSnapshotType::stBMP, fallback, "BMP"},
      {"values as a missing key reads", "[SnapShot]\r\nDir=Error\r\nPicture=Error\r\n", fallback, TSnapshotType::stBMP,
       fallback, "BMP"},
      {"a folder of its own, made with its parents", "[SnapShot]\r\nDir=" + mine + "\r\nPicture=PNG\r\n", mine,
       TSnapshotType::stPNG, mine, "PNG"},
      {"the type in lower case is no type", "[SnapShot]\r\nDir=" + mine + "\r\nPicture=jpg\r\n", mine,
       TSnapshotType::stBMP, mine, "BMP"},
      {"another text", "[SnapShot]\r\nDir=" + mine + "\r\nPicture=TIFF\r\n", mine, TSnapshotType::stBMP, mine, "BMP"},
      {"JPG", "[SnapShot]\r\nDir=" + mine + "\r\nPicture=JPG\r\n", mine, TSnapshotType::stJPG, mine, "JPG"},
      {"GIF", "[SnapShot]\r\nDir=" + mine + "\r\nPicture=GIF\r\n", mine, TSnapshotType::stGIF, mine, "GIF"},
      {"a relative folder lies beside the options file, not in the current folder",
       "[SnapShot]\r\nDir=mine/deep\r\nPicture=PNG\r\n", mine, TSnapshotType::stPNG, "mine/deep", "PNG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with no options file and no snapshot folders, so the is_directory check
    // proves the constructor made the folder.
    fs::remove(options);
    fs::remove_all(scratch / "home");
    fs::remove_all(scratch / "mine");
    if (c.file) WriteOptions(*c.file);
    // Construction alone settles folder and type and writes both back, which the Stored checks
    // read.
    const TSnapshotOptions snapshot(options, fallback, nullptr);
    EXPECT_EQ(snapshot.Folder(), c.folder);
    EXPECT_TRUE(fs::is_directory(c.folder));
    EXPECT_EQ(snapshot.PictureType(), c.type);
    // In the relative case the file keeps "mine/deep" as written while Folder() resolves it
    // against the options file's folder.
    EXPECT_EQ(Stored("Dir"), c.storedDir);
    EXPECT_EQ(Stored("Picture"), c.storedPicture);
  }
}

TEST_F(SnapshotsTest, NamesCarryTheVideosNameAndTheFirstFreeNumber) {
  EXPECT_EQ(SnapshotFileName("/snaps", "/clips/holiday.avi", 1, TSnapshotType::stJPG), "/snaps/holiday_1.jpg");
  EXPECT_EQ(SnapshotFileName("/snaps/", "/clips/holiday.avi", 12, TSnapshotType::stBMP), "/snaps/holiday_12.bmp");
  // Only the last extension is dropped: "假期.2024.mkv" with number 3 gives "假期.2024_3.png".
  EXPECT_EQ(SnapshotFileName("/snaps", "假期.2024.mkv", 3, TSnapshotType::stPNG), "/snaps/假期.2024_3.png");

  WriteOptions("[SnapShot]\r\nDir=" + (scratch / "snaps").string() + "\r\nPicture=JPG\r\n");
  TSnapshots snapshots = Make();
  auto picture = Picture();
  // The lowest free number wins: 1, then 2, and once _1 is deleted it is taken again.
  EXPECT_EQ(snapshots.TakeSnapshot(picture.get(), "/clips/holiday.avi"), (scratch / "snaps/holiday_1.jpg").string());
  EXPECT_EQ(snapshots.TakeSnapshot(picture.get(), "/clips/holiday.avi"), (scratch / "snaps/holiday_2.jpg").string());
  fs::remove(scratch / "snaps/holiday_1.jpg");
  EXPECT_EQ(snapshots.TakeSnapshot(picture.get(), "/clips/holiday.avi"), (scratch / "snaps/holiday_1.jpg").string());
  // Whatever holds a name takes it: a folder, or a link to nowhere (writing through it would put
  // the picture somewhere else).
  fs::create_directory(scratch / "snaps/holiday_3.jpg");
  fs::create_symlink(scratch / "elsewhere.jpg", scratch / "snaps/holiday_4.jpg");
  // _1 was just refilled, _2 is still there, and 3 and 4 are held by a folder and a dangling link,
  // so 5 is the first free number.
  EXPECT_EQ(snapshots.TakeSnapshot(picture.get(), "/clips/holiday.avi"), (scratch / "snaps/holiday_5.jpg").string());
  EXPECT_FALSE(fs::exists(scratch / "elsewhere.jpg"));
}

TEST_F(SnapshotsTest, TheFirstSnapshotOfAFirstStartWritesTheDefaultsAndABitmap) {
  TSnapshots snapshots = Make();
  // No picture: nothing is saved, but folder and type are settled all the same.
  TBitmap empty;
  // Neither a null picture nor a 0×0 bitmap saves anything, yet folder and type are still written
  // back.
  EXPECT_EQ(snapshots.TakeSnapshot(nullptr, "/clips/holiday.avi"), std::nullopt);
  EXPECT_EQ(snapshots.TakeSnapshot(&empty, "/clips/holiday.avi"), std::nullopt);
  EXPECT_TRUE(fs::is_directory(fallback));
  // An empty folder shows that no file was written for the two empty pictures.
  EXPECT_TRUE(fs::is_empty(fallback));
  EXPECT_EQ(Stored("Dir"), fallback);
  EXPECT_EQ(Stored("Picture"), "BMP");

  auto picture = Picture();
  const auto saved = snapshots.TakeSnapshot(picture.get(), "/clips/holiday.avi");
  ASSERT_EQ(saved, fallback + "/holiday_1.bmp");
  TBitmap back;
  back.LoadFromFile(*saved);
  EXPECT_EQ(back.Width(), 32);
  EXPECT_EQ(back.Height(), 24);
  // The bottom row, 32 × 3 bytes, survives the BMP round trip byte for byte.
  EXPECT_EQ(std::memcmp(back.ScanLine(23), picture->ScanLine(23), 32 * 3), 0);
}

TEST_F(SnapshotsTest, EveryTypeDecodesToThePicture) {
  // Only Dir is set, so the type starts at its default until ChoosePictureType switches it in each
  // case.
  WriteOptions("[SnapShot]\r\nDir=" + scratch.string() + "\r\n");
  TSnapshots snapshots = Make();
  auto picture = Picture();
  // The lossless types keep every byte; JPEG blurs the colour edges a little.
  const std::pair<TSnapshotType, double> cases[] = {{TSnapshotType::stBMP, 0.0},
                                                    {TSnapshotType::stJPG, 3.0},
                                                    {TSnapshotType::stGIF, 0.0},
                                                    {TSnapshotType::stPNG, 0.0}};
  for (auto [type, tolerance] : cases) {
    SCOPED_TRACE(SnapshotTypeKey(type));
    snapshots.ChoosePictureType(type);
    const auto saved = snapshots.TakeSnapshot(picture.get(), "clip.mp4");
    ASSERT_TRUE(saved);
    EXPECT_EQ(fs::path(*saved).extension(), SnapshotTypeExtension(type));
    TPicture loaded;
    loaded.LoadFromFile(*saved);
    TBitmap back;
    // The decoded graphic is forced to 24 bits so each row is 96 bytes, laid out like the source,
    // whatever the file stored.
    back.Assign(loaded.Graphic());
    back.SetPixelFormat(TPixelFormat::pf24bit);
    ASSERT_EQ(back.Width(), 32);
    ASSERT_EQ(back.Height(), 24);
    int sum = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 96; ++x)
        sum += std::abs(int(static_cast<uint8_t*>(back.ScanLine(y))[x]) -
                        int(static_cast<uint8_t*>(picture->ScanLine(y))[x]));
    // Mean absolute byte difference over 24 × 96 = 2304 bytes; JPEG may differ by up to 3 per byte
    // on average, i.e. a sum of 6912.
    EXPECT_LE(sum / (24.0 * 96.0), tolerance);
  }
}

TEST_F(SnapshotsTest, TheMenuMarksTheTypeTheOptionsFileHolds) {
  TSnapshots snapshots = Make();
  TMenuItem* root = snapshots.Menu()->Items();
  // Two folder commands, a separator, then the type submenu.
  ASSERT_EQ(root->Count(), 4);
  EXPECT_EQ(root->Items(0)->Caption(), "打开快照目录");
  EXPECT_EQ(root->Items(1)->Caption(), "设置快照目录");
  EXPECT_TRUE(root->Items(2)->IsLine());
  EXPECT_EQ(root->Items(3)->Caption(), "快照保存类型");
  // Joins the keys of every checked item, so two marks would show as e.g. "BMPPNG" instead of a
  // single key.
  auto marked = [&] {
    std::string names;
    for (auto type : {TSnapshotType::stBMP, TSnapshotType::stJPG, TSnapshotType::stGIF, TSnapshotType::stPNG})
      if (snapshots.TypeItem(type)->Checked()) names += SnapshotTypeKey(type);
    return names;
  };
  EXPECT_EQ(marked(), "BMP");

  // Clicking a type stores it at once and moves the mark.
  snapshots.TypeItem(TSnapshotType::stPNG)->Click();
  EXPECT_EQ(Stored("Picture"), "PNG");
  EXPECT_EQ(marked(), "PNG");

  // A restart marks "BMP文件" until the menu opens or "设置" is clicked.
  TSnapshots restarted = Make();
  TMenuItem* png = restarted.TypeItem(TSnapshotType::stPNG);
  EXPECT_FALSE(png->Checked());
  restarted.Menu()->OnPopup(restarted.Menu());
  EXPECT_TRUE(png->Checked());
  // The file is replaced whole, so only Picture=GIF remains; MarkPictureType re-reads it and moves
  // the mark from PNG to GIF.
  WriteOptions("[SnapShot]\r\nPicture=GIF\r\n");
  restarted.MarkPictureType();
  EXPECT_TRUE(restarted.TypeItem(TSnapshotType::stGIF)->Checked());
  EXPECT_FALSE(png->Checked());
}

TEST_F(SnapshotsTest, TheFolderCommandsOpenAndChooseTheFolder) {
  std::vector<std::string> opened;
  // The recorder stands in for the desktop opener and reports success; the previous opener is put
  // back right after the click.
  const TDesktopOpener previous = SetDesktopOpener([&](const std::string& Target, std::string&) {
    opened.push_back(Target);
    return true;
  });
  // Opening the folder also creates the fallback folder, which did not exist yet.
  Make().OpenFolderItem()->Click();
  SetDesktopOpener(previous);
  EXPECT_EQ(opened, std::vector<std::string>{fallback});
  EXPECT_TRUE(fs::is_directory(fallback));

  const std::string other = (scratch / "other").string();
  fs::create_directory(other);
  struct Case {
    const char* what;
    std::optional<std::string> chosen;
    std::string stored;
  };
  // The cases share one options file and run in order: the first stores "other", and the cancelled
  // dialog and the missing folder leave that value in place.
  const Case cases[] = {
      {"a confirmed folder", other, other},
      {"a cancelled dialog", std::nullopt, other},
      {"a folder that does not exist", (scratch / "gone").string(), other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Make(c.chosen).ChooseFolderItem()->Click();
    EXPECT_EQ(Stored("Dir"), c.stored);
  }
}

TEST_F(SnapshotsTest, FilesThatRefuseToBeWrittenNeitherCrashNorLoseTheSnapshot) {
  auto picture = Picture();
  // An options file whose folder cannot take it: the defaults are used and the refusal logged.
  options = (scratch / "no-such-folder" / "option.ini").string();
  TSnapshots snapshots = Make();
  const auto saved = snapshots.TakeSnapshot(picture.get(), "clip.mp4");
  EXPECT_EQ(saved, fallback + "/clip_1.bmp");
  EXPECT_TRUE(fs::exists(fallback + "/clip_1.bmp"));
  ASSERT_FALSE(log.empty());
  // rfind(prefix, 0) == 0 is a starts-with check.
  EXPECT_EQ(log[0].rfind("无法保存设置文件“" + options + "”", 0), 0u) << log[0];
  // A type the user picks and that cannot be stored is an error the application shows.
  try {
    snapshots.ChoosePictureType(TSnapshotType::stPNG);
    // Reached only when ChoosePictureType returns without throwing.
    ADD_FAILURE() << "the refused type is reported";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(e.Message.rfind("无法保存设置文件“" + options + "”", 0), 0u) << e.Message;
  }

  // A snapshot folder that cannot be made (a file stands in its way): the save reports the
  // file's error and nothing is written anywhere else.
  options = (scratch / "option.ini").string();
  // A regular file named blocker makes blocker/snaps impossible to create.
  std::ofstream(scratch / "blocker") << "x";
  WriteOptions("[SnapShot]\r\nDir=" + (scratch / "blocker" / "snaps").string() + "\r\n");
  TSnapshots blocked = Make();
  EXPECT_THROW(blocked.TakeSnapshot(picture.get(), "clip.mp4"), Exception);
  EXPECT_EQ(Stored("Dir"), (scratch / "blocker" / "snaps").string());
  // clip_1.bmp is already in the fallback folder from above, so a fallback save would have been
  // clip_2.bmp.
  EXPECT_FALSE(fs::exists(fallback + "/clip_2.bmp"));

  // Through the 快照 button and the menu the window's box says why, in Chinese.
  TSnapshots told = Make(std::nullopt, true);
  // With ShowError set, the command reports the failure in the box's text instead of letting it
  // escape.
  told.SnapshotCommand(picture.get(), "clip.mp4");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].starts_with("无法保存快照：快照目录不存在，也无法创建。\n请点击“设置”→“设置快照目录”选择一个已有的"
                                    "目录，然后再试一次。\n\n详细信息：\nCannot create file"))
      << errors[0];
  // The system's "Not a directory" detail gets the same reason and advice as a folder that does
  // not exist.
  EXPECT_NE(errors[0].find("Not a directory"), std::string::npos) << errors[0];
  options = (scratch / "no-such-folder" / "option.ini").string();
  TSnapshots refusing = Make(std::nullopt, true);
  // A refused type write from the menu goes to ShowError as the second error.
  refusing.TypeItem(TSnapshotType::stPNG)->Click();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[1].rfind("无法保存设置文件“" + options + "”", 0), 0u) << errors[1];
}

// Why a snapshot was not saved, from the file's own error: the reason, then what to do.
TEST(SnapshotFailedTextTest, EachCauseHasItsReasonAndAdvice) {
  // Each detail is the file's own error text; the reason is picked from it, and a detail that
  // matches none of the file errors, like the GIF encoder's, gets the general picture-saving
  // advice.
  const struct {
    const char* detail;
    const char* start;
  } cases[] = {
      {"Cannot create file \"/f/a_1.png\". No space left on device",
       "无法保存快照：磁盘空间不足。\n请清理磁盘空间，或点击“设置”→“设置快照目录”选择其他目录，然后再试一次。"},
      {"Cannot create file \"/f/a_1.png\". Permission denied",
       "无法保存快照：快照目录不可写。\n请点击“设置”→“设置快照目录”选择一个可以写入的目录，然后再试一次。"},
      {"Cannot create file \"/f/a_1.png\". No such file or directory",
       "无法保存快照：快照目录不存在，也无法创建。\n请点击“设置”→“设置快照目录”选择一个已有的目录，然后再试一次。"},
      {"GIF encoder failed",
       "无法保存快照：保存图片时出错。\n请点击“设置”→“设置快照目录”选择其他目录，或在“快照保存类型”中换一种类型，然后再试一次。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detail);
    // The full detail always follows the advice after a blank line and the 详细信息 heading.
    EXPECT_EQ(SnapshotFailedText(c.detail), std::string(c.start) + "\n\n详细信息：\n" + c.detail);
  }
}

}  // namespace
