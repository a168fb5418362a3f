// Loading a compressed skin of realistic size (8 pictures of a few hundred kilobytes, about 2,000
// description lines) and looking up 10,000 element names. Target: the load under 20 ms, a fixed
// one: no reference is measured in the same run (there is no other reader of this skin format).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "lib/data/vlCompressedSkin.h"
#include "lib/data/vlSkinData.h"
#include "platform/core/IniFiles.h"

namespace {

using Clock = std::chrono::steady_clock;

// Converts a steady-clock duration to fractional milliseconds, so sub-millisecond load times still
// show.
double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Fills skin data in memory with 8 pictures, 70 control descriptions and 16 object descriptions,
// giving the compressed form realistic content to load.
void BuildSkin(TvlSkinData& skin) {
  for (int i = 0; i < 8; ++i) {
    auto bitmap = std::make_unique<TBitmap>();
    // Even indexes get 24-bit pictures and odd ones 32-bit, so both pixel formats are stored.
    bitmap->SetPixelFormat(i % 2 ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
    bitmap->SetSize(320, 300);
    const int bytes = i % 2 ? 4 : 3;
    for (int y = 0; y < bitmap->Height(); ++y) {
      auto* row = static_cast<std::uint8_t*>(bitmap->ScanLine(y));
      // A row holds Width × bytes values, e.g. 320 × 3 = 960 for picture 0; the pattern varies
      // with x, y and the picture index.
      for (int x = 0; x < bitmap->Width() * bytes; ++x) row[x] = static_cast<std::uint8_t>((x / 7 + y / 5 + i * 13) & 0xFF);
    }
    skin.FActivePictures.push_back(std::move(bitmap));
    skin.FActivePicturesNames->Add("picture" + std::to_string(i) + ".bmp");
  }
  const auto words = vlControlTypeWords();
  for (int i = 0; i < 70; ++i) {
    // Control types cycle through the word list by i modulo its size.
    auto control = vlCreateControlDescription(words[i % words.size()], "element" + std::to_string(i));
    control->PictureIndex = i % 8;
    control->SkinRect = TRect{i, i, i + 20, i + 10};
    skin.CtrlList.push_back(std::move(control));
  }
  const auto objectWords = vlObjectTypeWords();
  for (int i = 0; i < 16; ++i)
    skin.ObjectList.push_back(vlCreateObjectDescription(objectWords[i % objectWords.size()], "object" + std::to_string(i)));
}

}  // namespace

int main() {
  TvlSkinData source(nullptr);
  BuildSkin(source);
  TvlCompressedStoredSkin stored(nullptr);
  stored.LoadFromSkinData(&source);
  TMemIniFile lines("");
  source.WriteSkinDescription(&lines);
  TStringList text;
  lines.GetStrings(&text);
  std::printf("compressed skin: %lld bytes, %d description lines\n",
              static_cast<long long>(stored.CompressedStream()->Size()), text.Count());

  std::vector<double> loads;
  TvlSkinData skin(nullptr);
  // Fifteen loads into the same skin object; after sorting, loads[7] is the median and loads[0]
  // the best.
  for (int run = 0; run < 15; ++run) {
    const auto start = Clock::now();
    skin.LoadCompressedStoredSkin(&stored);
    loads.push_back(Milliseconds(Clock::now() - start));
  }
  std::sort(loads.begin(), loads.end());
  std::printf("load: median %.2f ms, best %.2f ms (fixed target, no same-run reference: < 20 ms)\n",
              loads[loads.size() / 2], loads.front());

  const auto start = Clock::now();
  long found = 0;
  // Names element0 to element99 are asked, but only element0 to element69 were built, so the found
  // count shows the misses as well as the hits.
  for (int i = 0; i < 10000; ++i) found += skin.GetControlIndex("element" + std::to_string(i % 100)) >= 0;
  std::printf("10000 lookups: %.2f ms (%ld found)\n", Milliseconds(Clock::now() - start), found);
  return 0;
}
