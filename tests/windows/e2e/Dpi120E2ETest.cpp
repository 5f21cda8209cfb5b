// The program on a 120 dpi screen, in a Wine prefix of its own: the layout is
// scaled by the font's text height, the window's own size is not.

#include <gtest/gtest.h>

#include <string>

#include "tests/windows/e2e/DiceApp.h"

namespace e2e {
namespace {

const std::string Dice = DICE_EXE;

// The text height of the form's font on this screen, as the program measures it.
int TextHeightHere() {
  HDC screen = GetDC(nullptr);
  HFONT font = CreateFontA(-MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL,
                           FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "MS Sans Serif");
  HGDIOBJ old = SelectObject(screen, font);
  TEXTMETRICA metrics{};
  GetTextMetricsA(screen, &metrics);
  SelectObject(screen, old);
  DeleteObject(font);
  ReleaseDC(nullptr, screen);
  return metrics.tmHeight;
}

using Dpi120Test = DiceTest;

TEST_F(Dpi120Test, ControlsAreScaledBy16To13AndTheFormKeepsItsSize) {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  ASSERT_EQ(dpi, 120) << "this test needs a 120 dpi session: scripts/wine-session --dpi 120";
  ASSERT_EQ(TextHeightHere(), 16) << "the prefix lacks the real MS Sans Serif";

  ASSERT_NO_FATAL_FAILURE(Launch(Dice));
  EXPECT_EQ(ScreenBox(w.form).width, FormBox.width);
  EXPECT_EQ(ScreenBox(w.form).height, FormBox.height);
  const auto scaled = [](int v) { return MulDiv(v, 16, 13); };
  for (const auto& c : FormLayout) {
    SCOPED_TRACE(c.name);
    const Box expected = {scaled(c.box.left), scaled(c.box.top), scaled(c.box.width),
                          scaled(c.box.height)};
    EXPECT_EQ(BoxInClient(w.*c.handle, w.form), expected);
  }
}

}  // namespace
}  // namespace e2e
