#include "app/Project1.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <utility>

#include "app/FailureReasons.h"
#include "app/MainWindowControls.h"
#include "app/SkinnedDialogs.h"
#include "app/Unit2.h"
#include "app/Unit5.h"
#include "app/Unit6.h"
#include "platform/controls/Application.h"
#include "platform/core/Memory.h"
#include "platform/shell/TerminationSignals.h"
#include "platform/windowing/MessageQueue.h"
#include "platform/x11/X11Display.h"

void CreateConverterWindows(TApplication& App, const TMainWindowSetup& Setup, TConverterWindows& Windows) {
  App.SetTitle(kApplicationTitle);
  App.SetHelpFile(Setup.Folders.HelpFile());
  Windows.Form1 = CreateForm<TForm1>(&App, Setup);
  Windows.Form2 = CreateForm<TForm2>(&App, Windows.Form1->vlSkinData1);
  TForm1* main = Windows.Form1;
  Windows.Form5 = CreateForm<TForm5>(&App, main->Options(), main->vlSkinData1, main->vlSkinData2,
                                     [main](bool On) { main->Convexa->SetPreview(On); }, *Setup.Dialogs);
  main->SetAboutWindow(Windows.Form2);
  main->SetOptionsWindow(Windows.Form5);
  TForm5* options = Windows.Form5;
  TLegacyPresetHooks hooks;
  hooks.OverwriteOutput = [options] { return options->OverwriteOutput(); };
  Windows.Form6 =
      CreateForm<TForm6>(&App, main->vlSkinData1, main->Chain().Fields(), main->OutputFolder(), std::move(hooks));
  // Every window's caption buttons show their hints through the main window's tooltip.
  ShowCaptionHints(Windows.Form2->vlVelmora1, main->vlSkinHint1);
  ShowCaptionHints(Windows.Form5->vlVelmora1, main->vlSkinHint1);
  ShowCaptionHints(Windows.Form6->vlVelmora1, main->vlSkinHint1);
}

TDisplayLossEnding::TDisplayLossEnding(TForm1& Main) {
  // Runs on a thread of its own while the GUI thread may be held inside Xlib: the component's
  // stop is for any thread and waits for its workers, which never wait for the GUI thread.
  TX11Display::SetConnectionLostEnding([&Main] {
    // Only what happened: a batch stopped when one ran, else just the ending.
    const bool converting = Main.Convexa->Working() && !Main.Convexa->Terminated();
    std::cerr << (converting ? kDisplayLostText : kDisplayLostIdleText) << std::flush;
    Main.Convexa->Stop(true);
    if (converting) std::cerr << kDisplayLostDoneText << std::flush;
  });
}

TDisplayLossEnding::~TDisplayLossEnding() { TX11Display::SetConnectionLostEnding({}); }

int RunConverter() {
  SetAllocatorLimits();
  // A file-size limit (ulimit -f) then fails the write that reaches it (EFBIG), which fails its
  // row with that cause, instead of ending the program without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  std::unique_ptr<TX11Display> display = TX11Display::Open();
  if (!display) {
    const char* name = std::getenv("DISPLAY");
    std::cerr << "QireloConverter: 找不到可以显示窗口的图形界面（"
              << (name && *name ? std::string("DISPLAY 为“") + name + "”，但它没有回应" : std::string("没有设置 DISPLAY"))
              << "）。请在桌面环境中启动本程序，或先设置 DISPLAY 再试一次。\n";
    return 1;
  }
  TEventSource* events = display.get();
  std::unique_ptr<TDisplay> headless = SetDisplay(std::move(display));
  SetThreadEventSource(events);
  {
    TSkinnedDialogs dialogs;
    TApplication app(nullptr);
    app.Initialize();
    // A failure of the window's own (memory for a picture, say) is told in the program's words.
    app.OnException = [&dialogs, &app](TObject*, const Exception& E) {
      dialogs.ShowMessage(ProgramErrorMessage(E.Message, dynamic_cast<const EOutOfMemory*>(&E) != nullptr), app.Title(),
                          TMsgDlgType::mtError);
    };
    // SIGTERM and SIGINT close the main window; caught before the preview starts SDL.
    TTerminationSignals signals;
    TMainWindowSetup setup;
    setup.Folders = TProgramFolders::OfThisProgram();
    setup.Dialogs = &dialogs;
    TConverterWindows windows;
    CreateConverterWindows(app, setup, windows);
    const TDisplayLossEnding displayLoss(*windows.Form1);
    app.Run();
  }
  SetThreadEventSource(nullptr);
  SetDisplay(std::move(headless));
  return 0;
}
