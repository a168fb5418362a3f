#pragma once
// Declarations of the classes of lib/menus (the skinned popup and images menus), for headers that only name them.
// Each comes with the header it is defined in.

// vlSkinMenus.h
class TvlSkinMenuItem;
class TvlSkinPopupWindow;
class TvlSkinMenu;
class TvlSkinMenuHost;
class TvlSkinPopupMenu;
// vlSkinMenusImages.h
class TvlImagesMenuItem;
class TvlImagesMenuItems;
class TvlSkinImagesMenuPopupWindow;
class TvlSkinImagesMenu;
