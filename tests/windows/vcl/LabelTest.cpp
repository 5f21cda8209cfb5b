// A label that sizes itself shows its whole caption on one line in whatever
// font its window draws with: the form's, or a wider face.

#include <string>

#include "tests/windows/vcl/Desktop.h"

namespace test_win32 {
namespace {

struct FontCase {
  const char* Name;
  const wchar_t* Face;
  int Height;  // pixels, as CreateFont takes it
  bool Bold;
};

const FontCase FontCases[] = {
    {"TheFormsFont", nullptr, 0, false},
    {"ATallerSansSerifFace", L"Tahoma", -16, false},
    {"AWideFixedPitchFace", L"Courier New", -15, false},
    {"ABoldSerifFace", L"Times New Roman", -18, true},
    {"AFaceThatIsNotThereAndFallsBack", L"No Such Face", -14, false},
};

class LabelSize : public TFormTest, public testing::WithParamInterface<FontCase> {
 protected:
  void TearDown() override {
    TFormTest::TearDown();
    if (Font) DeleteObject(Font);
  }
  HFONT Font = nullptr;
};

// The lines that the static control breaks the caption into at its width.
int LinesAt(HWND label, const std::wstring& caption) {
  HDC context = GetDC(label);
  const HGDIOBJ previous =
      SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  GetTextMetricsW(context, &metrics);
  RECT box{0, 0, 0, 0};
  GetClientRect(label, &box);
  box.bottom = 0;
  DrawTextW(context, caption.c_str(), static_cast<int>(caption.size()), &box,
            DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
  SelectObject(context, previous);
  ReleaseDC(label, context);
  return (box.bottom + metrics.tmHeight - 1) / metrics.tmHeight;
}

TEST_P(LabelSize, ShowsItsWholeCaptionOnOneLine) {
  const FontCase& c = GetParam();
  TLabel* label = Form->Label1;
  const HWND window = HandleOf(label);
  if (c.Face) {
    Font = CreateFontW(c.Height, 0, 0, 0, c.Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH, c.Face);
    ASSERT_NE(Font, nullptr);
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
  }
  const int laidOut = label->Width();
  const std::string caption = "Dice#1, the first die's box";
  label->SetCaption(caption);
  EXPECT_GT(label->Width(), laidOut);
  RECT box{};
  GetClientRect(window, &box);
  EXPECT_EQ(box.right, label->Width()) << "the window is not as wide as the label";
  EXPECT_EQ(LinesAt(window, Widen(caption)), 1) << "the caption breaks at " << label->Width();
}

INSTANTIATE_TEST_SUITE_P(, LabelSize, testing::ValuesIn(FontCases), TRowName());

}  // namespace
}  // namespace test_win32
