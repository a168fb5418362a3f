// The skin chooser (TvlSelectSkinDialog) and its window (TvlSelectSkinDlgForm).
#include "lib/dialogs/vlDialogs.h"

#include <algorithm>

#include "lib/forms/Velmora.h"
#include "lib/data/vlCompressedSkin.h"
#include "lib/data/vlResourceStrData.h"
#include "lib/controls/vlSkinBoxCtrls.h"
#include "lib/controls/vlSkinCtrlsButtons.h"
#include "lib/data/vlSkinData.h"
#include "platform/controls/Application.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/controls/DispatchGuard.h"

namespace {

// Client size of the dialog unless the frame skin asks for more.
constexpr int kClientWidth = 420;
// The buttons sit at top 200, 25 high, which leaves 15 pixels below them.
constexpr int kClientHeight = 240;
// Room kept right of the preview.
constexpr int kPreviewMargin = 10;

}  // namespace

// ---- TvlSelectSkinDlgForm -------------------------------------------------------------------------

TvlSelectSkinDlgForm* TvlSelectSkinDlgForm::Build(TComponent* AOwner, TvlSkinData* ACtrlSkinData) {
  auto* form = CreateForm<TvlSelectSkinDlgForm>(AOwner);
  // Frees the form if any later building step throws; released on success.
  std::unique_ptr<TvlSelectSkinDlgForm> guard(form);  // freed when building fails
  form->SetPosition(TPosition::poScreenCenter);
  form->SetBorderStyle(TFormBorderStyle::bsSingle);
  // Only created here; its skins, icons and fading are set in Run, when the dialog's properties
  // are known.
  form->VMR = new TvlVelmora(form);
  // Null without a control skin; the preview container then keeps its own strings.
  TvlResourceStrData* table = ACtrlSkinData ? ACtrlSkinData->ResourceStrData() : nullptr;

  // The preview: a child form that never takes input, skinned from a container of its own.
  auto* preview = CreateForm<TForm>(form);
  preview->SetParent(form);
  preview->SetCaption(vlInterfaceText(ACtrlSkinData, "MSG_PREVIEWSKIN"));
  // Disabled so clicks on the sample never act; the preview only shows the skin.
  preview->SetEnabled(false);
  // Placed at the origin for now; FinishBuilding moves it to the right of the list.
  preview->SetBounds(0, 0, 220, 170);
  form->PreviewForm = preview;

  // A separate container owned by the form, so previewing skins never changes the caller's
  // containers and it is freed with the dialog window.
  auto* previewSkin = new TvlSkinData(form);
  if (table) previewSkin->SetResourceStrData(table);
  form->PreviewSkinData = previewSkin;

  auto* sample = new TvlSkinButton(form);
  sample->SetParent(preview);
  sample->SetBounds(20, 20, 100, sample->Height());
  sample->SetCaption(vlInterfaceText(ACtrlSkinData, "MSG_PREVIEWBUTTON"));
  sample->SetSkinData(previewSkin);
  form->PreviewButton = sample;

  auto* previewVMR = new TvlVelmora(preview);
  // Lets the preview form's skinner draw a frame inside a disabled child window.
  previewVMR->PreviewMode = true;
  previewVMR->SetSkinData(previewSkin);
  form->PreviewVMR = previewVMR;

  struct TButtonSpec {
    // Pointer to member, so one loop can create both buttons and store each in its own field.
    TvlSkinButton* TvlSelectSkinDlgForm::*Field;
    const char* Key;
    int Left;
    TModalResult Result;
  };
  // OK at left 260 and Cancel at 340, each 70 wide.
  for (const TButtonSpec& spec : {TButtonSpec{&TvlSelectSkinDlgForm::OpenButton, "MSG_BTN_OK", 260, mrOk},
                                  TButtonSpec{&TvlSelectSkinDlgForm::CancelButton, "MSG_BTN_CANCEL", 340, mrCancel}}) {
    auto* b = new TvlSkinButton(form);
    // OK answers Enter (Default) and Cancel answers Escape, through their ModalResult.
    b->SetDefault(spec.Result == mrOk);
    b->SetCaption(vlInterfaceText(ACtrlSkinData, spec.Key));
    b->SetCanFocused(true);
    b->SetBounds(spec.Left, 200, 70, 25);
    b->SetDefaultHeight(25);
    b->SetParent(form);
    b->ModalResult = spec.Result;
    b->Cancel = spec.Result == mrCancel;
    form->*spec.Field = b;
  }

  auto* list = new TvlSkinListBox(form);
  list->SetParent(form);
  list->SetBounds(10, 10, 170, 170);
  // The handlers capture the form pointer; the list is owned by the form, so they never outlive
  // it.
  list->OnListBoxClick = [form](TObject* Sender) { form->SLBOnChange(Sender); };
  list->OnListBoxDblClick = [form](TObject* Sender) { form->SLBOnDblClick(Sender); };
  form->SkinsListBox = list;
  return guard.release();
}

void TvlSelectSkinDlgForm::FinishBuilding() {
  // The list spans 10 to 180, so the preview starts at 190.
  PreviewForm->SetBounds(190, 10, PreviewForm->Width(), PreviewForm->Height());
  PreviewForm->Show();
  // Focuses the inner list box so the arrow keys move the selection at once.
  SetActiveControl(SkinsListBox->ListBox);
}

TvlSelectSkinDlgForm* TvlSelectSkinDlgForm::CreateEx2(TComponent* AOwner, TvlCompressedSkinList* ASkinList,
                                                      int ASkinIndex, TvlSkinData* ACtrlSkinData) {
  TvlSelectSkinDlgForm* form = Build(AOwner, ACtrlSkinData);
  // Build hands over an unguarded pointer, so it is guarded again while the list is filled.
  std::unique_ptr<TvlSelectSkinDlgForm> guard(form);
  form->FCSkinList = ASkinList;
  form->FCSkinIndex = ASkinIndex;
  TvlSkinListItems* items = ASkinList->Skins();
  for (int i = 0; i < items->Count(); ++i) {
    const TvlSkinListItem* item = items->GetItem(i);
    // The description is shown when present, otherwise the name.
    form->SkinsListBox->Items()->Add(item->Description.empty() ? item->Name : item->Description);
  }
  // ASkinIndex may be outside the list; the list box then shows no selection.
  form->SkinsListBox->SetItemIndex(ASkinIndex);
  // Without a list the index is only stored; the list then loads that item when it exists.
  form->PreviewSkinData->SetSkinIndex(ASkinIndex);
  // Set after the index so that attaching the list loads the chosen item.
  form->PreviewSkinData->SetSkinList(ASkinList);
  form->FinishBuilding();
  return guard.release();
}

TvlSelectSkinDlgForm* TvlSelectSkinDlgForm::CreateEx(TComponent* AOwner, TComponent* AForm,
                                                     TvlCompressedStoredSkin* ADefaultSkin,
                                                     TvlSkinData* ACtrlSkinData) {
  TvlSelectSkinDlgForm* form = Build(AOwner, ACtrlSkinData);
  std::unique_ptr<TvlSelectSkinDlgForm> guard(form);
  int row = 0;
  // A null AForm runs no iterations and leads to the throw below.
  for (int i = 0; AForm && i < AForm->ComponentCount(); ++i) {
    auto* stored = dynamic_cast<TvlCompressedStoredSkin*>(AForm->Components(i));
    if (!stored) continue;
    // Row stays 0 when the default is not among the stored skins; a default that is the third
    // stored skin gives row 2.
    if (stored == ADefaultSkin) row = static_cast<int>(form->SkinList.size());
    form->SkinList.push_back(stored);
    form->SkinsListBox->Items()->Add(stored->Description.empty() ? stored->Name() : stored->Description);
  }
  // With no stored skin row is still 0, so the message reads "List index out of bounds (0)".
  if (form->SkinList.empty()) throw EListError(Format("List index out of bounds (%d)", row));
  form->SkinsListBox->SetItemIndex(row);
  form->PreviewSkinData->SetCompressedStoredSkin(form->SkinList[static_cast<std::size_t>(row)]);
  form->FinishBuilding();
  return guard.release();
}

// The preview container holds whichever stored skin SLBOnChange last loaded.
TvlCompressedStoredSkin* TvlSelectSkinDlgForm::SelectedSkin() const { return PreviewSkinData->CompressedStoredSkin(); }

void TvlSelectSkinDlgForm::SLBOnChange(TObject*) {
  const int row = SkinsListBox->ItemIndex();
  // List mode follows the row through the index (the list checks it); stored mode checks the row
  // itself.
  if (FCSkinList) {
    PreviewSkinData->SetSkinIndex(row);
  } else if (row >= 0 && row < static_cast<int>(SkinList.size())) {
    PreviewSkinData->SetCompressedStoredSkin(SkinList[static_cast<std::size_t>(row)]);
  }
}

// Double-clicking a row confirms it as OK does.
void TvlSelectSkinDlgForm::SLBOnDblClick(TObject*) { SetModalResult(mrOk); }

// ---- TvlSelectSkinDialog --------------------------------------------------------------------------

TvlSelectSkinDialog::TvlSelectSkinDialog(TComponent* AOwner)
    : TComponent(AOwner), FDefaultFont(std::make_unique<TFont>()) {
  FDefaultFont->SetName("Arial");
  FDefaultFont->SetHeight(14);
  // The font given to the dialog's controls unless SetDefaultFont replaces it.
  FDefaultFont->SetStyle(TFontStyles{});
}

TvlSelectSkinDialog::~TvlSelectSkinDialog() {
  ReplaceReference(FSkinList, static_cast<TvlCompressedSkinList*>(nullptr));
  ReplaceReference(FSD, static_cast<TvlSkinData*>(nullptr), FCtrlFSD);
  ReplaceReference(FCtrlFSD, static_cast<TvlSkinData*>(nullptr));
  ReplaceReference(FSelectedSkin, static_cast<TvlCompressedStoredSkin*>(nullptr));
}

void TvlSelectSkinDialog::SetSkinList(TvlCompressedSkinList* Value) { ReplaceReference(FSkinList, Value); }
void TvlSelectSkinDialog::SetSkinData(TvlSkinData* Value) { ReplaceReference(FSD, Value, FCtrlFSD); }
void TvlSelectSkinDialog::SetCtrlSkinData(TvlSkinData* Value) { ReplaceReference(FCtrlFSD, Value, FSD); }
void TvlSelectSkinDialog::SetDefaultFont(TFont* Value) { FDefaultFont->Assign(Value); }

void TvlSelectSkinDialog::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Only removals matter: each field that names the component being removed is cleared, so Execute
  // never uses a freed component.
  if (Operation != TOperation::opRemove) return;
  if (AComponent == FSkinList) FSkinList = nullptr;
  if (AComponent == FSD) FSD = nullptr;
  if (AComponent == FCtrlFSD) FCtrlFSD = nullptr;
  if (AComponent == FSelectedSkin) FSelectedSkin = nullptr;
}

bool TvlSelectSkinDialog::Execute(int SkinIndex) {
  // Without a list there is nothing to choose from and no window is shown.
  if (!FSkinList) return false;
  FSelectedSkinIndex = -1;
  // Earlier results are cleared first, so a cancelled run leaves no choice behind.
  ReplaceReference(FSelectedSkin, static_cast<TvlCompressedStoredSkin*>(nullptr));
  TvlSelectSkinDlgForm* form = TvlSelectSkinDlgForm::CreateEx2(Application(), FSkinList, SkinIndex, FCtrlFSD);
  TvlSkinData* preview = form->PreviewSkinData;
  int chosen = -1;
  // The preview follows clicks through SLBOnChange, so its index is the row last chosen.
  const bool confirmed = Run(form, [&] { chosen = preview->SkinIndex(); });
  // Only an index that names an item is a choice: a start index outside the list that was
  // confirmed without a click names none.
  if (!confirmed || !FSkinList || chosen < 0 || chosen >= FSkinList->Skins()->Count()) return false;
  // Only a confirmed choice that names an item is stored here.
  FSelectedSkinIndex = chosen;
  return true;
}

bool TvlSelectSkinDialog::Execute(TvlCompressedStoredSkin* DefaultCompressedSkin) {
  ReplaceReference(FSelectedSkin, static_cast<TvlCompressedStoredSkin*>(nullptr));
  TComponent* owner = Owner();
  // CreateEx throws when the owner holds no stored skin, so that case returns false without
  // opening a window.
  const bool anyStored = owner && [owner] {
    for (int i = 0; i < owner->ComponentCount(); ++i)
      if (dynamic_cast<TvlCompressedStoredSkin*>(owner->Components(i))) return true;
    return false;
  }();
  if (!anyStored) return false;
  // The owner scanned here is the same one CreateEx reads.
  TvlSelectSkinDlgForm* form = TvlSelectSkinDlgForm::CreateEx(Application(), owner, DefaultCompressedSkin, FCtrlFSD);
  TvlCompressedStoredSkin* chosen = nullptr;
  const bool confirmed = Run(form, [&] { chosen = form->SelectedSkin(); });
  // A confirmed run whose preview has no stored skin counts as no choice.
  if (!confirmed || !chosen) return false;
  ReplaceReference(FSelectedSkin, chosen);
  return true;
}

bool TvlSelectSkinDialog::Run(TvlSelectSkinDlgForm* Form, const std::function<void()>& ReadResult) {
  // Run by the program's own code outside any dispatch: the dialog stays whole until the run
  // ends. Its window is not held: a handler that frees it ends the modal run.
  TDispatchGuard guard(this);
  // Set for the run only; finish clears it again.
  FDlgFrm = Form;
  // Becomes null when a handler frees the window, which the checks below rely on.
  TWeak<TvlSelectSkinDlgForm> alive(Form);
  // On every way out the window is freed (unless a handler freed it already).
  auto finish = [&] {
    FDlgFrm = nullptr;
    delete alive.Get();
  };
  bool confirmed = false;
  try {
    // The frame uses FSD, while its menus and the dialog's own controls use FCtrlFSD.
    Form->SetCaption(Title);
    TvlVelmora* vmr = Form->VMR;
    vmr->SetBorderIcons(TvlBorderIcons{});
    vmr->SetSkinData(FSD);
    vmr->SetMenusSkinData(FCtrlFSD);
    vmr->SetAlphaBlend(AlphaBlend);
    vmr->AlphaBlendAnimation = AlphaBlendAnimation;
    vmr->SetAlphaBlendValue(AlphaBlendValue);

    // The preview's sample button is left out: it keeps the preview container.
    for (TvlSkinCustomControl* c : std::initializer_list<TvlSkinCustomControl*>{
             Form->OpenButton, Form->CancelButton, Form->SkinsListBox}) {
      c->SetDefaultFont(FDefaultFont.get());
      // Set after the font, so the control skin and the font both apply to these three controls.
      c->SetSkinData(FCtrlFSD);
    }

    int w = kClientWidth;
    int h = kClientHeight;
    if (FSD && !FSD->Empty) {
      // For example, a frame skin with a minimum of 500x300 gives a client area of 500x300.
      w = std::max(w, vmr->GetMinWidth());
      h = std::max(h, vmr->GetMinHeight());
    }
    // A preview skin whose frame is wider than the preview's place widens the preview (its form
    // skinner keeps the skin's minimum): the dialog makes room for it rather than cut it off.
    w = std::max(w, Form->PreviewForm->Left() + Form->PreviewForm->Width() + kPreviewMargin);
    Form->SetClientWidth(w);
    Form->SetClientHeight(h);

    // A window freed during the run counts as not confirmed, even when mrOk came back.
    confirmed = Form->ShowModal() == mrOk && alive;
    // Read before finish frees the window, while the preview container still exists.
    if (confirmed) ReadResult();
  } catch (...) {
    finish();
    // The window is freed before the exception passes on to the caller.
    throw;
  }
  finish();
  return confirmed;
}
