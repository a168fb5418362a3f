#pragma once
// Memory for pictures the media libraries read or write. Their scalers work in whole vector
// blocks: they write up to several dozen bytes past a line's last pixel and read past the end of
// the picture they convert. Frames the libraries allocate themselves have room for that; a buffer
// of the framework's own must have it too. Such a buffer has every line as long as a whole number
// of 64-pixel blocks, each line starting 64-byte aligned, and PicturePadding bytes after the last
// plane, and it comes from the libraries' allocator (av_malloc, aligned for their widest vectors).

#include <cstdint>

extern "C" {
#include <libavutil/pixfmt.h>
}

// Bytes after the last plane of a picture buffer that the libraries may touch.
inline constexpr int PicturePadding = 64;

// The bytes a picture buffer of APixFmt, AWidth x AHeight takes, padding included; <= 0 for a
// format or size the libraries refuse.
[[nodiscard]] int PictureBufferSize(AVPixelFormat APixFmt, int AWidth, int AHeight);

// Points AData and ALinesize at the planes of such a picture in ABuffer, which holds at least
// PictureBufferSize bytes; false for a format or size the libraries refuse.
bool FillPictureBuffer(uint8_t* ABuffer, AVPixelFormat APixFmt, int AWidth, int AHeight, uint8_t* AData[4],
                       int ALinesize[4]);

// Makes ABuffer (ASize bytes, from the libraries' allocator or nullptr) hold at least ANeeded
// bytes: a smaller one is freed and allocated anew, so the buffer only grows. False without
// memory (ABuffer is then nullptr and ASize 0).
bool ReservePictureBuffer(uint8_t*& ABuffer, int& ASize, int ANeeded);
