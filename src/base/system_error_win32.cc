/*
 * Builds the user's error texts on Windows from two separate number spaces: errno values through
 * the C runtime, and Windows error codes through FormatMessageW. Both end in the same "(os error
 * N)" form.
 */
#include <windows.h>

#include <cstring>

#include "base/system_error.h"
#include "base/wide_text.h"

namespace veltrane {

std::string system_error_text(int error_number) {
  char buffer[256];
  // On failure the buffer becomes an empty string, so the text below still carries the number.
  if (strerror_s(buffer, sizeof buffer, error_number) != 0) buffer[0] = '\0';
  return std::string(buffer) + " (os error " + std::to_string(error_number) + ")";
}

std::string last_system_error_text() { return system_error_text(errno); }

std::string windows_error_text(unsigned long code) {
  wchar_t* message = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address in `message`, hence
  // the cast of a pointer to the pointer. IGNORE_INSERTS leaves placeholders such as %1 alone, as
  // no arguments are passed.
  DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPWSTR>(&message),
      0, nullptr);
  std::wstring text = length > 0 && message != nullptr ? std::wstring(message, length) : L"";
  // The text was copied above, so the system's buffer can be released with LocalFree, its matching
  // call.
  if (message != nullptr) ::LocalFree(message);
  // The system's texts end with ".\r\n"; the line break goes, the full stop stays.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
    text.pop_back();
  if (text.empty()) text = L"Unknown error";
  return from_wide(text) + " (os error " + std::to_string(code) + ")";
}

std::string last_windows_error_text() { return windows_error_text(::GetLastError()); }

}  // namespace veltrane
