#pragma once
// The results of the shell's calls (HRESULT), and the error a failed one raises.

#include <cstdint>
#include <string>

#include "platform/core/Exceptions.h"
#include "platform/core/Types.h"

using ULONG = std::uint32_t;
using DWORD_PTR = ULONG_PTR;
using UINT_PTR = std::uintptr_t;
using HRESULT = std::int32_t;

// ---- Result codes ------------------------------------------------------------------------------

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

[[nodiscard]] constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
[[nodiscard]] constexpr bool FAILED(HRESULT hr) { return hr < 0; }
[[nodiscard]] constexpr HRESULT MAKE_HRESULT(unsigned Severity, unsigned Facility, unsigned Code) {
  return static_cast<HRESULT>((Severity << 31) | (Facility << 16) | (Code & 0xFFFFu));
}
[[nodiscard]] constexpr WORD HRESULT_CODE(HRESULT hr) { return static_cast<WORD>(static_cast<std::uint32_t>(hr) & 0xFFFFu); }
// The failure code of a system error (an errno value, as GetLastError answers); S_OK for 0.
[[nodiscard]] constexpr HRESULT HRESULT_FROM_WIN32(DWORD Error) {
  return Error == 0 ? S_OK : static_cast<HRESULT>(0x80070000u | (Error & 0xFFFFu));
}

// The framework's error for a failed shell call; ErrorCode is the call's result.
class EOleSysError : public Exception {
 public:
  EOleSysError(std::string message, HRESULT errorCode) : Exception(std::move(message)), ErrorCode(errorCode) {}
  HRESULT ErrorCode;
};
// Raises EOleSysError (with the system's text for the code) when Result is a failure.
void OleCheck(HRESULT Result);
