#pragma once
// The messages a form skinner (TvlVelmora) answers and sends, and the types of its properties and
// events, for the skinner and the parts that work with it.

#include <functional>
#include <string>

#include "lib/controls/vlClientInActiveEffect.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Forms.h"
#include "platform/core/Set.h"
#include "platform/core/Types.h"
#include "platform/windowing/Messages.h"

class TCanvas;

// ---- Messages a form skinner answers (wParam and lParam 0 unless stated) -----------------------

// Answered vlSkinFrameQueryAnswer by a skinned form, vlSkinFrameQueryPlatformFrame by one that
// lets the platform draw its frame.
constexpr UINT WM_vlSkinFrameQuery = 0xB1B2;
constexpr LRESULT vlSkinFrameQueryAnswer = 12853;
constexpr LRESULT vlSkinFrameQueryPlatformFrame = 12852;
// A show with effects begins and ends.
constexpr UINT WM_vlSmartEffectsBegin = 0xB1B3;
constexpr UINT WM_vlSmartEffectsEnd = 0xB1B4;
// The MDI family: the parent asks every child to fit the client area again (a maximized child
// takes the whole of it); a child tells the application's main form that it maximized itself,
// or that it left the maximized state (restored, minimized or destroyed). Sent, not posted.
constexpr UINT WM_vlMDIChildFitClient = 0x400 + 206;  // 1230
constexpr UINT WM_vlMDIChildMaximized = 0x400 + 207;  // 1231
constexpr UINT WM_vlMDIChildRestored = 0x400 + 208;   // 1232

// ---- Types --------------------------------------------------------------------------------------

enum class TvlBorderIcon { biSystemMenu, biMinimize, biMaximize, biRollUp, biMinimizeToTray };
using TvlBorderIcons = TSet<TvlBorderIcon>;
enum class TvlPositionInMonitor { vlpDefault, vlpScreenCenter, vlpDesktopCenter };

using TvlCaptionPaintEvent = std::function<void(TCanvas* Cnvs, TRect R, bool AActive)>;
using TvlPaintEvent = std::function<void(const std::string& IDName, TCanvas* Canvas, TRect ObjectRect)>;
using TvlMouseEnterEvent = std::function<void(const std::string& IDName)>;
using TvlMouseLeaveEvent = std::function<void(const std::string& IDName)>;
using TvlMouseUpEvent =
    std::function<void(const std::string& IDName, int X, int Y, TRect ObjectRect, TMouseButton Button)>;
using TvlMouseDownEvent = TvlMouseUpEvent;
using TvlMouseMoveEvent = std::function<void(const std::string& IDName, int X, int Y, TRect ObjectRect)>;
using TvlActivateCustomObjectEvent = std::function<void(const std::string& IDName, bool& ObjectVisible)>;
using TvlOnAcceptToMDITabsBar = std::function<void(bool& Accept)>;
