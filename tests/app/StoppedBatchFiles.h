#pragma once
// What a batch stopped by the program's end leaves in its output folder: each file whole (an AVI
// that states its length and decodes without an error) under its own name, and no hidden file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/Src/MediaFixtures.h"

namespace stopped_batch {

inline void ExpectWholeFilesAndNoHiddenOne(const std::filesystem::path& Folder, const std::vector<std::string>& Names) {
  for (const std::string& name : Names) {
    SCOPED_TRACE(name);
    const std::string file = (Folder / name).string();
    ASSERT_TRUE(std::filesystem::exists(file)) << "finished and put in place";
    auto info = fixtures::Probe(file);
    EXPECT_EQ(info["format.format_name"], "avi");
    EXPECT_GT(std::atof(info["format.duration"].c_str()), 0.0) << "a finished file states its length";
    EXPECT_EQ(fixtures::DecodeErrors(file), "");
  }
  for (const auto& entry : std::filesystem::directory_iterator(Folder))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << "a hidden file is left: " << entry.path();
}

}  // namespace stopped_batch
