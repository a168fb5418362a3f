#pragma once
// A batch the program's end stops, held mid-way: two clips added under the AVI preset and
// converted on two threads, each held one second in (HeldBatch). What it leaves in its output
// folder: each file whole (an AVI that states its length and decodes without an error) under its
// own name, and no hidden file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/PollUntil.h"
#include "tests/Src/InputHold.h"
#include "tests/Src/MediaFixtures.h"
#include "tests/app/MainWindowWorld.h"
#include "tests/app/PresetJobs.h"
#include "tests/app/ProgramWindows.h"

namespace stopped_batch {

// The clips of a held batch: two copies of the test clip under ARoot/clips, each held one second
// in by AHold, added to the main window under the AVI preset, their rows there when it returns.
inline void AddHeldClips(main_window::TProgramWindows& AProgram, main_window::TScriptedDialogs& ADialogs,
                         convexatest::TInputHold& AHold, const std::filesystem::path& ARoot,
                         std::vector<std::string>& AClips) {
  TForm1* main = AProgram.main;
  std::filesystem::create_directories(ARoot / "clips");
  for (int i = 0; i < 2; ++i) {
    AClips.push_back((ARoot / "clips" / ("clip" + std::to_string(i) + ".mp4")).string());
    std::filesystem::copy_file(fixtures::Mp4(), AClips.back());
    AHold.Hold(AClips.back(), 1.0);
  }
  preset_jobs::ChoosePreset(*main->vlSkinOfficeComboBox2, *main->vlSkinOfficeComboBox1, 1500);  // AVI
  ADialogs.files.push_back(AClips);
  main->Button8Click();  // 添加多个文件: the rows, and the first one previewed
  ASSERT_TRUE(test_wait::PollUntil([&] { return !main->Adding() && main->Jobs().Count() == 2; },
                                   [&] { AProgram.app.ProcessMessages(); }));
}

// Starts the batch of AddHeldClips on two threads; both conversions are held when it returns.
inline void StartHeldBatch(main_window::TProgramWindows& AProgram, convexatest::TInputHold& AHold,
                           const std::vector<std::string>& AClips) {
  AProgram.windows.Form5->vlSkinComboBox2->Pick(1);  // two threads
  AProgram.main->N7->Click();                        // 开始转换
  ASSERT_TRUE(test_wait::PollUntil([&] { return AHold.Waiting(AClips[0]) > 0 && AHold.Waiting(AClips[1]) > 0; },
                                   [&] { AProgram.app.ProcessMessages(); }));
}

inline void ExpectWholeFilesAndNoHiddenOne(const std::filesystem::path& Folder, const std::vector<std::string>& Names) {
  for (const std::string& name : Names) {
    SCOPED_TRACE(name);
    const std::string file = (Folder / name).string();
    ASSERT_TRUE(std::filesystem::exists(file)) << "finished and put in place";
    auto decoded = fixtures::Decoded(file);  // one run: described and decoded whole
    auto& info = decoded.Values;
    EXPECT_EQ(info["format.format_name"], "avi");
    EXPECT_GT(std::atof(info["format.duration"].c_str()), 0.0) << "a finished file states its length";
    EXPECT_EQ(decoded.Errors, "");
  }
  for (const auto& entry : std::filesystem::directory_iterator(Folder))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << "a hidden file is left: " << entry.path();
}

}  // namespace stopped_batch
