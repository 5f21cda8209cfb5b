#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "vcl/core/Classes.h"

// The font of a form and its controls, as its description gives it.
class TFont : public TPersistent {
 public:
  const std::string& Name() const { return FName; }
  void SetName(const std::string& name) { FName = name; }
  // Negative: character height in pixels at the description's PixelsPerInch.
  std::int32_t Height() const { return FHeight; }
  void SetHeight(std::int32_t height) { FHeight = height; }
  void SetCharset(std::string_view charset);
  void SetColor(std::string_view color);
  void SetStyle(std::span<const std::string> style);
  bool Bold() const { return FBold; }
  bool Italic() const { return FItalic; }
  bool Underline() const { return FUnderline; }
  bool StrikeOut() const { return FStrikeOut; }

  const TPropertyInfo* FindProperty(std::string_view name) const override;

 private:
  std::string FName = "MS Sans Serif";
  std::int32_t FHeight = -11;
  bool FBold = false;
  bool FItalic = false;
  bool FUnderline = false;
  bool FStrikeOut = false;
};
