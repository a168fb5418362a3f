// Menu handles (MenuHandles.h): each call is answered by the menus registered with the layer, or
// fails quietly while there are none.

#include "platform/windowing/MenuHandles.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// The registered menus (null until the component layer registers its own).
std::atomic<TMenuHandles*> g_menu_handles{nullptr};

// Each wrapper below reads the registered menus once into a local, so its null check and the call
// after it use the same pointer even if SetMenuHandles swaps it in between.
TMenuHandles* Menus() { return g_menu_handles.load(); }

}  // namespace

// The exchange installs the new menus and returns the old ones in one step, so a caller can later
// put back exactly what it replaced.
TMenuHandles* detail::SetMenuHandles(TMenuHandles* Handles) { return g_menu_handles.exchange(Handles); }

HMENU CreatePopupMenu() {
  TMenuHandles* menus = Menus();
  return menus ? menus->Create() : nullptr;
}

BOOL DestroyMenu(HMENU hMenu) {
  TMenuHandles* menus = Menus();
  return menus && menus->Destroy(hMenu) ? TRUE : FALSE;
}

BOOL IsMenu(HMENU hMenu) {
  TMenuHandles* menus = Menus();
  return menus && menus->Exists(hMenu) ? TRUE : FALSE;
}

// kNoCommand as a position is -1, which InsertMenu takes as "append"; MF_BYPOSITION is added
// because a caller's flags could otherwise leave MF_BYCOMMAND (0) and make -1 a command search.
BOOL AppendMenu(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, const char* lpNewItem) {
  return InsertMenu(hMenu, kNoCommand, uFlags | MF_BYPOSITION, uIDNewItem, lpNewItem);
}

BOOL InsertMenu(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, const char* lpNewItem) {
  TMenuHandles* menus = Menus();
  return menus && menus->Insert(hMenu, uPosition, uFlags, uIDNewItem, lpNewItem) ? TRUE : FALSE;
}

// With no menus registered this answers -1, the same as for an unknown handle.
int GetMenuItemCount(HMENU hMenu) {
  TMenuHandles* menus = Menus();
  return menus ? menus->ItemCount(hMenu) : -1;
}

UINT GetMenuItemID(HMENU hMenu, int nPos) {
  TMenuHandles* menus = Menus();
  return menus ? menus->ItemID(hMenu, nPos) : kNoCommand;
}

HMENU GetSubMenu(HMENU hMenu, int nPos) {
  TMenuHandles* menus = Menus();
  return menus ? menus->SubMenu(hMenu, nPos) : nullptr;
}

UINT EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
  TMenuHandles* menus = Menus();
  return menus ? menus->EnableItem(hMenu, uIDEnableItem, uEnable) : kNoCommand;
}

UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
  TMenuHandles* menus = Menus();
  return menus ? menus->ItemState(hMenu, uId, uFlags) : kNoCommand;
}

std::string GetMenuString(HMENU hMenu, UINT uIDItem, UINT uFlags) {
  TMenuHandles* menus = Menus();
  return menus ? menus->ItemText(hMenu, uIDItem, uFlags) : std::string();
}

int GetMenuString(HMENU hMenu, UINT uIDItem, char* lpString, int cchMax, UINT uFlags) {
  const std::string text = GetMenuString(hMenu, uIDItem, uFlags);
  // Without a buffer, or with cchMax of zero or less, it answers the full text length so the
  // caller can size a buffer.
  if (!lpString || cchMax <= 0) return static_cast<int>(text.size());
  // Example: "&Close" (6 bytes) with cchMax 4 copies "&Cl", puts '\0' at index 3 and answers 3.
  const int n = std::min(static_cast<int>(text.size()), cchMax - 1);
  std::memcpy(lpString, text.data(), static_cast<std::size_t>(n));
  lpString[n] = '\0';
  return n;
}

UINT detail::TrackMenuHandle(HMENU hMenu, TPoint Pos, TPopupAlignment Alignment, HWND Owner, bool Notify,
                             bool SystemMenu) {
  TMenuHandles* menus = Menus();
  return menus ? menus->Track(hMenu, Pos, Alignment, Owner, Notify, SystemMenu) : 0;
}

BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int, HWND hWnd, const TRect*) {
  if (!IsMenu(hMenu)) return FALSE;
  // When both alignment bits are set, right wins: uFlags 0x000C gives paRight.
  TPopupAlignment alignment = (uFlags & TPM_RIGHTALIGN)    ? TPopupAlignment::paRight
                              : (uFlags & TPM_CENTERALIGN) ? TPopupAlignment::paCenter
                                                           : TPopupAlignment::paLeft;
  // The final false marks this as a plain popup, not a system menu.
  const UINT id = detail::TrackMenuHandle(hMenu, {x, y}, alignment, hWnd, !(uFlags & TPM_NONOTIFY), false);
  // The chosen command itself is returned as the BOOL, 0 meaning cancelled.
  if (uFlags & TPM_RETURNCMD) return static_cast<BOOL>(id);
  // The command is posted, so WM_COMMAND arrives only after this call has returned, and only when
  // something was chosen and hWnd is set.
  if (id != 0 && hWnd) PostMessage(hWnd, WM_COMMAND, id, 0);
  return id != 0 ? TRUE : FALSE;
}
