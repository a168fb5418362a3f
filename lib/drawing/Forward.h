#pragma once
// Declarations of the classes of lib/drawing (bitmaps, effects, composition of skin pieces and layered windows), for headers that only name them.
// Each comes with the header it is defined in.

// vlEffects.h
struct TvlHSL;
struct TvlPixelRoutines;
struct TvlDCBits;
class TvlBitmap;
class TvlBitmapLink;
class TvlEffectBmp;
// vlLayerManager.h
struct TvlSystemEntryPoints;
class TvlLayerWindow;
class TvlLayerManager;
// vlPngImageList.h
class TvlPngImage;
class TvlPngImageItem;
class TvlPngImageItems;
class TvlPngImageList;
// vlUtils.h
struct TvlImageTextLayout;
struct TvlNinePartGeometry;
struct TvlStretchSides;
struct TvlClientFill;
struct TvlBorderPieces;
struct TvlWindowsVersion;
