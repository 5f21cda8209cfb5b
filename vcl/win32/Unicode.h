#pragma once

// Our strings are UTF-8; the system's are UTF-16.

#include <string>
#include <string_view>

std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);
