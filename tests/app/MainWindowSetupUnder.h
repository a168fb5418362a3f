#pragma once
// The main window's setup as tests and benchmarks give it: the program's folder ("program/") and
// the home folder ("home") under a folder of their own, and dialogs and after-run actions that
// the caller keeps alive as long as the windows.

#include <filesystem>

#include "app/Unit1.h"

namespace main_window {

inline TMainWindowSetup SetupUnder(const std::filesystem::path& ARoot, IConverterDialogs& ADialogs,
                                   IAfterRunActions& AAfterRun) {
  TMainWindowSetup setup;
  setup.Folders.Program = (ARoot / "program").string() + "/";
  setup.Folders.Home = (ARoot / "home").string();
  setup.Dialogs = &ADialogs;
  setup.AfterRun = &AAfterRun;
  return setup;
}

}  // namespace main_window
