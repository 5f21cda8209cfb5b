/*
 * Takes a form description's font settings, with a table that ties each property name to its
 * setter. Style names become four flags, while a character set or colour is only compared with the
 * one value accepted and stored nowhere; whatever does not fit raises EConvertError.
 */
#include "vcl/core/Graphics.h"

#include "vcl/core/SysUtils.h"

// Only the values that a form of ours uses: the default character set and
// the window-text colour, which is what the controls draw with anyway.
void TFont::SetCharset(std::string_view charset) {
  if (charset != "DEFAULT_CHARSET") {
    throw EConvertError("unsupported character set '" + std::string(charset) + "'");
  }
}

void TFont::SetColor(std::string_view color) {
  if (color != "clWindowText") {
    throw EConvertError("unsupported font colour '" + std::string(color) + "'");
  }
}

void TFont::SetStyle(std::span<const std::string> style) {
  // Cleared first, so the new set replaces the old: {"fsBold"} after {"fsItalic"} leaves bold
  // alone, and an empty set leaves none.
  FBold = FItalic = FUnderline = FStrikeOut = false;
  for (const std::string& item : style) {
    if (item == "fsBold")
      FBold = true;
    else if (item == "fsItalic")
      FItalic = true;
    else if (item == "fsUnderline")
      FUnderline = true;
    else if (item == "fsStrikeOut")
      FStrikeOut = true;
    else
      throw EConvertError("unknown font style '" + item + "'");
  }
}

const TPropertyInfo* TFont::FindProperty(std::string_view name) const {
  // Static, so the entry returned outlives the call.
  static const TPropertyInfo properties[] = {
      StringProperty<&TFont::SetName>("Name"),
      IntegerProperty<&TFont::SetHeight>("Height"),
      IdentifierProperty<&TFont::SetCharset>("Charset"),
      IdentifierProperty<&TFont::SetColor>("Color"),
      SetProperty<&TFont::SetStyle>("Style"),
  };
  return FindIn(properties, name);
}
