/*
 * Implements the after-run actions and builds the warnings shown when a folder or address cannot
 * be opened. Folder opening goes to the desktop opener, the power-off request's answer is dropped,
 * and the end sound plays through this object's own player, which records why nothing played.
 * OpenFailedMessage decides between advice for a browser and advice for a file manager, and gives
 * way to MissingFolderMessage when the folder is gone.
 */
#include "app/AfterRunActions.h"

#include "Src/MyUtils.h"
#include "platform/shell/DesktopOpener.h"
#include "platform/core/SysUtils.h"
#include "platform/shell/PowerOff.h"

TSystemAfterRunActions::TSystemAfterRunActions(std::string EndSound, std::string SoundDevice)
    : end_sound_(std::move(EndSound)), player_(std::move(SoundDevice)) {}

std::string TSystemAfterRunActions::DefaultEndSound() { return GetExePath() + "sounds/ring001.wav"; }

bool TSystemAfterRunActions::OpenOutputFolder(const std::string& Folder, std::string& Error) {
  return OpenWithDesktop(Folder, &Error);
}

std::string NoOpenerMessage(const std::string& Target, const std::string& Reason) {
  return "无法打开“" + Target + "”：此系统没有可以打开它的程序。\n请先安装 xdg-utils（在终端运行 sudo apt-get install xdg-utils），然后再试一次。\n\n详细信息：\n" +
         Reason;
}

std::string MissingFolderMessage(const std::string& Folder) {
  if (DirectoryExists(Folder)) return {};
  return "输出目录“" + Folder +
         "”已不存在（可能已被删除、改名，或它所在的磁盘已经移除）。\n请点击“浏览...”选择一个输出目录；"
         "或者重新建立这个文件夹（例如在终端运行 mkdir -p '" +
         Folder + "'），然后再点击“打开”。";
}

std::string OpenFailedMessage(const std::string& Target, const std::string& Reason) {
  const bool address = Target.find("://") != std::string::npos || Target.starts_with("mailto:");
  // Only a non-address that is neither a file nor an existing folder gets the missing-folder text.
  if (!address && !Target.empty() && !FileExists(Target))
    if (std::string gone = MissingFolderMessage(Target); !gone.empty()) return gone;
  const std::string what = address ? "请先安装一个网页浏览器和邮件程序（例如在终端运行 sudo apt-get install firefox-esr），"
                                   : "请先安装一个文件管理器（例如在终端运行 sudo apt-get install pcmanfm），";
  return "无法打开“" + Target + "”：此系统的打开程序都没能打开它。\n" + what + "然后再试一次。\n\n详细信息：\n" + Reason;
}

void TSystemAfterRunActions::ShutDown() { (void)RequestPowerOff(); }

void TSystemAfterRunActions::PlayEndSound() {
  end_sound_error_.clear();
  // Play can fail without giving a reason; "not played" keeps EndSoundError non-empty for every
  // failure.
  if (!player_.Play(end_sound_, &end_sound_error_) && end_sound_error_.empty()) end_sound_error_ = "not played";
}
