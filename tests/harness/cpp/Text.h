#pragma once

// Conversions that the Windows-side tests need at the edges: UTF-8 and
// UTF-16, the build's paths as Windows sees them, and row names for tables.

#include <string>
#include <string_view>

namespace support {

std::string Utf8(std::wstring_view text);
std::wstring Utf16(std::string_view text);

// A file's Windows path; under Wine the build's Unix paths live on drive Z:.
std::string WindowsPath(const std::string& path);

// Names each row of a table of cases by its name field (name, or Name in
// the library's own style); takes GoogleTest's TestParamInfo, or anything
// else with a param that has one.
struct RowName {
  template <class Info>
  std::string operator()(const Info& row) const {
    if constexpr (requires { row.param.name; })
      return row.param.name;
    else
      return row.param.Name;
  }
};

}  // namespace support
