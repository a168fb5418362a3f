// The main window's dialogs for benchmarks that drive the real window: the file dialog answers
// with the files of the next add, once, and the folder chooser with the next folder, once; message boxes and questions are printed, and questions
// get the answer the benchmark set (refused unless it says otherwise).
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/ConverterDialogs.h"

namespace benchwindow {

class TBenchDialogs : public IConverterDialogs {
 public:
  std::vector<std::string> files;
  std::vector<std::string> folders;
  bool answer = false;
  bool OpenFiles(TOpenDialogState& Dialog) override {
    if (files.empty()) return false;
    Dialog.Files = std::exchange(files, {});
    Dialog.FileName = Dialog.Files.front();
    return true;
  }
  bool SelectFolder(TFolderDialogState& Dialog) override {
    if (folders.empty()) return false;
    Dialog.Directory = folders.front();
    folders.erase(folders.begin());
    return true;
  }
  bool Confirm(const std::string& Text, const std::string& Caption) override {
    std::printf("  question: %s | %s\n", Caption.c_str(), Text.substr(0, 200).c_str());
    return answer;
  }
  void ShowMessage(const std::string& Text, const std::string& Caption, TMsgDlgType) override {
    std::printf("  message: %s | %s\n", Caption.c_str(), Text.substr(0, 200).c_str());
  }
};

}  // namespace benchwindow
