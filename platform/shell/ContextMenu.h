#pragma once
// The context menu of a shell item, as a folder hands it out (IShellFolder::GetUIObjectOf).

#include <string>

#include "platform/core/Types.h"
#include "platform/shell/ShellResult.h"

constexpr UINT CMF_NORMAL = 0x0000;
constexpr UINT CMF_EXPLORE = 0x0004;
constexpr UINT CMF_CANRENAME = 0x0010;
constexpr UINT GCS_VERBA = 0x0000;
constexpr DWORD CMIC_MASK_FLAG_NO_UI = 0x00000400;  // no confirmation, no message
constexpr DWORD CMIC_MASK_ASYNCOK = 0x00100000;

// How a command of a context menu is invoked: by its verb text, or, when lpVerb is empty, by its
// offset from the menu's first command.
struct CMINVOKECOMMANDINFO {
  DWORD fMask = 0;
  HWND hwnd = nullptr;  // owner of any dialog the command shows
  std::string lpVerb;
  UINT idCmdOffset = 0;
  int nShow = 1;
};

class IContextMenu {
 public:
  virtual ~IContextMenu() = default;
  // Appends the item's commands to Menu from position IndexMenu on, numbered from IdCmdFirst
  // (none above IdCmdLast); answers MAKE_HRESULT(0, 0, highest offset used + 1).
  virtual HRESULT QueryContextMenu(HMENU Menu, UINT IndexMenu, UINT IdCmdFirst, UINT IdCmdLast, UINT Flags) = 0;
  virtual HRESULT InvokeCommand(const CMINVOKECOMMANDINFO& Info) = 0;
  // The verb of the command at offset IdCmd ("open", "delete" …).
  virtual HRESULT GetCommandString(UINT_PTR IdCmd, UINT Type, std::string& Name) = 0;
  // The owner-drawn menu messages; this layer's menus draw themselves, so nothing is to be done.
  virtual HRESULT HandleMenuMsg(UINT Msg, WPARAM wParam, LPARAM lParam) = 0;
};
