#pragma once
// Bytes of a compressed stored skin for the tests that build or damage one by hand: the zlib
// stream of a payload and the container around it (version, then the stream's length, both
// little-endian 32-bit, then the stream).

#include <cstdint>
#include <vector>

#include "lib/data/vlzlibcompress.h"
#include "platform/core/Streams.h"

namespace skin_container {

using Bytes = std::vector<std::uint8_t>;

inline Bytes BytesOf(const TMemoryStream& s) {
  const auto* p = static_cast<const std::uint8_t*>(s.Memory());
  return Bytes(p, p + s.Size());
}

inline void AppendInt32(Bytes& b, std::int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}

inline Bytes Compress(const Bytes& payload) {
  TMemoryStream source, dest;
  if (!payload.empty()) source.WriteBuffer(payload.data(), static_cast<std::int64_t>(payload.size()));
  CompressMemoryStream(&source, &dest);
  return BytesOf(dest);
}

inline Bytes Container(std::int32_t version, std::int32_t length, const Bytes& zlib) {
  Bytes b;
  AppendInt32(b, version);
  AppendInt32(b, length);
  b.insert(b.end(), zlib.begin(), zlib.end());
  return b;
}

inline Bytes Container(const Bytes& zlib) { return Container(3, static_cast<std::int32_t>(zlib.size()), zlib); }

}  // namespace skin_container
