// A test build of the program whose form asks for a wider face than "MS Sans
// Serif", as where the system lacks that one and falls back to another: each
// label is still as wide as its caption, where it stood.

#include <gtest/gtest.h>

#include <string>

#include "tests/windows/e2e/DiceApp.h"

namespace e2e {
namespace {

const std::string WideFont = DICE_WIDE_FONT_EXE;

// The form's font on this screen, made as the program makes it.
class ScreenFont {
 public:
  ScreenFont() {
    HDC screen = GetDC(nullptr);
    font_ = CreateFontA(-MulDiv(11, GetDeviceCaps(screen, LOGPIXELSY), 96), 0, 0, 0, FW_NORMAL,
                        FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, DICE_WIDE_FONT_FACE);
    ReleaseDC(nullptr, screen);
  }
  ~ScreenFont() { DeleteObject(font_); }
  ScreenFont(const ScreenFont&) = delete;
  ScreenFont& operator=(const ScreenFont&) = delete;

  std::string Face() const {
    char face[LF_FACESIZE] = "";
    Measure([&](HDC context) { GetTextFaceA(context, LF_FACESIZE, face); });
    return face;
  }
  int TextHeight() const {
    TEXTMETRICA metrics{};
    Measure([&](HDC context) { GetTextMetricsA(context, &metrics); });
    return metrics.tmHeight;
  }
  // The width that text takes on one line, as a static control draws it.
  int Extent(const std::string& text) const {
    RECT box{0, 0, 0, 0};
    Measure([&](HDC context) {
      DrawTextA(context, text.c_str(), static_cast<int>(text.size()), &box,
                DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
    });
    return box.right;
  }

 private:
  template <typename F>
  void Measure(F&& f) const {
    HDC screen = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(screen, font_);
    f(screen);
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
  }
  HFONT font_ = nullptr;
};

using FallbackFontTest = DiceTest;

TEST_F(FallbackFontTest, EachLabelIsAsWideAsItsCaption) {
  const ScreenFont font;
  ASSERT_EQ(font.Face(), DICE_WIDE_FONT_FACE) << "the face is not there";
  ASSERT_NO_FATAL_FAILURE(Launch(WideFont));
  for (const auto& c : FormLayout) {
    if (std::string(c.className) != "Static") continue;
    SCOPED_TRACE(c.name);
    const Box box = BoxInClient(w.*c.handle, w.form);
    const int laidOut = MulDiv(c.box.width, font.TextHeight(), 13);
    ASSERT_GT(font.Extent(c.text), laidOut)
        << "the face is not wide enough to cut \"" << c.text << "\" at the laid-out width";
    EXPECT_GE(box.width, font.Extent(c.text))
        << "\"" << c.text << "\" is cut in a label " << box.width << " pixels wide";
    EXPECT_EQ(box.left, MulDiv(c.box.left, font.TextHeight(), 13));
  }
}

}  // namespace
}  // namespace e2e
