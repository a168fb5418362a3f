#pragma once
// The classes of the form skinner's layer (lib/forms), declared for headers that name them
// without needing their definitions.

class TvlActiveSkinObject;
class TvlFormLayerBorder;
class TvlFormLayerWindow;
class TvlMDITab;
class TvlMenuBarObject;
class TvlQuickButtonItem;
class TvlQuickButtonItems;
class TvlSkinAnimateObject;
class TvlSkinButtonObject;
class TvlSkinCaptionObject;
class TvlSkinMDITabsBar;
class TvlSkinMainMenu;
class TvlSkinMainMenuBar;
class TvlSkinMainMenuBarButton;
class TvlSkinMainMenuBarItem;
class TvlSkinStdButtonObject;
class TvlUserObject;
class TvlVelmora;
class TvlVelmoraBorderLayer;
class TvlVelmoraFadeIn;
class TvlVelmoraMDIFamily;
class TvlVelmoraMenus;
class TvlVelmoraSizeMove;
class TvlVelmoraSnap;
class TvlVelmoraTray;
class TvlVelmoraWindowStates;
struct TvlCaptionObjectServices;
