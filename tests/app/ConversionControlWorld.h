#pragma once
// The conversion control over a real converter, with the job rows made as the main window's add
// makes them (PresetJobs.h) and the view and after-run actions in memory: the fixture of the
// tests that convert through the control. The outputs go to a scratch folder of the test's own,
// removed when the test ends.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/ConversionControl.h"
#include "tests/Src/ConvexaTestSupport.h"
#include "tests/app/MemoryConversionView.h"
#include "tests/app/PresetJobs.h"

namespace conversion_control {

class ConversionControlWorld : public ::testing::Test {
 protected:
  // The scratch folder is named after ATag.
  explicit ConversionControlWorld(std::string ATag) : tag(std::move(ATag)) {}

  void SetUp() override {
    enginetest::LoadLibraries();
    dir = fixtures::ScratchFolder(tag);
    presets = std::make_unique<preset_jobs::TPresetJobs>(dir.string());
    convexa = std::make_unique<TConvexa>(nullptr);
    control = std::make_unique<TConversionControl>(*convexa, presets->jobs, presets->folder, view, actions,
                                                   [this] { return settings; });
  }
  void TearDown() override {
    control.reset();
    convexa.reset();
    presets.reset();
    std::error_code error;
    std::filesystem::remove_all(dir, error);
  }

  // A copy of AFile in the test's folder under its own name, so that every row's output is named
  // after it.
  std::string Copy(const std::string& AFile, const std::string& AName) {
    const std::filesystem::path copy = dir / AName;
    std::filesystem::copy_file(AFile, copy, std::filesystem::copy_options::overwrite_existing);
    return copy.string();
  }
  // Starts the batch and waits for its end; every row must have converted.
  void Convert() {
    control->Start();
    ASSERT_TRUE(convexatest::PumpUntil([this] { return control->State() == TConversionState::csEnded; }, 300000));
    EXPECT_TRUE(view.warnings.empty()) << view.warnings.front();
    for (int row = 0; row < presets->jobs.Count(); ++row)
      EXPECT_EQ(presets->jobs.SubItem(row, TJobSubItem::jsProgress), "100%") << Output(row);
  }
  // The output file of a row.
  std::string Output(int ARow) { return (dir / presets->jobs.SubItem(ARow, TJobSubItem::jsOutputName)).string(); }

  std::string tag;
  std::filesystem::path dir;
  std::unique_ptr<preset_jobs::TPresetJobs> presets;
  std::unique_ptr<TConvexa> convexa;
  memory_conversion::TMemoryConversionView view;
  memory_conversion::TMemoryAfterRunActions actions;
  TConversionSettings settings;  // what the control reads at each start
  std::unique_ptr<TConversionControl> control;
};

}  // namespace conversion_control
