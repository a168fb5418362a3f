/*
 * Converts between PNG data and an in-memory image held as 8-bit B, G, R, A rows, using libpng
 * with callbacks that read from a byte buffer and append to a vector, and wraps that image in
 * TPngImage. Decoding reads the header, normalises every format to four bytes a pixel and records
 * the colour type and how transparency was expressed; encoding picks palette or direct samples
 * from the stored colour type. libpng errors jump back to small setjmp frames that answer false,
 * and the C++ callers then throw EInvalidGraphic, whose unwinding runs the guards that free the
 * libpng structures. TPngImage edits that image, converts it to and from TBitmap and draws it.
 */
#include "platform/graphics/PngImage.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"
#include "platform/core/Exceptions.h"
#include "platform/graphics/PixelDrawing.h"
#include "platform/core/Streams.h"

namespace pngcodec {
namespace {

// State shared with the decoder's callbacks: plain data only, because the error callback jumps
// out of them.
struct IoState {
  // Input buffer and read cursor for decoding; pos only grows and never passes size, because
  // OnRead checks the remaining length before each copy.
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;
  // Set only when encoding; OnWrite appends every piece of output here.
  std::vector<std::uint8_t>* out = nullptr;
  // Filled by OnError before it jumps, so the caller can still read the reason after the setjmp
  // frame has returned false.
  char message[200] = {};
};

void OnError(png_structp png, png_const_charp message) {
  auto* state = static_cast<IoState*>(png_get_error_ptr(png));
  // snprintf truncates a long message to the buffer and terminates it; a null message becomes a
  // fixed text.
  std::snprintf(state->message, sizeof state->message, "%s", message ? message : "unknown error");
  // Never returns: control resumes at the setjmp of whichever of ReadHeader, ReadPixels or
  // WritePng is running.
  png_longjmp(png, 1);
}

// Warnings are dropped; only errors stop decoding or encoding.
void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp png, png_bytep dest, png_size_t length) {
  auto* state = static_cast<IoState*>(png_get_io_ptr(png));
  // Written as size - pos rather than pos + length so the test cannot overflow; asking for more
  // than remains raises a libpng error, which ends in OnError.
  if (length > state->size - state->pos) png_error(png, "the data is truncated");
  std::memcpy(dest, state->data + state->pos, length);
  state->pos += length;
}

void OnWrite(png_structp png, png_bytep src, png_size_t length) {
  auto* state = static_cast<IoState*>(png_get_io_ptr(png));
  bool ok = true;
  // Keeps the exception out of libpng's C frames: an allocation failure is caught here and turned
  // into png_error after the try block, which jumps to WritePng's setjmp.
  try {
    state->out->insert(state->out->end(), src, src + length);
  } catch (...) {
    ok = false;
  }
  if (!ok) png_error(png, "out of memory");
}

// Output goes to memory, so there is nothing to flush.
void OnFlush(png_structp) {}

// What the header phase learns about the file.
struct Info {
  png_uint_32 width = 0, height = 0;
  int colorType = 0, bitDepth = 0, interlace = 0;
  bool hasTrns = false;
  int trnsCount = 0;
  // Alpha for each palette entry from tRNS, for the first trnsCount entries, copied out of
  // libpng's storage.
  png_byte trnsAlpha[256] = {};
  png_color_16 trnsColor = {};
  int paletteCount = 0;
  png_color palette[256] = {};
  // Bytes per row after the transforms; Decode requires it to equal width * 4.
  std::size_t rowBytes = 0;
};

// The C-only frames: each one is the target of the error callback's jump and holds no C++
// object, so the jump skips no destructor. They answer false after an error.
bool ReadHeader(png_structp png, png_infop info, Info* out) {
  // setjmp answers nonzero when OnError's jump lands here, so the function returns false and
  // Decode reports state.message.
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  png_get_IHDR(png, info, &out->width, &out->height, &out->bitDepth, &out->colorType, &out->interlace, nullptr,
               nullptr);
  png_bytep alpha = nullptr;
  png_color_16p color = nullptr;
  if (png_get_valid(png, info, PNG_INFO_tRNS) && png_get_tRNS(png, info, &alpha, &out->trnsCount, &color)) {
    out->hasTrns = true;
    // Copies at most 256 entries, the size of trnsAlpha, whatever count the file gives.
    if (alpha != nullptr && out->trnsCount > 0) std::memcpy(out->trnsAlpha, alpha, std::min(out->trnsCount, 256));
    if (color != nullptr) out->trnsColor = *color;
  }
  png_colorp palette = nullptr;
  if (png_get_valid(png, info, PNG_INFO_PLTE) && png_get_PLTE(png, info, &palette, &out->paletteCount)) {
    // Clamped to 256 before the copy so the memcpy stays within palette.
    out->paletteCount = std::min(out->paletteCount, 256);
    std::memcpy(out->palette, palette, sizeof(png_color) * out->paletteCount);
  }
  // Whatever the file holds becomes 8-bit B, G, R, A.
  png_set_scale_16(png);
  png_set_expand(png);  // palette to RGB, small grey to 8 bits, tRNS to alpha
  // Grey, already widened by png_set_expand, is duplicated into three channels.
  png_set_gray_to_rgb(png);
  // Swaps to B, G, R order so each pixel matches the bgra layout used everywhere else.
  png_set_bgr(png);
  // Adds an opaque alpha byte after the colour to formats still without alpha, making every row
  // width * 4 bytes.
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  // Makes png_read_image assemble interlaced images into complete rows.
  png_set_interlace_handling(png);
  // Applies the transforms to info so the row size read next reflects the output format, not the
  // file's.
  png_read_update_info(png, info);
  out->rowBytes = png_get_rowbytes(png, info);
  return true;
}

bool ReadPixels(png_structp png, png_bytepp rows) {
  // Returns false when a libpng error during the pixel or trailer reads lands here.
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return true;
}

struct PngLayout {
  int width = 0, height = 0, colorType = 0;
  int paletteCount = 0;
  png_color palette[256] = {};
  int trnsCount = 0;
  png_byte trnsAlpha[256] = {};
  bool hasTrnsColor = false;
  png_color_16 trnsColor = {};
};

bool WritePng(png_structp png, png_infop info, const PngLayout* layout, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  // Always 8 bits a sample and no interlacing; the samples built by Encode are one byte each.
  png_set_IHDR(png, info, layout->width, layout->height, 8, layout->colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (layout->colorType == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, layout->palette, layout->paletteCount);
    // tRNS holds alpha for the first trnsCount palette entries only; entries past it stay opaque.
    if (layout->trnsCount > 0) png_set_tRNS(png, info, layout->trnsAlpha, layout->trnsCount, nullptr);
  } else if (layout->hasTrnsColor) {
    // A single transparent colour for grey or RGB layouts, which carry no alpha channel.
    png_set_tRNS(png, info, nullptr, 0, &layout->trnsColor);
  }
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

// Frees the read struct and info on every exit from Decode, including the EInvalidGraphic thrown
// after a setjmp frame answers false.
struct ReadGuard {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~ReadGuard() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Same for the encoder, on every exit from WriteRows.
struct WriteGuard {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~WriteGuard() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

// Gives every decoding failure the same prefix; never returns.
[[noreturn]] void Fail(const std::string& why) { throw EInvalidGraphic("Invalid PNG picture: " + why); }

// Brings a tRNS sample to 8 bits: 16-bit keeps the high byte, 8-bit is unchanged, and smaller
// depths are stretched to 0..255, so with 2 bits the value 2 becomes 2 * 255 / 3 = 170.
std::uint8_t Scale(unsigned value, int bitDepth) {
  if (bitDepth == 16) return static_cast<std::uint8_t>(value >> 8);
  if (bitDepth >= 8) return static_cast<std::uint8_t>(value);
  const unsigned max = (1u << bitDepth) - 1;
  // Values above the depth's maximum are clamped first.
  return static_cast<std::uint8_t>(std::min(value, max) * 255 / max);
}

// Records how the file expresses transparency, from the header data rather than the decoded
// pixels; leaves img unchanged when the file has neither alpha nor tRNS.
void DescribeTransparency(const Info& info, Image& img) {
  if (info.colorType & PNG_COLOR_MASK_ALPHA) {
    img.transparency = Transparency::Partial;
    return;
  }
  if (!info.hasTrns) return;
  if (info.colorType == PNG_COLOR_TYPE_PALETTE) {
    int zeros = 0, zeroIndex = -1;
    bool partial = false;
    // Only entries that are both in tRNS and in the palette count.
    for (int i = 0; i < info.trnsCount && i < info.paletteCount; ++i) {
      if (info.trnsAlpha[i] == 0) {
        ++zeros;
        zeroIndex = i;
      } else if (info.trnsAlpha[i] != 255) {
        partial = true;
      }
    }
    // A single fully transparent entry with all others opaque becomes a transparent colour:
    // trnsAlpha {255, 0, 255} gives Bit with palette entry 1; any partial alpha or two zero
    // entries give Partial, and all 255 leaves transparency unset.
    if (partial || zeros > 1) {
      img.transparency = Transparency::Partial;
    } else if (zeros == 1) {
      img.transparency = Transparency::Bit;
      const png_color& c = info.palette[zeroIndex];
      // Stored with red in the low byte, the order DirectSamples reads back when it writes tRNS.
      img.transparentColor = c.red | (c.green << 8) | (c.blue << 16);
    }
    return;
  }
  // Grey or RGB with tRNS: exactly one colour is transparent, scaled from the file's bit depth.
  img.transparency = Transparency::Bit;
  if (info.colorType == PNG_COLOR_TYPE_GRAY) {
    const std::uint32_t g = Scale(info.trnsColor.gray, info.bitDepth);
    img.transparentColor = g | (g << 8) | (g << 16);
  } else {
    img.transparentColor = Scale(info.trnsColor.red, info.bitDepth) | (Scale(info.trnsColor.green, info.bitDepth) << 8) |
                           (Scale(info.trnsColor.blue, info.bitDepth) << 16);
  }
}

}  // namespace

// Decodes a whole PNG from memory into bgra rows; any failure throws EInvalidGraphic, and on
// success consumed receives how many bytes libpng read.
Image Decode(const std::uint8_t* data, std::size_t size, std::size_t* consumed) {
  // png_sig_cmp checks the eight signature bytes, so shorter data is refused before libpng starts.
  if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0) Fail("the data does not start with the PNG signature");
  IoState state;
  state.data = data;
  state.size = size;
  ReadGuard guard;
  // state is both the error pointer and the io pointer, so OnError and OnRead find the same
  // IoState.
  guard.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
  if (guard.png == nullptr) Fail("the decoder cannot start");
  guard.info = png_create_info_struct(guard.png);
  if (guard.info == nullptr) Fail("the decoder cannot start");
  png_set_read_fn(guard.png, &state, OnRead);
  // Rejects sides beyond kMaxSide inside png_read_info, before any row memory is allocated.
  png_set_user_limits(guard.png, kMaxSide, kMaxSide);
  // Bounds how many ancillary chunks are kept and how large a single chunk allocation may be (16
  // MiB).
  png_set_chunk_cache_max(guard.png, 1000);
  png_set_chunk_malloc_max(guard.png, 16u << 20);

  // ReadHeader gets a raw pointer, so nothing with a destructor lives in the frame the error jump
  // targets.
  auto info = std::make_unique<Info>();
  // A false return means OnError ran, so state.message holds libpng's reason.
  if (!ReadHeader(guard.png, guard.info, info.get())) Fail(state.message);
  // The product is formed in 64 bits so a large width times height cannot wrap before the
  // comparison.
  if (static_cast<std::uint64_t>(info->width) * info->height > kMaxPixels)
    Fail(std::to_string(info->width) + " x " + std::to_string(info->height) + " exceeds the largest picture");
  // The row pointers below step by width * 4, so any other row size would make png_read_image
  // write outside bgra.
  if (info->rowBytes != static_cast<std::size_t>(info->width) * 4) Fail("unexpected row layout");

  Image img;
  img.width = static_cast<int>(info->width);
  img.height = static_cast<int>(info->height);
  img.colorType = info->colorType;
  img.bitDepth = info->bitDepth;
  DescribeTransparency(*info, img);
  // Zero-filled; each of the height rows is width * 4 bytes with one pointer per row.
  img.bgra.assign(static_cast<std::size_t>(img.width) * img.height * 4, 0);
  std::vector<png_bytep> rows(img.height);
  for (int y = 0; y < img.height; ++y) rows[y] = img.bgra.data() + static_cast<std::size_t>(y) * img.width * 4;
  if (!ReadPixels(guard.png, rows.data())) Fail(state.message);
  // Lets TPngImage::LoadFromStream leave the stream just after the bytes the decoder read.
  if (consumed != nullptr) *consumed = state.pos;
  return img;
}

namespace {

// The palette of the picture's colours, in order of first appearance, and one index a pixel;
// past 256 colours the layout turns to RGBA and the samples are left to DirectSamples.
void PaletteSamples(const Image& image, PngLayout& layout, std::vector<std::uint8_t>& samples) {
  // Each pixel's four bytes form one map key, so the same colour with two alpha values takes two
  // palette entries.
  const std::size_t pixels = static_cast<std::size_t>(image.width) * image.height;
  const std::uint8_t* src = image.bgra.data();
  std::map<std::uint32_t, int> indexOf;
  samples.resize(pixels);
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* p = src + i * 4;
    const std::uint32_t key = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    // emplace leaves an existing key alone, so it returns the first index a colour got; a new key
    // gets the current paletteCount.
    auto [it, added] = indexOf.emplace(key, layout.paletteCount);
    if (added) {
      // A 257th distinct colour ends the scan; Encode then sees kRgbAlpha and DirectSamples
      // rewrites samples from the start.
      if (layout.paletteCount == 256) {
        layout.colorType = kRgbAlpha;
        return;
      }
      // Palette entries are R, G, B, taken from the B, G, R, A bytes.
      layout.palette[layout.paletteCount] = {p[2], p[1], p[0]};
      layout.trnsAlpha[layout.paletteCount] = p[3];
      // trnsCount is one past the last non-opaque entry, so the tRNS chunk stops there: alphas
      // {255, 0, 255, 255} give trnsCount 2.
      if (p[3] != 255) layout.trnsCount = layout.paletteCount + 1;
      ++layout.paletteCount;
    }
    samples[i] = static_cast<std::uint8_t>(it->second);
  }
}

// Grey, grey and alpha, RGB or (for any other type) RGBA samples; a picture without alpha
// keeps its transparent colour. Returns the channels a pixel.
int DirectSamples(const Image& image, PngLayout& layout, std::vector<std::uint8_t>& samples) {
  // Palette and any other type become RGBA here, which is how the palette overflow reaches this
  // function.
  if (layout.colorType != kGray && layout.colorType != kGrayAlpha && layout.colorType != kRgb) layout.colorType = kRgbAlpha;
  const bool gray = layout.colorType == kGray || layout.colorType == kGrayAlpha;
  const bool alpha = layout.colorType == kGrayAlpha || layout.colorType == kRgbAlpha;
  // One to four bytes a pixel: grey 1, grey with alpha 2, RGB 3, RGBA 4.
  const int channels = (gray ? 1 : 3) + (alpha ? 1 : 0);
  const std::size_t pixels = static_cast<std::size_t>(image.width) * image.height;
  samples.resize(pixels * channels);
  std::uint8_t* d = samples.data();
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* p = image.bgra.data() + i * 4;
    // Grey samples take the red byte only; the other channels are ignored.
    if (gray) {
      *d++ = p[2];
    } else {
      *d++ = p[2];
      *d++ = p[1];
      *d++ = p[0];
    }
    if (alpha) *d++ = p[3];
  }
  // Only a layout without alpha gets tRNS, from the image's transparent colour; its low byte is
  // red and also supplies the grey value.
  if (!alpha && image.transparency == Transparency::Bit) {
    layout.hasTrnsColor = true;
    const std::uint32_t c = image.transparentColor;
    layout.trnsColor.red = c & 0xFF;
    layout.trnsColor.green = (c >> 8) & 0xFF;
    layout.trnsColor.blue = (c >> 16) & 0xFF;
    layout.trnsColor.gray = c & 0xFF;
  }
  return channels;
}

// Runs the encoder over the rows.
std::vector<std::uint8_t> WriteRows(PngLayout& layout, png_bytep* rows) {
  // out receives the whole file through OnWrite and is returned only if WritePng finishes.
  std::vector<std::uint8_t> out;
  IoState state;
  state.out = &out;
  WriteGuard guard;
  guard.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
  if (guard.png == nullptr) throw EInvalidGraphic("Cannot write a PNG picture: the encoder cannot start");
  guard.info = png_create_info_struct(guard.png);
  if (guard.info == nullptr) throw EInvalidGraphic("Cannot write a PNG picture: the encoder cannot start");
  png_set_write_fn(guard.png, &state, OnWrite, OnFlush);
  // state.message holds the reason OnError recorded before its jump.
  if (!WritePng(guard.png, guard.info, &layout, rows))
    throw EInvalidGraphic(std::string("Cannot write a PNG picture: ") + state.message);
  return out;
}

}  // namespace

// Encodes the image as an 8-bit PNG in the layout named by image.colorType; throws EInvalidGraphic
// for empty, oversized or inconsistent images or encoder errors.
std::vector<std::uint8_t> Encode(const Image& image) {
  // The size check makes every row pointer built below lie within bgra.
  if (image.width <= 0 || image.height <= 0 || image.width > kMaxSide || image.height > kMaxSide ||
      image.bgra.size() != static_cast<std::size_t>(image.width) * image.height * 4)
    throw EInvalidGraphic("Cannot write a PNG picture of " + std::to_string(image.width) + " x " +
                          std::to_string(image.height) + " pixels from " + std::to_string(image.bgra.size()) + " bytes");
  auto layout = std::make_unique<PngLayout>();
  layout->width = image.width;
  layout->height = image.height;
  layout->colorType = image.colorType;

  std::vector<std::uint8_t> samples;
  int channels = 0;
  if (layout->colorType == kPalette) {
    PaletteSamples(image, *layout, samples);
    channels = 1;
  }
  // A separate test, not an else, because PaletteSamples may have switched the layout to
  // kRgbAlpha.
  if (layout->colorType != kPalette) channels = DirectSamples(image, *layout, samples);
  std::vector<png_bytep> rows(image.height);
  // Rows step by width * channels, matching the packed samples.
  for (int y = 0; y < image.height; ++y) rows[y] = samples.data() + static_cast<std::size_t>(y) * image.width * channels;
  return WriteRows(*layout, rows.data());
}

}  // namespace pngcodec

// ---------------------------------------------------------------------------------------------

TPngImage::TPngImage() = default;
TPngImage::~TPngImage() = default;

// Keeps the top-left overlap of the old pixels; the new area is zero with alpha 255 for colour
// types without alpha, so growing an RGB picture adds opaque black and growing an RGBA one adds
// transparent black.
void TPngImage::Resize(int width, int height) {
  // Negative sizes become 0; a 0 side leaves an empty buffer.
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == image_.width && height == image_.height) return;
  // Checked before allocating; the 64-bit product keeps width * height from wrapping.
  if (width > pngcodec::kMaxSide || height > pngcodec::kMaxSide ||
      static_cast<std::uint64_t>(width) * height > pngcodec::kMaxPixels)
    throw EInvalidGraphic("Invalid PNG picture: " + std::to_string(width) + " x " + std::to_string(height) +
                          " exceeds the largest picture");
  const bool opaque = !(image_.colorType & PNG_COLOR_MASK_ALPHA);
  std::vector<std::uint8_t> fresh(static_cast<std::size_t>(width) * height * 4, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* d = fresh.data() + (static_cast<std::size_t>(y) * width + x) * 4;
      if (x < image_.width && y < image_.height)
        std::memcpy(d, image_.bgra.data() + (static_cast<std::size_t>(y) * image_.width + x) * 4, 4);
      else if (opaque)
        d[3] = 255;
    }
  image_.bgra = std::move(fresh);
  image_.width = width;
  image_.height = height;
  Changed(this);
}

// Each keeps the other side and goes through Resize.
void TPngImage::SetWidth(int Value) { Resize(Value, image_.height); }
void TPngImage::SetHeight(int Value) { Resize(image_.width, Value); }

// Reads everything from the current position to the end into memory, then decodes; only the bytes
// the decoder used count as read.
void TPngImage::LoadFromStream(TStream* Stream) {
  const std::int64_t start = Stream->Position();
  const std::int64_t available = Stream->Size() - start;
  // A position past the end gives an empty buffer, which Decode rejects.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::int64_t>(available, 0)));
  if (!bytes.empty()) Stream->ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  std::size_t consumed = 0;
  pngcodec::Image fresh;
  try {
    fresh = pngcodec::Decode(bytes.data(), bytes.size(), &consumed);
  } catch (...) {
    // On failure the stream goes back to where it was and image_ is untouched.
    Stream->SetPosition(start);
    throw;
  }
  Stream->SetPosition(start + static_cast<std::int64_t>(consumed));
  image_ = std::move(fresh);
  Changed(this);
}

void TPngImage::SaveToStream(TStream* Stream) {
  // An empty picture writes no bytes at all.
  if (Empty()) return;
  const std::vector<std::uint8_t> bytes = pngcodec::Encode(image_);
  Stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

void TPngImage::CreateBlank(int ColorType, int BitDepth, int AWidth, int AHeight) {
  // Only the five PNG colour types are accepted; BitDepth is stored as given.
  switch (ColorType) {
    case pngcodec::kGray: case pngcodec::kRgb: case pngcodec::kPalette: case pngcodec::kGrayAlpha:
    case pngcodec::kRgbAlpha: break;
    default: throw EInvalidGraphic("Invalid PNG picture: unknown colour type " + std::to_string(ColorType));
  }
  if (AWidth <= 0 || AHeight <= 0 || AWidth > pngcodec::kMaxSide || AHeight > pngcodec::kMaxSide ||
      static_cast<std::uint64_t>(AWidth) * AHeight > pngcodec::kMaxPixels)
    throw EInvalidGraphic("Invalid PNG picture: cannot make a picture of " + std::to_string(AWidth) + " x " +
                          std::to_string(AHeight) + " pixels");
  pngcodec::Image fresh;
  fresh.width = AWidth;
  fresh.height = AHeight;
  fresh.colorType = ColorType;
  fresh.bitDepth = BitDepth;
  fresh.transparency = (ColorType & PNG_COLOR_MASK_ALPHA) ? pngcodec::Transparency::Partial : pngcodec::Transparency::None;
  // All bytes zero, then alpha 255 for colour types without alpha, so the result is opaque black
  // or fully transparent.
  fresh.bgra.assign(static_cast<std::size_t>(AWidth) * AHeight * 4, 0);
  if (!(ColorType & PNG_COLOR_MASK_ALPHA))
    for (std::size_t i = 3; i < fresh.bgra.size(); i += 4) fresh.bgra[i] = 255;
  image_ = std::move(fresh);
  Changed(this);
}

void TPngImage::CreateAlpha() {
  // Switches to a colour type with alpha without touching pixels: grey becomes grey with alpha,
  // RGB and palette become RGBA, and depths below 8 rise to 8.
  if (image_.colorType & PNG_COLOR_MASK_ALPHA) return;
  image_.colorType = image_.colorType == pngcodec::kGray ? pngcodec::kGrayAlpha : pngcodec::kRgbAlpha;
  if (image_.bitDepth < 8) image_.bitDepth = 8;
  image_.transparency = pngcodec::Transparency::Partial;
  Changed(this);
}

TPNGTransparencyMode TPngImage::TransparencyMode() const {
  switch (image_.transparency) {
    case pngcodec::Transparency::Bit: return TPNGTransparencyMode::ptmBit;
    case pngcodec::Transparency::Partial: return TPNGTransparencyMode::ptmPartial;
    default: return TPNGTransparencyMode::ptmNone;
  }
}

std::uint8_t* TPngImage::Scanline(int Row) {
  // The pointer is into the current bgra buffer, width * 4 bytes of B, G, R, A; Resize,
  // LoadFromStream, CreateBlank and Assign replace that buffer, so it must not be kept across
  // those calls.
  if (Row < 0 || Row >= image_.height) throw EInvalidGraphicOperation("Scan line index out of range");
  return image_.bgra.data() + static_cast<std::size_t>(Row) * image_.width * 4;
}

TColor TPngImage::Pixels(int X, int Y) const {
  // Answers the colour with red in the low byte; points outside the picture read as 0.
  if (X < 0 || Y < 0 || X >= image_.width || Y >= image_.height) return 0;
  const std::uint8_t* p = image_.bgra.data() + (static_cast<std::size_t>(Y) * image_.width + X) * 4;
  return static_cast<TColor>(p[2] | (p[1] << 8) | (p[0] << 16));
}

void TPngImage::SetPixels(int X, int Y, TColor Value) {
  // Writes outside the picture are ignored; the alpha byte is left as it was.
  if (X < 0 || Y < 0 || X >= image_.width || Y >= image_.height) return;
  std::uint8_t* p = image_.bgra.data() + (static_cast<std::size_t>(Y) * image_.width + X) * 4;
  p[0] = static_cast<std::uint8_t>(Value >> 16);
  p[1] = static_cast<std::uint8_t>(Value >> 8);
  p[2] = static_cast<std::uint8_t>(Value);
  Changed(this);
}

void TPngImage::Assign(TPersistent* Source) {
  // A TPngImage is copied whole, a TBitmap is converted, and anything else goes to
  // TGraphic::Assign.
  if (Source == this) return;
  if (auto* png = dynamic_cast<TPngImage*>(Source)) {
    image_ = png->image_;
    Changed(this);
    return;
  }
  auto* bitmap = dynamic_cast<TBitmap*>(Source);
  if (bitmap == nullptr) {
    TGraphic::Assign(Source);
    return;
  }
  pngcodec::Image fresh;
  fresh.colorType = pngcodec::kRgb;
  // An empty bitmap gives an empty RGB picture.
  if (!bitmap->Empty()) {
    const PixelSurface& surface = *bitmap->Surface();
    fresh.width = surface.Width();
    fresh.height = surface.Height();
    fresh.bgra.resize(static_cast<std::size_t>(fresh.width) * fresh.height * 4);
    bool anyAlpha = false;
    for (int y = 0; y < fresh.height; ++y)
      for (int x = 0; x < fresh.width; ++x) {
        const std::uint32_t argb = surface.PixelAt(x, y);
        std::uint8_t* d = fresh.bgra.data() + (static_cast<std::size_t>(y) * fresh.width + x) * 4;
        d[0] = argb & 0xFF;
        d[1] = (argb >> 8) & 0xFF;
        d[2] = (argb >> 16) & 0xFF;
        d[3] = argb >> 24;
        anyAlpha = anyAlpha || d[3] != 0;
      }
    // Any nonzero alpha byte marks the bitmap as using alpha, but only on a 32-bit surface.
    anyAlpha = anyAlpha && surface.BitsPerPixel() == 32;
    if (anyAlpha) {
      fresh.colorType = pngcodec::kRgbAlpha;
      fresh.transparency = pngcodec::Transparency::Partial;
    } else {
      // Without alpha every pixel is made opaque first; pixels matching the bitmap's transparent
      // colour then become fully transparent.
      for (std::size_t i = 3; i < fresh.bgra.size(); i += 4) fresh.bgra[i] = 255;
      if (bitmap->Transparent()) {
        const COLORREF c = ColorToRGB(bitmap->TransparentColor());
        // key is laid out like the pixels read below, blue low: a transparent red, R 255, G 0, B
        // 0, gives key 0xFF0000, matching bgra bytes 0, 0, 255.
        const std::uint32_t key = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        fresh.transparency = pngcodec::Transparency::Bit;
        // transparentColor keeps the COLORREF order, red low, as DescribeTransparency stores it.
        fresh.transparentColor = c;
        for (std::size_t i = 0; i < fresh.bgra.size(); i += 4) {
          const std::uint32_t c = fresh.bgra[i] | (fresh.bgra[i + 1] << 8) | (fresh.bgra[i + 2] << 16);
          if (c == key) fresh.bgra[i + 3] = 0;
        }
      }
    }
  }
  image_ = std::move(fresh);
  Changed(this);
}

void TPngImage::AssignTo(TPersistent* Dest) {
  // Only a TBitmap target is handled here; the bgra rows are copied into it by CopyBgraToBitmap.
  auto* bitmap = dynamic_cast<TBitmap*>(Dest);
  if (bitmap == nullptr) {
    TGraphic::AssignTo(Dest);
    return;
  }
  CopyBgraToBitmap(bitmap, image_.bgra.data(), image_.width, image_.height);
}

void TPngImage::Draw(TCanvas* ACanvas, const TRect& Rect) {
  if (ACanvas == nullptr || Empty()) return;
  // An opaque picture is copied like any opaque bitmap; one with transparency is blended.
  const TPixelBlend blend =
      image_.transparency == pngcodec::Transparency::None ? TPixelBlend::Opaque : TPixelBlend::Alpha;
  // The stride is width * 4, the packed bgra rows.
  DrawBgraPixels(ACanvas->Handle(), Rect, image_.bgra.data(), image_.width, image_.height, image_.width * 4, blend);
}
