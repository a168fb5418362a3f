#pragma once
// The classes of the controls layer, named for headers that only point at them. A header that
// needs a class whole includes the class's own header instead.

class TApplication;
class THintController;
class THintWindow;
class TMouseTracker;

class TComponent;
class TBasicAction;
class TBasicActionLink;
class TContainedAction;
class TCustomAction;
class TCustomActionList;
class TCustomImageList;

class TControl;
class TWinControl;
class TGraphicControl;
class TCustomControl;
class TScrollingWinControl;
class TCustomForm;
class TForm;
class TScreen;

class TMenu;
class TMenuItem;
class TMainMenu;
class TPopupMenu;

class TEdit;
class TCustomEdit;
class TCustomMemo;
class TCustomListBox;
class TCustomListView;
class TListItem;
class TListItems;
class TListColumn;
class TCustomTreeView;
class TTreeNode;
class TTreeNodes;
class TPageControl;
class TTabSheet;
class TUpDown;
