#pragma once
// What the main window can do once a whole batch of conversions has ended, as the options window
// offers it: open the output folder, shut the computer down, or play the end sound. The
// conversion control calls one of them at the batch end; tests put in their own and count.
// GUI thread only.

#include <string>

#include "platform/core/WavePlayer.h"

class IAfterRunActions {
 public:
  virtual ~IAfterRunActions() = default;
  // Button20Click: shows the output folder (the folder field's text) the way the desktop opens
  // folders. False, with the reason in Error, when no opener of the desktop could be started.
  virtual bool OpenOutputFolder(const std::string& Folder, std::string& Error) = 0;
  // Button25Click: asks the system to power the computer off (never forced). A refused request
  // leaves the system running and reports nothing.
  virtual void ShutDown() = 0;
  // Button29Click: plays "sounds/ring001.wav" beside the program without waiting for it; nothing
  // happens when the file or a sound device is missing.
  virtual void PlayEndSound() = 0;
};

// The message shown when nothing on this desktop could open Target (a folder or an address):
// what to install, then the reason the opener gave.
[[nodiscard]] std::string NoOpenerMessage(const std::string& Target, const std::string& Reason);

// The message shown instead of opening Folder when it is no folder (any more): removed, renamed,
// on a disk that is gone. Says how to choose another or make it again. Empty when Folder is a
// folder, which may then be opened.
[[nodiscard]] std::string MissingFolderMessage(const std::string& Folder);

// The message shown when the desktop's openers started but none could open Target (xdg-open on a
// desktop without a file manager or browser): what to install for a folder or an address, then
// the reason. A folder that is gone by then gets MissingFolderMessage instead: no file manager
// would have shown it.
[[nodiscard]] std::string OpenFailedMessage(const std::string& Target, const std::string& Reason);

// The actions on this system: the platform's desktop opener, its power-off request and a sound
// player of its own (the preview player keeps SDL's audio device).
class TSystemAfterRunActions : public IAfterRunActions {
 public:
  // EndSound: the sound file; by default the one beside the program (the build makes it).
  // SoundDevice: the sound library's device it plays on.
  explicit TSystemAfterRunActions(std::string EndSound = DefaultEndSound(), std::string SoundDevice = "default");

  bool OpenOutputFolder(const std::string& Folder, std::string& Error) override;
  void ShutDown() override;
  void PlayEndSound() override;

  // The program's folder followed by "sounds/ring001.wav".
  [[nodiscard]] static std::string DefaultEndSound();
  // Why the last PlayEndSound played nothing; empty when its sound started.
  [[nodiscard]] const std::string& EndSoundError() const { return end_sound_error_; }

 private:
  std::string end_sound_;
  std::string end_sound_error_;
  TWavePlayer player_;
};
