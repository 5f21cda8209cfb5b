// The edit box: all its text selected when it gets the focus other than by
// a mouse click, and a write of the text it holds that changes nothing.

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/windows/vcl/Desktop.h"

namespace test_win32 {
namespace {

using TSelection = std::pair<DWORD, DWORD>;

TSelection SelectionOf(const TEdit* edit) {
  DWORD start = 0, end = 0;
  SendMessageW(HandleOf(edit), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  return {start, end};
}

void Select(const TEdit* edit, DWORD start, DWORD end) {
  SendMessageW(HandleOf(edit), EM_SETSEL, start, static_cast<LPARAM>(end));
}

// A click on the left edge of the character at index, the point nearest to
// the caret place before it. The places chosen lie between characters wider
// than an i, so that a pixel off still gives the same one.
void ClickBefore(const TEdit* edit, WPARAM index) {
  const auto at = static_cast<DWORD>(SendMessageW(HandleOf(edit), EM_POSFROMCHAR, index, 0));
  RECT client{};
  GetClientRect(HandleOf(edit), &client);
  ClickAt(ScreenPoint(HandleOf(edit), {static_cast<SHORT>(LOWORD(at)), client.bottom / 2}));
}

struct TTabCase {
  const char* Name;
  const char* FocusBefore;
  std::vector<WORD> Modifiers;
};

// A failing row shows as its name.
void PrintTo(const TTabCase& row, std::ostream* out) { *out << row.Name; }

class EditTabbedInto : public TFormTest, public testing::WithParamInterface<TTabCase> {};

TEST_P(EditTabbedInto, SelectsAllItsText) {
  Focus(Control(GetParam().FocusBefore));
  Select(Form->Edit2, 2, 2);
  Press(VK_TAB, GetParam().Modifiers);
  Settle();
  ASSERT_EQ(FocusedName(), "Edit2");
  EXPECT_EQ(SelectionOf(Form->Edit2), TSelection(0, 5));
}

INSTANTIATE_TEST_SUITE_P(Rows, EditTabbedInto,
                         testing::Values(TTabCase{"TabFromEdit1", "Edit1", {}},
                                         TTabCase{"ShiftTabFromGo", "bGo", {VK_SHIFT}}),
                         TRowName());

using EditFocus = TFormTest;

TEST_F(EditFocus, FormActivatedAgainGivesTheFocusBackToTheEditWithAllSelected) {
  ClickBefore(Form->Edit2, 1);
  Settle();
  ASSERT_EQ(FocusedName(), "Edit2");
  ASSERT_EQ(SelectionOf(Form->Edit2), TSelection(1, 1));

  TOtherWindow elsewhere;
  ASSERT_TRUE(Activate(elsewhere.Handle()));
  ASSERT_NE(FocusedName(), "Edit2");
  ASSERT_TRUE(Activate(FormWindow()));
  Settle();

  EXPECT_EQ(FocusedName(), "Edit2");
  EXPECT_EQ(SelectionOf(Form->Edit2), TSelection(0, 5));
}

struct TClickCase {
  const char* Name;
  const char* FocusBefore;
};

void PrintTo(const TClickCase& row, std::ostream* out) { *out << row.Name; }

class EditClicked : public TFormTest, public testing::WithParamInterface<TClickCase> {};

TEST_P(EditClicked, PutsTheCaretWhereClickedAndSelectsNothing) {
  Focus(Control(GetParam().FocusBefore));
  ClickBefore(Form->Edit2, 4);
  Settle();
  ASSERT_EQ(FocusedName(), "Edit2");
  EXPECT_EQ(SelectionOf(Form->Edit2), TSelection(4, 4));
}

INSTANTIATE_TEST_SUITE_P(From, EditClicked,
                         testing::Values(TClickCase{"FromEdit1", "Edit1"},
                                         TClickCase{"FromGo", "bGo"}),
                         TRowName());

// SetText of what the box holds now: no message reaches it, and the caret
// and selection that the user left stay.
struct TSameTextCase {
  const char* Name;
  // Brings Edit1 to its text, by the program or by the user, and leaves a
  // selection of its own in it.
  void (*Prepare)(TTestForm& form);
  const char* Text;
  TSelection Selection;
};

void PrintTo(const TSameTextCase& row, std::ostream* out) { *out << row.Name; }

const TSameTextCase SameTextCases[] = {
    {"AsLoaded",
     [](TTestForm&) {
       Press(VK_END);
       Press(VK_LEFT, {VK_SHIFT});
     },
     "Edit1",
     {4, 5}},
    {"AsTyped",
     [](TTestForm&) {
       Press('4');
       Press('2');
       Press(VK_LEFT);
     },
     "42",
     {1, 1}},
    {"AsTypedOverWhatTheProgramWrote",
     [](TTestForm& form) {
       form.Edit1->SetText("5");
       Press(VK_END);
       Press('6');
       Press(VK_HOME, {VK_SHIFT});
     },
     "56",
     {0, 2}},
    {"AsTheProgramWroteIt",
     [](TTestForm& form) {
       form.Edit1->SetText("3");
       Press(VK_END);
     },
     "3",
     {1, 1}},
};

class EditSetSameText : public TFormTest, public testing::WithParamInterface<TSameTextCase> {};

TEST_P(EditSetSameText, ChangesNothing) {
  const TSameTextCase& row = GetParam();
  row.Prepare(*Form);
  Settle();
  ASSERT_EQ(Form->Edit1->Text(), row.Text);
  ASSERT_EQ(SelectionOf(Form->Edit1), row.Selection);
  TMessageLog log({WM_SETTEXT, WM_COMMAND});

  Form->Edit1->SetText(row.Text);
  Settle();

  EXPECT_EQ(Form->Edit1->Text(), row.Text);
  EXPECT_EQ(SelectionOf(Form->Edit1), row.Selection) << "caret or selection moved";
  EXPECT_EQ(log.Count(HandleOf(Form->Edit1), WM_SETTEXT), 0);
  EXPECT_EQ(log.Notifications(FormWindow(), EN_CHANGE), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, EditSetSameText, testing::ValuesIn(SameTextCases), TRowName());

// SetText of anything else: the box shows it, through one WM_SETTEXT.
struct TOtherTextCase {
  const char* Name;
  const char* Typed;  // keys typed over the whole text first, or null
  const char* Text;
};

void PrintTo(const TOtherTextCase& row, std::ostream* out) { *out << row.Name; }

const TOtherTextCase OtherTextCases[] = {
    {"NewText", nullptr, "4"},
    {"SameLettersInOtherCase", nullptr, "edit1"},
    {"WithATrailingSpace", nullptr, "Edit1 "},
    {"Empty", nullptr, ""},
    {"TheLoadedTextOverWhatTheUserTyped", "42", "Edit1"},
};

class EditSetOtherText : public TFormTest, public testing::WithParamInterface<TOtherTextCase> {};

TEST_P(EditSetOtherText, ReplacesIt) {
  const TOtherTextCase& row = GetParam();
  if (row.Typed) {
    for (const char* key = row.Typed; *key; ++key) Press(static_cast<WORD>(*key));
    Settle();
    ASSERT_EQ(Form->Edit1->Text(), row.Typed);
  }
  TMessageLog log({WM_SETTEXT, WM_COMMAND});

  Form->Edit1->SetText(row.Text);
  Settle();

  EXPECT_EQ(Form->Edit1->Text(), row.Text);
  EXPECT_EQ(log.Count(HandleOf(Form->Edit1), WM_SETTEXT), 1);
  EXPECT_EQ(log.Notifications(FormWindow(), EN_CHANGE), 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, EditSetOtherText, testing::ValuesIn(OtherTextCases), TRowName());

}  // namespace
}  // namespace test_win32
