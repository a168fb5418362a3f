// The buffers the framework hands the media libraries' scalers, watched where the sanitizers
// cannot look: the libraries are not instrumented, and their vector code reads and writes whole
// blocks past a line's and a picture's end. Every block the framework takes from the libraries'
// allocator (av_malloc, bound at run time) comes from a guarded allocator here: it ends against a
// page nobody may touch, so a read or write past its end stops the process at once, and the few
// bytes between its end and that page (a block starts 64-byte aligned, as the libraries' own) are
// checked when it is freed. The player's display overlays, whose memory the display library sizes
// to the picture, are guarded the same way. Pictures of many widths go through every path that
// converts them: the probe's picture to a bitmap (a snapshot), the engine's hook and preview
// pictures (the live preview of a conversion), and the player's hook and current picture (the
// preview panel's snapshot). Each path runs in a process of its own, which a fault ends; the
// failure shows the child's error output, whose last lines name the picture it was working on.

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "FFmpegTestSupport.h"
#include "MediaFixtures.h"
#include "PlayerTestSupport.h"
#include "Src/AVProbe.h"
#include "Src/AVUtilStubs.h"
#include "Src/FFMediaUtils.h"
#include "Src/FFPlay.h"
#include "Src/FFmpeg.h"
#include "Src/FFmpegLoader.h"
#include "Src/libsdl.h"
#include "tests/platform/Watchdog.h"

namespace {

// ---- the guarded allocator ----

struct TGuardedBlock {
  void* Mapping;
  size_t MappingSize;
  size_t Size;  // asked for
  size_t Room;  // Size rounded up to the alignment: the block ends against the guard page
};

struct TGuardState {
  std::mutex Lock;
  std::map<const void*, TGuardedBlock> Blocks;
  size_t Made = 0;
  decltype(av::av_free) RealFree = nullptr;
  decltype(av::av_realloc) RealRealloc = nullptr;
};

TGuardState& Guard() {
  static auto* state = new TGuardState;  // lives as long as the process: its blocks may outlive any scope
  return *state;
}

constexpr size_t GuardAlignment = 64;
constexpr uint8_t GuardFill = 0xA5;

// A block that ends against a guard page, freed by GuardedFree.
void* MapGuardedBlock(size_t ASize) {
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const size_t size = std::max<size_t>(ASize, 1);
  const size_t room = (size + GuardAlignment - 1) / GuardAlignment * GuardAlignment;
  const size_t span = (room + page - 1) / page * page;
  void* mapping = ::mmap(nullptr, span + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  auto* base = static_cast<uint8_t*>(mapping);
  if (::mprotect(base + span, page, PROT_NONE) != 0) std::abort();
  uint8_t* block = base + span - room;
  std::memset(block + size, GuardFill, room - size);
  std::lock_guard lock(Guard().Lock);
  Guard().Blocks[block] = {mapping, span + page, size, room};
  return block;
}

// The libraries' allocator as the framework sees it.
void* GuardedAllocate(size_t ASize) {
  void* block = MapGuardedBlock(ASize);
  std::lock_guard lock(Guard().Lock);
  ++Guard().Made;
  return block;
}

void* GuardedAllocateZeroed(size_t ASize) {
  void* block = GuardedAllocate(ASize);
  if (block) std::memset(block, 0, ASize);
  return block;
}

// Frees a guarded block after checking the bytes past its end; any other block goes to the
// libraries' own free.
void GuardedFree(void* ABlock) {
  if (!ABlock) return;
  TGuardedBlock block{};
  {
    std::lock_guard lock(Guard().Lock);
    const auto found = Guard().Blocks.find(ABlock);
    if (found == Guard().Blocks.end()) {
      Guard().RealFree(ABlock);
      return;
    }
    block = found->second;
    Guard().Blocks.erase(found);
  }
  const auto* bytes = static_cast<const uint8_t*>(ABlock);
  for (size_t i = block.Room; i > block.Size; --i)
    if (bytes[i - 1] != GuardFill) {
      std::fprintf(stderr, "a block of %zu bytes was written %zu bytes past its end\n", block.Size, i - block.Size);
      std::abort();
    }
  ::munmap(block.Mapping, block.MappingSize);
}

void GuardedFreeAndClear(void* APointer) {
  void* block = nullptr;
  std::memcpy(&block, APointer, sizeof block);
  std::memset(APointer, 0, sizeof block);
  GuardedFree(block);
}

void* GuardedReallocate(void* ABlock, size_t ASize) {
  if (!ABlock) return GuardedAllocate(ASize);
  size_t old = 0;
  {
    std::lock_guard lock(Guard().Lock);
    const auto found = Guard().Blocks.find(ABlock);
    if (found == Guard().Blocks.end()) return Guard().RealRealloc(ABlock, ASize);
    old = found->second.Size;
  }
  void* block = GuardedAllocate(ASize);
  if (!block) return nullptr;
  std::memcpy(block, ABlock, std::min(old, ASize));
  GuardedFree(ABlock);
  return block;
}

// Puts the guarded allocator in the place of the libraries' bound one for the rest of the
// process (the libraries must be loaded; the process ends without unloading them).
void GuardTheAllocator() {
  Guard().RealFree = av::av_free;
  Guard().RealRealloc = av::av_realloc;
  av::av_malloc = &GuardedAllocate;
  av::av_mallocz = &GuardedAllocateZeroed;
  av::av_realloc = &GuardedReallocate;
  av::av_free = &GuardedFree;
  av::av_freep = &GuardedFreeAndClear;
}

size_t GuardedBlocksMade() {
  std::lock_guard lock(Guard().Lock);
  return Guard().Made;
}

// The display's overlays, whose memory the display library sizes to the picture, with each
// plane moved into a guarded block of exactly that size: the framework's own copies go there,
// and a scaler let at an overlay would run into its guard. (The software overlays of SDL's dummy
// driver draw from these pointers; SDL frees its own memory.)
struct TGuardedOverlays {
  static decltype(sdl::SDL_CreateYUVOverlay)& RealCreate() {
    static decltype(sdl::SDL_CreateYUVOverlay) real = nullptr;
    return real;
  }
  static decltype(sdl::SDL_FreeYUVOverlay)& RealFree() {
    static decltype(sdl::SDL_FreeYUVOverlay) real = nullptr;
    return real;
  }
  static SDL_Overlay* Create(int AWidth, int AHeight, Uint32 AFormat, SDL_Surface* ADisplay) {
    SDL_Overlay* overlay = RealCreate()(AWidth, AHeight, AFormat, ADisplay);
    if (!overlay || AFormat != SDL_YV12_OVERLAY) return overlay;
    for (int i = 0; i < overlay->planes && i < 3; ++i)
      overlay->pixels[i] = static_cast<Uint8*>(
          MapGuardedBlock(size_t(overlay->pitches[i]) * (i == 0 ? overlay->h : overlay->h / 2)));
    return overlay;
  }
  static void Free(SDL_Overlay* AOverlay) {
    if (AOverlay && AOverlay->format == SDL_YV12_OVERLAY)
      for (int i = 0; i < AOverlay->planes && i < 3; ++i) GuardedFree(AOverlay->pixels[i]);
    RealFree()(AOverlay);
  }
  // For the rest of the process, as the allocator's guard.
  static void Install() {
    RealCreate() = sdl::SDL_CreateYUVOverlay;
    RealFree() = sdl::SDL_FreeYUVOverlay;
    sdl::SDL_CreateYUVOverlay = &Create;
    sdl::SDL_FreeYUVOverlay = &Free;
  }
};

// ---- the pictures ----

struct TPictureCase {
  int Width, Height;  // the picture as shown
  const char* Format;
  bool Turned;  // stored on its side (Height x Width), turned upright by its display matrix
};

// Odd widths, even ones, multiples of 8 that are not of 16, and multiples of 16, from 2 to 4096;
// odd heights among them; the phone clips' upright widths turned; and packed pictures, which the
// engine's hook may take over without converting them.
const TPictureCase PictureCases[] = {
    {2, 16, "yuv420p", false},    {3, 15, "yuv420p", false},    {8, 16, "yuv420p", false},
    {15, 9, "yuv420p", false},    {24, 16, "yuv420p", false},   {33, 16, "yuv420p", false},
    {88, 16, "yuv420p", false},   {90, 16, "yuv420p", false},   {120, 16, "yuv420p", false},
    {174, 16, "yuv420p", false},  {175, 15, "yuv420p", false},  {270, 16, "yuv420p", false},
    {360, 16, "yuv420p", false},  {361, 9, "yuv420p", false},   {426, 16, "yuv420p", false},
    {540, 16, "yuv420p", false},  {600, 16, "yuv420p", false},  {1079, 16, "yuv420p", false},
    {1080, 16, "yuv420p", false}, {4088, 16, "yuv420p", false}, {4095, 15, "yuv420p", false},
    {4096, 16, "yuv420p", false}, {360, 16, "yuv420p", true},   {540, 16, "yuv420p", true},
    {1080, 16, "yuv420p", true},  {64, 16, "bgr24", false},     {90, 16, "bgr24", false},
};

std::string DescribePicture(const TPictureCase& ACase) {
  return std::to_string(ACase.Width) + "x" + std::to_string(ACase.Height) + " " + ACase.Format +
         (ACase.Turned ? " turned upright" : "");
}

// The files of a case in the fixture folder: its clip of two pictures (raw pictures in NUT, or
// MPEG-4 in MP4 for a turned one, where the display matrix is kept) and, for one not turned, its
// first picture as the command-line tool decodes it, in 24-bit BGR.
struct TPictureFiles {
  std::string Stored, Clip, Reference;  // Stored: a turned clip before its display matrix is set
};

TPictureFiles PictureFiles(const TPictureCase& ACase) {
  const std::string stored = ACase.Turned ? std::to_string(ACase.Height) + "x" + std::to_string(ACase.Width)
                                          : std::to_string(ACase.Width) + "x" + std::to_string(ACase.Height);
  // The folder is named after how MakePictureFiles makes them: a change there makes them afresh.
  const std::filesystem::path folder =
      fixtures::FolderFor("picture buffers: testsrc rate=25 duration=0.08; rawvideo nut and its first picture as "
                          "bgr24; mpeg4 -q:v 2 mp4 turned by rotate=90");
  if (ACase.Turned)
    return {(folder / ("side-" + stored + ".mp4")).string(), (folder / ("side-" + stored + "-turned.mp4")).string(),
            ""};
  const std::string name = "lines-" + stored + "-" + ACase.Format;
  return {"", (folder / (name + ".nut")).string(), (folder / (name + ".bgr")).string()};
}

// Runs the command-line tool once over AArguments, in which each output is named by a temporary
// name of ATargets in order, and puts the outputs in place (one another process put there first
// stays); false when one is missing.
bool MakeAtOnce(const std::string& AArguments, const std::vector<std::pair<std::string, std::string>>& ATargets) {
  fixtures::Run("ffmpeg -nostdin -hide_banner -loglevel error -y " + AArguments + " 2>&1");
  bool made = true;
  for (const auto& [temporary, target] : ATargets) {
    if (std::filesystem::exists(temporary))
      fixtures::PutInPlace(temporary, target);
    else
      made = false;
  }
  return made;
}

// Makes the files of every case that lack them, in two runs of the command-line tool (a run for
// each file would cost more than the whole test), each file under a temporary name put in place
// through the shared helper (test programs running side by side share the folder); a program
// that finds another one making them waits for it.
void MakePictureFiles() {
  std::string arguments, outputs, turnedInputs, turnedOutputs;
  std::vector<std::pair<std::string, std::string>> made, turned;
  const auto temporary = [](const std::string& ATarget) { return fixtures::TemporaryFor(ATarget).string(); };
  const fixtures::TMakingLock making(PictureFiles(PictureCases[0]).Clip);
  int inputs = 0, turnedCount = 0;
  for (const TPictureCase& c : PictureCases) {
    const TPictureFiles files = PictureFiles(c);
    if (std::filesystem::exists(files.Clip) && (c.Turned || std::filesystem::exists(files.Reference))) continue;
    const int w = c.Turned ? c.Height : c.Width, h = c.Turned ? c.Width : c.Height;
    arguments += "-f lavfi -i testsrc=size=" + std::to_string(w) + "x" + std::to_string(h) + ":rate=25:duration=0.08 ";
    const std::string map = "-map " + std::to_string(inputs++) + " ";
    const std::string clip = temporary(files.Clip);
    if (c.Turned) {
      const std::string stored = temporary(files.Stored);
      outputs += map + "-c:v mpeg4 -q:v 2 -f mp4 " + fixtures::Quoted(stored) + " ";
      made.emplace_back(stored, files.Stored);
      turnedInputs += "-i " + fixtures::Quoted(files.Stored) + " ";
      turnedOutputs += "-map " + std::to_string(turnedCount++) + " -c copy -metadata:s:v:0 rotate=90 -f mp4 " +
                       fixtures::Quoted(clip) + " ";
      turned.emplace_back(clip, files.Clip);
      continue;
    }
    // The reference goes through the clip's own pixel format, as a decoder of the clip gives it.
    const std::string reference = temporary(files.Reference);
    outputs += map + "-pix_fmt " + c.Format + " -c:v rawvideo -f nut " + fixtures::Quoted(clip) + " " + map +
               "-frames:v 1 -vf format=" + c.Format + ",format=bgr24 -f rawvideo " + fixtures::Quoted(reference) + " ";
    made.emplace_back(clip, files.Clip);
    made.emplace_back(reference, files.Reference);
  }
  if (!made.empty()) {
    ASSERT_TRUE(MakeAtOnce(arguments + outputs, made)) << "ffmpeg could not make the clips";
  }
  if (!turned.empty()) {
    ASSERT_TRUE(MakeAtOnce(turnedInputs + turnedOutputs, turned)) << "ffmpeg could not turn the clips";
  }
}

std::string PictureClip(const TPictureCase& ACase) { return PictureFiles(ACase).Clip; }

// The colour the hooks paint (B, G, R), and how far a picture that went through 4:2:0 and back
// may be from it.
constexpr uint8_t HookPaint[3] = {0x30, 0x90, 0xC0};
constexpr double PaintTolerance = 6.0;

void PaintBitmap(TBitmap& ABitmap) {
  for (int y = 0; y < ABitmap.Height(); ++y) {
    auto* row = static_cast<uint8_t*>(ABitmap.ScanLine(y));
    for (int x = 0; x < ABitmap.Width(); ++x) std::memcpy(row + x * 3, HookPaint, 3);
  }
}

// The mean difference per channel between the bitmap and the paint.
double DistanceFromPaint(TBitmap& ABitmap) {
  double sum = 0;
  for (int y = 0; y < ABitmap.Height(); ++y) {
    const auto* row = static_cast<const uint8_t*>(ABitmap.ScanLine(y));
    for (int x = 0; x < ABitmap.Width() * 3; ++x) sum += std::abs(int(row[x]) - int(HookPaint[x % 3]));
  }
  return ABitmap.Width() > 0 ? sum / (double(ABitmap.Width()) * ABitmap.Height() * 3) : 1e9;
}

// ---- the child processes ----

// What a child found wrong, one line each.
class TPictureFindings {
 public:
  void Add(const TPictureCase& ACase, const std::string& AText) { text_ += DescribePicture(ACase) + ": " + AText + "\n"; }
  template <typename T>
  void ExpectEqual(const TPictureCase& ACase, const char* AWhat, T AActual, T AExpected) {
    if (AActual != AExpected)
      Add(ACase, std::string(AWhat) + " is " + std::to_string(AActual) + ", expected " + std::to_string(AExpected));
  }
  [[nodiscard]] const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// Runs ABody over every picture case with the allocator guarded, in this process, which it ends:
// status 0 when nothing was found, else 1 with the findings on the error output. A fault ends it
// with a signal before.
[[noreturn]] void RunGuarded(const char* APath, TLibraries ALibraries,
                             const std::function<void(const TPictureCase&, TPictureFindings&)>& ABody,
                             bool ATurnedToo = true) {
  TWatchdog watchdog(std::string("pictures through ") + APath, 120000);
  static const int holder = 0;
  if (!FFLoader().Load(ALibraries, &holder)) {
    std::fprintf(stderr, "%s\n", FFLoader().LastErrMsg().c_str());
    ::_exit(2);
  }
  TPictureFindings findings;
  GuardTheAllocator();
  if (ALibraries.Contains(TLibrary::lbSDL)) TGuardedOverlays::Install();
  for (const TPictureCase& c : PictureCases) {
    if (c.Turned && !ATurnedToo) continue;
    std::fprintf(stderr, "%s: %s\n", APath, DescribePicture(c).c_str());
    const size_t before = GuardedBlocksMade();
    ABody(c, findings);
    if (GuardedBlocksMade() == before) findings.Add(c, "no picture buffer came from the libraries' allocator");
  }
  std::fputs(findings.Text().c_str(), stderr);
  std::fflush(stderr);
  ::_exit(findings.Text().empty() ? 0 : 1);
}

class PictureBuffers : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a child that starts afresh: no threads copied
    MakePictureFiles();  // here, in the test's own process, for the children to find
  }
};

// The probe's picture, stored from the decoder and turned into a bitmap as a snapshot does.
TEST_F(PictureBuffers, ProbePicturesOfEveryWidthBecomeBitmapsWithinTheirBuffers) {
  const auto body = [](const TPictureCase& c, TPictureFindings& AFindings) {
    const std::string file = PictureClip(c);
    std::ifstream in(PictureFiles(c).Reference, std::ios::binary);
    const std::string reference((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TAVProbe probe(nullptr);
    if (!probe.LoadFile(file) || !probe.Decode()) return AFindings.Add(c, "not decoded: " + probe.LastErrMsg());
    TBitmap bitmap;
    if (!probe.CopyToBitmap(&bitmap)) return AFindings.Add(c, "no bitmap: " + probe.LastErrMsg());
    AFindings.ExpectEqual(c, "bitmap width", bitmap.Width(), c.Width);
    AFindings.ExpectEqual(c, "bitmap height", bitmap.Height(), c.Height);
    const size_t rowBytes = size_t(c.Width) * 3;
    if (bitmap.Width() != c.Width || bitmap.Height() != c.Height || reference.size() != rowBytes * c.Height) return;
    double difference = 0;
    for (int y = 0; y < c.Height; ++y) {
      const auto* row = static_cast<const uint8_t*>(bitmap.ScanLine(y));
      const auto* want = reinterpret_cast<const uint8_t*>(reference.data()) + y * rowBytes;
      for (size_t x = 0; x < rowBytes; ++x) difference += std::abs(int(row[x]) - int(want[x]));
    }
    if (difference / double(rowBytes * c.Height) > 2.0) AFindings.Add(c, "the bitmap is not the decoded picture");
  };
  EXPECT_EXIT(RunGuarded("probe", ConverterLibraries, body, false), ::testing::ExitedWithCode(0), "");
}

// A conversion with the hook, which paints every picture and hands it back, and the preview
// pictures of what is encoded (the live preview's).
TEST_F(PictureBuffers, EngineHookAndPreviewPicturesOfEveryWidthStayWithinTheirBuffers) {
  const auto body = [](const TPictureCase& c, TPictureFindings& AFindings) {
    const std::filesystem::path folder = fixtures::ScratchFolder("picture-buffers");
    struct TRemoved {
      std::filesystem::path Folder;
      ~TRemoved() { std::filesystem::remove_all(Folder); }
    } removed{folder};
    auto engine = enginetest::NewEngine();
    const std::string refused = enginetest::ErrorOf([&] {
      engine->OptInputFile(PictureClip(c));
      engine->ParseOption("vcodec", "rawvideo");
      engine->OptOutputFile((folder / "out.nut").string());
    });
    if (!refused.empty()) return AFindings.Add(c, "not set up: " + refused);
    int hooked = 0, previews = 0;
    engine->OnCustomHook = [&](TObject*, TBitmap* ABitmap, int, int64_t, bool& AUpdate, bool&) {
      ++hooked;
      PaintBitmap(*ABitmap);
      AUpdate = true;
    };
    engine->PreviewInterval = 0;  // every picture
    engine->SetPostHooks(TPostHooks{TPostHook::phBitmap});
    engine->OnPreviewBitmap = [&](TObject*, TBitmap* ABitmap, int, int64_t) {
      if (previews++ > 0) return;
      AFindings.ExpectEqual(c, "preview width", ABitmap->Width(), c.Width);
      AFindings.ExpectEqual(c, "preview height", ABitmap->Height(), c.Height);
      if (DistanceFromPaint(*ABitmap) > PaintTolerance)
        AFindings.Add(c, "the hook's picture was not encoded: " + std::to_string(DistanceFromPaint(*ABitmap)));
    };
    engine->StartConvert(false);
    if (!engine->Finished() || !engine->FatalMessage().empty())
      AFindings.Add(c, "the conversion failed: " + engine->FatalMessage());
    AFindings.ExpectEqual(c, "hooked pictures", hooked, 2);
    if (previews == 0) AFindings.Add(c, "no preview picture");
  };
  EXPECT_EXIT(RunGuarded("engine", ConverterLibraries, body), ::testing::ExitedWithCode(0), "");
}

// The player's hook, which paints the picture it is shown, and its current picture, the preview
// panel's snapshot. The display's overlay holds an even number of columns and rows.
TEST_F(PictureBuffers, PlayerHookAndSnapshotsOfEveryWidthStayWithinTheirBuffers) {
  const auto body = [](const TPictureCase& c, TPictureFindings& AFindings) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);  // in the child only, before the player starts SDL
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    TFFPlayer player(nullptr);
    player.SetHook(true);
    std::atomic<int> hooked{0};
    player.OnHook = [&](TObject*, TBitmap* ABitmap, int64_t) {
      PaintBitmap(*ABitmap);
      ++hooked;
    };
    if (!player.Open(PictureClip(c), 0, true)) return AFindings.Add(c, "not opened: " + player.LastErrMsg());
    // The hook runs while the picture is put into its overlay, which a snapshot waits for.
    if (!playertest::WaitUntil([&] { return hooked > 0; })) {
      AFindings.Add(c, "the hook saw no picture");
    } else {
      TBitmap* shown = player.CurrentFrame();
      AFindings.ExpectEqual(c, "snapshot width", shown->Width(), c.Width);
      AFindings.ExpectEqual(c, "snapshot height", shown->Height(), c.Height);
      if (DistanceFromPaint(*shown) > PaintTolerance) AFindings.Add(c, "the hook's picture is not shown");
    }
    player.Stop(true);
  };
  EXPECT_EXIT(RunGuarded("player", PlayerLibraries, body), ::testing::ExitedWithCode(0), "");
}

}  // namespace
