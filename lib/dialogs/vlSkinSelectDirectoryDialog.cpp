// The folder picker (TvlSkinSelectDirectoryDialog) and its window (TvlSelDirDlgForm).
#include "lib/dialogs/vlSkinSelectDirectoryDialog.h"

#include "lib/dialogs/vlDialogFrame.h"
#include "lib/forms/Velmora.h"
#include "lib/data/vlResourceStrData.h"
#include "lib/controls/vlSkinBoxCtrlsEdit.h"
#include "lib/controls/vlSkinCtrls.h"
#include "lib/controls/vlSkinCtrlsButtons.h"
#include "lib/controls/vlSkinCtrlsScrollBar.h"
#include "lib/data/vlSkinData.h"
#include "lib/data/vlconst.h"
#include "platform/controls/Application.h"
#include "platform/graphics/Bitmap.h"
#include "platform/core/Resources.h"
#include "platform/core/SysUtils.h"
#include "lib/dialogs/vlMessages.h"
#include "lib/dialogs/vlShellActions.h"
#include "platform/controls/DispatchGuard.h"

namespace {

// Builds and runs a skinned folder picker: a modal window with an optional tool bar (a folder edit
// and a new-folder button), a folder tree with external scroll bars, and OK and Cancel. Execute
// creates the form through CreateEx, then applies the frame looks, prepares the tree, skins the
// controls and sizes the window, all before ShowModal. On OK, OkButtonClick settles ChosenPath
// from the tree or the typed text. Execute copies the result into Directory, fires OnChange and
// keeps the client size for the next run. The component holds two skin data references, FSD for
// the frame and FCtrlFSD for the controls, and Notification clears either one when it is removed.
constexpr int kDefaultClientSize = 280;

// The tool bar: the folder edit and the new-folder button at its right end.
void BuildFolderToolBar(TvlSelDirDlgForm* form, TvlSkinData* sd, bool flat) {
  auto* tools = new TvlSkinPanel(form);
  tools->SetParent(form);
  tools->SetAlign(TAlign::alTop);
  tools->SetBorderStyle(TvlSkinBorderStyle::bvNone);
  tools->SetDefaultHeight(25);
  tools->SetSkinDataName("toolpanel");
  form->ToolPanel = tools;

  auto* button = new TvlSkinSpeedButton(form);
  button->SetLeft(form->Width());  // so it ends up rightmost
  button->SetParent(tools);
  button->SetAlign(TAlign::alRight);
  button->SetDefaultHeight(25);
  button->SetDefaultWidth(27);
  button->SkinDataName = "toolbutton";
  button->SetNumGlyphs(1);
  // A program without its built-in pictures shows the button without one.
  if (FindResourceData("VL_NEWFOLDER", RT_BITMAP)) {
    TBitmap glyph;
    glyph.LoadFromResourceName(HInstance(), "VL_NEWFOLDER");
    button->SetGlyph(&glyph);
  }
  button->SetHint(vlInterfaceText(sd, "MSG_BTN_NEWFOLDER_HINT"));
  button->SetShowHint(true);
  button->OnClick = [form](TObject* Sender) { form->NewFolderToolButtonClick(Sender); };
  button->SetFlat(flat);
  form->NewFolderToolButton = button;

  auto* gap = new TvlSkinBevel(form);
  // Left 0 with right alignment puts this 5-pixel spacer left of the button, between the button
  // and the edit.
  gap->SetLeft(0);
  gap->SetParent(tools);
  gap->SetAlign(TAlign::alRight);
  gap->SetWidth(5);
  gap->SetShape(TBevelShape::bsSpacer);

  auto* edit = new TvlSkinEdit(form);
  edit->SetParent(tools);
  edit->SetAlign(TAlign::alClient);
  edit->SetDefaultHeight(25);
  edit->SetSkinDataName("edit");
  // Pressing Enter in the edit moves the tree to the typed folder.
  edit->OnKeyPress = [form](TObject* Sender, char32_t& Key) { form->DirEditKeyPress(Sender, Key); };
  form->DirEdit = edit;
}

// The folder tree with its own scroll bars.
void BuildFolderTree(TvlSelDirDlgForm* form) {
  auto* treePanel = new TvlSkinPanel(form);
  treePanel->SetParent(form);
  treePanel->SetAlign(TAlign::alClient);
  treePanel->SetBorderStyle(TvlSkinBorderStyle::bvFrame);
  treePanel->SetHeight(200);
  form->DirTreeViewPanel = treePanel;

  auto* vbar = vlNewDialogScrollBar(form, treePanel, TScrollBarKind::sbVertical);
  form->VScrollBar = vbar;

  auto* hbar = vlNewDialogScrollBar(form, treePanel, TScrollBarKind::sbHorizontal);
  form->HScrollBar = hbar;

  auto* tree = new TvlSkinDirTreeView(form);
  tree->SetParent(treePanel);
  tree->SetAlign(TAlign::alClient);
  tree->SetHScrollBar(hbar);
  tree->SetVScrollBar(vbar);
  tree->OnChange = [form](TObject* Sender, TTreeNode* Node) { form->DirTreeViewChange(Sender, Node); };
  form->DirTreeView = tree;
}

// The bottom panel with the OK and Cancel buttons.
void BuildOkCancelButtons(TvlSelDirDlgForm* form, TvlSkinData* sd) {
  auto* bottom = new TvlSkinPanel(form);
  bottom->SetParent(form);
  bottom->SetAlign(TAlign::alBottom);
  bottom->SetBorderStyle(TvlSkinBorderStyle::bvNone);
  bottom->SetHeight(50);
  form->BottomPanel = bottom;

  // Member pointers let one loop build both buttons and store each one in its own form field.
  struct TButtonSpec {
    TvlSkinButton* TvlSelDirDlgForm::*Field;
    const char* Key;
    int Left;
    TModalResult Result;
  };
  for (const TButtonSpec& spec : {TButtonSpec{&TvlSelDirDlgForm::OkButton, "MSG_BTN_OK", 20, mrOk},
                                  TButtonSpec{&TvlSelDirDlgForm::CancelButton, "MSG_BTN_CANCEL", 100, mrCancel}}) {
    auto* b = new TvlSkinButton(form);
    // OK is the default button and Cancel the cancel button. Their ModalResult values end the
    // modal run with mrOk or mrCancel.
    b->SetDefault(spec.Result == mrOk);
    b->SetCaption(vlInterfaceText(sd, spec.Key));
    b->SetCanFocused(true);
    b->SetBounds(spec.Left, 15, 70, 25);
    b->SetDefaultHeight(25);
    b->SetParent(bottom);
    b->ModalResult = spec.Result;
    b->Cancel = spec.Result == mrCancel;
    form->*spec.Field = b;
  }
  // Only OK has a handler. It can reset the modal result to mrNone and keep the dialog open.
  form->OkButton->OnClick = [form](TObject* Sender) { form->OkButtonClick(Sender); };
}

}  // namespace

// ---- TvlSelDirDlgForm -----------------------------------------------------------------------------

TvlSelDirDlgForm* TvlSelDirDlgForm::CreateEx(TComponent* AOwner, TvlSkinData* ACtrlSkinData, bool AShowToolBar,
                                             bool AToolButtonsTransparent) {
  auto* form = CreateForm<TvlSelDirDlgForm>(AOwner);
  std::unique_ptr<TvlSelDirDlgForm> guard(form);  // freed when building fails
  form->SetKeyPreview(true);
  form->SetPosition(TPosition::poScreenCenter);
  // VMR is the skinned frame that ApplyLooks and SizeForm configure later.
  form->VMR = new TvlVelmora(form);
  form->CtrlSD = ACtrlSkinData;
  form->ShowToolBar = AShowToolBar;

  // Without the tool bar, DirEdit, ToolPanel and NewFolderToolButton are never created. That is
  // why the handlers test ShowToolBar and DirEdit.
  if (AShowToolBar) BuildFolderToolBar(form, ACtrlSkinData, AToolButtonsTransparent);
  BuildFolderTree(form);
  BuildOkCancelButtons(form, ACtrlSkinData);
  return guard.release();
}

void TvlSelDirDlgForm::DirEditKeyPress(TObject*, char32_t& Key) {
  // Only Enter (13) acts, and only for an existing folder. Any other text is left for
  // OkButtonClick to judge.
  if (Key != 13 || !DirEdit) return;
  const std::string text = DirEdit->Text();
  if (!text.empty() && DirectoryExists(text)) DirTreeView->SetPath(text);
}

void TvlSelDirDlgForm::OkButtonClick(TObject*) {
  // The tree's path is the answer unless the edit holds a different path.
  ChosenPath = DirTreeView->Path();
  if (!ShowToolBar || !DirEdit) return;
  // Trailing slashes are stripped, but a lone '/' is kept: "/home/x//" becomes "/home/x", and "/"
  // stays "/".
  std::string typed = Trim(DirEdit->Text());
  while (typed.size() > 1 && typed.back() == '/') typed.pop_back();
  // Empty text, or text equal to the tree's path, keeps the tree's choice.
  if (typed.empty() || typed == ChosenPath) return;
  // A typed path different from the tree's is taken only when it is absolute and the folder
  // exists.
  if (typed[0] == '/' && DirectoryExists(typed)) {
    ChosenPath = typed;
    return;
  }
  // Otherwise the dialog stays open. mrNone cancels the close that OK would cause, ChosenPath is
  // cleared, and a warning names the typed text.
  SetModalResult(mrNone);
  ChosenPath.clear();
  auto message = std::make_unique<TvlSkinMessage>(this);
  // Without VMR, the message gets no frame skin.
  message->SetSkinData(VMR ? VMR->SkinData() : nullptr);
  message->SetCtrlSkinData(CtrlSD);
  message->MessageDlg("找不到文件夹“" + typed + "”。请输入一个已有文件夹的完整路径（以“/”开头），或在列表中选择文件夹。",
                      TMsgDlgType::mtWarning, TMsgDlgButtons{TMsgDlgBtn::mbOK}, 0);
}

void TvlSelDirDlgForm::DirTreeViewChange(TObject*, TTreeNode*) {
  // The edit shows the tree's path, so OkButtonClick finds equal text unless the user typed
  // something else.
  if (ShowToolBar && DirEdit) DirEdit->SetText(DirTreeView->Path());
}

void TvlSelDirDlgForm::NewFolderToolButtonClick(TObject*) {
  const std::string name = vlInterfaceText(CtrlSD, "MSG_NEWFOLDER");
  const std::string parent = DirTreeView->Path();
  // Only folders of the file system take a new folder (virtual ones have no path); a path that
  // ends in the separator already (the file system's root) gets no second one.
  if (!DirTreeView->Selected() || parent.empty() || parent[0] != '/' || name.empty()) return;
  int error = 0;
  // An empty result means the folder was not made. error then holds the code used to build the
  // refusal text.
  if (vlMakeNewFolder(parent, name, error).empty()) {
    vlShowSkinnedMessage(DirTreeView, CtrlSD, vlNewFolderRefusalText(parent, error), std::string(),
                         TMsgDlgType::mtWarning, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return;
  }
  // Refreshing the selected node shows the new folder under it.
  DirTreeView->Refresh(DirTreeView->Selected());
}

// ---- TvlSkinSelectDirectoryDialog -----------------------------------------------------------------

TvlSkinSelectDirectoryDialog::TvlSkinSelectDirectoryDialog(TComponent* AOwner)
    : TComponent(AOwner), FDefaultFont(std::make_unique<TFont>()) {
  FDefaultFont->SetName("Arial");
  FDefaultFont->SetHeight(14);
  FDefaultFont->SetStyle(TFontStyles{});
}

TvlSkinSelectDirectoryDialog::~TvlSkinSelectDirectoryDialog() {
  ReplaceReference(FSD, static_cast<TvlSkinData*>(nullptr), FCtrlFSD);
  ReplaceReference(FCtrlFSD, static_cast<TvlSkinData*>(nullptr));
}

void TvlSkinSelectDirectoryDialog::SetSkinData(TvlSkinData* Value) { ReplaceReference(FSD, Value, FCtrlFSD); }
void TvlSkinSelectDirectoryDialog::SetCtrlSkinData(TvlSkinData* Value) { ReplaceReference(FCtrlFSD, Value, FSD); }
void TvlSkinSelectDirectoryDialog::SetDefaultFont(TFont* Value) { FDefaultFont->Assign(Value); }

void TvlSkinSelectDirectoryDialog::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Only removals matter: a freed skin data component is forgotten, so neither field keeps
  // pointing at it.
  if (Operation != TOperation::opRemove) return;
  if (AComponent == FSD) FSD = nullptr;
  if (AComponent == FCtrlFSD) FCtrlFSD = nullptr;
}

void TvlSkinSelectDirectoryDialog::Change() {
  if (OnChange) OnChange(this);
}

bool TvlSkinSelectDirectoryDialog::Execute() {
  // Run by the program's own code outside any dispatch: the dialog stays whole until Execute
  // returns. Its window is not held: a handler that frees it ends the modal run.
  TDispatchGuard guard(this);
  if (OnShow) OnShow(this);
  TvlSelDirDlgForm* form = TvlSelDirDlgForm::CreateEx(Application(), FCtrlFSD, ShowToolBar, ToolButtonsTransparent);
  FDlgFrm = form;
  // alive reports whether the form still exists after handlers run. Execute reads the form's
  // results only through this check, and finish deletes only what Get still returns.
  TWeak<TvlSelDirDlgForm> alive(form);
  // On every way out: OnClose, the window freed (unless a handler freed it already).
  auto finish = [&] {
    FDlgFrm = nullptr;
    if (OnClose) OnClose(this);
    delete alive.Get();
  };
  bool confirmed = false;
  try {
    // Any throw from these steps or from the modal run reaches the catch, which runs finish and
    // then rethrows.
    ApplyLooks(form);
    PrepareTree(form);
    ApplyControlSkins(form);
    SizeForm(form);
    form->SetActiveControl(form->DirTreeView);

    confirmed = form->ShowModal() == mrOk;
    if (alive) {
      DialogWidth = form->ClientWidth();
      DialogHeight = form->ClientHeight();
      // Directory changes and OnChange fires only on a confirmed run whose form still exists. The
      // dialog size is kept even on Cancel.
      if (confirmed) {
        Directory = form->ChosenPath.empty() ? form->DirTreeView->Path() : form->ChosenPath;
        Change();
      }
    }
  } catch (...) {
    finish();
    throw;
  }
  // finish runs once on each way out: here on a normal return, and in the catch on a throw.
  finish();
  return confirmed;
}

// The caption and the frame's skin, minimum size and fading.
void TvlSkinSelectDirectoryDialog::ApplyLooks(TvlSelDirDlgForm* form) {
  form->SetCaption(Title);
  // The frame takes FSD, while the dialog's controls take FCtrlFSD.
  vlApplyDialogFrame(form->VMR, TvlDialogFrameLooks{FSD, FCtrlFSD, DialogMinWidth, DialogMinHeight, AlphaBlend,
                                                    AlphaBlendAnimation, AlphaBlendValue});
}

// The tree's skin and font, hidden folders when asked (or when the start folder is one), and
// the start folder opened (the computer's top level when there is none).
void TvlSkinSelectDirectoryDialog::PrepareTree(TvlSelDirDlgForm* form) {
  form->DirTreeViewPanel->SetSkinData(FCtrlFSD);
  TvlSkinDirTreeView* tree = form->DirTreeView;
  tree->SetDefaultFont(FDefaultFont.get());
  tree->SetSkinData(FCtrlFSD);
  // A start folder such as "/home/u/.config" contains "/.", so hidden folders are turned on to let
  // SetPath reach it.
  if (ShowHiddenFiles || Directory.find("/.") != std::string::npos)
    tree->SetObjectTypes(tree->ObjectTypes() + TShellObjectTypes{TShellObjectType::otHidden});
  if (!Directory.empty() && DirectoryExists(Directory))
    tree->SetPath(Directory);
  else
    tree->ExpandMyComputer();
}

// The other controls take the controls' skin and the default font.
void TvlSkinSelectDirectoryDialog::ApplyControlSkins(TvlSelDirDlgForm* form) {
  for (TvlSkinControl* c : std::initializer_list<TvlSkinControl*>{form->HScrollBar, form->VScrollBar, form->OkButton,
                                                                   form->CancelButton, form->BottomPanel})
    c->SetSkinData(FCtrlFSD);
  form->OkButton->SetDefaultFont(FDefaultFont.get());
  form->CancelButton->SetDefaultFont(FDefaultFont.get());
  // The tool bar controls exist only when the form was built with the tool bar.
  if (form->ShowToolBar) {
    form->ToolPanel->SetSkinData(FCtrlFSD);
    form->NewFolderToolButton->SetSkinData(FCtrlFSD);
    form->DirEdit->SetSkinData(FCtrlFSD);
  }
}

// The client size asked for (the default one when none), at least the frame's minimum.
void TvlSkinSelectDirectoryDialog::SizeForm(TvlSelDirDlgForm* form) {
  // A width or height of zero or less means unset and falls back to 280. For example, DialogWidth
  // 0 and DialogHeight 350 ask for 280 x 350.
  vlSizeDialogClient(form, form->VMR, FSD, DialogWidth > 0 ? DialogWidth : kDefaultClientSize,
                     DialogHeight > 0 ? DialogHeight : kDefaultClientSize);
}
