// The form description read into the real classes: fields, events, texts,
// the form's font and the stored layout.

#include <string>
#include <vector>

#include "tests/windows/vcl/Desktop.h"

namespace test_win32 {
namespace {

using FormLoad = TFormTest;

// Asks the window itself, not the component, so that a caption which never reached the window
// shows up. For "&Go" the buffer has 4 places and the text ends as 3 characters.
std::string WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return Narrow(text);
}

TEST_F(FormLoad, GivesEachFieldTheComponentOfItsName) {
  // The order matters: it is the order of the components in the description, and the loop compares
  // by position as well as by name.
  const std::vector<std::pair<std::string, TComponent*>> fields = {
      {"Label1", Form->Label1}, {"Edit1", Form->Edit1}, {"bOther", Form->bOther},
      {"Edit2", Form->Edit2},   {"bGo", Form->bGo},     {"Timer1", Form->Timer1},
  };
  // Fatal, because the loop below uses the same index for both lists.
  ASSERT_EQ(Form->Components().size(), fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto& [name, field] = fields[i];
    ASSERT_NE(field, nullptr) << name;
    EXPECT_EQ(field->Name(), name);
    EXPECT_EQ(field->Owner(), Form) << name;
    EXPECT_EQ(Form->Components()[i], field) << name << " is not where the description has it";
    // Timer1 is no TWinControl, so the cast gives null and the checks of parent and window are
    // skipped for it.
    if (auto* control = dynamic_cast<TWinControl*>(field)) {
      EXPECT_EQ(control->Parent(), Form) << name;
      EXPECT_EQ(GetParent(HandleOf(control)), FormWindow()) << name;
    }
  }
  EXPECT_EQ(Form->Name(), "TestForm");
  EXPECT_EQ(Form->Owner(), Application);
}

TEST_F(FormLoad, BindsEachEventToTheMethodOfItsName) {
  EXPECT_EQ(Form->bGo->OnClick().Object(), Form);
  EXPECT_EQ(Form->bOther->OnClick().Object(), Form);
  // One click against two: if the handlers were swapped, the counts would come out as 2 and 1.
  Form->bGo->Click();
  Form->bOther->Click();
  Form->bOther->Click();
  EXPECT_EQ(Form->GoClicks, 1);
  EXPECT_EQ(Form->OtherClicks, 2);

  EXPECT_FALSE(Form->Timer1->Enabled());
  EXPECT_EQ(Form->Timer1->Interval(), 200u);
  Form->Timer1->SetEnabled(true);
  // At 200 ms an interval, 3000 ms leaves room for some fifteen ticks, so a slow machine still
  // gets its first one in time.
  ASSERT_TRUE(PumpUntil([&] { return !Form->Ticks.empty(); }, milliseconds(3000)))
      << "OnTimer never ran";
  // A timer left running would add itself to Senders again whenever messages are pumped.
  Form->Timer1->SetEnabled(false);
  EXPECT_EQ(Form->Senders,
            (std::vector<TObject*>{Form->bGo, Form->bOther, Form->bOther, Form->Timer1}));
}

TEST_F(FormLoad, SetsTextsAndButtonKinds) {
  EXPECT_EQ(WindowText(FormWindow()), "Test form");
  EXPECT_EQ(WindowText(HandleOf(Form->Label1)), "Names");
  EXPECT_EQ(WindowText(HandleOf(Form->Edit1)), "Edit1");
  EXPECT_EQ(WindowText(HandleOf(Form->Edit2)), "Edit2");
  // The ampersand stays in the window's text; it is what makes G the button's accelerator.
  EXPECT_EQ(WindowText(HandleOf(Form->bGo)), "&Go");
  EXPECT_EQ(WindowText(HandleOf(Form->bOther)), "Other");
  EXPECT_TRUE(Form->bGo->Default());
  EXPECT_FALSE(Form->bOther->Default());
  // The kind of a button is a number in the low bits of its style, so it is masked out and
  // compared whole.
  EXPECT_EQ(GetWindowLongW(HandleOf(Form->bGo), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_EQ(GetWindowLongW(HandleOf(Form->bOther), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
  EXPECT_EQ(Form->DefaultButton(), Form->bGo);
  std::vector<TWinControl*> tabs = Form->TabList();
  // Tab order is not creation order: bOther is created before Edit2 but comes last here. Label1 is
  // no tab stop and is missing from the list.
  EXPECT_EQ(tabs, (std::vector<TWinControl*>{Form->Edit1, Form->Edit2, Form->bGo, Form->bOther}));
}

TEST_F(FormLoad, GivesEveryControlTheFormsFont) {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // The font height expected below is in pixels and holds for this resolution, so another one ends
  // the test here with a clear reason.
  ASSERT_EQ(dpi, 96) << "this session's screen should have 96 dpi";

  HFONT font = static_cast<HFONT>(Form->FontHandle());
  ASSERT_NE(font, nullptr);
  LOGFONTW description{};
  ASSERT_EQ(GetObjectW(font, sizeof description, &description),
            static_cast<int>(sizeof description));
  EXPECT_EQ(Narrow(description.lfFaceName), "MS Sans Serif");
  // A negative height is that of the characters without the internal leading, so it is less than
  // the 13 pixels of the whole text line.
  EXPECT_EQ(description.lfHeight, -11);
  EXPECT_EQ(description.lfWeight, FW_NORMAL);
  EXPECT_FALSE(description.lfItalic);

  for (TControl* control : Form->Controls()) {
    HWND window = HandleOf(dynamic_cast<TWinControl*>(control));
    // Compares handles, not descriptions: the controls must share the form's own font object, and
    // an equal copy would fail.
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), font)
        << control->Name() << " does not draw with the form's font";
  }
}

struct TPlace {
  const char* Name;
  int Left, Top, Width, Height;
};

// As TestForm.form has them. With the session's fonts the text height is the
// 13 the description was made for, so nothing is scaled.
const TPlace Places[] = {
    {"Label1", 16, 20, 40, 13}, {"Edit1", 64, 16, 121, 21}, {"bOther", 104, 104, 75, 25},
    {"Edit2", 64, 48, 121, 21}, {"bGo", 16, 104, 75, 25},
};

TEST_F(FormLoad, PutsEachControlAtItsStoredPlaceUnscaled) {
  HDC screen = GetDC(nullptr);
  // Text metrics are those of the font selected in the context, so the form's font goes in first.
  // The previous one goes back before the release, as a shared screen context requires.
  HGDIOBJ previous = SelectObject(screen, static_cast<HFONT>(Form->FontHandle()));
  TEXTMETRICW metrics{};
  GetTextMetricsW(screen, &metrics);
  SelectObject(screen, previous);
  ReleaseDC(nullptr, screen);
  ASSERT_EQ(metrics.tmHeight, 13) << "the session's MS Sans Serif should be 13 px high";

  for (const TPlace& place : Places) {
    auto* control = Control(place.Name);
    ASSERT_NE(control, nullptr);
    RECT box{};
    GetWindowRect(HandleOf(control), &box);
    // GetWindowRect gives screen coordinates, while the stored places count from the form's client
    // area. Mapping both corners turns Edit1's box into 64, 16, 185, 37, and so into a width of
    // 121 and a height of 21.
    MapWindowPoints(HWND_DESKTOP, FormWindow(), reinterpret_cast<POINT*>(&box), 2);
    EXPECT_EQ(std::vector<LONG>({box.left, box.top, box.right - box.left, box.bottom - box.top}),
              std::vector<LONG>({place.Left, place.Top, place.Width, place.Height}))
        << place.Name << "'s window";
    // The component keeps its own numbers beside those of the window, so both are checked against
    // the description.
    EXPECT_EQ(
        std::vector<int>({control->Left(), control->Top(), control->Width(), control->Height()}),
        std::vector<int>({place.Left, place.Top, place.Width, place.Height}))
        << place.Name;
  }

  // The form's place stays in screen coordinates, and its size takes in the border and title bar:
  // 120, 90 to 480, 310.
  RECT outer{};
  GetWindowRect(FormWindow(), &outer);
  EXPECT_EQ(std::vector<LONG>(
                {outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top}),
            std::vector<LONG>({120, 90, 360, 220}))
      << "the form's own place and outer size";
}

}  // namespace
}  // namespace test_win32
