// Blits: BitBlt, StretchBlt, StretchDIBits, GetDIBits/SetDIBits, PatBlt, AlphaBlend,
// TransparentBlt. All of them map each destination pixel to one source pixel (the
// nearest-neighbour rule of StretchBlt) and then combine source, pattern and destination.

#include <algorithm>
#include <cstring>

#include "platform/graphics/DeviceContext.h"

using namespace gdi_detail;

namespace {

// Truth-table evaluation of a ternary raster operation over 32 bits: bit i of code is the result
// for pattern bit (i & 4), source bit (i & 2) and destination bit (i & 1).
std::uint32_t Rop3(std::uint8_t code, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  // Each set bit i of code adds the minterm for its pattern, source and destination bits, done on
  // all 32 bits at once. Example: 0xCC sets bits 2, 3, 6 and 7, every one of them with i & 2, so
  // the union of their minterms is just s, a plain source copy.
  std::uint32_t r = 0;
  for (int i = 0; i < 8; ++i)
    if (code & (1 << i)) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  return r;
}

// The result depends on the source when flipping the source bit (i against i + 2) changes some
// output bit; mask 0x33 keeps indices 0, 1, 4 and 5, whose source bit is 0. Example: 0xCC gives
// (0x33 ^ 0xCC) & 0x33 = 0x33, so a source is read; 0xF0 gives (0x3C ^ 0xF0) & 0x33 = 0, so none
// is.
bool UsesSource(std::uint8_t code) { return ((code >> 2) ^ code) & 0x33; }
// Same test for the pattern bit, comparing i with i + 4 under mask 0x0F. Example: 0xF0 gives (0x0F
// ^ 0xF0) & 0x0F = 0x0F, so a pattern is used; 0xCC gives (0x0C ^ 0xCC) & 0x0F = 0, so none is.
bool UsesPattern(std::uint8_t code) { return ((code >> 4) ^ code) & 0x0F; }

// Source columns (or rows) for the part [first, first + count) of a destination run of `total`
// pixels taken from a source run of `src` pixels starting at `srcStart`: index i takes
// srcStart + floor((2i + 1) * src / (2 total)), counted from the other end when mirrored.
std::vector<int> MapAxis(std::int64_t total, std::int64_t first, int count, int srcStart, int src, bool mirror) {
  // Example: 4 destination pixels from 2 source pixels give 0, 0, 1, 1 (2/8, 6/8, 10/8, 14/8
  // rounded down), or 1, 1, 0, 0 when mirrored. Because i counts from the start of the whole run,
  // a clipped part (first > 0) gets the same source pixels it would get if the whole run were
  // drawn.
  std::vector<int> map(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    const std::int64_t i = first + k;
    const std::int64_t j = mirror ? total - 1 - i : i;
    // Worked in 64 bits: with coordinates up to 2^28 the product (2j + 1) * src can exceed the int
    // range.
    map[static_cast<std::size_t>(k)] = srcStart + static_cast<int>((2 * j + 1) * src / (2 * total));
  }
  return map;
}

// A source surface and the colours a monochrome source's 0 and 1 bits stand for.
struct Source {
  // Only read. It is null when the blit has no source, and then At yields 0.
  const PixelSurface* surface = nullptr;
  std::uint32_t monoZero = 0;
  std::uint32_t monoOne = 0x00FFFFFF;

  std::uint32_t At(int x, int y) const {
    // Pixels outside the surface read as 0, so a source rectangle that leaves the surface is
    // padded rather than refused unless the caller checks it.
    if (!surface || x < 0 || y < 0 || x >= surface->Width() || y >= surface->Height()) return 0;
    // A 1-bit source is expanded to the two colours that Blit sets from the destination DC's text
    // and background colours.
    if (surface->BitsPerPixel() == 1) return surface->PixelAt(x, y) ? monoOne : monoZero;
    return surface->PixelAt(x, y);
  }
};

enum class Mode { Rop, Alpha, Transparent };

// Per-pixel work: rop and pattern serve Mode::Rop, blend serves only Mode::Alpha and key serves
// only Mode::Transparent. The default rop 0xCC is the plain source copy, which Run handles without
// Rop3.
struct BlitJob {
  Mode mode = Mode::Rop;
  std::uint8_t rop = 0xCC;
  std::uint32_t pattern = 0;
  BLENDFUNCTION blend;
  std::uint32_t key = 0;
};

// Gives v / 255 rounded to nearest, without a division, for v up to 255 * 255. Example: 65025
// gives (65153 + 254) >> 8 = 255; 127 gives 0 and 128 gives 1, the nearest integers to 0.498 and
// 0.502.
inline std::uint32_t Div255(std::uint32_t v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

// Div255 on the two 16-bit lanes of x (each below 255 * 255 + 1).
inline std::uint32_t Div255Lanes(std::uint32_t x) {
  // Adding 0x80 to each lane, then adding each lane's high byte back, is Div255 on both lanes at
  // once. The mask after the inner shift keeps the upper lane's bits out of the lower lane.
  const std::uint32_t t = x + 0x00800080u;
  return ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

// Source over destination, as AlphaBlend documents it.
std::uint32_t BlendPixel(std::uint32_t s, std::uint32_t d, const BLENDFUNCTION& f) {
  const std::uint32_t ca = f.SourceConstantAlpha;
  if (f.AlphaFormat & AC_SRC_ALPHA) {
    const std::uint32_t a = s >> 24;
    // A pixel counts as premultiplied only when no colour channel exceeds its alpha; any other
    // pixel takes the clamped path below.
    const bool premultiplied = (s & 0xFF) <= a && ((s >> 8) & 0xFF) <= a && ((s >> 16) & 0xFF) <= a;
    if (ca == 255 && premultiplied) {
      if (a == 0) return d;
      if (a == 255) return s;
      const std::uint32_t inv = 255 - a;
      // rb holds channels 0 and 2 and ag holds channels 1 and 3 (alpha), each multiplied by 255 -
      // a before the lane division.
      const std::uint32_t rb = Div255Lanes((d & 0x00FF00FFu) * inv);
      const std::uint32_t ag = Div255Lanes(((d >> 8) & 0x00FF00FFu) * inv) << 8;
      return s + rb + ag;  // cannot carry: each channel of s is at most a
    }
    std::uint32_t sp[4];
    // Each of the four source bytes, alpha included, is first scaled by the constant alpha. The
    // destination then keeps the share 255 minus that scaled alpha.
    for (int k = 0; k < 4; ++k) sp[k] = ca == 255 ? (s >> (8 * k)) & 0xFF : Div255(((s >> (8 * k)) & 0xFF) * ca);
    const std::uint32_t inv = 255 - sp[3];
    std::uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
      // The clamp matters for pixels that are not premultiplied: a channel of 200 with alpha 100
      // over a destination channel of 255 gives 200 + 155 = 355, stored as 255.
      const std::uint32_t v = std::min<std::uint32_t>(255, sp[k] + Div255(((d >> (8 * k)) & 0xFF) * inv));
      out |= v << (8 * k);
    }
    return out;
  }
  // Without per-pixel alpha, all four bytes are mixed linearly by the constant alpha, and no byte
  // can pass 255 because the weights sum to 255. Example: ca 128, source 255 and destination 0
  // give 32640 / 255, rounded to 128.
  const std::uint32_t ica = 255 - ca;
  const std::uint32_t rb = Div255Lanes((s & 0x00FF00FFu) * ca + (d & 0x00FF00FFu) * ica);
  const std::uint32_t ag = Div255Lanes(((s >> 8) & 0x00FF00FFu) * ca + ((d >> 8) & 0x00FF00FFu) * ica) << 8;
  return rb | ag;
}

// Plain copy of row y from row sy of the source, columns unscaled and unmirrored (source column =
// destination column + shift): the part inside the source is moved in one go, the rest reads 0.
void CopyRowStraight(PixelSurface& d, const PixelSurface& source, int y, int sy, bool rowInside, const TRect& r, int shift) {
  std::uint32_t* drow = d.Row32(y);
  // from and to bound the columns whose source column lies inside the source width. Example: r
  // from 0 to 10, shift -3 and source width 5 give from 3 and to 8, so destination columns 3..7
  // take source columns 0..4 and the rest are zeroed.
  const int from = std::max(r.Left, -shift);
  const int to = std::min(r.Right, source.Width() - shift);
  if (!rowInside || from >= to) {
    std::fill(drow + r.Left, drow + r.Right, 0u);
    return;
  }
  std::fill(drow + r.Left, drow + from, 0u);
  // Both surfaces must be 32 bits per pixel here, which Run checks before calling.
  std::memmove(drow + from, source.Row32(sy) + from + shift, static_cast<std::size_t>(to - from) * 4);
  std::fill(drow + to, drow + r.Right, 0u);
}

// Runs a blit: destination rectangle `dst` in surface coordinates, column and row maps into
// the source surface (one entry per destination column and row).
void Run(DeviceContext& dc, const TRect& dst, Source src, const std::vector<int>& cols, const std::vector<int>& rows,
         const BlitJob& job) {
  PixelSurface& d = *dc.surface;
  // Reading and writing the same surface: read from a copy, so overlapping moves come out right.
  std::shared_ptr<PixelSurface> copy;
  if (src.surface == &d) {
    copy = PixelSurface::Create(d.Width(), d.Height(), d.BitsPerPixel());
    // If the copy cannot be made, nothing is drawn, yet Blit still returns TRUE.
    if (!copy) return;
    std::memcpy(copy->Bits(), d.Bits(), d.ByteSize());
    src.surface = copy.get();
  }
  // With fast32, rows are read as arrays of 32-bit pixels. Any other depth goes through Source::At
  // and PixelAt, which also covers a missing source.
  const bool fast32 = d.BitsPerPixel() == 32 && src.surface && src.surface->BitsPerPixel() == 32;
  // Unscaled, unmirrored columns: source column = destination column + shift.
  const bool straight = !cols.empty() && cols.back() - cols.front() == static_cast<int>(cols.size()) - 1 &&
                        (cols.size() < 2 || cols[1] == cols[0] + 1);
  // shift is used only for a straight map. A single column always counts as straight, since both
  // tests pass for size 1.
  const int shift = cols.empty() ? 0 : cols.front() - dst.Left;
  // Each clip rectangle is intersected with dst and drawn on its own; where two clip rectangles
  // overlap, a pixel is processed once per rectangle.
  for (const TRect& clip : dc.ClipRects()) {
    const TRect r = Intersect(clip, dst);
    if (r.IsEmpty()) continue;
    for (int y = r.Top; y < r.Bottom; ++y) {
      // rows and cols are indexed from dst's corner, so r, being part of dst, can index them
      // directly.
      const int sy = rows[static_cast<std::size_t>(y - dst.Top)];
      const bool rowInside = src.surface && sy >= 0 && sy < src.surface->Height();
      // Fast path: a straight 0xCC copy between 32-bit surfaces moves whole row spans at once.
      if (fast32 && straight && job.mode == Mode::Rop && job.rop == 0xCC) {
        CopyRowStraight(d, *src.surface, y, sy, rowInside, r, shift);
        continue;
      }
      const std::uint32_t* srow = fast32 && rowInside ? src.surface->Row32(sy) : nullptr;
      std::uint32_t* drow = d.BitsPerPixel() == 32 ? d.Row32(y) : nullptr;
      for (int x = r.Left; x < r.Right; ++x) {
        const int sx = straight ? x + shift : cols[static_cast<std::size_t>(x - dst.Left)];
        std::uint32_t s = 0;
        // On the 32-bit path, a source column or row off the surface leaves s at 0, the same value
        // Source::At returns there.
        if (srow && sx >= 0 && sx < src.surface->Width())
          s = srow[sx];
        else if (!fast32)
          s = src.At(sx, sy);
        const std::uint32_t dv = drow ? drow[x] : d.PixelAt(x, y);
        std::uint32_t out = dv;
        switch (job.mode) {
          // 0xCC skips the truth table because it yields s anyway.
          case Mode::Rop: out = job.rop == 0xCC ? s : Rop3(job.rop, job.pattern, s, dv); break;
          case Mode::Alpha: out = BlendPixel(s, dv, job.blend); break;
          case Mode::Transparent:
            // Only the 24 colour bits are compared, so the alpha byte of s does not matter.
            // continue moves on to the next pixel and leaves the destination untouched.
            if ((s & 0x00FFFFFF) == job.key) continue;
            out = s;
            break;
        }
        if (drow)
          drow[x] = out;
        else
          d.SetPixelAt(x, y, out);
      }
    }
  }
}

// The shared body of the blit calls: logical rectangles of both DCs to surface coordinates,
// mirroring and the source check.
BOOL Blit(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc, int hSrc,
          BlitJob job, bool requireSourceInside) {
  auto dc = FindDC(hdcDest);
  if (!dc || !dc->surface) return FALSE;
  // AlphaBlend and TransparentBlt always read a source; a raster operation reads one only when its
  // code depends on the source bit.
  const bool needSource = job.mode != Mode::Rop || UsesSource(job.rop);
  std::shared_ptr<DeviceContext> sdc;
  if (needSource) {
    sdc = FindDC(hdcSrc);
    if (!sdc || !sdc->surface) return FALSE;
  }
  // A zero destination size succeeds with nothing drawn. It is checked after the DCs but before
  // any range or source-size check.
  if (wDest == 0 || hDest == 0) return TRUE;
  // Coordinates far beyond any surface are refused, so no sum below can overflow.
  constexpr std::int64_t kLimit = std::int64_t{1} << 28;
  for (std::int64_t v : {std::int64_t{xDest}, std::int64_t{yDest}, std::int64_t{wDest}, std::int64_t{hDest},
                         std::int64_t{xSrc}, std::int64_t{ySrc}, std::int64_t{wSrc}, std::int64_t{hSrc}})
    if (v < -kLimit || v > kLimit) return FALSE;
  // Mirroring happens when exactly one of the two widths (or heights) is negative. Example: wDest
  // -10 with wSrc 10 flips left to right, while -10 with -10 does not.
  const bool mirrorX = (wDest < 0) != (wSrc < 0);
  const bool mirrorY = (hDest < 0) != (hSrc < 0);
  const TPoint off = dc->Offset();
  // The rectangle is normalised to its left and top corner, then moved by the DC offset into
  // surface coordinates. Example: xDest 20, wDest -10 and offset 5 give Left 15 and Right 25.
  TRect whole{std::min(xDest, xDest + wDest) + off.X, std::min(yDest, yDest + hDest) + off.Y, 0, 0};
  whole.Right = whole.Left + std::abs(wDest);
  whole.Bottom = whole.Top + std::abs(hDest);
  // Only the part on the surface is mapped and drawn.
  const TRect dst = Intersect(whole, {0, 0, dc->surface->Width(), dc->surface->Height()});
  Source src;
  std::vector<int> cols, rows;
  if (needSource) {
    const TPoint soff = sdc->Offset();
    const int sx = std::min(xSrc, xSrc + wSrc) + soff.X;
    const int sy = std::min(ySrc, ySrc + hSrc) + soff.Y;
    const int sw = std::abs(wSrc), sh = std::abs(hSrc);
    // A zero source width or height fails the whole call.
    if (sw == 0 || sh == 0) return FALSE;
    // Only AlphaBlend and TransparentBlt require the source rectangle to lie fully on the source
    // surface, with the sums taken in 64 bits. BitBlt and StretchBlt skip this check and read 0
    // outside the surface.
    if (requireSourceInside && (sx < 0 || sy < 0 || static_cast<std::int64_t>(sx) + sw > sdc->surface->Width() ||
                                static_cast<std::int64_t>(sy) + sh > sdc->surface->Height()))
      return FALSE;
    // This check comes after the source checks, so a bad source rectangle fails even when nothing
    // would be visible.
    if (dst.IsEmpty()) return TRUE;
    src.surface = sdc->surface.get();
    src.monoZero = PixelOf(dc->state.textColor);
    src.monoOne = PixelOf(dc->state.bkColor);
    // Mapping starts at the clipped part's offset inside whole, so clipping does not change which
    // source pixel lands where.
    cols = MapAxis(whole.Width(), dst.Left - whole.Left, dst.Width(), sx, sw, mirrorX);
    rows = MapAxis(whole.Height(), dst.Top - whole.Top, dst.Height(), sy, sh, mirrorY);
  } else {
    if (dst.IsEmpty()) return TRUE;
    // The maps still need one entry per destination row and column for Run to index. The -1
    // entries are never read as a source, because src.surface stays null and Source::At returns 0.
    cols.assign(static_cast<std::size_t>(dst.Width()), -1);
    rows.assign(static_cast<std::size_t>(dst.Height()), -1);
  }
  std::shared_ptr<DeviceContext> keepAlive = sdc;
  Run(*dc, dst, src, cols, rows, job);
  return TRUE;
}

}  // namespace

BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  // Negative sizes are refused, so BitBlt never mirrors. The source takes the destination's size,
  // and its rectangle may leave the source surface.
  if (cx < 0 || cy < 0) return FALSE;
  BlitJob job;
  // The ternary code sits in bits 16 to 23 of the raster operation. Example: 0x00CC0020 gives
  // 0xCC.
  job.rop = static_cast<std::uint8_t>(rop >> 16);
  if (UsesPattern(job.rop)) {
    auto dc = FindDC(hdc);
    if (!dc) return FALSE;
    // The pattern is the brush's single colour. The brush is looked up only when the code uses a
    // pattern.
    job.pattern = PixelOf(dc->state.brush->brush.lbColor);
  }
  return Blit(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, job, false);
}

BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop) {
  BlitJob job;
  job.rop = static_cast<std::uint8_t>(rop >> 16);
  if (UsesPattern(job.rop)) {
    auto dc = FindDC(hdcDest);
    if (!dc) return FALSE;
    job.pattern = PixelOf(dc->state.brush->brush.lbColor);
  }
  // A code without a source needs no source DC, so hdcSrc is ignored and a 1 by 1 source size is
  // passed.
  if (!UsesSource(job.rop)) return Blit(hdcDest, xDest, yDest, wDest, hDest, nullptr, 0, 0, 1, 1, job, false);
  // Negative widths and heights pass through, and Blit turns a sign difference into mirroring.
  return Blit(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, job, false);
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  auto dc = FindDC(hdc);
  if (!dc) return FALSE;
  BlitJob job;
  job.rop = static_cast<std::uint8_t>(rop >> 16);
  // Codes that read a source fail, since PatBlt has none.
  if (UsesSource(job.rop)) return FALSE;
  // With a null brush, a pattern-using code succeeds without drawing; codes that ignore the
  // pattern still run.
  if (UsesPattern(job.rop) && dc->state.brush->brush.lbStyle == BS_NULL) return TRUE;
  job.pattern = PixelOf(dc->state.brush->brush.lbColor);
  // w and h serve as both the destination and the source size; negative values are normalised by
  // Blit.
  return Blit(hdc, x, y, w, h, nullptr, 0, 0, w, h, job, false);
}

BOOL AlphaBlend(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc, int xoriginSrc,
                int yoriginSrc, int wSrc, int hSrc, BLENDFUNCTION ftn) {
  // Negative sizes are refused, so AlphaBlend never mirrors. Only the source-over operation is
  // accepted.
  if (wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0 || ftn.BlendOp != AC_SRC_OVER) return FALSE;
  BlitJob job;
  job.mode = Mode::Alpha;
  job.blend = ftn;
  return Blit(hdcDest, xoriginDest, yoriginDest, wDest, hDest, hdcSrc, xoriginSrc, yoriginSrc, wSrc, hSrc, job, true);
}

BOOL TransparentBlt(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc, int xoriginSrc,
                    int yoriginSrc, int wSrc, int hSrc, UINT crTransparent) {
  if (wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0) return FALSE;
  BlitJob job;
  job.mode = Mode::Transparent;
  // The key becomes a pixel value, which Run compares with the source's 24 colour bits.
  job.key = PixelOf(crTransparent);
  return Blit(hdcDest, xoriginDest, yoriginDest, wDest, hDest, hdcSrc, xoriginSrc, yoriginSrc, wSrc, hSrc, job, true);
}

namespace {

// Row stride of DIB rows of that width and depth.
std::size_t DibStride(int width, int bits) { return PixelSurface::RowBytes(width, bits); }

bool DibHeaderUsable(const BITMAPINFO* bmi) {
  if (!bmi) return false;
  const BITMAPINFOHEADER& h = bmi->bmiHeader;
  // Accepts only uncompressed 24- or 32-bit DIBs, or 32-bit BI_BITFIELDS. The width must be
  // positive, the height nonzero (its sign gives the row order) and the size one the surface
  // allows.
  return (h.biBitCount == 24 || h.biBitCount == 32) && h.biWidth > 0 && h.biHeight != 0 &&
         PixelSurface::SizeAllowed(h.biWidth, h.biHeight < 0 ? -h.biHeight : h.biHeight) &&
         (h.biCompression == BI_RGB || (h.biCompression == BI_BITFIELDS && h.biBitCount == 32));
}

}  // namespace

int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc, int SrcWidth,
                  int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT, DWORD rop) {
  // lpBits must hold stride times height bytes for the header's size, because every row is copied
  // whole.
  if (!lpBits || !DibHeaderUsable(lpbmi)) return 0;
  const BITMAPINFOHEADER& h = lpbmi->bmiHeader;
  const int width = h.biWidth;
  const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  const bool bottomUp = h.biHeight > 0;
  // The DIB is copied into a temporary surface with its rows in top-down order, then drawn through
  // StretchBlt from a memory DC.
  auto surface = PixelSurface::Create(width, height, h.biBitCount);
  if (!surface) return 0;
  const std::size_t stride = DibStride(width, h.biBitCount);
  for (int y = 0; y < height; ++y) {
    // Example: in a bottom-up DIB of height 100, surface row 0 is stored as row 99.
    const int fileRow = bottomUp ? height - 1 - y : y;
    std::memcpy(surface->Row(y), static_cast<const std::uint8_t*>(lpBits) + stride * static_cast<std::size_t>(fileRow),
                stride);
  }
  // A bottom-up DIB counts ySrc from its bottom row.
  const int top = bottomUp ? height - ySrc - SrcHeight : ySrc;
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmapFromSurface(surface);
  // The bitmap is selected into the memory DC for the blit. The old object is put back before the
  // bitmap and the DC are deleted.
  HGDIOBJ old = SelectObject(mem, bm);
  const BOOL ok = StretchBlt(hdc, xDest, yDest, DestWidth, DestHeight, mem, xSrc, top, SrcWidth, SrcHeight, rop);
  SelectObject(mem, old);
  DeleteObject(bm);
  DeleteDC(mem);
  // On success the count is the number of source rows, however many of them were visible.
  return ok ? std::abs(SrcHeight) : 0;
}

int GetDIBits(HDC, HBITMAP hbm, UINT start, UINT cLines, void* lpvBits, BITMAPINFO* lpbmi, UINT) {
  auto surface = GetBitmapSurface(hbm);
  if (!surface || !lpbmi) return 0;
  BITMAPINFOHEADER& h = lpbmi->bmiHeader;
  // Without a buffer the call only fills in the header. It gives the surface's size as a bottom-up
  // DIB, a 32-bit depth unless 24 or 32 was asked for, and the image size, and it returns the
  // surface height.
  if (!lpvBits) {
    h.biWidth = surface->Width();
    h.biHeight = surface->Height();
    h.biPlanes = 1;
    if (h.biBitCount != 24 && h.biBitCount != 32) h.biBitCount = 32;
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(DibStride(h.biWidth, h.biBitCount) * static_cast<std::size_t>(surface->Height()));
    return surface->Height();
  }
  if (h.biBitCount != 24 && h.biBitCount != 32) return 0;
  if (h.biWidth <= 0 || h.biHeight == 0) return 0;
  const bool bottomUp = h.biHeight > 0;
  // The row stride follows the header width; columns beyond the surface width stay zero through
  // the memset.
  const int width = std::min<int>(h.biWidth, surface->Width());
  const std::size_t stride = DibStride(h.biWidth, h.biBitCount);
  const int height = surface->Height();
  int copied = 0;
  // k counts DIB scan lines from start, capped at the surface height. Example: height 10, start 2
  // and cLines 3 with a bottom-up header read surface rows 7, 6 and 5 into buffer rows 0, 1 and 2.
  for (UINT k = start; k < start + cLines && k < static_cast<UINT>(height); ++k) {
    const int row = bottomUp ? height - 1 - static_cast<int>(k) : static_cast<int>(k);
    auto* out = static_cast<std::uint8_t*>(lpvBits) + stride * (k - start);
    std::memset(out, 0, stride);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = surface->PixelAt(x, row);
      if (h.biBitCount == 32) {
        // 32-bit output copies the pixel value's bytes as they sit in memory; 24-bit output keeps
        // the low three bytes.
        std::memcpy(out + static_cast<std::size_t>(x) * 4, &p, 4);
      } else {
        out[x * 3] = static_cast<std::uint8_t>(p);
        out[x * 3 + 1] = static_cast<std::uint8_t>(p >> 8);
        out[x * 3 + 2] = static_cast<std::uint8_t>(p >> 16);
      }
    }
    ++copied;
  }
  return copied;
}

int SetDIBits(HDC, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi, UINT) {
  auto surface = GetBitmapSurface(hbm);
  // The header must pass the same checks as in StretchDIBits. The surface's own size bounds which
  // rows and columns are written.
  if (!surface || !lpBits || !DibHeaderUsable(lpbmi)) return 0;
  const BITMAPINFOHEADER& h = lpbmi->bmiHeader;
  const bool bottomUp = h.biHeight > 0;
  const int width = std::min<int>(h.biWidth, surface->Width());
  const std::size_t stride = DibStride(h.biWidth, h.biBitCount);
  const int height = surface->Height();
  int written = 0;
  for (UINT k = start; k < start + cLines && k < static_cast<UINT>(height); ++k) {
    const int row = bottomUp ? height - 1 - static_cast<int>(k) : static_cast<int>(k);
    // Input rows follow the header width's stride, and pixels past the surface width are skipped.
    const auto* in = static_cast<const std::uint8_t*>(lpBits) + stride * (k - start);
    for (int x = 0; x < width; ++x) {
      std::uint32_t p = 0;
      if (h.biBitCount == 32)
        std::memcpy(&p, in + static_cast<std::size_t>(x) * 4, 4);
      else
        p = in[x * 3] | (in[x * 3 + 1] << 8) | (in[x * 3 + 2] << 16);
      surface->SetPixelAt(x, row, p);
    }
    ++written;
  }
  // The count is the number of rows written, at most the surface height minus start.
  return written;
}
