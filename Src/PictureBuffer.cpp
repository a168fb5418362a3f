#include "Src/PictureBuffer.h"

#include <climits>

#include "Src/AVUtilStubs.h"

namespace {

// Pixels of a line block and the alignment of every line: the libraries' widest vectors.
constexpr int LineBlock = 64;

// The width a picture buffer's lines are laid out for; 0 when that would overflow.
int LaidOutWidth(int AWidth) {
  if (AWidth <= 0 || AWidth > INT_MAX - LineBlock) return 0;
  return (AWidth + LineBlock - 1) / LineBlock * LineBlock;
}

}  // namespace

int PictureBufferSize(AVPixelFormat APixFmt, int AWidth, int AHeight) {
  const int width = LaidOutWidth(AWidth);
  if (width == 0 || AHeight <= 0) return -1;
  const int size = av::av_image_get_buffer_size(APixFmt, width, AHeight, LineBlock);
  if (size <= 0 || size > INT_MAX - PicturePadding) return -1;
  return size + PicturePadding;
}

bool FillPictureBuffer(uint8_t* ABuffer, AVPixelFormat APixFmt, int AWidth, int AHeight, uint8_t* AData[4],
                       int ALinesize[4]) {
  const int width = LaidOutWidth(AWidth);
  if (!ABuffer || width == 0 || AHeight <= 0) return false;
  return av::av_image_fill_arrays(AData, ALinesize, ABuffer, APixFmt, width, AHeight, LineBlock) > 0;
}

bool ReservePictureBuffer(uint8_t*& ABuffer, int& ASize, int ANeeded) {
  if (ABuffer && ASize >= ANeeded) return true;
  if (ABuffer) av::av_free(ABuffer);
  ABuffer = ANeeded > 0 ? static_cast<uint8_t*>(av::av_malloc(static_cast<size_t>(ANeeded))) : nullptr;
  ASize = ABuffer ? ANeeded : 0;
  return ABuffer != nullptr;
}
