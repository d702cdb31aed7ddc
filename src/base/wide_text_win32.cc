/*
 * Converts text and paths between the program's UTF-8 and the UTF-16 of Windows calls. Each text
 * conversion calls the system twice, first for the length and then to fill a string of that size.
 * The path functions build on these and add or remove the long-path prefix.
 */
#include <windows.h>

#include "base/wide_text.h"

namespace veltrane {

std::wstring to_wide(std::string_view text) {
  // The system call treats a length of 0 as an error, so empty text is answered here.
  if (text.empty()) return {};
  int length =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
  return wide;
}

std::string from_wide(std::wstring_view text) {
  if (text.empty()) return {};
  int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                     nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(),
                        length, nullptr, nullptr);
  return narrow;
}

std::wstring to_wide_path(std::string_view path) {
  std::wstring wide = to_wide(path);
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  // Paths with the "\\?\" or "\\.\" prefix are returned before they are resolved, so "." and ".."
  // in them stay.
  if (wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\")) return wide;
  // The long form is taken literally: "." and ".." are resolved before it is made.
  if (DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr); length > 0) {
    // The first call's length includes the closing NUL, the second's does not. A result that fits
    // is therefore shorter than `full`, and the resize drops the NUL.
    std::wstring full(length, L'\0');
    length = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    if (length > 0 && length < full.size()) {
      full.resize(length);
      wide = std::move(full);
    }
  }
  if (wide.size() >= 3 && wide[1] == L':' && wide[2] == L'\\') return L"\\\\?\\" + wide;
  // "//server/share/x" has become "\\server\share\x" by now; its two leading backslashes give way
  // to the UNC prefix.
  if (wide.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + wide.substr(2);
  return wide;
}

std::string from_wide_path(std::wstring_view path) {
  // Tested first because the shorter prefix below matches these paths too. The 8 characters
  // removed are replaced by the two backslashes of a network path.
  if (path.starts_with(L"\\\\?\\UNC\\")) return "\\\\" + from_wide(path.substr(8));
  if (path.starts_with(L"\\\\?\\")) return from_wide(path.substr(4));
  return from_wide(path);
}

}  // namespace veltrane
