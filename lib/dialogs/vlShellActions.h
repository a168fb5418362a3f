#pragma once
// What the shell views and the file dialogs tell a person about the operations they run on the
// person's files, and the one way they make a new folder: the Chinese reasons for a refused
// rename and for a folder that cannot be made, the skinned message box a view shows them in, and
// a scope in which the shell's own dialogs (the item menu's delete question, its failures and
// the properties) show in that skinned box too. GUI thread only.

#include <string>

#include "platform/controls/Dialogs.h"
#include "platform/core/Object.h"
#include "platform/shell/ShellContextMenu.h"

class TControl;
class TvlSkinData;

// The reason, in Chinese and with what to do next, that renaming OldName to NewName failed with
// Result (a failure of TvlShellFolder::Rename): a taken name (已存在), an empty name, ".", ".."
// or one with "/" (名称无效), a name over 255 bytes (名称太长), no right to rename, an item that
// is gone; any other failure says the rename failed and gives the system's text under 详细信息.
[[nodiscard]] std::string vlRenameRefusalText(const std::string& OldName, const std::string& NewName, HRESULT Result);

// Makes a new folder in Parent: Base, or "Base(2)", "Base(3)" … when that name is taken, the
// first free one. Answers the name made; empty when none could be made, with the errno in Error.
[[nodiscard]] std::string vlMakeNewFolder(const std::string& Parent, const std::string& Base, int& Error);
// The Chinese message for a new folder that could not be made in Parent (errno Error).
[[nodiscard]] std::string vlNewFolderRefusalText(const std::string& Parent, int Error);

// Shows Text in the skinned message box for Control: the frame of the form skinner of Control's
// form (Skin when the form has none), the buttons and texts of Skin; Caption empty: the caption of
// the kind. Answers the modal result.
int vlShowSkinnedMessage(TControl* Control, TvlSkinData* Skin, const std::string& Text, const std::string& Caption,
                         TMsgDlgType Type, TMsgDlgButtons Buttons);

// While it lives, the shell's dialogs (ShellMessageBox) show in the skinned message box for
// Control and Skin (as vlShowSkinnedMessage; 确定, 是/否 … by the box's MB_* flags, the kind by its
// icon flag); the box installed before comes back at its end.
class TvlSkinnedShellMessages {
 public:
  TvlSkinnedShellMessages(TControl* Control, TvlSkinData* Skin);
  ~TvlSkinnedShellMessages();
  TvlSkinnedShellMessages(const TvlSkinnedShellMessages&) = delete;
  TvlSkinnedShellMessages& operator=(const TvlSkinnedShellMessages&) = delete;

 private:
  TShellMessageBox FPrevious;
};
