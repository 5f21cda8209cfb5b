// The application's error box: its text and title rules, and an exception
// from a click that reaches it while the loop goes on.

#include <atomic>
#include <ostream>
#include <string>
#include <thread>

#include "tests/windows/vcl/Desktop.h"
#include "vcl/core/SysUtils.h"

namespace test_win32 {
namespace {

using namespace std::chrono_literals;

// Both rule suites use this row: From is the message for one and the program's file name for the
// other, and To is the result expected.
struct TTextCase {
  const char* Name;
  const char* From;
  const char* To;
};

// A failing row shows as its name.
void PrintTo(const TTextCase& row, std::ostream* out) { *out << row.Name; }

// The rule is a plain function from string to string, so the suite makes do without the form that
// TFormTest gives.
class ErrorBoxTextRule : public testing::TestWithParam<TTextCase> {};

// The last character is compared with the full stop, 0x2E. A slash (0x2F) is above it, so "x/"
// becomes "x/."; a hyphen (0x2D) is below, so "x-" stays. A text that already ends in a full stop
// gets no second one, and an empty text stays empty.
TEST_P(ErrorBoxTextRule, AddsAFullStopOnlyAfterACharacterAboveIt) {
  EXPECT_EQ(ErrorBoxText(GetParam().From), GetParam().To);
}

// The "caf" row guards the comparison's signedness: its last byte, 0xA9, is 169 as an unsigned
// char but -87 as a signed one, which would count as below the full stop.
INSTANTIATE_TEST_SUITE_P(
    Rows, ErrorBoxTextRule,
    testing::Values(
        TTextCase{"Letter", "x", "x."}, TTextCase{"FullStop", "x.", "x."},
        TTextCase{"ExclamationMark", "x!", "x!"}, TTextCase{"ClosingParenthesis", "x)", "x)"},
        TTextCase{"Empty", "", ""}, TTextCase{"CommaIsBelowTheFullStop", "x,", "x,"},
        TTextCase{"HyphenIsBelowTheFullStop", "x-", "x-"},
        TTextCase{"SlashIsJustAboveTheFullStop", "x/", "x/."}, TTextCase{"Space", "x ", "x "},
        TTextCase{"Digit", "x9", "x9."}, TTextCase{"QuestionMarkIsAboveTheFullStop", "x?", "x?."},
        TTextCase{"NonAsciiLastByteCountsAsAbove", "caf\xC3\xA9", "caf\xC3\xA9."},
        TTextCase{"TheTimerError", "Not enough timers available", "Not enough timers available."}),
    TRowName());

class ApplicationTitleRule : public testing::TestWithParam<TTextCase> {};

// The folder has to go before the search for a full stop: in "C:\My.Games\DICE.EXE" the first one
// belongs to the folder. What is left, "DICE", keeps its first letter and has the rest put in
// lower case, giving "Dice".
TEST_P(ApplicationTitleRule, IsTheFileNameToItsFirstFullStopFirstLetterAsItIs) {
  EXPECT_EQ(ApplicationTitle(GetParam().From), GetParam().To);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ApplicationTitleRule,
    testing::Values(TTextCase{"UpperCase", "DICE.EXE", "Dice"},
                    TTextCase{"CutAtTheFirstFullStop", "my.dice.exe", "my"},
                    TTextCase{"FirstLetterKeepsItsCase", "dICE.exe", "dice"},
                    TTextCase{"BackslashPath", "C:\\Apps\\Roll.Exe", "Roll"},
                    TTextCase{"NoExtension", "ROLLER", "Roller"},
                    TTextCase{"ForwardSlashPath", "C:/Games/DICE.EXE", "Dice"},
                    TTextCase{"FolderWithAFullStop", "C:\\My.Games\\DICE.EXE", "Dice"},
                    TTextCase{"DriveWithNoFolder", "D:DICE.EXE", "Dice"},
                    TTextCase{"DigitsStayAsTheyAre", "C:\\Apps\\DICE2.EXE", "Dice2"}),
    TRowName());

// What a user sees of a message box, read from a second thread while the
// box holds the first one in its own loop; then it presses Enter on it.
class TErrorBoxWatcher {
 public:
  // The capture calls GetCurrentThreadId while still on the constructing thread, so owner is the
  // thread that will show the box, not the watcher's own.
  TErrorBoxWatcher() : FThread([this, owner = GetCurrentThreadId()] { Watch(owner); }) {}
  // The watching thread writes to this object's members, so they must outlive it. The join also
  // runs when a failed ASSERT leaves the scope early.
  ~TErrorBoxWatcher() { FThread.join(); }
  // A copy is ruled out because the running thread holds this object's address.
  TErrorBoxWatcher(const TErrorBoxWatcher&) = delete;
  TErrorBoxWatcher& operator=(const TErrorBoxWatcher&) = delete;

  // FDone is atomic and set after the last result is written, so a caller that sees true here can
  // read the plain fields without a lock.
  bool Done() const { return FDone; }

  // Valid once Done.
  bool Found = false;
  HWND Owner = nullptr;
  std::string Caption;
  std::string Text;
  HICON Icon = nullptr;
  int Buttons = 0;  // visible ones
  // Holds the id of the last visible button read, so it says something definite just when Buttons
  // is 1.
  int ButtonId = 0;
  // Stays false if the box outlives the wait after Enter, even when the IDOK posted then closes
  // it.
  bool ClosedByEnter = false;

 private:
  // The buffer has one place more than the text, for the null that GetWindowTextW writes; the
  // resize to the returned count drops it again. "OK" takes 3 places and ends as 2.
  static std::string TextOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return Narrow(text);
  }

  static std::string ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return Narrow(name);
  }

  // A callback for EnumThreadWindows: FALSE ends the search at the first match. #32770 is the
  // system's class for dialogs, message boxes included. A box not yet visible is passed over and
  // found on a later poll.
  static BOOL CALLBACK IsBox(HWND window, LPARAM found) {
    if (ClassOf(window) != "#32770" || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }

  static HWND FindBox(DWORD thread) {
    HWND found = nullptr;
    // The return value is no guide here, as it is FALSE too when the callback stops the search;
    // found tells the outcome.
    EnumThreadWindows(thread, IsBox, reinterpret_cast<LPARAM>(&found));
    return found;
  }

  // Runs on the watcher's thread while the box is open. It walks the box's direct children and
  // sorts them by window class: statics give the icon and the text, buttons are counted.
  void Read(HWND box) {
    Owner = GetWindow(box, GW_OWNER);
    Caption = TextOf(box);
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (!IsWindowVisible(child)) continue;
      const std::string kind = ClassOf(child);
      if (kind == "Static") {
        // The mask leaves the static's kind alone, so that other style bits do not spoil the
        // comparison.
        if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
          Icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
        } else if (!TextOf(child).empty()) {
          Text = TextOf(child);
        }
      } else if (kind == "Button") {
        ++Buttons;
        ButtonId = GetDlgCtrlID(child);
      }
    }
  }

  // The box is read before Enter is pressed, since its windows are gone afterwards. If no box
  // turns up, Found stays false and FDone is still set, so the test fails at once instead of using
  // up its own wait.
  void Watch(DWORD thread) {
    HWND box = nullptr;
    // These 10 s and the 3 s for closing make 13 s, which is under the 15 s that the test waits
    // for Done.
    const auto end = Clock::now() + 10s;
    while (!(box = FindBox(thread)) && Clock::now() < end) std::this_thread::sleep_for(10ms);
    if (box) {
      Found = true;
      Read(box);
      Press(VK_RETURN);
      const auto closing = Clock::now() + 3s;
      while (IsWindow(box) && Clock::now() < closing) std::this_thread::sleep_for(10ms);
      ClosedByEnter = !IsWindow(box);
      // Let the test go on either way.
      if (!ClosedByEnter) PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    FDone = true;
  }

  std::atomic<bool> FDone = false;
  // Declared last because members are initialized in order of declaration: the thread starts once
  // FDone and the results above have their initial values.
  std::thread FThread;
};

// How a user clicks the button whose handler throws.
struct TClickCase {
  const char* Name;
  const char* FocusBefore;
  void (*Click)(TTestForm& form);
};

void PrintTo(const TClickCase& row, std::ostream* out) { *out << row.Name; }

// The focus fits the way of clicking: Space needs it on bGo itself, while Enter and Alt+G reach
// bGo from an edit box.
const TClickCase ClickCases[] = {
    {"ByMouse", "Edit1", [](TTestForm& form) { ClickAt(CenterOf(HandleOf(form.bGo))); }},
    {"ByAccelerator", "Edit1", [](TTestForm&) { Press('G', {VK_MENU}); }},
    {"ByEnter", "Edit2", [](TTestForm&) { Press(VK_RETURN); }},
    {"BySpace", "bGo", [](TTestForm&) { Press(VK_SPACE); }},
};

class ErrorFromAClick : public TFormTest, public testing::WithParamInterface<TClickCase> {};

TEST_P(ErrorFromAClick, ShowsInTheErrorBoxAndTheLoopGoesOn) {
  const TClickCase& row = GetParam();
  Focus(Control(row.FocusBefore));
  Form->GoError = "The die fell off the table";
  {
    // The watcher must be running before the click, because the box keeps this thread in its own
    // loop until somebody closes it.
    TErrorBoxWatcher box;
    row.Click(*Form);
    ASSERT_TRUE(PumpUntil([&] { return box.Done(); }, 15s));

    ASSERT_TRUE(box.Found) << "no error box appeared";
    EXPECT_EQ(box.Owner, FormWindow()) << "the box should belong to the main form";
    EXPECT_EQ(box.Caption, Application->Title());
    EXPECT_FALSE(box.Caption.empty());
    // GoError ends in a letter, so the box shows it with a full stop added.
    EXPECT_EQ(box.Text, "The die fell off the table.");
    // Handles can be compared because LoadIcon gives the same shared handle for a system icon.
    EXPECT_EQ(box.Icon, LoadIconA(nullptr, IDI_ERROR)) << "not the system's error icon";
    EXPECT_EQ(box.Buttons, 1);
    EXPECT_EQ(box.ButtonId, IDOK);
    EXPECT_TRUE(box.ClosedByEnter) << "Enter did not close the box";
  }
  // The click whose handler threw is counted too, which is why the second one below waits for 2.
  EXPECT_EQ(Form->GoClicks, 1);

  // With the text still set, the second click would raise another box, and there is no watcher now
  // to close it.
  Form->GoError.clear();
  Settle();
  Focus(Control(row.FocusBefore));
  row.Click(*Form);
  EXPECT_TRUE(PumpUntil([&] { return Form->GoClicks == 2; }, 3s))
      << "after the error box a second click did not reach the handler";
  EXPECT_TRUE(IsWindowVisible(FormWindow()));
}

INSTANTIATE_TEST_SUITE_P(Rows, ErrorFromAClick, testing::ValuesIn(ClickCases), TRowName());

}  // namespace
}  // namespace test_win32
