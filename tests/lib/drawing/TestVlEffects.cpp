/*
 * Checks the skin drawing library on small pictures whose expected pixels can be worked out by
 * hand. TvlBitmap holds 32-bit pixels packed as alpha, red, green, blue from the high byte down.
 * The tests cover its sizing, copying, colour effects, streaming and drawing through the shared
 * pixel routines. TvlEffectBmp holds three bytes per pixel in blue, green, red order and carries
 * the transitions and filters. Several sources store their own coordinates in their colours, so a
 * stretch, tile or rotation can be read back from where each pixel lands. The last groups cover
 * loading PCX and PNG data, glowing text, blur, and setting alpha from a mask.
 */
#include "lib/drawing/vlEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/x11/Clipbrd.h"
#include "platform/core/Exceptions.h"
#include "platform/graphics/PngImage.h"
#include "platform/core/Streams.h"
#include "platform/core/StringCopyWarnings.h"

namespace {

// Each channel is cast before shifting, so alpha can fill the top byte: Argb(255, 1, 2, 3) gives
// 0xFF010203.
TvlColor Argb(int a, int r, int g, int b) {
  return (static_cast<TvlColor>(a) << 24) | (static_cast<TvlColor>(r) << 16) | (static_cast<TvlColor>(g) << 8) |
         static_cast<TvlColor>(b);
}
// Red reads bits 16 to 23 and Alpha reads the top byte, undoing Argb.
int Red(TvlColor c) { return static_cast<int>((c >> 16) & 0xFF); }
int Alpha(TvlColor c) { return static_cast<int>(c >> 24); }

// A source whose pixel (x, y) encodes its own column and row, so a mapping can be read back.
void FillCoordinates(TvlBitmap& b) {
  // Red holds x and green holds y, so coordinates survive only in pictures under 256 pixels a
  // side; every source here is smaller.
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) b.SetPixel(x, y, Argb(255, x, y, 0));
}

// ---- Surface -------------------------------------------------------------------------------------

TEST(TvlBitmapTest, SetSizeRules) {
  TvlBitmap b;
  EXPECT_TRUE(b.Empty());
  // A negative width is taken by its magnitude: -20 gives 20.
  b.SetSize(-20, 10);
  EXPECT_EQ(b.Width(), 20);
  EXPECT_EQ(b.Height(), 10);
  EXPECT_EQ(b.Pixel(19, 9), 0u);  // fresh pixels read 0
  b.SetPixel(3, 3, 0xFF123456);
  // A zero in either dimension, or the size the bitmap already has, leaves both the size and the
  // pixels as they were.
  for (auto [w, h] : {std::pair{0, 10}, std::pair{20, 0}, std::pair{20, 10}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    b.SetSize(w, h);
    EXPECT_EQ(b.Width(), 20);
    EXPECT_EQ(b.Pixel(3, 3), 0xFF123456u);  // size kept, pixels kept
  }
  // 2^30 by 2^30 pixels cannot be made: SetSize throws and leaves the bitmap empty.
  EXPECT_THROW(b.SetSize(1 << 30, 1 << 30), Exception);
  EXPECT_TRUE(b.Empty());
  // Every call from here on meets an empty bitmap and must do nothing.
  b.SetPixel(0, 0, 1);  // harmless on an empty bitmap
  b.Clear(5);
  b.SetAlpha(3);
  b.FillRect(TRect{0, 0, 5, 5}, 7);
  b.ChangeBitmapBrightness(10);
}

TEST(TvlBitmapTest, RegistryKnowsEverySizedBitmapOnce) {
  // The count is read before and after, so other bitmaps alive in the process do not affect the
  // check.
  const std::size_t before = SkinBitmapRegistryCount();
  {
    TvlBitmap a, b;
    EXPECT_EQ(SkinBitmapRegistryCount(), before);
    // A bitmap joins the registry when it first gets a size. Resizing a again does not add it
    // twice, so the two bitmaps add two entries.
    a.SetSize(2, 2);
    a.SetSize(3, 3);
    b.SetSize(1, 1);
    EXPECT_EQ(SkinBitmapRegistryCount(), before + 2);
    // Each bitmap's device context leads back to that same bitmap.
    EXPECT_EQ(FindSkinBitmapByDC(a.DC()), &a);
    EXPECT_EQ(FindSkinBitmapByDC(b.DC()), &b);
  }
  // Leaving the block destroys both bitmaps, which removes them from the registry.
  EXPECT_EQ(SkinBitmapRegistryCount(), before);
}

TEST(TvlBitmapTest, AssignFromFrameworkBitmaps) {
  TBitmap rgb;
  rgb.SetPixelFormat(TPixelFormat::pf24bit);
  rgb.SetSize(3, 2);
  // A 24-bit row holds three bytes per pixel in blue, green, red order, so byte 3 is the blue of
  // pixel 1.
  static_cast<std::uint8_t*>(rgb.ScanLine(1))[3] = 200;  // blue of (1, 1)
  TvlBitmap a;
  a.Assign(&rgb);
  // Pixels from a source without alpha come out opaque, and the copy does not alpha blend.
  EXPECT_EQ(a.Pixel(1, 1), Argb(255, 0, 0, 200));
  EXPECT_EQ(Alpha(a.Pixel(0, 0)), 255);
  EXPECT_FALSE(a.AlphaBlend());

  TBitmap argb;
  argb.SetPixelFormat(TPixelFormat::pf32bit);
  argb.SetSize(2, 1);
  static_cast<std::uint32_t*>(argb.ScanLine(0))[1] = Argb(128, 10, 20, 30);
  TvlBitmap b;
  b.Assign(&argb);
  // A 32-bit source keeps its alpha and turns blending on.
  EXPECT_TRUE(b.AlphaBlend());
  EXPECT_EQ(b.Pixel(1, 0), Argb(128, 10, 20, 30));

  TvlBitmap c;
  c.SetName("copy");
  c.Assign(&b);
  EXPECT_EQ(c.Pixel(1, 0), Argb(128, 10, 20, 30));
  EXPECT_TRUE(c.AlphaBlend());
  TvlBitmap empty;
  c.Assign(&empty);  // nothing to copy
  EXPECT_EQ(c.Width(), 2);

  TBitmap back;
  back.Assign(&c);
  ASSERT_EQ(back.Width(), 2);
  EXPECT_EQ(back.PixelFormat(), TPixelFormat::pf32bit);
  // The colours come back scaled by the alpha of 128, so 10, 20, 30 become 5, 10, 15. The mask
  // drops the alpha byte.
  EXPECT_EQ(static_cast<std::uint32_t*>(back.ScanLine(0))[1] & 0x00FFFFFF, Argb(0, 5, 10, 15));
}

TEST(TvlBitmapTest, AssignToTheClipboardPutsTheDrawnPictureThere) {
  TvlBitmap b;
  b.SetSize(3, 2);
  b.Clear(Argb(255, 10, 20, 30));
  b.SetPixel(2, 1, Argb(255, 200, 100, 50));
  Clipboard()->SetAsText("before");
  // Assigning the bitmap to the clipboard replaces its text with the picture.
  Clipboard()->Assign(&b);
  std::shared_ptr<const PixelSurface> picture = Clipboard()->Picture();
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(picture->Width(), 3);
  ASSERT_EQ(picture->Height(), 2);
  // Only the colour bytes are compared; the alpha byte is masked off.
  EXPECT_EQ(picture->PixelAt(0, 0) & 0xFFFFFF, Argb(0, 10, 20, 30));
  EXPECT_EQ(picture->PixelAt(2, 1) & 0xFFFFFF, Argb(0, 200, 100, 50));
  EXPECT_FALSE(Clipboard()->HasText()) << "the picture replaced the text";

  TvlBitmap empty;  // an empty bitmap leaves an empty clipboard
  Clipboard()->Assign(&empty);
  EXPECT_EQ(Clipboard()->Picture(), nullptr);
}

TEST(TvlBitmapTest, CheckingTransparentUsesDifferenceBelowSix) {
  TvlBitmap b;
  b.SetSize(2, 1);
  b.SetPixel(0, 0, Argb(255, 250, 3, 251));
  b.SetPixel(1, 0, Argb(255, 249, 0, 255));
  // Each channel of (250, 3, 251) is within 5 of magenta, so that pixel becomes the transparent
  // key. The second pixel's red of 249 is 6 away, so it stays.
  b.CheckingTransparent(static_cast<TColor>(RGB(255, 0, 255)));
  // Finding one such pixel marks the whole bitmap transparent.
  EXPECT_TRUE(b.Transparent());
  EXPECT_EQ(b.Pixel(0, 0), kvlTransparentKey);
  EXPECT_EQ(b.Pixel(1, 0), Argb(255, 249, 0, 255));
}

TEST(ColorToPixelTest, SwapsToPixelOrderAndResolvesSpecialColours) {
  // The system colour is read at run time, so the expected pixel follows whatever the platform
  // reports.
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  struct Case {
    const char* name;
    TColor color;
    TvlColor pixel;
  };
  const Case cases[] = {
      {"plain", static_cast<TColor>(RGB(0x12, 0x34, 0x56)), Argb(255, 0x12, 0x34, 0x56)},
      {"stray high byte dropped", static_cast<TColor>(0x05563412), Argb(255, 0x12, 0x34, 0x56)},
      {"system colour", clWindow,
       Argb(255, static_cast<int>(window & 0xFF), static_cast<int>((window >> 8) & 0xFF),
            static_cast<int>((window >> 16) & 0xFF))},
      {"none is white", clNone, Argb(255, 255, 255, 255)},
      {"default is black", clDefault, Argb(255, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // COLORREF keeps red in the low byte while pixels keep it in the third, so RGB(0x12, 0x34,
    // 0x56) = 0x563412 becomes 0xFF123456. The byte above blue is dropped, and the special values
    // resolve to real colours.
    EXPECT_EQ(ColorToPixel(c.color), c.pixel);
  }
}

TEST(TvlBitmapTest, ColourAdjustments) {
  TvlBitmap b;
  b.SetSize(3, 1);
  b.SetPixel(0, 0, Argb(255, 250, 10, 0));
  b.SetPixel(1, 0, Argb(0, 100, 100, 100));  // alpha 0: untouched
  b.SetPixel(2, 0, Argb(7, 100, 100, 100));
  // Brightness adds to each channel and clamps at 255, so 250 + 10 stays 255, and alpha is kept. A
  // pixel with alpha 0 is skipped, but alpha 7 is enough for it to change.
  b.ChangeBitmapBrightness(10);
  EXPECT_EQ(b.Pixel(0, 0), Argb(255, 255, 20, 10));
  EXPECT_EQ(b.Pixel(1, 0), Argb(0, 100, 100, 100));
  EXPECT_EQ(b.Pixel(2, 0), Argb(7, 110, 110, 110));

  // Saturation 250/255 plus 10 wraps to 5/255.
  const TvlColor saturated = Argb(255, 202, 2, 2);  // S = 200/204, 250/255
  TvlBitmap s;
  s.SetSize(1, 1);
  s.SetPixel(0, 0, saturated);
  ASSERT_EQ(std::lround(RGBToHSL(saturated).S * 255), 250);
  s.ChangeBitmapSat(10);
  // The result is read back through RGBToHSL, so the check is on the saturation itself rather than
  // on the channels.
  EXPECT_EQ(std::lround(RGBToHSL(s.Pixel(0, 0)).S * 255), 5);
}

TEST(TvlBitmapTest, ReflectionFadesTheLowerHalf) {
  struct Case {
    void (TvlBitmap::*op)();
    int divisor;
  };
  // Each reflection turns a 1-by-4 column upside down and fades it. The three differ only in the
  // divisor applied to the starting alpha: for the first, 200 / 3 = 66 and 100 / 3 = 33.
  for (const Case c : {Case{&TvlBitmap::Reflection, 3}, Case{&TvlBitmap::Reflection2, 4},
                       Case{&TvlBitmap::Reflection3, 2}}) {
    SCOPED_TRACE(c.divisor);
    TvlBitmap b;
    b.SetSize(1, 4);
    for (int y = 0; y < 4; ++y) b.SetPixel(0, y, Argb(200, y, 0, 0));
    (b.*c.op)();
    // Row 0 now holds the former bottom row, whose red is 3.
    EXPECT_EQ(Red(b.Pixel(0, 0)), 3);  // flipped
    EXPECT_EQ(Alpha(b.Pixel(0, 0)), 200 / c.divisor);
    // The alpha halves across the first half and is 0 on the rest.
    EXPECT_EQ(Alpha(b.Pixel(0, 1)), 100 / c.divisor);
    EXPECT_EQ(Alpha(b.Pixel(0, 2)), 0);
    EXPECT_EQ(Alpha(b.Pixel(0, 3)), 0);
  }
}

TEST(TvlBitmapTest, StreamRoundTripAndHostileCounts) {
  TvlBitmap b;
  b.SetSize(3, 2);
  FillCoordinates(b);
  // A non-ASCII name checks that the name survives the stream as text.
  b.SetName("按钮 face");
  TMemoryStream s;
  b.SaveToStream(&s);
  s.SetPosition(0);
  TvlBitmap c;
  c.LoadFromStream(&s);
  EXPECT_EQ(c.Name(), "按钮 face");
  ASSERT_EQ(c.Width(), 3);
  EXPECT_EQ(c.Pixel(2, 1), b.Pixel(2, 1));

  TMemoryStream bad;
  const std::int32_t count = 0x7FFFFFFF;
  // A stream whose first field is 0x7FFFFFFF, with nothing after it, is refused with EReadError.
  bad.WriteBuffer(&count, 4);
  bad.SetPosition(0);
  EXPECT_THROW(c.LoadFromStream(&bad), EReadError);
}

TEST(TvlBitmapLinkTest, CheckingMaskedZones) {
  TvlBitmap b;
  b.SetSize(10, 10);
  b.Clear(0xFF000000);
  // The link's rectangle is parsed from the text and covers the whole bitmap here.
  auto link = b.GetBitmapLink(std::string("0, 0, 10, 10"));
  EXPECT_EQ(link->FRect, (TRect{0, 0, 10, 10}));
  struct Case {
    TPoint pixel;
    TRect margin;
    bool angles, border, masked;
  };
  // With a margin of 2, a key pixel in a corner zone sets the angles flag, one in a side band sets
  // the border flag, and one inside sets the masked flag. With no margin, any key pixel simply
  // counts as masked.
  const Case cases[] = {
      {{5, 5}, {0, 0, 0, 0}, false, false, true},  {{0, 0}, {0, 0, 0, 0}, false, false, true},
      {{0, 0}, {2, 2, 2, 2}, true, false, false},  {{9, 9}, {2, 2, 2, 2}, true, false, false},
      {{5, 0}, {2, 2, 2, 2}, false, true, false},  {{0, 5}, {2, 2, 2, 2}, false, true, false},
      {{5, 5}, {2, 2, 2, 2}, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pixel.X) + "," + std::to_string(c.pixel.Y));
    // The bitmap is cleared first, so only this case's key pixel is present.
    b.Clear(0xFF000000);
    b.SetPixel(c.pixel.X, c.pixel.Y, kvlTransparentKey);
    link->CheckingMasked(c.margin);
    EXPECT_EQ(link->FMaskedAngles, c.angles);
    EXPECT_EQ(link->FMaskedBorder, c.border);
    EXPECT_EQ(link->FMasked, c.masked);
  }
}

// ---- Pixel routines --------------------------------------------------------------------------

TEST(PixelRoutinesTest, BlendFormulas) {
  const TvlPixelRoutines& plain = vlPlainPixelRoutines();
  const TvlPixelRoutines& mmx = vlMMXPixelRoutines();
  struct Case {
    TvlColor f, b, plain, mmx;
  };
  // The plain results fit (f*a + b*(255 - a)) / 256 with an opaque result: 255*128 + 255*127 =
  // 65025 gives 254. The MMX results fit weights a and 256 - a, alpha included: 65280 / 256 = 255
  // and (128*128 + 255*128) / 256 = 191. At alpha 0 both keep b, and at 255 both take f.
  const Case cases[] = {
      {Argb(128, 255, 255, 255), Argb(255, 255, 255, 255), Argb(255, 254, 254, 254), Argb(191, 255, 255, 255)},
      {Argb(255, 1, 2, 3), Argb(255, 9, 9, 9), Argb(255, 1, 2, 3), Argb(255, 1, 2, 3)},
      {Argb(0, 1, 2, 3), Argb(10, 9, 9, 9), Argb(10, 9, 9, 9), Argb(10, 9, 9, 9)},
      {Argb(64, 200, 0, 100), Argb(0, 0, 200, 50), Argb(255, 50, 149, 62), Argb(16, 50, 150, 62)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.f);
    EXPECT_EQ(plain.BlendPixel(c.f, c.b), c.plain);
    EXPECT_EQ(mmx.BlendPixel(c.f, c.b), c.mmx);
  }
  // The line variants skip alpha 0 and copy alpha 255 exactly.
  const TvlColor src[3] = {Argb(0, 1, 1, 1), Argb(255, 7, 8, 9), Argb(64, 200, 0, 100)};
  // BlendLine applies each set's own formula for alpha between 0 and 255. It skips alpha 0,
  // leaving the destination, and copies alpha 255 even over a transparent destination.
  for (const TvlPixelRoutines* r : {&plain, &mmx}) {
    TvlColor dst[3] = {Argb(255, 5, 5, 5), Argb(0, 0, 0, 0), Argb(0, 0, 200, 50)};
    r->BlendLine(src, dst, 3);
    EXPECT_EQ(dst[0], Argb(255, 5, 5, 5));
    EXPECT_EQ(dst[1], Argb(255, 7, 8, 9));
    EXPECT_EQ(dst[2], r == &plain ? Argb(255, 50, 149, 62) : Argb(16, 50, 150, 62));
  }
  // vlPixelRoutines picks the MMX set whenever the processor reports MMX.
  EXPECT_EQ(&vlPixelRoutines(), vlProcessorHasMMX() ? &mmx : &plain);
}

TEST(PixelRoutinesTest, TransparentLineComparesColourOnly) {
  // The first source pixel is the key with full alpha and the last is the key itself. Both are
  // skipped, because only the colour bytes are compared.
  const TvlColor src[3] = {kvlTransparentKey | 0xFF000000u, Argb(0, 1, 2, 3), kvlTransparentKey};
  TvlColor dst[3] = {9, 9, 9};
  vlPixelRoutines().TransparentLine(src, dst, 3);
  EXPECT_EQ(dst[0], 9u);
  // Pixels that are not the key are copied with their alpha raised to 255.
  EXPECT_EQ(dst[1], Argb(255, 1, 2, 3));
  EXPECT_EQ(dst[2], 9u);
}

TEST(PixelRoutinesTest, StretchMapsFirstAndLastPixels) {
  TvlBitmap src, dst;
  src.SetSize(10, 10);
  FillCoordinates(src);
  dst.SetSize(20, 20);
  // Doubling 10 pixels to 20: each destination column and row maps back to half its index, so 19
  // reads 9, 10 reads 5 and 9 reads 4.
  src.Draw(&dst, TRect{0, 0, 20, 20});
  struct Case {
    int dstColumn, srcColumn;
  };
  for (const Case c : {Case{0, 0}, Case{1, 0}, Case{19, 9}, Case{10, 5}, Case{9, 4}}) {
    SCOPED_TRACE(c.dstColumn);
    EXPECT_EQ(Red(dst.Pixel(c.dstColumn, 0)), c.srcColumn);
    // The same mapping is checked down column 0 through green, which holds the source row.
    EXPECT_EQ((dst.Pixel(0, c.dstColumn) >> 8) & 0xFF, static_cast<TvlColor>(c.srcColumn));
  }
  // Halves round to even: 4 columns over 7 step by exactly one half.
  TvlBitmap seven;
  seven.SetSize(7, 1);
  src.Draw(&seven, TRect{0, 0, 7, 1}, TRect{0, 0, 4, 1});
  const int halves[7] = {0, 0, 1, 2, 2, 2, 3};
  for (int x = 0; x < 7; ++x) EXPECT_EQ(Red(seven.Pixel(x, 0)), halves[x]) << x;
  // A one-pixel-wide destination takes the middle column.
  TvlBitmap narrow;
  narrow.SetSize(1, 10);
  // Source columns 2 to 8 are 7 wide. A single destination column takes the middle one, (2 + 9 -
  // 1) / 2 = 5.
  src.Draw(&narrow, TRect{0, 0, 1, 10}, TRect{2, 0, 9, 10});
  EXPECT_EQ(Red(narrow.Pixel(0, 3)), (2 + 9 - 1) / 2);
  // A source rectangle reaching outside the source draws nothing at all.
  TvlBitmap untouched;
  untouched.SetSize(20, 20);
  // Column 10 lies outside the 10-wide source, so the whole draw is refused rather than clipped.
  src.Draw(&untouched, TRect{0, 0, 20, 20}, TRect{0, 0, 11, 10});
  EXPECT_EQ(untouched.Pixel(0, 0), 0u);
  // Clipping: destination parts outside the target vanish, the rest lands in place.
  src.Draw(&untouched, -5, -5);
  // Drawn at -5, -5, source pixel (5, 5) lands at (0, 0), and the drawn area ends before (5, 5).
  EXPECT_EQ(untouched.Pixel(0, 0), Argb(255, 5, 5, 0));
  EXPECT_EQ(untouched.Pixel(5, 5), 0u);
}

TEST(PixelRoutinesTest, TileLaysPartialTilesFromTheSourceCorner) {
  TvlBitmap src, dst;
  src.SetSize(3, 3);
  FillCoordinates(src);
  dst.SetSize(10, 4);
  // Tiles start at the source corner every 3 pixels, so (x, y) shows source (x mod 3, y mod 3) and
  // column 9 holds a partial tile.
  src.Tile(&dst, TRect{0, 0, 10, 4}, TRect{0, 0, 3, 3});
  for (int x = 0; x < 10; ++x)
    for (int y = 0; y < 4; ++y) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      EXPECT_EQ(dst.Pixel(x, y), Argb(255, x % 3, y % 3, 0));
    }
  // TileClip draws whole tiles meeting the clip only.
  TvlBitmap clipped;
  clipped.SetSize(10, 4);
  // The clip {4, 0, 5, 1} lies in the tile covering columns 3 to 5 and rows 0 to 2. Only that tile
  // is drawn, and it is drawn whole.
  src.TileClip(&clipped, TRect{0, 0, 10, 4}, TRect{4, 0, 5, 1}, TRect{0, 0, 3, 3});
  EXPECT_EQ(clipped.Pixel(3, 0), Argb(255, 0, 0, 0));
  EXPECT_EQ(clipped.Pixel(5, 2), Argb(255, 2, 2, 0));
  // (2, 0) belongs to the tile before it and (4, 3) to the tile below it, so both stay empty.
  EXPECT_EQ(clipped.Pixel(2, 0), 0u);
  EXPECT_EQ(clipped.Pixel(4, 3), 0u);
}

TEST(PixelRoutinesTest, DrawOntoAnotherSkinBitmapsContextHonoursItsWindowOrigin) {
  TvlBitmap src, dst;
  src.SetSize(2, 2);
  src.Clear(Argb(255, 1, 2, 3));
  dst.SetSize(10, 10);
  // With the window origin at 5, 5, the logical point 6, 6 is pixel 1, 1.
  SetWindowOrgEx(dst.DC(), 5, 5, nullptr);
  src.Draw(dst.DC(), 6, 6);
  EXPECT_EQ(dst.Pixel(1, 1), Argb(255, 1, 2, 3));
  EXPECT_EQ(dst.Pixel(6, 6), 0u);
}

TEST(PixelRoutinesTest, AlphaDrawOntoAPlainContextBlends) {
  TvlBitmap src;
  src.SetSize(2, 1);
  src.Clear(Argb(128, 255, 255, 255));
  src.SetAlphaBlend(true);
  TBitmap target;
  target.SetPixelFormat(TPixelFormat::pf32bit);
  target.SetSize(4, 1);
  auto* row = static_cast<std::uint32_t*>(target.ScanLine(0));
  for (int i = 0; i < 4; ++i) row[i] = Argb(255, 0, 0, 0);
  // A device context on the TBitmap's surface; it is deleted before the row is read.
  HDC dc = CreateSurfaceDC(target.Surface(), TPoint{0, 0}, nullptr);
  src.Draw(dc, 1, 0);
  DeleteDC(dc);
  EXPECT_EQ(row[0], Argb(255, 0, 0, 0));
  // White at alpha 128 over black gives 255*128 / 256 = 127 in the two covered columns. Columns 0
  // and 3 lie outside the 2-pixel source.
  EXPECT_EQ(Red(row[1]), 127);
  EXPECT_EQ(Red(row[2]), 127);
  EXPECT_EQ(row[3], Argb(255, 0, 0, 0));
}

TEST(PixelRoutinesTest, MergeDrawKeepsOpaquePixelsAndStaysInside) {
  TvlBitmap d, s;
  d.SetSize(3, 2);
  d.SetPixel(0, 0, Argb(255, 1, 1, 1));
  d.SetPixel(1, 0, Argb(0, 1, 1, 1));
  d.SetPixel(2, 0, Argb(128, 255, 255, 255));
  s.SetSize(4, 2);
  s.Clear(Argb(255, 0, 0, 0));
  // MergeDraw keeps d's opaque pixel and takes the source where d is fully transparent. It blends
  // the half-transparent pixel over black to 127.
  d.MergeDraw(&s, 0, 0, TRect{0, 0, 4, 2});
  EXPECT_EQ(d.Pixel(0, 0), Argb(255, 1, 1, 1));
  EXPECT_EQ(d.Pixel(1, 0), Argb(255, 0, 0, 0));
  EXPECT_EQ(Red(d.Pixel(2, 0)), 127);
  // The source's fourth column does not wrap into the next row.
  d.SetPixel(0, 1, Argb(0, 9, 9, 9));
  s.SetPixel(3, 0, Argb(255, 200, 0, 0));
  // d is 3 wide, so source column 3 falls outside it and must be dropped, not written to the start
  // of row 1.
  d.MergeDraw(&s, 0, 0, TRect{3, 0, 4, 1});
  EXPECT_EQ(d.Pixel(0, 1), Argb(0, 9, 9, 9));
}

// ---- Effect images -----------------------------------------------------------------------------

void Fill(TvlEffectBmp& e, std::uint8_t v) {
  // Sets Width*3 bytes in each row, covering all three channels and leaving any row padding alone.
  for (int y = 0; y < e.Height; ++y) std::memset(e.Row(y), v, static_cast<std::size_t>(e.Width) * 3);
}
// Reads the pixel's first byte, its blue, which every fill here keeps equal to the other channels.
int At(const TvlEffectBmp& e, int x, int y) { return e.Row(y)[3 * x]; }
// Own image: column x holds x; other image: 100 + x.
void Columns(TvlEffectBmp& e, int base) {
  // Every channel of column x gets base + x, so a transition's output shows which image and column
  // each pixel came from.
  for (int y = 0; y < e.Height; ++y)
    for (int x = 0; x < e.Width; ++x) std::memset(e.Row(y) + 3 * x, base + x, 3);
}

TEST(TvlEffectBmpTest, MorphRoundsHalfToEvenAndClampsKf) {
  TvlEffectBmp a(2, 2), b(2, 2);
  Fill(b, 255);
  // Halfway from 0 to 255 is 127.5, which rounds to 128.
  a.Morph(&b, 0.5);
  EXPECT_EQ(At(a, 1, 1), 128);
  TvlEffectBmp c(2, 2), d(2, 2);
  Fill(d, 77);
  // A factor of 2 is clamped to 1, giving exactly the other image.
  c.Morph(&d, 2.0);
  EXPECT_EQ(At(c, 0, 0), 77);
  TvlEffectBmp other(3, 2);
  Fill(other, 9);
  c.Morph(&other, 1.0);  // another size: nothing
  EXPECT_EQ(At(c, 0, 0), 77);
}

TEST(TvlEffectBmpTest, ColumnTransitions) {
  struct Case {
    const char* name;
    void (TvlEffectBmp::*op)(TvlEffectBmp*, double);
    double kf;
    int expected[10];
  };
  // Push moves both pictures: at 0 the other image's last column already shows at the left, and at
  // 0.3 four of its columns do. A slide moves only the other image over its own, 3 columns at 0.3
  // and at least one at 0. MorphGrad on an image wider than tall gives the same result as the
  // horizontal centre gradient.
  const Case cases[] = {
      // b = 5: column 0 the other image, weights 0, .2, .4, .6, .8, 1 then own.
      {"left grad", &TvlEffectBmp::MorphLeftGrad, 0.5, {100, 81, 62, 43, 24, 5, 6, 7, 8, 9}},
      // s = 5, e = 0.2 from the right.
      {"right grad", &TvlEffectBmp::MorphRightGrad, 0.5, {0, 1, 2, 3, 4, 25, 46, 67, 88, 109}},
      {"push 0", &TvlEffectBmp::MorphPush, 0.0, {109, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"push .3", &TvlEffectBmp::MorphPush, 0.3, {106, 107, 108, 109, 0, 1, 2, 3, 4, 5}},
      {"left slide", &TvlEffectBmp::MorphLeftSlide, 0.3, {107, 108, 109, 3, 4, 5, 6, 7, 8, 9}},
      {"right slide", &TvlEffectBmp::MorphRightSlide, 0.3, {0, 1, 2, 3, 4, 5, 6, 100, 101, 102}},
      {"slide 0 takes one column", &TvlEffectBmp::MorphLeftSlide, 0.0, {109, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      // b = 4, e = 3: the band 3..7, gradients of 1/3 on both sides.
      {"centre grad", &TvlEffectBmp::MorphHGrad, 0.4, {0, 34, 69, 103, 104, 105, 106, 107, 75, 42}},
      {"grad of a wide image", &TvlEffectBmp::MorphGrad, 0.4, {0, 34, 69, 103, 104, 105, 106, 107, 75, 42}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh images for each case, since every transition writes over own.
    TvlEffectBmp own(10, 2), other(10, 2);
    Columns(own, 0);
    Columns(other, 100);
    (own.*c.op)(&other, c.kf);
    // All rows are filled alike, so row 1 stands for the whole picture.
    for (int x = 0; x < 10; ++x) EXPECT_EQ(At(own, x, 1), c.expected[x]) << "column " << x;
  }
}

TEST(TvlEffectBmpTest, VerticalGradientOfATallImage) {
  TvlEffectBmp own(1, 10), other(1, 10);
  for (int y = 0; y < 10; ++y) {
    std::memset(own.Row(y), y, 3);
    std::memset(other.Row(y), 100 + y, 3);
  }
  own.MorphGrad(&other, 0.4);  // b = 4, e = (10 - 4 - 1) div 2 = 2
  // Rows 3 to 7 are the other image. Rows 2 and 8 lie halfway between the two images, at 52 and
  // 58, and rows 1 and 9 stay their own.
  const int expected[10] = {0, 1, 52, 103, 104, 105, 106, 107, 58, 9};
  for (int y = 0; y < 10; ++y) EXPECT_EQ(At(own, 0, y), expected[y]) << "row " << y;
}

TEST(TvlEffectBmpTest, FromABitmapHandleAndBackOntoAContext) {
  const std::uint32_t pixels[6] = {Argb(255, 1, 2, 3), Argb(255, 4, 5, 6), Argb(255, 7, 8, 9),
                                   Argb(255, 10, 11, 12), Argb(255, 13, 14, 15), Argb(255, 16, 17, 18)};
  HBITMAP handle = CreateBitmap(3, 2, 1, 32, pixels);
  ASSERT_NE(handle, nullptr);
  // The handle is deleted before the image is read, so the image keeps its own pixels.
  auto image = TvlEffectBmp::CreateFromhWnd(handle);
  DeleteObject(handle);
  ASSERT_EQ(image->Width, 3);
  ASSERT_EQ(image->Height, 2);
  // Three pixels of three bytes make 9, padded to 12, a multiple of 4.
  EXPECT_EQ(image->RowSize, 12);
  EXPECT_EQ(image->Row(1)[3 * 2 + 2], 16);  // red of (2, 1)
  auto copy = TvlEffectBmp::CreateCopy(image.get());
  EXPECT_EQ(copy->Row(0)[0], 3);

  TvlBitmap target;
  target.SetSize(6, 4);
  copy->Draw(target.DC(), 1, 1);
  // Drawing at 1, 1 puts pixel (0, 0) there and pixel (2, 1) at (3, 2).
  EXPECT_EQ(target.Pixel(1, 1) & 0xFFFFFF, Argb(0, 1, 2, 3));
  EXPECT_EQ(target.Pixel(3, 2) & 0xFFFFFF, Argb(0, 16, 17, 18));
  // DrawRect copies the single pixel (2, 1) to (0, 0).
  copy->DrawRect(target.DC(), 0, 0, 2, 1, 1, 1);
  EXPECT_EQ(target.Pixel(0, 0) & 0xFFFFFF, Argb(0, 16, 17, 18));
  // Stretched over 6 by 4, the far corner shows the source's far corner, (2, 1).
  copy->Stretch(target.DC(), 0, 0, 6, 4);
  EXPECT_EQ(target.Pixel(5, 3) & 0xFFFFFF, Argb(0, 16, 17, 18));
  // A null handle gives an image without pixels, which draws nothing.
  auto none = TvlEffectBmp::CreateFromhWnd(nullptr);
  EXPECT_EQ(none->Bits, nullptr);
  none->Draw(target.DC(), 0, 0);
}

TEST(TvlEffectBmpTest, ResizeFillsBlocks) {
  TvlEffectBmp small(2, 2), big(4, 4);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) std::memset(small.Row(y) + 3 * x, 10 * (1 + x + 2 * y), 3);
  small.Resize(&big);  // blocks of 3 x 3 at 0 and round(1.5) = 2
  const int expected[4][4] = {{10, 10, 20, 20}, {10, 10, 20, 20}, {30, 30, 40, 40}, {30, 30, 40, 40}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(At(big, x, y), expected[y][x]) << x << "," << y;
}

// Transitions on one- and two-pixel images and effects on empty ones stay inside the pixels (the
// sanitizers watch) and give pixels of the two images only: a transition mixes its own picture
// (0) with the other (50), which it leaves alone; an effect with nothing to do changes nothing.
TEST(TvlEffectBmpTest, TransitionsOnDegenerateSizesAreHarmless) {
  // Lists every channel byte of each row, leaving out any padding.
  const auto channels = [](const TvlEffectBmp& e) {
    std::vector<int> out;
    for (int y = 0; y < e.Height; ++y)
      for (int i = 0; i < 3 * e.Width; ++i) out.push_back(e.Row(y)[i]);
    return out;
  };
  // One- and two-pixel images leave the transitions no room for their gradients or bands.
  for (int w : {1, 2}) {
    TvlEffectBmp own(w, 1), other(w, 1);
    Fill(other, 50);
    // Factors below 0, far above 1 and in between are tried with every transition.
    for (auto op : {&TvlEffectBmp::Morph, &TvlEffectBmp::MorphGrad, &TvlEffectBmp::MorphHGrad,
                    &TvlEffectBmp::MorphVGrad, &TvlEffectBmp::MorphLeftGrad, &TvlEffectBmp::MorphRightGrad,
                    &TvlEffectBmp::MorphPush, &TvlEffectBmp::MorphLeftSlide, &TvlEffectBmp::MorphRightSlide})
      for (double kf : {-3.0, 0.0, 0.5, 1.0, 1e300}) {
        SCOPED_TRACE(testing::Message() << "width " << w << ", Kf " << kf);
        (own.*op)(&other, kf);
        for (int v : channels(own)) EXPECT_TRUE(v >= 0 && v <= 50) << v;
        // The other image is only read and stays all 50.
        EXPECT_EQ(channels(other), std::vector<int>(3 * w, 50));
      }
  }
  TvlEffectBmp empty(0, 0), sized(4, 4);
  Columns(sized, 10);
  const std::vector<int> before = channels(sized);
  // Mosaic with a block of 0 or less changes nothing, and an empty image takes effects without
  // touching any pixels.
  empty.Mosaic(0);
  sized.Mosaic(0);
  sized.Mosaic(-2);
  empty.SplitBlur(2);
  empty.Resize(&sized);
  EXPECT_EQ(channels(sized), before) << "an empty image resized onto another leaves it alone";
  // Resizing onto an empty image writes nothing and leaves it empty.
  sized.Resize(&empty);
  EXPECT_EQ(empty.Width, 0);
  EXPECT_TRUE(channels(empty).empty());
}

TEST(TvlEffectBmpTest, PixelEffects) {
  TvlEffectBmp e(2, 2);
  e.Row(0)[0] = 0;
  e.Row(0)[3] = 100;
  e.Row(1)[0] = 200;
  e.Row(1)[3] = 40;
  e.SplitBlur(1);
  // In place: (0,0) = mean of the four as they stand, later pixels see it.
  EXPECT_EQ(At(e, 0, 0), (0 + 100 + 200 + 40) / 4);
  // The new (0, 0) of 85 is what its neighbour reads: 425 / 4 = 106.
  EXPECT_EQ(At(e, 1, 0), (85 + 100 + 200 + 40) / 4);

  TvlEffectBmp n(50, 50);
  Fill(n, 128);
  // A fixed seed makes the noise repeatable.
  n.SeedNoise(7);
  n.AddMonoNoise(50);
  int lo = 255, hi = 0;
  for (int y = 0; y < 50; ++y)
    for (int i = 0; i < 150; ++i) {
      lo = std::min<int>(lo, n.Row(y)[i]);
      hi = std::max<int>(hi, n.Row(y)[i]);
    }
  // Noise of 50 moves each channel within -25 to +24 of 128.
  EXPECT_GE(lo, 128 - 25);
  EXPECT_LE(hi, 128 + 24);

  TvlEffectBmp g(1, 1);
  g.Row(0)[0] = 10;   // blue
  g.Row(0)[1] = 100;  // green
  g.Row(0)[2] = 200;  // red
  g.GrayScale();
  EXPECT_EQ(At(g, 0, 0), 120);  // 60 + 59 + 1.1 = 120.1
  g.Invert();
  // Inverting gives 255 - 120.
  EXPECT_EQ(At(g, 0, 0), 135);
  g.ChangeDarkness(0.5);
  EXPECT_EQ(At(g, 0, 0), 68);  // 67.5 to even
  g.ChangeBrightness(0.5);
  EXPECT_EQ(At(g, 0, 0), 162);  // 34 + 127.5 = 161.5

  TvlEffectBmp r(3, 2), rot(2, 3);
  Columns(r, 10);
  r.Rotate90_1(&rot);
  EXPECT_EQ(At(rot, 0, 2), 10);  // (x 0, y 0) -> (0, Width - 1)
  r.Rotate90_2(&rot);
  EXPECT_EQ(At(rot, 1, 0), 10);  // (x 0, y 0) -> (Height - 1, 0)
}

// ---- Loading ---------------------------------------------------------------------------------

std::vector<std::uint8_t> Pcx(int first, int version, std::vector<std::uint8_t> data) {
  // A 128-byte header for a 3 by 2 picture of 8 bits in one plane of 4 bytes per line, so each
  // line carries one byte beyond the picture.
  std::vector<std::uint8_t> file(128, 0);
  file[0] = static_cast<std::uint8_t>(first);
  file[1] = static_cast<std::uint8_t>(version);
  file[2] = 1;  // run-length
  file[3] = 8;
  file[8] = 2;   // Xmax: 3 wide
  file[10] = 1;  // Ymax: 2 high
  file[65] = 1;  // planes
  file[66] = 4;  // bytes per line
  GCC12_STRING_COPY_WARNINGS_OFF
  file.insert(file.end(), data.begin(), data.end());
  GCC12_STRING_COPY_WARNINGS_ON
  std::vector<std::uint8_t> palette(768, 0);
  // Palette entries 1 to 3 hold 10i, 10i + 1, 10i + 2; all other entries are black.
  for (int i = 1; i <= 3; ++i) {
    palette[3 * i] = static_cast<std::uint8_t>(10 * i);
    palette[3 * i + 1] = static_cast<std::uint8_t>(10 * i + 1);
    palette[3 * i + 2] = static_cast<std::uint8_t>(10 * i + 2);
  }
  // A byte of 12 comes before the 768-byte palette at the end of the file.
  file.push_back(12);
  file.insert(file.end(), palette.begin(), palette.end());
  return file;
}

TEST(TvlBitmapTest, LoadFromPcxStream) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    bool loads;
    TvlColor topLeft, bottomRight;
  };
  const std::vector<std::uint8_t> rows = {0xC3, 1, 0, 2, 3, 0xC2, 1};
  // Version 3 ignores the appended palette, so index 1 comes out as 128, 0, 0. 0xFF asks for a run
  // longer than the picture, which fills it and stops. A wrong first byte gives no picture.
  const Case cases[] = {
      {"run-length rows", Pcx(10, 5, rows), true, Argb(255, 10, 11, 12), Argb(255, 10, 11, 12)},
      {"second row literal", Pcx(205, 5, {0xC4, 3, 0xC4, 2}), true, Argb(255, 30, 31, 32), Argb(255, 20, 21, 22)},
      {"16-colour version", Pcx(10, 3, rows), true, Argb(255, 128, 0, 0), Argb(255, 128, 0, 0)},
      {"run beyond the end", Pcx(10, 5, {0xFF, 1}), true, Argb(255, 10, 11, 12), Argb(255, 10, 11, 12)},
      {"not a PCX", Pcx(11, 5, rows), false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream s;
    s.WriteBuffer(c.file.data(), static_cast<std::int64_t>(c.file.size()));
    s.SetPosition(0);
    TvlBitmap b;
    b.LoadFromPcxStream(&s);
    // A refused file leaves the bitmap empty instead of raising.
    ASSERT_EQ(!b.Empty(), c.loads);
    if (!c.loads) continue;
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.Height(), 2);
    EXPECT_EQ(b.Pixel(0, 0), c.topLeft);
    EXPECT_EQ(b.Pixel(2, 1), c.bottomRight);
  }
}

TEST(TvlBitmapTest, AssignFromAPngLeavesItsTransparentPartsOut) {
  pngcodec::Image image;
  image.width = 2;
  image.height = 1;
  image.colorType = pngcodec::kRgbAlpha;
  image.transparency = pngcodec::Transparency::Partial;
  // In blue, green, red, alpha order, pixel 0 is opaque red and pixel 1 is green with alpha 0.
  image.bgra = {0, 0, 255, 255, 0, 255, 0, 0};
  const auto bytes = pngcodec::Encode(image);
  TMemoryStream s;
  s.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  s.SetPosition(0);
  TPngImage png;
  png.LoadFromStream(&s);
  TvlBitmap b;
  b.Assign(&png);
  ASSERT_EQ(b.Width(), 2);
  EXPECT_EQ(b.Pixel(0, 0), Argb(255, 255, 0, 0));
  EXPECT_EQ(b.Pixel(1, 0), Argb(255, 0, 0, 0));  // magenta underneath: left undrawn
}

TEST(GlowTextTest, GlowWithoutBlurAndAbsurdSizes) {
  TvlBitmap target;
  target.SetSize(80, 40);
  target.Clear(0xFF000000);
  LOGFONT lf;
  lf.lfHeight = -20;
  lf.lfWeight = FW_BOLD;
  HFONT font = CreateFontIndirect(&lf);
  HGDIOBJ old = SelectObject(target.DC(), font);
  SetTextColor(target.DC(), RGB(0, 0, 255));
  const TRect r{10, 5, 70, 35};
  DrawGlowText(target.DC(), r, "HH", DT_SINGLELINE | DT_NOCLIP, 20, static_cast<TColor>(RGB(0, 255, 0)), 0);
  // The unblurred glow lands 20 pixels right and down of the text: only green there.
  int green = 0, blue = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) {
      const TvlColor p = target.Pixel(x, y);
      // A green pixel has green above 100 and little blue. A blue pixel counts only inside the
      // text's own area, left of 60 and above 30.
      if (((p >> 8) & 0xFF) > 100 && (p & 0xFF) < 50) ++green;
      if ((p & 0xFF) > 100 && x < 60 && y < 30) ++blue;
    }
  EXPECT_GT(green, 0);
  EXPECT_GT(blue, 0);
  // Glow sizes a skin might name by mistake stay cheap and harmless.
  DrawGlowText(target.DC(), r, "HH", 0, 0, 0, 1 << 30);
  // A negative size here, and a size of 2^30 just above, must both return quickly and do no harm.
  DrawThickGlowText(target.DC(), r, "HH", 0, 0, 0, -5);
  DrawReflectionText(target.DC(), r, "HH", DT_SINGLELINE, 2, 0);
  DrawVistaGlowText(target.DC(), r, "HH", DT_SINGLELINE, 0);
  // The old font is selected back before the new one is deleted.
  SelectObject(target.DC(), old);
  DeleteObject(font);
}

TEST(TvlEffectBmpTest, MaskedEffectsTouchOnlyNonWhitePixels) {
  // Mask: white except column 1; image: column x holds 40 * x.
  auto make = [](TvlEffectBmp& img, TvlEffectBmp& mask) {
    for (int y = 0; y < img.Height; ++y)
      for (int x = 0; x < img.Width; ++x) {
        std::memset(img.Row(y) + 3 * x, 40 * x, 3);
        std::memset(mask.Row(y) + 3 * x, x == 1 ? 0 : 255, 3);
      }
  };
  {
    TvlEffectBmp img(4, 3), mask(4, 3);
    make(img, mask);
    // Only column 1, black in the mask, is filled: (40 + 200) / 2 = 120. The white columns keep
    // 40*x.
    img.MaskFillColor(&mask, static_cast<TColor>(RGB(200, 200, 200)), 0.5);
    EXPECT_EQ(At(img, 1, 1), 120);  // (40 + 200) / 2
    EXPECT_EQ(At(img, 2, 1), 80);
  }
  {
    TvlEffectBmp img(4, 3), mask(4, 3);
    make(img, mask);
    img.MaskBlur(&mask, 1);
    // Column 1 takes the mean of its neighbours, while columns 0 and 3, white in the mask, stay as
    // they were.
    EXPECT_EQ(At(img, 1, 1), (0 + 80 + 0 + 80) / 4);
    EXPECT_EQ(At(img, 0, 1), 0);
    EXPECT_EQ(At(img, 3, 1), 120);
  }
  {
    TvlEffectBmp img(4, 3), mask(4, 3), small(4, 2);
    make(img, mask);
    std::memset(img.Row(1) + 3, 10, 3);
    img.MaskBlur(&small, 1);  // a mask lower than the image: nothing
    // A radius of 0 leaves the 10 written into (1, 1) above.
    img.MaskAntialiasing(&mask, 0);
    EXPECT_EQ(At(img, 1, 1), 10);
    img.MaskAntialiasing(&mask, 1);  // diagonal neighbours are white
    EXPECT_EQ(At(img, 1, 1), 40);   // (0 + 80 + 0 + 80) / 4
  }
}

TEST(TvlEffectBmpTest, MosaicCopyRectAndWave) {
  TvlEffectBmp img(5, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) std::memset(img.Row(y) + 3 * x, 10 * y + x, 3);
  TvlEffectBmp copy(5, 5);
  // The rectangle is the destination, filled from source (3, 3) onward: (1, 1) gets 33 and (2, 2)
  // gets 44.
  copy.CopyRect(&img, TRect{1, 1, 2, 2}, 3, 3);  // right and bottom included
  EXPECT_EQ(At(copy, 1, 1), 33);
  EXPECT_EQ(At(copy, 2, 2), 44);
  EXPECT_EQ(At(copy, 0, 0), 0);
  // The 6 by 6 area is cut to the 2 by 2 that fits both images, so (4, 4) comes from source (4,
  // 4).
  copy.CopyRect(&img, TRect{3, 3, 9, 9}, 3, 3);  // cut at the image and the source
  EXPECT_EQ(At(copy, 4, 4), 44);

  TvlEffectBmp wave(5, 5);
  // Size covers every row, so wave starts as an exact copy of img.
  std::memcpy(wave.Bits, img.Bits, static_cast<std::size_t>(img.Size));
  wave.Wave(0, 3, 2);  // a zero divisor: nothing
  EXPECT_EQ(At(wave, 2, 2), 22);
  wave.Wave(1000000, 1000000, 0);  // no amplitude: unchanged
  EXPECT_EQ(At(wave, 3, 4), 43);

  // Blocks of 2 take their top-left pixel: columns 0 and 1 read 0, columns 2 and 3 read 2, and the
  // single last column keeps 4. Row 3 belongs to the block starting at row 2.
  img.Mosaic(2);
  const int expected[5] = {0, 0, 2, 2, 4};
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(At(img, x, 0), expected[x]);
    EXPECT_EQ(At(img, x, 3), 20 + expected[x]);
  }
}

// ---- Blur and mask alpha -----------------------------------------------------------------------

TEST(BlurBitmapTest, RadiusOneOfAWhitePixel) {
  TvlBitmap b;
  b.SetSize(5, 5);
  b.Clear(0xFF000000);
  b.SetPixel(2, 2, 0xFFFFFFFF);
  // The values fit weights 1, 2, 1 over 4 in each direction, rounded down: 255 / 4 = 63.75 at the
  // centre, 255 / 8 = 31.9 beside it and 255 / 16 = 15.9 on the diagonal. Pixels two away get
  // nothing.
  BlurBitmap(&b, 1);
  struct Case {
    int x, y, value;
  };
  for (const Case c : {Case{2, 2, 63}, Case{1, 2, 31}, Case{2, 3, 31}, Case{1, 1, 15}, Case{3, 3, 15},
                       Case{0, 0, 0}, Case{4, 2, 0}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(Red(b.Pixel(c.x, c.y)), c.value);
    // Alpha stays opaque everywhere.
    EXPECT_EQ(Alpha(b.Pixel(c.x, c.y)), 255);
  }
}

TEST(BlurBitmapTest, EdgesRepeatAndHugeRadiiStayBounded) {
  TvlBitmap b;
  b.SetSize(4, 1);
  b.Clear(0xFF646464);
  BlurBitmap(&b, 3);
  // Edge pixels repeat beyond the border, so a flat picture stays flat.
  EXPECT_EQ(b.Pixel(0, 0), 0xFF646464u);  // a flat picture stays flat
  // Even a radius of two thousand million returns and leaves the flat colour.
  BlurBitmap(&b, 2'000'000'000);
  EXPECT_EQ(b.Pixel(3, 0), 0xFF646464u);
  // Zero and negative radii must do no harm.
  BlurBitmap(&b, 0);
  BlurBitmap(&b, -4);
}

TEST(SetAlphaFromMaskTest, GreyLevelRoundsHalfToEven) {
  TvlBitmap b, m;
  b.SetSize(2, 1);
  b.Clear(0xFF102030);
  m.SetSize(2, 1);
  m.SetPixel(0, 0, Argb(0, 1, 1, 2));    // 4/3 -> 1
  m.SetPixel(1, 0, Argb(0, 255, 0, 0));  // 85
  // Each mask pixel's mean of red, green and blue, rounded half to even, becomes the alpha, and
  // the colours stay as they were.
  SetAlphaFromMask(&b, &m);
  EXPECT_EQ(b.Pixel(0, 0), Argb(1, 0x10, 0x20, 0x30));
  EXPECT_EQ(Alpha(b.Pixel(1, 0)), 85);
  TvlBitmap small;
  small.SetSize(1, 1);
  SetAlphaFromMask(&b, &small);  // too small: nothing
  EXPECT_EQ(Alpha(b.Pixel(1, 0)), 85);
}

}  // namespace
