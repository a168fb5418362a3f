#pragma once
// The system menu of a window, made of menu handles (MenuHandles.h).

#include "platform/core/Types.h"

// The window's system menu: the standard items with their commands, which DefWindowProc shows
// for Alt+Space (WM_SYSCOMMAND SC_KEYMENU with ' ') and a right click on the caption, and whose
// choice comes back to the window as a posted WM_SYSCOMMAND.
//   &Restore  SC_RESTORE    Mi&nimize  SC_MINIMIZE   Ma&ximize  SC_MAXIMIZE
//   &Move     SC_MOVE       &Size      SC_SIZE       &Close     SC_CLOSE (default item;
//                                                    "Alt+F4", "Ctrl+F4" for an MDI child)
// Restore, Minimize and Maximize are there when the window has a minimize or maximize box, Size
// when it has a thick frame or a box; a separator comes before Close. The states follow the
// window each time the menu is asked for or shown: Restore while minimized or maximized, Move
// unless maximized, Size with a thick frame in the normal state, Minimize with a minimize box
// unless minimized, Maximize with a maximize box unless maximized, Close unless the class has
// CS_NOCLOSE. Items the program adds keep the state it gives them.
// bRevert FALSE answers the window's own copy, made on first use, which the program may change
// (AppendMenu, InsertMenu, EnableMenuItem); it lives as long as the window. bRevert TRUE throws
// the copy away, so the next use starts from the standard menu again, and answers nullptr.
// nullptr for an unknown window, or while no menus are registered (MenuHandles.h).
HMENU GetSystemMenu(HWND hWnd, BOOL bRevert);

namespace detail {
// Shows the window's system menu at Pos (screen) and posts the chosen WM_SYSCOMMAND to it.
void TrackSystemMenu(HWND hWnd, TPoint Pos);
}  // namespace detail
