#include "platform/graphics/GIFImage.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"
#include "platform/core/Exceptions.h"
#include "platform/graphics/PixelDrawing.h"
#include "platform/core/Streams.h"

namespace gifcodec {
namespace {

constexpr int kMaxCodeBits = 12;
constexpr int kMaxCodes = 1 << kMaxCodeBits;

[[noreturn]] void Fail(const std::string& why) { throw EInvalidGraphic("Invalid GIF picture: " + why); }

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Reads bytes with bounds checks; every read past the end fails.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  [[nodiscard]] std::size_t Position() const { return pos_; }
  [[nodiscard]] bool AtEnd() const { return pos_ >= size_; }
  std::uint8_t Byte(const char* what) {
    Need(1, what);
    return data_[pos_++];
  }
  const std::uint8_t* Take(std::size_t n, const char* what) {
    Need(n, what);
    const std::uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }
  // Skips a chain of sub-blocks up to its empty terminator.
  void SkipSubBlocks() {
    for (std::uint8_t n = Byte("a data block"); n != 0; n = Byte("a data block")) Take(n, "a data block");
  }

 private:
  void Need(std::size_t n, const char* what) const {
    if (n > size_ - pos_) Fail(std::string(what) + " is truncated");
  }
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

using ColorTable = std::vector<std::array<std::uint8_t, 3>>;  // R, G, B

ColorTable ReadColorTable(Reader& r, std::uint8_t flags) {
  ColorTable table(std::size_t{2} << (flags & 7));
  const std::uint8_t* p = r.Take(table.size() * 3, "the colour table");
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = {p[i * 3], p[i * 3 + 1], p[i * 3 + 2]};
  return table;
}

// Gathers the sub-blocks of the frame's compressed data into one run. A chain that ends with
// the data is accepted: the frame then stops where its data does.
std::vector<std::uint8_t> ReadImageData(Reader& r) {
  std::vector<std::uint8_t> bytes;
  while (!r.AtEnd()) {
    const std::uint8_t n = r.Byte("the image data");
    if (n == 0) break;
    const std::uint8_t* p = r.Take(n, "the image data");
    bytes.insert(bytes.end(), p, p + n);
  }
  return bytes;
}

// Reads codes least significant bit first from the joined sub-blocks.
class CodeReader {
 public:
  explicit CodeReader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

  // The next code of `codeSize` bits; false at the end of the data.
  bool Next(int codeSize, int& code) {
    while (bitCount_ < codeSize && pos_ < bytes_.size()) {
      bitBuffer_ |= static_cast<std::uint32_t>(bytes_[pos_++]) << bitCount_;
      bitCount_ += 8;
    }
    if (bitCount_ < codeSize) return false;
    code = static_cast<int>(bitBuffer_ & ((1u << codeSize) - 1));
    bitBuffer_ >>= codeSize;
    bitCount_ -= codeSize;
    return true;
  }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::uint32_t bitBuffer_ = 0;
  int bitCount_ = 0;
  std::size_t pos_ = 0;
};

// Decodes LZW codes into colour indexes; stops at the end code, at the end of the data, or when
// the frame is full.
std::vector<std::uint8_t> DecodeLzw(const std::vector<std::uint8_t>& bytes, int minCodeSize, std::size_t pixels) {
  std::vector<std::uint8_t> out;
  out.reserve(pixels);
  const int clear = 1 << minCodeSize, end = clear + 1;
  std::vector<std::uint16_t> prefix(kMaxCodes);
  std::vector<std::uint8_t> suffix(kMaxCodes), first(kMaxCodes);
  std::vector<std::uint8_t> stack(kMaxCodes + 1);
  for (int i = 0; i < clear; ++i) {
    suffix[i] = static_cast<std::uint8_t>(i);
    first[i] = static_cast<std::uint8_t>(i);
  }
  int codeSize = minCodeSize + 1, next = end + 1, previous = -1;
  CodeReader reader(bytes);
  int code = 0;
  while (out.size() < pixels && reader.Next(codeSize, code)) {
    if (code == clear) {
      codeSize = minCodeSize + 1;
      next = end + 1;
      previous = -1;
      continue;
    }
    if (code == end) break;
    if (previous < 0) {
      if (code >= clear) Fail("the compressed data starts with an undefined code");
      out.push_back(static_cast<std::uint8_t>(code));
      previous = code;
      continue;
    }
    if (code > next || (code == next && next >= kMaxCodes)) Fail("the compressed data uses an undefined code");
    // Unwind the string of `code` (or of previous + its first byte, for the code being defined).
    int depth = 0;
    int walk = code == next ? previous : code;
    while (walk >= clear) {
      stack[depth++] = suffix[walk];
      walk = prefix[walk];
    }
    stack[depth++] = static_cast<std::uint8_t>(walk);
    const std::uint8_t head = static_cast<std::uint8_t>(walk);
    while (depth > 0 && out.size() < pixels) out.push_back(stack[--depth]);
    if (code == next && out.size() < pixels) out.push_back(head);
    if (next < kMaxCodes) {
      prefix[next] = static_cast<std::uint16_t>(previous);
      suffix[next] = head;
      ++next;
      if (next == (1 << codeSize) && codeSize < kMaxCodeBits) ++codeSize;
    }
    previous = code;
  }
  out.resize(pixels, 0);
  return out;
}

// --- Writing ----------------------------------------------------------------------------------

// Packs codes least significant bit first into sub-blocks of at most 255 bytes.
class CodeWriter {
 public:
  explicit CodeWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  void Put(int code, int size) {
    buffer_ |= static_cast<std::uint32_t>(code) << bits_;
    bits_ += size;
    while (bits_ >= 8) {
      Byte(static_cast<std::uint8_t>(buffer_));
      buffer_ >>= 8;
      bits_ -= 8;
    }
  }
  void Finish() {
    if (bits_ > 0) Byte(static_cast<std::uint8_t>(buffer_));
    FlushBlock();
    out_.push_back(0);
  }

 private:
  void Byte(std::uint8_t b) {
    block_[blockSize_++] = b;
    if (blockSize_ == 255) FlushBlock();
  }
  void FlushBlock() {
    if (blockSize_ == 0) return;
    out_.push_back(static_cast<std::uint8_t>(blockSize_));
    out_.insert(out_.end(), block_.begin(), block_.begin() + blockSize_);
    blockSize_ = 0;
  }
  std::vector<std::uint8_t>& out_;
  std::array<std::uint8_t, 255> block_{};
  int blockSize_ = 0;
  std::uint32_t buffer_ = 0;
  int bits_ = 0;
};

void EncodeLzw(const std::vector<std::uint8_t>& indexes, int minCodeSize, std::vector<std::uint8_t>& out) {
  out.push_back(static_cast<std::uint8_t>(minCodeSize));
  CodeWriter writer(out);
  const int clear = 1 << minCodeSize, end = clear + 1;
  // Open-addressed table of (prefix code, byte) -> code.
  constexpr std::size_t kSlots = 8192;
  std::vector<std::uint32_t> keys(kSlots);
  std::vector<std::int16_t> codes(kSlots, -1);
  int codeSize = minCodeSize + 1, next = end + 1;
  auto reset = [&] {
    std::fill(codes.begin(), codes.end(), -1);
    codeSize = minCodeSize + 1;
    next = end + 1;
  };
  auto emit = [&](int code) {
    if (next > (1 << codeSize) && codeSize < kMaxCodeBits) ++codeSize;
    writer.Put(code, codeSize);
  };
  writer.Put(clear, codeSize);
  int prefix = indexes[0];
  for (std::size_t i = 1; i < indexes.size(); ++i) {
    const std::uint8_t c = indexes[i];
    const std::uint32_t key = (static_cast<std::uint32_t>(prefix) << 8) | c;
    std::size_t slot = (key * 2654435761u) & (kSlots - 1);
    while (codes[slot] >= 0 && keys[slot] != key) slot = (slot + 1) & (kSlots - 1);
    if (codes[slot] >= 0) {
      prefix = codes[slot];
      continue;
    }
    emit(prefix);
    keys[slot] = key;
    codes[slot] = static_cast<std::int16_t>(next++);
    if (next == kMaxCodes) {
      emit(clear);
      reset();
    }
    prefix = c;
  }
  emit(prefix);
  // The reader defines one more code on the last one it reads; follow it before the end code.
  if (next < kMaxCodes) ++next;
  emit(end);
  writer.Finish();
}

struct Rgb {
  int r, g, b;
};

// A box of median cut: a range of the sorted cells and the pixels they hold.
struct Box {
  std::size_t begin, end;
  std::uint64_t pixels;
};

// A channel of a histogram cell: 0 red, 1 green, 2 blue.
int CellChannel(int cell, int c) { return (cell >> (10 - 5 * c)) & 31; }

// The channel whose values spread widest over the box's cells.
int WidestChannel(const std::vector<int>& cells, const Box& box) {
  int widest = 0, widestRange = -1;
  for (int c = 0; c < 3; ++c) {
    int lo = 31, hi = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) {
      lo = std::min(lo, CellChannel(cells[i], c));
      hi = std::max(hi, CellChannel(cells[i], c));
    }
    if (hi - lo > widestRange) {
      widestRange = hi - lo;
      widest = c;
    }
  }
  return widest;
}

// Splits boxes[pick] along its widest channel at the pixel median: the lower half stays in
// place, the upper half is appended.
void SplitBox(std::vector<int>& cells, const std::vector<std::uint32_t>& histogram, std::vector<Box>& boxes, int pick) {
  const Box box = boxes[pick];
  const int widest = WidestChannel(cells, box);
  std::sort(cells.begin() + box.begin, cells.begin() + box.end, [&](int a, int b) {
    return CellChannel(a, widest) != CellChannel(b, widest) ? CellChannel(a, widest) < CellChannel(b, widest) : a < b;
  });
  std::uint64_t running = 0;
  std::size_t split = box.begin + 1;
  for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
    running += histogram[cells[i]];
    split = i + 1;
    if (running * 2 >= box.pixels) break;
  }
  Box low{box.begin, split, 0}, high{split, box.end, 0};
  for (std::size_t i = low.begin; i < low.end; ++i) low.pixels += histogram[cells[i]];
  high.pixels = box.pixels - low.pixels;
  boxes[pick] = low;
  boxes.push_back(high);
}

// Each box's mean colour (boxes without pixels give none).
ColorTable MeanColours(const std::vector<int>& cells, const std::vector<Box>& boxes, const std::vector<std::uint32_t>& histogram,
                       const std::vector<std::array<std::uint64_t, 3>>& sums) {
  ColorTable table;
  for (const Box& box : boxes) {
    std::uint64_t n = 0, r = 0, g = 0, b = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) {
      n += histogram[cells[i]];
      r += sums[cells[i]][0];
      g += sums[cells[i]][1];
      b += sums[cells[i]][2];
    }
    if (n == 0) continue;
    table.push_back({static_cast<std::uint8_t>((r + n / 2) / n), static_cast<std::uint8_t>((g + n / 2) / n),
                     static_cast<std::uint8_t>((b + n / 2) / n)});
  }
  return table;
}

// Median cut over a 5-bits-a-channel histogram: splits the box of most pixels along its widest
// channel at the pixel median until there are `colors` boxes; each box gives its mean colour.
ColorTable MedianCut(const std::vector<std::uint32_t>& histogram, const std::vector<std::array<std::uint64_t, 3>>& sums,
                     int colors) {
  std::vector<int> cells;
  for (int i = 0; i < 32768; ++i)
    if (histogram[i] > 0) cells.push_back(i);
  std::vector<Box> boxes{{0, cells.size(), 0}};
  for (int cell : cells) boxes[0].pixels += histogram[cell];
  while (static_cast<int>(boxes.size()) < colors) {
    int pick = -1;
    for (int i = 0; i < static_cast<int>(boxes.size()); ++i)
      if (boxes[i].end - boxes[i].begin > 1 && (pick < 0 || boxes[i].pixels > boxes[pick].pixels)) pick = i;
    if (pick < 0) break;
    SplitBox(cells, histogram, boxes, pick);
  }
  return MeanColours(cells, boxes, histogram, sums);
}

// The picture's pixels as the quantizer reads them: colour as 0xRRGGBB, and whether a pixel is
// left out as transparent.
struct PixelSource {
  const Image& image;
  bool transparent;

  std::size_t Count() const { return static_cast<std::size_t>(image.width) * image.height; }
  bool IsClear(std::size_t i) const { return transparent && image.bgra[i * 4 + 3] == 0; }
  std::uint32_t Rgb(std::size_t i) const {
    const std::uint8_t* p = image.bgra.data() + i * 4;
    return (static_cast<std::uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
  }
};

// Few colours: an exact table, in order of first appearance, with every pixel's index; false
// when the picture has more than `limit` colours.
bool ExactTable(const PixelSource& px, int limit, std::vector<std::uint8_t>& indexes, ColorTable& table) {
  std::vector<std::uint32_t> exact;
  std::vector<std::pair<std::uint32_t, std::uint8_t>> seen;  // sorted colour -> index
  for (std::size_t i = 0; i < px.Count(); ++i) {
    if (px.IsClear(i)) continue;
    const std::uint32_t rgb = px.Rgb(i);
    auto it = std::lower_bound(seen.begin(), seen.end(), std::make_pair(rgb, std::uint8_t{0}),
                               [](const auto& a, const auto& b) { return a.first < b.first; });
    if (it != seen.end() && it->first == rgb) {
      indexes[i] = it->second;
      continue;
    }
    if (static_cast<int>(exact.size()) == limit) return false;
    seen.insert(it, {rgb, static_cast<std::uint8_t>(exact.size())});
    indexes[i] = static_cast<std::uint8_t>(exact.size());
    exact.push_back(rgb);
  }
  for (std::uint32_t rgb : exact)
    table.push_back({static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb)});
  if (table.empty()) table.push_back({0, 0, 0});
  return true;
}

// Pixel counts and colour sums per cell of 5 bits a channel.
struct Histogram {
  std::vector<std::uint32_t> counts = std::vector<std::uint32_t>(32768, 0);
  std::vector<std::array<std::uint64_t, 3>> sums = std::vector<std::array<std::uint64_t, 3>>(32768, {0, 0, 0});

  static int CellOf(std::uint32_t rgb) {
    return static_cast<int>(((rgb >> 19) & 31) << 10 | ((rgb >> 11) & 31) << 5 | ((rgb >> 3) & 31));
  }
};

Histogram CountColours(const PixelSource& px) {
  Histogram h;
  for (std::size_t i = 0; i < px.Count(); ++i) {
    if (px.IsClear(i)) continue;
    const std::uint32_t rgb = px.Rgb(i);
    const int cell = Histogram::CellOf(rgb);
    ++h.counts[cell];
    h.sums[cell][0] += rgb >> 16;
    h.sums[cell][1] += (rgb >> 8) & 0xFF;
    h.sums[cell][2] += rgb & 0xFF;
  }
  return h;
}

// The table colour nearest to a cell's mean colour (weighted by the eye's sensitivity).
int NearestColour(const Histogram& h, int cell, const ColorTable& table) {
  const int r = static_cast<int>(h.sums[cell][0] / h.counts[cell]), g = static_cast<int>(h.sums[cell][1] / h.counts[cell]),
            b = static_cast<int>(h.sums[cell][2] / h.counts[cell]);
  int best = 0, bestDistance = INT32_MAX;
  for (int k = 0; k < static_cast<int>(table.size()); ++k) {
    const int dr = table[k][0] - r, dg = table[k][1] - g, db = table[k][2] - b;
    const int distance = dr * dr * 3 + dg * dg * 4 + db * db * 2;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = k;
    }
  }
  return best;
}

// Every pixel to its cell's nearest table colour, remembered per cell.
void MapToTable(const PixelSource& px, const Histogram& h, const ColorTable& table, std::vector<std::uint8_t>& indexes) {
  std::vector<std::int16_t> nearest(32768, -1);
  for (std::size_t i = 0; i < px.Count(); ++i) {
    if (px.IsClear(i)) continue;
    const int cell = Histogram::CellOf(px.Rgb(i));
    if (nearest[cell] < 0) nearest[cell] = static_cast<std::int16_t>(NearestColour(h, cell, table));
    indexes[i] = static_cast<std::uint8_t>(nearest[cell]);
  }
}

// Chooses the colour table and maps every pixel to it. Transparent pixels (when `transparent`)
// get index `transparentIndex`, which the caller appends.
ColorTable Quantize(const Image& image, bool transparent, std::vector<std::uint8_t>& indexes) {
  const PixelSource px{image, transparent};
  const int limit = transparent ? 255 : 256;
  indexes.resize(px.Count());
  ColorTable table;
  if (ExactTable(px, limit, indexes, table)) return table;
  const Histogram h = CountColours(px);
  table = MedianCut(h.counts, h.sums, limit);
  MapToTable(px, h, table, indexes);
  return table;
}

void Put16(std::vector<std::uint8_t>& out, int v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// One frame's place on the logical screen and its descriptor flags.
struct Frame {
  int left = 0, top = 0, width = 0, height = 0;
  std::uint8_t flags = 0;
};

// Reads an extension block; a graphic control extension may name the transparent index.
void ReadExtension(Reader& r, int& transparentIndex) {
  const std::uint8_t label = r.Byte("an extension");
  if (label == 0xF9) {
    const std::uint8_t n = r.Byte("the graphic control extension");
    const std::uint8_t* p = r.Take(n, "the graphic control extension");
    if (n >= 4 && (p[0] & 1)) transparentIndex = p[3];
  }
  r.SkipSubBlocks();
}

Frame ReadFrameDescriptor(Reader& r) {
  const std::uint8_t* d = r.Take(9, "the image descriptor");
  return Frame{U16(d), U16(d + 2), U16(d + 4), U16(d + 6), d[8]};
}

// A logical screen smaller than the frame grows to hold it, up to the largest picture.
void GrowScreenToFrame(int& screenWidth, int& screenHeight, const Frame& f) {
  screenWidth = std::max(screenWidth, f.left + f.width);
  screenHeight = std::max(screenHeight, f.top + f.height);
  if (screenWidth > kMaxSide || screenHeight > kMaxSide ||
      static_cast<std::uint64_t>(screenWidth) * screenHeight > kMaxPixels)
    Fail(std::to_string(screenWidth) + " x " + std::to_string(screenHeight) + " exceeds the largest picture");
}

// The frame's colour indexes, row by row as stored.
std::vector<std::uint8_t> ReadFrameIndexes(Reader& r, const Frame& f) {
  const int minCodeSize = r.Byte("the image data");
  if (minCodeSize < 1 || minCodeSize > 8) Fail("the code size " + std::to_string(minCodeSize) + " is not valid");
  const std::vector<std::uint8_t> compressed = ReadImageData(r);
  return DecodeLzw(compressed, minCodeSize, static_cast<std::size_t>(f.width) * f.height);
}

// Writes colour indexes into a picture as BGRA; the transparent index leaves the pixel clear
// and marks the picture as having transparency.
struct PixelWriter {
  Image& img;
  int transparentIndex;

  void Put(std::uint8_t* px, int index, const ColorTable& colours) const {
    if (index == transparentIndex) {
      img.hasTransparency = true;
      return;  // stays 0, 0, 0, 0
    }
    if (index >= static_cast<int>(colours.size()))
      Fail("colour index " + std::to_string(index) + " is past the " + std::to_string(colours.size()) +
           "-colour table");
    px[0] = colours[index][2];
    px[1] = colours[index][1];
    px[2] = colours[index][0];
    px[3] = 255;
  }
};

// Uncovered pixels take the background colour; without a usable one they stay transparent.
void FillBackground(const PixelWriter& out, std::uint8_t background, const ColorTable& bgTable) {
  Image& img = out.img;
  if (background < bgTable.size() || background == out.transparentIndex) {
    for (std::size_t i = 0; i < img.bgra.size(); i += 4) out.Put(img.bgra.data() + i, background, bgTable);
  } else {
    img.hasTransparency = true;
  }
}

// The picture row of each stored row: interlaced frames store rows 0, 8, 16 …, then 4, 12 …,
// then 2, 6 …, then 1, 3 ….
std::vector<int> StoredRowOrder(bool interlaced, int height) {
  std::vector<int> rowOrder;
  if (interlaced) {
    for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
      for (int y = start; y < height; y += step) rowOrder.push_back(y);
  } else {
    for (int y = 0; y < height; ++y) rowOrder.push_back(y);
  }
  return rowOrder;
}

// The first frame on its logical screen.
Image PaintFrame(int screenWidth, int screenHeight, const Frame& f, const std::vector<std::uint8_t>& indexes,
                 const ColorTable& table, const ColorTable& global, std::uint8_t background, int transparentIndex) {
  Image img;
  img.width = screenWidth;
  img.height = screenHeight;
  img.bgra.assign(static_cast<std::size_t>(screenWidth) * screenHeight * 4, 0);
  const PixelWriter out{img, transparentIndex};
  const bool framed = f.left > 0 || f.top > 0 || f.width < screenWidth || f.height < screenHeight;
  if (framed) FillBackground(out, background, global.empty() ? table : global);
  const std::vector<int> rowOrder = StoredRowOrder((f.flags & 0x40) != 0, f.height);
  for (int stored = 0; stored < f.height; ++stored) {
    const int y = f.top + rowOrder[stored];
    for (int x = 0; x < f.width; ++x)
      out.Put(img.bgra.data() + (static_cast<std::size_t>(y) * screenWidth + f.left + x) * 4,
              indexes[static_cast<std::size_t>(stored) * f.width + x], table);
  }
  return img;
}

// Where the file ends: the trailer, found by passing over later frames; a damaged tail after
// the first frame does not spoil the picture, and the data's end is taken then.
std::size_t FindTrailerEnd(Reader& r, std::size_t size) {
  try {
    for (;;) {
      const std::uint8_t next = r.Byte("the block list");
      if (next == 0x3B) return r.Position();
      if (next == 0x21) {
        r.Byte("an extension");
        r.SkipSubBlocks();
      } else if (next == 0x2C) {
        const std::uint8_t* nd = r.Take(9, "the image descriptor");
        if (nd[8] & 0x80) r.Take((std::size_t{2} << (nd[8] & 7)) * 3, "the colour table");
        r.Byte("the image data");
        r.SkipSubBlocks();
      } else {
        return size;
      }
    }
  } catch (const EInvalidGraphic&) {
    return size;
  }
}

}  // namespace

Image Decode(const std::uint8_t* data, std::size_t size, std::size_t* consumed) {
  if (data == nullptr) Fail("there is no data");
  Reader r(data, size);
  const std::uint8_t* signature = r.Take(6, "the header");
  if (std::memcmp(signature, "GIF87a", 6) != 0 && std::memcmp(signature, "GIF89a", 6) != 0)
    Fail("the data does not start with the GIF signature");
  const std::uint8_t* screen = r.Take(7, "the screen descriptor");
  int screenWidth = U16(screen), screenHeight = U16(screen + 2);
  const std::uint8_t screenFlags = screen[4], background = screen[5];
  ColorTable global;
  if (screenFlags & 0x80) global = ReadColorTable(r, screenFlags);

  int transparentIndex = -1;
  for (;;) {
    const std::uint8_t block = r.Byte("the block list");
    if (block == 0x3B) Fail("the file holds no picture");
    if (block == 0x21) {
      ReadExtension(r, transparentIndex);
      continue;
    }
    if (block != 0x2C) Fail("unknown block type " + std::to_string(block));
    const Frame f = ReadFrameDescriptor(r);
    ColorTable local;
    if (f.flags & 0x80) local = ReadColorTable(r, f.flags);
    const ColorTable& table = (f.flags & 0x80) ? local : global;
    if (table.empty()) Fail("the picture has no colour table");
    if (f.width == 0 || f.height == 0) Fail("the picture is empty");
    GrowScreenToFrame(screenWidth, screenHeight, f);
    const std::vector<std::uint8_t> indexes = ReadFrameIndexes(r, f);
    Image img = PaintFrame(screenWidth, screenHeight, f, indexes, table, global, background, transparentIndex);
    // The file goes on to the trailer; later frames are passed over.
    if (consumed != nullptr) *consumed = FindTrailerEnd(r, size);
    return img;
  }
}

std::vector<std::uint8_t> Encode(const Image& image) {
  if (image.width <= 0 || image.height <= 0 || image.width > 65535 || image.height > 65535 ||
      image.bgra.size() != static_cast<std::size_t>(image.width) * image.height * 4)
    throw EInvalidGraphic("Cannot write a GIF picture of " + std::to_string(image.width) + " x " +
                          std::to_string(image.height) + " pixels from " + std::to_string(image.bgra.size()) + " bytes");
  std::vector<std::uint8_t> indexes;
  bool transparent = false;
  if (image.hasTransparency)
    for (std::size_t i = 3; i < image.bgra.size() && !transparent; i += 4) transparent = image.bgra[i] == 0;
  ColorTable table = Quantize(image, transparent, indexes);
  int transparentIndex = -1;
  if (transparent) {
    transparentIndex = static_cast<int>(table.size());
    table.push_back({0, 0, 0});
    for (std::size_t i = 0; i < indexes.size(); ++i)
      if (image.bgra[i * 4 + 3] == 0) indexes[i] = static_cast<std::uint8_t>(transparentIndex);
  }
  int bits = 1;
  while ((1u << bits) < table.size()) ++bits;
  table.resize(std::size_t{1} << bits, {0, 0, 0});

  std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(out, image.width);
  Put16(out, image.height);
  out.push_back(static_cast<std::uint8_t>(0x80 | ((bits - 1) << 4) | (bits - 1)));
  out.push_back(0);  // background index
  out.push_back(0);  // no aspect ratio
  for (const auto& c : table) out.insert(out.end(), c.begin(), c.end());
  if (transparent) out.insert(out.end(), {0x21, 0xF9, 4, 1, 0, 0, static_cast<std::uint8_t>(transparentIndex), 0});
  out.push_back(0x2C);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, image.width);
  Put16(out, image.height);
  out.push_back(0);  // no local table, not interlaced
  EncodeLzw(indexes, std::max(2, bits), out);
  out.push_back(0x3B);
  return out;
}

}  // namespace gifcodec

// ---------------------------------------------------------------------------------------------

TGIFImage::TGIFImage() = default;
TGIFImage::~TGIFImage() = default;

void TGIFImage::SetWidth(int) { throw EInvalidGraphicOperation("Cannot change the size of a GIF image"); }
void TGIFImage::SetHeight(int) { throw EInvalidGraphicOperation("Cannot change the size of a GIF image"); }

void TGIFImage::LoadFromStream(TStream* Stream) {
  const std::int64_t start = Stream->Position();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::int64_t>(Stream->Size() - start, 0)));
  if (!bytes.empty()) Stream->ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  std::size_t consumed = 0;
  gifcodec::Image fresh;
  try {
    fresh = gifcodec::Decode(bytes.data(), bytes.size(), &consumed);
  } catch (...) {
    Stream->SetPosition(start);
    throw;
  }
  Stream->SetPosition(start + static_cast<std::int64_t>(consumed));
  image_ = std::move(fresh);
  Changed(this);
}

void TGIFImage::SaveToStream(TStream* Stream) {
  if (Empty()) return;
  const std::vector<std::uint8_t> bytes = gifcodec::Encode(image_);
  Stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

void TGIFImage::Assign(TPersistent* Source) {
  if (Source == this) return;
  if (auto* gif = dynamic_cast<TGIFImage*>(Source)) {
    image_ = gif->image_;
    Changed(this);
    return;
  }
  auto* bitmap = dynamic_cast<TBitmap*>(Source);
  if (bitmap == nullptr) {
    TGraphic::Assign(Source);
    return;
  }
  gifcodec::Image fresh;
  if (!bitmap->Empty()) {
    const PixelSurface& surface = *bitmap->Surface();
    fresh.width = surface.Width();
    fresh.height = surface.Height();
    fresh.bgra.resize(static_cast<std::size_t>(fresh.width) * fresh.height * 4);
    const bool keyed = bitmap->Transparent();
    const COLORREF c = ColorToRGB(bitmap->TransparentColor());
    const std::uint32_t key = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    std::uint8_t* d = fresh.bgra.data();
    for (int y = 0; y < fresh.height; ++y)
      for (int x = 0; x < fresh.width; ++x, d += 4) {
        const std::uint32_t rgb = surface.PixelAt(x, y) & 0xFFFFFF;
        d[0] = rgb & 0xFF;
        d[1] = (rgb >> 8) & 0xFF;
        d[2] = (rgb >> 16) & 0xFF;
        d[3] = keyed && rgb == key ? 0 : 255;
        fresh.hasTransparency = fresh.hasTransparency || d[3] == 0;
      }
  }
  image_ = std::move(fresh);
  Changed(this);
}

void TGIFImage::AssignTo(TPersistent* Dest) {
  auto* bitmap = dynamic_cast<TBitmap*>(Dest);
  if (bitmap == nullptr) {
    TGraphic::AssignTo(Dest);
    return;
  }
  CopyBgraToBitmap(bitmap, image_.bgra.data(), image_.width, image_.height);
}

void TGIFImage::Draw(TCanvas* ACanvas, const TRect& Rect) {
  if (ACanvas == nullptr || Empty()) return;
  DrawBgraPixels(ACanvas->Handle(), Rect, image_.bgra.data(), image_.width, image_.height, image_.width * 4,
                 image_.hasTransparency ? TPixelBlend::Alpha : TPixelBlend::Opaque);
}
