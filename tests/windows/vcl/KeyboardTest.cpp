// The form's keys, pressed for real: which handler ran, where the focus
// went, what was typed.

#include <ostream>
#include <string>
#include <vector>

#include "tests/windows/vcl/Desktop.h"

namespace test_win32 {
namespace {

// One key press on a fresh form and all that should come of it: the count of clicks on both
// buttons, the focus afterwards and any text typed.
struct TKeyCase {
  const char* Name;
  const char* FocusBefore;
  WORD Key;
  // Held down while Key is pressed; empty for the key alone.
  std::vector<WORD> Modifiers;
  // Exact counts, so a key that clicks twice fails as surely as one that does not click.
  int GoClicks;
  int OtherClicks;
  const char* FocusAfter;
  // What the edit box that had the focus holds afterwards; null when the
  // key leaves it alone. Its text is all selected before the key.
  const char* Typed = nullptr;
};

// A failing row shows as its name.
void PrintTo(const TKeyCase& row, std::ostream* out) { *out << row.Name; }

// Short names keep a table row on one line. VK_MENU is the Alt key.
const WORD Shift = VK_SHIFT, Ctrl = VK_CONTROL, Alt = VK_MENU;

// Enter clicks bGo wherever the focus is, even on bOther, but not with Shift, Ctrl or Alt held. G
// alone clicks bGo from a button, yet is typed in an edit box, where the click takes Alt. A
// letter's key code is its capital, so 'G' without Shift types "g", which replaces the selected
// "Edit1". Rows that leave out the last value get a null Typed.
const TKeyCase KeyCases[] = {
    {"TabInEdit1MovesToEdit2", "Edit1", VK_TAB, {}, 0, 0, "Edit2"},
    {"TabInEdit2MovesToGo", "Edit2", VK_TAB, {}, 0, 0, "bGo"},
    {"TabOnGoMovesToOther", "bGo", VK_TAB, {}, 0, 0, "bOther"},
    {"TabOnOtherWrapsToEdit1", "bOther", VK_TAB, {}, 0, 0, "Edit1"},
    {"ShiftTabInEdit1WrapsToOther", "Edit1", VK_TAB, {Shift}, 0, 0, "bOther"},
    {"ShiftTabOnOtherMovesToGo", "bOther", VK_TAB, {Shift}, 0, 0, "bGo"},
    {"ShiftTabOnGoMovesToEdit2", "bGo", VK_TAB, {Shift}, 0, 0, "Edit2"},
    {"ShiftTabInEdit2MovesToEdit1", "Edit2", VK_TAB, {Shift}, 0, 0, "Edit1"},

    {"EnterInEdit1ClicksGo", "Edit1", VK_RETURN, {}, 1, 0, "Edit1"},
    {"EnterInEdit2ClicksGo", "Edit2", VK_RETURN, {}, 1, 0, "Edit2"},
    {"EnterOnGoClicksGo", "bGo", VK_RETURN, {}, 1, 0, "bGo"},
    {"EnterOnOtherClicksGo", "bOther", VK_RETURN, {}, 1, 0, "bOther"},
    {"ShiftEnterInEdit1ClicksNothing", "Edit1", VK_RETURN, {Shift}, 0, 0, "Edit1"},
    {"CtrlEnterInEdit1ClicksNothing", "Edit1", VK_RETURN, {Ctrl}, 0, 0, "Edit1"},
    {"AltEnterInEdit1ClicksNothing", "Edit1", VK_RETURN, {Alt}, 0, 0, "Edit1"},
    {"ShiftEnterOnGoClicksNothing", "bGo", VK_RETURN, {Shift}, 0, 0, "bGo"},
    {"CtrlEnterOnGoClicksNothing", "bGo", VK_RETURN, {Ctrl}, 0, 0, "bGo"},
    {"AltEnterOnGoClicksNothing", "bGo", VK_RETURN, {Alt}, 0, 0, "bGo"},
    {"ShiftEnterOnOtherClicksNothing", "bOther", VK_RETURN, {Shift}, 0, 0, "bOther"},
    {"CtrlEnterOnOtherClicksNothing", "bOther", VK_RETURN, {Ctrl}, 0, 0, "bOther"},
    {"AltEnterOnOtherClicksNothing", "bOther", VK_RETURN, {Alt}, 0, 0, "bOther"},

    {"AltGInEdit1ClicksGo", "Edit1", 'G', {Alt}, 1, 0, "Edit1"},
    {"AltGInEdit2ClicksGo", "Edit2", 'G', {Alt}, 1, 0, "Edit2"},
    {"AltGOnGoClicksGo", "bGo", 'G', {Alt}, 1, 0, "bGo"},
    {"AltGOnOtherClicksGo", "bOther", 'G', {Alt}, 1, 0, "bOther"},
    {"AltShiftGInEdit1ClicksGo", "Edit1", 'G', {Alt, Shift}, 1, 0, "Edit1"},
    {"AltShiftGInEdit2ClicksGo", "Edit2", 'G', {Alt, Shift}, 1, 0, "Edit2"},
    {"AltShiftGOnGoClicksGo", "bGo", 'G', {Alt, Shift}, 1, 0, "bGo"},
    {"AltShiftGOnOtherClicksGo", "bOther", 'G', {Alt, Shift}, 1, 0, "bOther"},
    {"AltOInEdit1ClicksNothingSinceOtherHasNoAccelerator", "Edit1", 'O', {Alt}, 0, 0, "Edit1"},
    {"AltOOnOtherClicksNothingSinceOtherHasNoAccelerator", "bOther", 'O', {Alt}, 0, 0, "bOther"},

    {"GOnOtherClicksGo", "bOther", 'G', {}, 1, 0, "bOther"},
    {"GOnGoClicksGo", "bGo", 'G', {}, 1, 0, "bGo"},
    {"ShiftGOnOtherClicksGo", "bOther", 'G', {Shift}, 1, 0, "bOther"},
    {"GInEdit1IsTyped", "Edit1", 'G', {}, 0, 0, "Edit1", "g"},
    {"GInEdit2IsTyped", "Edit2", 'G', {}, 0, 0, "Edit2", "g"},
    {"ShiftGInEdit1IsTyped", "Edit1", 'G', {Shift}, 0, 0, "Edit1", "G"},

    {"SpaceOnGoClicksGo", "bGo", VK_SPACE, {}, 1, 0, "bGo"},
    {"SpaceOnOtherClicksOther", "bOther", VK_SPACE, {}, 0, 1, "bOther"},
    {"SpaceInEdit1IsTyped", "Edit1", VK_SPACE, {}, 0, 0, "Edit1", " "},

    {"EscapeInEdit1DoesNothing", "Edit1", VK_ESCAPE, {}, 0, 0, "Edit1"},
    {"EscapeInEdit2DoesNothing", "Edit2", VK_ESCAPE, {}, 0, 0, "Edit2"},
    {"EscapeOnGoDoesNothing", "bGo", VK_ESCAPE, {}, 0, 0, "bGo"},
    {"EscapeOnOtherDoesNothing", "bOther", VK_ESCAPE, {}, 0, 0, "bOther"},
};

class Keyboard : public TFormTest, public testing::WithParamInterface<TKeyCase> {};

// Besides the result that the row names, the test checks what no key in the table may do: send a
// dialog's commands, hide or deactivate the form, or end the application.
TEST_P(Keyboard, Key) {
  const TKeyCase& row = GetParam();
  TWinControl* before = Control(row.FocusBefore);
  // A misspelt name in a row stops here, before the pointer is used.
  ASSERT_NE(before, nullptr);
  Focus(before);
  // If the focus did not arrive, the key would go to another control and the row would test
  // something else.
  ASSERT_EQ(FocusedName(), row.FocusBefore);
  // Made after the focus is set, so that notifications from that move are not in the log.
  TMessageLog log({WM_COMMAND});

  Press(row.Key, row.Modifiers);
  Settle();

  EXPECT_EQ(Form->GoClicks, row.GoClicks) << "clicks of bGo";
  EXPECT_EQ(Form->OtherClicks, row.OtherClicks) << "clicks of bOther";
  EXPECT_EQ(FocusedName(), row.FocusAfter) << "where the focus is";
  // Each box holds its own name as its text, as the description gives it.
  for (TEdit* edit : {Form->Edit1, Form->Edit2}) {
    // Typing may change just the box that had the focus; the other one must still hold its own
    // name. When Typed is null this is false, so the null is not used as a text below.
    const bool typedHere = row.Typed && edit == before;
    EXPECT_EQ(edit->Text(), typedHere ? row.Typed : edit->Name()) << "text of " << edit->Name();
  }
  // No dialog manager answers for us: neither OK nor Cancel reaches the form.
  EXPECT_EQ(log.CommandsWithId(FormWindow(), IDOK), 0) << "WM_COMMAND IDOK reached the form";
  // Escape is the key that a dialog manager turns into this command, as it turns Enter into IDOK.
  EXPECT_EQ(log.CommandsWithId(FormWindow(), IDCANCEL), 0)
      << "WM_COMMAND IDCANCEL reached the form";
  EXPECT_TRUE(IsWindowVisible(FormWindow())) << "the form went away";
  // GetActiveWindow answers for the calling thread, so this also fails when the key has moved
  // activation to another program's window.
  EXPECT_EQ(GetActiveWindow(), FormWindow()) << "the form is no longer the active window";
  MSG quit;
  // PM_NOREMOVE leaves a WM_QUIT in the queue: the check looks without taking it.
  EXPECT_FALSE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE))
      << "the key ended the application";
}

INSTANTIATE_TEST_SUITE_P(Rows, Keyboard, testing::ValuesIn(KeyCases), TRowName());

}  // namespace
}  // namespace test_win32
