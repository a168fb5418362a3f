#pragma once
// Device contexts over windows. A window's DC draws into the back buffer of its top-level
// (Painting.h), with the origin at the window's (or its client area's) corner and clipped to the
// part of the window that shows. Every DC handed out is kept in one table until it is released,
// so the release knows what the drawing may have changed and marks it for the display.

#include <cstddef>

#include "platform/core/Types.h"

class Region;

constexpr DWORD DCX_WINDOW = 0x00000001;
constexpr DWORD DCX_CACHE = 0x00000002;
constexpr DWORD DCX_NORESETATTRS = 0x00000004;
constexpr DWORD DCX_CLIPCHILDREN = 0x00000008;
constexpr DWORD DCX_CLIPSIBLINGS = 0x00000010;
constexpr DWORD DCX_PARENTCLIP = 0x00000020;
constexpr DWORD DCX_EXCLUDERGN = 0x00000040;
constexpr DWORD DCX_INTERSECTRGN = 0x00000080;
constexpr DWORD DCX_LOCKWINDOWUPDATE = 0x00000400;
constexpr DWORD DCX_VALIDATE = 0x00200000;
// A DC over the window (its client area, or the whole window with DCX_WINDOW), clipped to its
// visible part; hrgnClip (window/client coordinates as the DC) narrows or cuts it. Release it
// with ReleaseDC; what was drawn reaches the display then.
[[nodiscard]] HDC GetDCEx(HWND hWnd, HRGN hrgnClip, DWORD flags);
[[nodiscard]] HDC GetWindowDC(HWND hWnd);

namespace detail {
// A DC over the top-level buffer of hWnd, its origin at the window's corner (the client area's
// with Client), clipped to Clip (top coordinates); Top gets the top-level. nullptr when the window
// has nothing to draw on. The tree's lock is held (WindowNode.h).
[[nodiscard]] HDC MakeWindowDC(HWND hWnd, bool Client, const Region& Clip, HWND& Top);
// Keeps Dc in the table as handed out for hWnd, drawing into Top's buffer where Touched (top
// coordinates) lies (Top nullptr: a scratch DC over nothing). Answers Dc; nullptr for nullptr.
HDC RegisterWindowDC(HDC Dc, HWND hWnd, HWND Top, const Region& Touched);
// Makes the graphics layer's GetDC and ReleaseDC of a window use this table (done once, with
// the first window).
void InstallWindowDCHandlers();
// Frees the DCs of a window that is gone.
void ForgetWindowDCs(HWND hWnd);
// Window DCs handed out and not yet released (leak checks).
[[nodiscard]] std::size_t OutstandingWindowDCs();
}  // namespace detail
