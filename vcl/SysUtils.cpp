/*
 * Text helpers for the application title, the error box and numbers, none of which keeps any
 * state.
 */
#include "vcl/SysUtils.h"

#include <cctype>
#include <charconv>

std::string ApplicationTitle(std::string_view path) {
  const auto slash = path.find_last_of("\\/:");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Cuts at the first dot, so "C:\GAMES\DICE.EXE" gives "DICE" and then "Dice"; the first letter
  // keeps its case.
  name = name.substr(0, name.find('.'));
  std::string title(name);
  for (std::size_t i = 1; i < title.size(); ++i) {
    title[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(title[i])));
  }
  return title;
}

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  // Letters and digits sort above '.', while '.' and '!' do not and stay as they are. The cast
  // makes bytes from 128 up count as above it too.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

std::string IntToStr(long long value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return std::string(digits, end);
}
