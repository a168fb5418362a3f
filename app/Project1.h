#pragma once
// The converter program: the application's title and help file, its windows created in start-up
// order, and the message loop until the main window closes.
//
//   TForm1 (main window) ─> TForm2 (about) ─> TForm5 (options; reads [Options]) ─> TForm6 (the
//   legacy preset window, never shown; its creation writes the main window's current-preset
//   fields)
//
// GUI thread.

#include "app/Unit1.h"

class TApplication;
class TForm2;
class TForm5;
class TForm6;

// The program's windows. The forms belong to the application, which frees them in the reverse
// order of their creation.
struct TConverterWindows {
  TForm1* Form1 = nullptr;
  TForm2* Form2 = nullptr;
  TForm5* Form5 = nullptr;
  TForm6* Form6 = nullptr;
};

// Sets the application's title and help file and creates the windows in start-up order; the
// main window is the application's main form.
void CreateConverterWindows(TApplication& App, const TMainWindowSetup& Setup, TConverterWindows& Windows);

// While it lives, the loss of the X server (a log-out, a server killed) ends the program as
// closing Main does, as far as that can be done without the display: a running batch is stopped,
// its files finished and put in place (Convexa.Stop(true)), a line on standard error says what
// happened (a stop only when a batch ran), and the process exits with status 1 (TX11Display::SetConnectionLostEnding). The
// windows and the preview end with the process. Make it once the windows exist; it goes before
// them.
class TDisplayLossEnding {
 public:
  explicit TDisplayLossEnding(TForm1& Main);
  ~TDisplayLossEnding();
  TDisplayLossEnding(const TDisplayLossEnding&) = delete;
  TDisplayLossEnding& operator=(const TDisplayLossEnding&) = delete;
};

// What standard error says when the X server went away under the program while a batch ran, and
// once the batch has stopped with its files in place; kDisplayLostIdleText when no batch ran.
inline constexpr const char* kDisplayLostText =
    "QireloConverter: 与图形界面的连接已断开（例如桌面已注销）。正在停止转换：已转换的部分保存在输出文件夹中，"
    "随后本程序退出。重新启动本程序后可以继续转换其余文件。\n";
inline constexpr const char* kDisplayLostDoneText = "QireloConverter: 转换已停止，已转换的文件都已放在输出文件夹中。\n";
inline constexpr const char* kDisplayLostIdleText =
    "QireloConverter: 与图形界面的连接已断开（例如桌面已注销），本程序退出。需要时请重新启动本程序。\n";

// The program: the X display (without one it says so in one line and answers 1), the
// application, the windows, the message loop. Answers the exit status.
int RunConverter();
