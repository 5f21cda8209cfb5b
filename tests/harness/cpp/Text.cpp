/*
 * Converts text by asking the Windows API twice, first without a buffer for the length and then
 * into a string of that size; explicit sizes mean that the views need no terminating zero.
 */
#include "tests/harness/cpp/Text.h"

#include <windows.h>

#include <algorithm>

namespace support {

std::string Utf8(std::wstring_view text) {
  // The API takes a size of 0 for an error, so empty text is answered here.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(std::max(length, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, result.data(), length, nullptr, nullptr);
  return result;
}

std::wstring Utf16(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring result(static_cast<std::size_t>(std::max(length, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, result.data(), length);
  return result;
}

std::string WindowsPath(const std::string& path) {
  std::string result = path;
  std::replace(result.begin(), result.end(), '/', '\\');
  // Tests path, as result has backslashes by now: /build/a.exe gives Z:\build\a.exe, while
  // C:/a.exe gets no drive.
  if (!path.empty() && path.front() == '/') result = "Z:" + result;
  return result;
}

}  // namespace support
