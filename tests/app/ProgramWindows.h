#pragma once
// The program's windows as the program makes them at its start, for a test or a benchmark that
// runs them in an application of its own: the application initialised, the main window's setup
// under a folder of the caller's (SetupUnder) and the windows created, not shown yet. The dialogs
// and after-run actions are the caller's, kept alive as long as the windows; the windows go with
// the application, after the setup.

#include <filesystem>

#include "app/Project1.h"
#include "app/Unit1.h"
#include "platform/controls/Application.h"
#include "tests/app/MainWindowSetupUnder.h"

namespace main_window {

class TProgramWindows {
 public:
  TProgramWindows(const std::filesystem::path& ARoot, IConverterDialogs& ADialogs, IAfterRunActions& AAfterRun)
      : setup(SetupUnder(ARoot, ADialogs, AAfterRun)) {
    app.Initialize();
    CreateConverterWindows(app, setup, windows);
    main = windows.Form1;
  }
  TProgramWindows(const TProgramWindows&) = delete;
  TProgramWindows& operator=(const TProgramWindows&) = delete;

  TApplication app{nullptr};
  const TMainWindowSetup setup;
  TConverterWindows windows;
  TForm1* main = nullptr;
};

}  // namespace main_window
