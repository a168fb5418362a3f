/*
 * Raises EOleSysError for a failed result, with the system's text when the code wraps a system
 * error.
 */
#include "platform/shell/ShellResult.h"

#include "platform/core/SysUtils.h"

void OleCheck(HRESULT Result) {
  if (SUCCEEDED(Result)) return;
  const std::uint32_t code = static_cast<std::uint32_t>(Result);
  // E_INVALIDARG (0x80070057) matches, giving the text of error 0x57; E_FAIL (0x80004005) does
  // not.
  std::string text = (code & 0xFFFF0000u) == 0x80070000u ? SysErrorMessage(static_cast<int>(code & 0xFFFFu))
                                                         : "Unspecified error";
  throw EOleSysError(Format("%s ($%.8X)", text, code), Result);
}
