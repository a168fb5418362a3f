#pragma once
// What a container can hold of a tag. Every output carries tags (the first input's, the job's
// own), and some muxers write a value past what their format can count without a word: an ASF
// (WMV, WMA) field over 16 bits of length wraps and the next field reads the rest of it, an FLV
// string its reader cannot take fails the whole metadata, a RealMedia one breaks the file. Before
// the header is written, each tag such a muxer could not hold is cut on a character boundary to
// what it can, or left out when not even its name fits, so that no tag damages another or the file.

#include <cstddef>
#include <functional>
#include <string>

struct AVFormatContext;

// The longest start of AText (UTF-8) that takes at most AMost bytes and ends on a character
// boundary.
[[nodiscard]] std::string CutUtf8(const std::string& AText, std::size_t AMost);
// The longest start of AText (UTF-8) that takes at most AMost UTF-16 code units (a character past
// U+FFFF takes two), ending on a character boundary. A byte of a broken sequence counts as one.
[[nodiscard]] std::string CutUtf16(const std::string& AText, std::size_t AMost);

// Fits the tags of AOutput (its own and its streams') to what its muxer (AOutput->oformat) can
// hold. ANote is told, in a line each, of every tag cut or left out.
void FitTagsToContainer(AVFormatContext* AOutput, const std::function<void(const std::string&)>& ANote);
