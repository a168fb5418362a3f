#pragma once
// What an item of the shell namespace is: its attributes as a folder reports them, and what an
// absolute list names (GetShellItemInfo, ShellFolders.h), for the icons and the context menus.

#include <string>

#include "platform/core/Types.h"
#include "platform/shell/ShellResult.h"

// Attributes of an item.
constexpr ULONG SFGAO_CANCOPY = 0x00000001;
constexpr ULONG SFGAO_CANMOVE = 0x00000002;
constexpr ULONG SFGAO_CANLINK = 0x00000004;
constexpr ULONG SFGAO_CANRENAME = 0x00000010;
constexpr ULONG SFGAO_CANDELETE = 0x00000020;
constexpr ULONG SFGAO_HASPROPSHEET = 0x00000040;
constexpr ULONG SFGAO_DROPTARGET = 0x00000100;
constexpr ULONG SFGAO_GHOSTED = 0x00008000;
constexpr ULONG SFGAO_LINK = 0x00010000;
constexpr ULONG SFGAO_SHARE = 0x00020000;
constexpr ULONG SFGAO_READONLY = 0x00040000;
constexpr ULONG SFGAO_HIDDEN = 0x00080000;
constexpr ULONG SFGAO_VALIDATE = 0x01000000;
constexpr ULONG SFGAO_REMOVABLE = 0x02000000;
constexpr ULONG SFGAO_FILESYSANCESTOR = 0x10000000;
constexpr ULONG SFGAO_FOLDER = 0x20000000;
constexpr ULONG SFGAO_FILESYSTEM = 0x40000000;
constexpr ULONG SFGAO_HASSUBFOLDER = 0x80000000;

// What an absolute list names.
struct TShellItemInfo {
  enum class TKind { Desktop, Computer, Home, FileSystemRoot, Mount, Folder, File };
  TKind Kind = TKind::Desktop;
  std::string Path;       // the file-system path; empty for Computer
  UINT DriveType = 0;     // DRIVE_* of a mount or "/", 0 otherwise
  bool IsLink = false;    // the item is a symbolic link
};
