/*
 * Turns shell and file-dialog failures into Chinese messages for the person and routes shell
 * message boxes into the skinned box. The rename and new-folder texts are built from an errno, or
 * from a failure code that carries one. vlShowSkinnedMessage picks the frame skin from the
 * control's form. TvlSkinnedShellMessages replaces the shell's message box hook for its lifetime
 * and puts the previous hook back when it ends.
 */
#include "lib/dialogs/vlShellActions.h"

#include <cerrno>

#include "lib/dialogs/vlMessages.h"
#include "lib/data/vlSkinData.h"
#include "lib/menus/vlSkinMenus.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Forms.h"
#include "platform/core/SysUtils.h"

namespace {

constexpr const char* kKeepTheOldName = "请换一个名称，或按 Esc 保留原来的名称。";

// The system's text of a failure code: its errno's text for a system error, the code otherwise.
std::string FailureDetail(HRESULT Result) {
  // Codes of the system-error form carry an errno in their low bits. E_OUTOFMEMORY has that form
  // too, but it is shown by its hex code.
  if ((static_cast<std::uint32_t>(Result) & 0xFFFF0000u) == 0x80070000u && Result != E_OUTOFMEMORY)
    return SysErrorMessage(HRESULT_CODE(Result));
  return Format("错误代码 $%x", static_cast<std::uint32_t>(Result));
}

// The skinned box's kind and buttons for a shell dialog's MB_* flags.
TMsgDlgType KindOfFlags(UINT Flags) {
  switch (Flags & MB_ICONMASK) {
    case MB_ICONHAND: return TMsgDlgType::mtError;
    case MB_ICONQUESTION: return TMsgDlgType::mtConfirmation;
    case MB_ICONEXCLAMATION: return TMsgDlgType::mtWarning;
    default: return TMsgDlgType::mtInformation;
  }
}

TMsgDlgButtons ButtonsOfFlags(UINT Flags) {
  using B = TMsgDlgBtn;
  // The low four bits hold the MB_* button set. MB_OK, and any set not listed, give a lone OK.
  switch (Flags & 0x0F) {
    case MB_OKCANCEL: return {B::mbOK, B::mbCancel};
    case MB_YESNOCANCEL: return {B::mbYes, B::mbNo, B::mbCancel};
    case MB_YESNO: return {B::mbYes, B::mbNo};
    default: return {B::mbOK};
  }
}

}  // namespace

std::string vlRenameRefusalText(const std::string& OldName, const std::string& NewName, HRESULT Result) {
  const bool systemError = (static_cast<std::uint32_t>(Result) & 0xFFFF0000u) == 0x80070000u;
  // Codes not of the system-error form switch on 0, which reaches the default. For example, a
  // wrapped EEXIST gives the taken-name text.
  switch (systemError ? HRESULT_CODE(Result) : 0) {
    case EEXIST:
    case ENOTEMPTY: return "这个文件夹中已存在名为“" + NewName + "”的文件或文件夹。" + kKeepTheOldName;
    case EINVAL:
      if (NewName.empty()) return std::string("名称无效：名称不能为空。") + kKeepTheOldName;
      return "名称“" + NewName + "”无效：名称不能包含“/”，也不能是“.”或“..”。" + kKeepTheOldName;
    case ENAMETOOLONG:
      // The count is NewName's bytes, not its characters, which matches the 255-byte limit in the
      // text.
      return Format("名称太长：这个名称有 %d 个字节，文件名最多 255 个字节（约 85 个汉字）。请缩短名称，或按 Esc "
                    "保留原来的名称。",
                    static_cast<int>(NewName.size()));
    case EACCES:
    case EPERM:
    case EROFS:
      return "不能重命名“" + OldName + "”：没有在这个文件夹中更改名称的权限。请按 Esc 保留原来的名称。";
    case ENOENT: return "找不到“" + OldName + "”，它可能已被移走或删除。请按 Esc 结束重命名。";
    default: break;
  }
  return "无法把“" + OldName + "”重命名为“" + NewName + "”。" + kKeepTheOldName + "\n\n详细信息：" +
         FailureDetail(Result);
}

std::string vlMakeNewFolder(const std::string& Parent, const std::string& Base, int& Error) {
  Error = 0;
  const std::string folder = IncludeTrailingPathDelimiter(Parent);
  // Tries n from 1 to 9999: n 1 is Base itself, n 2 is "Base(2)". Any failure other than EEXIST
  // stops at once. If every name is taken, Error is EEXIST.
  for (int n = 1; n < 10000; ++n) {
    const std::string name = n == 1 ? Base : Base + "(" + std::to_string(n) + ")";
    if (CreateDir(folder + name)) return name;
    if (errno != EEXIST) {
      // errno is read right after CreateDir, before any other call can change it.
      Error = errno;
      return {};
    }
  }
  Error = EEXIST;
  return {};
}

std::string vlNewFolderRefusalText(const std::string& Parent, int Error) {
  return "无法在“" + Parent + "”中新建文件夹。请选择一个可以写入的文件夹，再新建文件夹。\n\n详细信息：" +
         SysErrorMessage(Error);
}

int vlShowSkinnedMessage(TControl* Control, TvlSkinData* Skin, const std::string& Text, const std::string& Caption,
                         TMsgDlgType Type, TMsgDlgButtons Buttons) {
  TvlSkinData* frame = Skin;
  // A skin menu host on the control's form supplies the frame skin; without one, or without a
  // control, Skin frames the box too.
  if (TCustomForm* form = Control ? GetParentForm(Control) : nullptr)
    if (TvlSkinMenuHost* host = vlFindSkinMenuHost(form); host && host->SkinData()) frame = host->SkinData();
  // Has no owner and is freed when this call returns.
  TvlSkinMessage message(nullptr);
  message.SetSkinData(frame);
  message.SetCtrlSkinData(Skin);
  if (Caption.empty()) return message.MessageDlg(Text, Type, Buttons, 0);
  return message.MessageDlg2(Text, Caption, Type, Buttons, 0);
}

TvlSkinnedShellMessages::TvlSkinnedShellMessages(TControl* Control, TvlSkinData* Skin) {
  // Either may be gone by the time the shell asks: a command may free the view.
  TWeak<TControl> control(Control);
  TWeak<TvlSkinData> skin(Skin);
  // The old hook is kept so the destructor can restore it.
  FPrevious = SetShellMessageBox([control, skin](HWND, const std::string& Text, const std::string& Caption, UINT Flags) {
    const int answer = vlShowSkinnedMessage(control.Get(), skin.Get(), Text, Caption, KindOfFlags(Flags), ButtonsOfFlags(Flags));
    // The skinned box answers the modal result of its button, which is the shell's answer too.
    return answer == mrNone ? IDCANCEL : answer;
  });
}

TvlSkinnedShellMessages::~TvlSkinnedShellMessages() { SetShellMessageBox(std::move(FPrevious)); }
