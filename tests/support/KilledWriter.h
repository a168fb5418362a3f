#pragma once
// What a writer killed mid-write leaves behind: its temporary file, made as every writer makes
// one (TPartFile, with the mark that proves it a writer's), holding the bytes written so far, its
// lock gone with the writer. A file merely written under such a name is the user's, not this.

#include <unistd.h>

#include <string>

#include "platform/core/FilePlacement.h"

namespace killed_writer {

// Leaves AFileName as a killed writer's file holding ABytes; false when it cannot be made.
inline bool Leave(const std::string& AFileName, const std::string& ABytes) {
  TPartFile part;
  if (TPartFile::Create([&](uint32_t) { return AFileName; }, 0644, part) != 0) return false;
  const bool written = ::write(part.Descriptor(), ABytes.data(), ABytes.size()) == static_cast<ssize_t>(ABytes.size());
  part.Unlock();  // as the writer's death lets go of it
  return written;
}

}  // namespace killed_writer
