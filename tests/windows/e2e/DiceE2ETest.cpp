// The shipped program, started as a user starts it and driven by real keys
// and clicks. Every observation is made from outside its process.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/windows/e2e/DiceApp.h"

namespace e2e {
namespace {

const std::string Dice = DICE_EXE;

// The 21 pairs of a first roll that runs its course.
const std::vector<Pair> FirstRoll = {
    {"1", "1"}, {"6", "2"}, {"2", "5"}, {"2", "1"}, {"3", "3"}, {"1", "3"}, {"1", "6"},
    {"1", "2"}, {"6", "3"}, {"5", "2"}, {"5", "6"}, {"5", "2"}, {"1", "2"}, {"3", "2"},
    {"5", "2"}, {"3", "1"}, {"6", "2"}, {"5", "6"}, {"3", "6"}, {"5", "1"}, {"1", "1"}};

// ---------------------------------------------------------------------------
// At launch

using LaunchTest = DiceTest;

TEST_F(LaunchTest, ShowsTheFormAsLaidOutWithTheFocusInDie1) {
  ASSERT_NO_FATAL_FAILURE(Launch(Dice));
  EXPECT_EQ(TextOf(w.form), "Form1");
  EXPECT_EQ(ScreenBox(w.form), FormBox);
  EXPECT_FALSE(IsZoomed(w.form));
  EXPECT_FALSE(IsIconic(w.form));
  for (const auto& c : FormLayout) {
    SCOPED_TRACE(c.name);
    const HWND control = w.*c.handle;
    EXPECT_EQ(GetParent(control), w.form);
    EXPECT_TRUE(IsWindowVisible(control));
    EXPECT_EQ(BoxInClient(control, w.form), c.box);
  }
  EXPECT_EQ(Children(w.form).size(), FormLayout.size()) << "the form holds other windows too";

  ASSERT_NO_FATAL_FAILURE(AwaitFocusOn(w.die1, "Die1"));
  EXPECT_EQ(SelectionOf(w.die1), std::make_pair(DWORD{0}, DWORD{4})) << "all of \"Die1\" selected";
  EXPECT_EQ(FocusOf(w.form).active, w.form);
}

TEST_F(LaunchTest, ApplicationWindowIsTitledDiceAndOwnsTheForm) {
  ASSERT_NO_FATAL_FAILURE(Launch(Dice));
  EXPECT_EQ(TextOf(w.app), "Dice");
  EXPECT_EQ(GetWindow(w.form, GW_OWNER), w.app);
}

// A keyboard user sees where Enter and Space go: Tab onto Start draws its
// focus rectangle. Windows hides such cues until the keyboard is used, so the
// Tab itself must bring them; the library never turns them off.
TEST_F(LaunchTest, TabOntoStartDrawsItsFocusRectangle) {
  ASSERT_NO_FATAL_FAILURE(LaunchReady(Dice));
  const Box button = ScreenBox(w.start);
  ASSERT_TRUE(Settle(w.form));
  const std::vector<COLORREF> unfocused = CaptureScreen(button);
  Press(VK_TAB);
  Press(VK_TAB);
  ASSERT_NO_FATAL_FAILURE(AwaitFocusOn(w.start, "bStart"));
  ASSERT_TRUE(Settle(w.form));
  // The button repaints once it has the focus; give a loaded machine time.
  std::size_t changed = 0;
  WaitUntil(
      [&] {
        const std::vector<COLORREF> focused = CaptureScreen(button);
        changed = 0;
        for (std::size_t i = 0; i < focused.size() && i < unfocused.size(); ++i) {
          changed += focused[i] != unfocused[i];
        }
        return changed >= 20;
      },
      milliseconds(2000));
  EXPECT_GE(changed, 20u) << "Start with the focus looks as it did without it: " << changed
                          << " of its pixels changed";
}

// The program's own icon, read from its file, at the size of a caption's.
class IconTest : public DiceTest {
 protected:
  void SetUp() override {
    module = LoadLibraryExA(WindowsPath(Dice).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(module) << "cannot read " << Dice << ": error " << GetLastError();
    // Its small picture, or its large one made small: a window given only
    // the large icon shows that.
    for (const int picture : {size, GetSystemMetrics(SM_CXICON)}) {
      icons.push_back(
          static_cast<HICON>(LoadImageA(module, "MAINICON", IMAGE_ICON, picture, picture, 0)));
      ASSERT_TRUE(icons.back()) << "no icon MAINICON of " << picture << " pixels in " << Dice;
    }
  }
  void TearDown() override {
    DiceTest::TearDown();
    for (HICON icon : icons)
      if (icon) DestroyIcon(icon);
    if (module) FreeLibrary(module);
  }
  // Waits a while for window's caption to show the icon at its left end.
  bool CaptionShowsIcon(HWND window) {
    return WaitUntil(
        [&] {
          const Box box = ScreenBox(window);
          const int caption = GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME);
          const Box left = {box.left, box.top, std::min(box.width, 3 * size),
                            std::min(box.height, caption)};
          return std::any_of(icons.begin(), icons.end(),
                             [&](HICON icon) { return ShowsIcon(left, icon, size); });
        },
        milliseconds(2000));
  }
  const int size = GetSystemMetrics(SM_CXSMICON);
  HMODULE module = nullptr;
  std::vector<HICON> icons;
};

TEST_F(IconTest, TheFormsCaptionShowsTheProgramsIcon) {
  ASSERT_NO_FATAL_FAILURE(Launch(Dice));
  EXPECT_TRUE(CaptionShowsIcon(w.form)) << "the form's caption shows another icon";
}

// The application window carries the taskbar button; minimized, Wine's
// desktop shows it as a caption of its own.
TEST_F(IconTest, TheMinimizedApplicationWindowShowsTheProgramsIcon) {
  ASSERT_NO_FATAL_FAILURE(Launch(Dice, SW_SHOWMINNOACTIVE));
  EXPECT_TRUE(CaptionShowsIcon(w.app)) << "the application window shows another icon";
}

// ---------------------------------------------------------------------------
// Keys and clicks: what starts a roll and what does not

enum class Where { Die1, Die2, Button };

struct InputCase {
  const char* name;
  Where focus;  // reached from Die1 by Tab
  std::function<void(const DiceWindows&)> send;
  bool rolls;
  Pair textsAfter;  // when it starts nothing
};
void PrintTo(const InputCase& row, std::ostream* out) { *out << row.name; }

std::function<void(const DiceWindows&)> Keys(WORD key, std::vector<WORD> modifiers = {}) {
  return [=](const DiceWindows&) { Press(key, modifiers); };
}

void ClickStart(const DiceWindows& w) {
  EXPECT_TRUE(ClickButton(w.start)) << "the press did not push bStart in";
}

const InputCase InputCases[] = {
    {"EnterInDie1StartsARoll", Where::Die1, Keys(VK_RETURN), true, {}},
    {"EnterInDie2StartsARoll", Where::Die2, Keys(VK_RETURN), true, {}},
    {"EnterOnTheButtonStartsARoll", Where::Button, Keys(VK_RETURN), true, {}},
    {"AltSmallSInDie1StartsARoll", Where::Die1, Keys('S', {VK_MENU}), true, {}},
    {"AltCapitalSInDie1StartsARoll", Where::Die1, Keys('S', {VK_MENU, VK_SHIFT}), true, {}},
    {"AltSmallSInDie2StartsARoll", Where::Die2, Keys('S', {VK_MENU}), true, {}},
    {"AltCapitalSInDie2StartsARoll", Where::Die2, Keys('S', {VK_SHIFT, VK_MENU}), true, {}},
    {"ClickOnTheButtonStartsARoll", Where::Die1, ClickStart, true, {}},
    {"SpaceOnTheButtonStartsARoll", Where::Button, Keys(VK_SPACE), true, {}},
    {"SmallSOnTheButtonStartsARoll", Where::Button, Keys('S'), true, {}},
    {"CapitalSOnTheButtonStartsARoll", Where::Button, Keys('S', {VK_SHIFT}), true, {}},
    {"ShiftEnterInDie1StartsNothing", Where::Die1, Keys(VK_RETURN, {VK_SHIFT}), false, AtLaunch},
    {"ShiftEnterInDie2StartsNothing", Where::Die2, Keys(VK_RETURN, {VK_SHIFT}), false, AtLaunch},
    {"ShiftEnterOnTheButtonStartsNothing", Where::Button, Keys(VK_RETURN, {VK_SHIFT}), false,
     AtLaunch},
    {"CtrlEnterInDie1StartsNothing", Where::Die1, Keys(VK_RETURN, {VK_CONTROL}), false, AtLaunch},
    {"CtrlEnterInDie2StartsNothing", Where::Die2, Keys(VK_RETURN, {VK_CONTROL}), false, AtLaunch},
    {"AltEnterInDie1StartsNothing", Where::Die1, Keys(VK_RETURN, {VK_MENU}), false, AtLaunch},
    {"AltEnterOnTheButtonStartsNothing", Where::Button, Keys(VK_RETURN, {VK_MENU}), false,
     AtLaunch},
    {"EscapeInDie1StartsNothing", Where::Die1, Keys(VK_ESCAPE), false, AtLaunch},
    {"EscapeOnTheButtonStartsNothing", Where::Button, Keys(VK_ESCAPE), false, AtLaunch},
    {"CapitalSInDie1IsTypedAndStartsNothing",
     Where::Die1,
     Keys('S', {VK_SHIFT}),
     false,
     {"S", "Die2"}},
    {"SmallSInDie2IsTypedAndStartsNothing", Where::Die2, Keys('S'), false, {"Die1", "s"}},
};

class InputTest : public DiceTest, public testing::WithParamInterface<InputCase> {};

TEST_P(InputTest, Case) {
  const InputCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(LaunchReady(Dice));
  if (c.focus != Where::Die1) {
    Press(VK_TAB);
    ASSERT_NO_FATAL_FAILURE(AwaitFocusOn(w.die2, "Die2 after one Tab"));
  }
  if (c.focus == Where::Button) {
    Press(VK_TAB);
    ASSERT_NO_FATAL_FAILURE(AwaitFocusOn(w.start, "bStart after two Tabs"));
  }

  PairWatch log(w.die1, w.die2);
  ASSERT_EQ(log.Shown(), AtLaunch);
  c.send(w);
  if (c.rolls) {
    ASSERT_TRUE(log.PollUntil([&] { return log.Count() > 0; }, RollStartsWithin))
        << "no roll began";
    EXPECT_EQ(log.Pairs().front(), FirstRoll.front());
    return;
  }

  log.PollFor(Still);
  // Text typed into a box is the only change allowed.
  std::vector<Pair> typed;
  if (c.textsAfter != AtLaunch) typed.push_back(c.textsAfter);
  EXPECT_EQ(log.Pairs(), typed);
  ASSERT_TRUE(program.Running()) << "the program ended";
  EXPECT_TRUE(IsWindowVisible(w.form)) << "the form closed";

  // The window took that key and still takes the next: Enter now rolls.
  const std::size_t before = log.Count();
  ASSERT_TRUE(BringToFront(w.form));
  Press(VK_RETURN);
  EXPECT_TRUE(log.PollUntil([&] { return log.Count() > before; }, RollStartsWithin))
      << "Enter afterwards started no roll";
}

INSTANTIATE_TEST_SUITE_P(, InputTest, testing::ValuesIn(InputCases), RowName());

// ---------------------------------------------------------------------------
// The roll

class RollTest : public DiceTest {
 protected:
  // Launches the program and presses Enter in Die1, watching the boxes from
  // just before the key.
  void LaunchAndStart() {
    ASSERT_NO_FATAL_FAILURE(LaunchReady(Dice));
    log.emplace(w.die1, w.die2);
    Press(VK_RETURN);
    started = Clock::now();
    ASSERT_TRUE(log->PollUntil([&] { return log->Count() > 0; }, RollStartsWithin))
        << "Enter started no roll";
  }
  // Polls until the boxes have stood still for a second, the end of a roll.
  void AwaitRollEnd() {
    ASSERT_TRUE(log->PollUntilQuiet(Still, RollEndsWithin))
        << "the boxes still change after " << RollEndsWithin.count() << " ms; "
        << Describe(log->Pairs());
  }
  std::optional<PairWatch> log;
  Clock::time_point started;
};

TEST_F(RollTest, FirstRollShowsTheFixedPairsThenStandsStillAndTheNextGoesOn) {
  ASSERT_NO_FATAL_FAILURE(LaunchAndStart());
  ASSERT_NO_FATAL_FAILURE(AwaitRollEnd());
  EXPECT_EQ(log->Rolled(), FirstRoll);
  const double last = SecondsBetween(started, log->LastChange());
  EXPECT_GE(last, 1.6) << "the last pair came too early";
  EXPECT_LE(last, 3.5) << "the last pair came too late";

  // The next roll continues the sequence where this one stopped.
  const std::size_t firstRoll = log->Rolled().size(), seen = log->Count();
  Press(VK_RETURN);
  ASSERT_TRUE(log->PollUntil([&] { return log->Count() > seen; }, RollStartsWithin))
      << "a second Start started no roll";
  ASSERT_NO_FATAL_FAILURE(AwaitRollEnd());
  const auto changes = log->Rolled();
  const std::vector<Pair> second(changes.begin() + static_cast<std::ptrdiff_t>(firstRoll),
                                 changes.end());
  const auto dealt = DealtPairs(2 * PairsPerRoll);
  EXPECT_EQ(second.front(), Pair("4", "1"));
  EXPECT_EQ(second, Visible({dealt.begin() + PairsPerRoll, dealt.end()}));
}

TEST_F(RollTest, TicksOfARollComeAMedianOf100MsApart) {
  ASSERT_NO_FATAL_FAILURE(LaunchAndStart());
  ASSERT_NO_FATAL_FAILURE(AwaitRollEnd());
  const auto& changes = log->Changes();
  ASSERT_EQ(log->Rolled(), FirstRoll);
  // A loaded machine delays single ticks; the median stays with the period.
  std::vector<double> intervals;
  for (std::size_t i = 1; i < changes.size(); ++i)
    intervals.push_back(1000 * SecondsBetween(changes[i - 1].seen, changes[i].seen));
  std::vector<double> sorted = intervals;
  std::sort(sorted.begin(), sorted.end());
  const double median = (sorted[sorted.size() / 2 - 1] + sorted[sorted.size() / 2]) / 2;
  std::string all;
  for (double ms : intervals) all += " " + std::to_string(static_cast<int>(ms));
  EXPECT_NEAR(median, 100, 10) << "median " << median << " ms of the intervals, in ms:" << all;
}

// Where in the timer's beat of 100 ms changes came, from -50 to 50 ms off the
// beat of the first: the median, which late ticks on a loaded machine leave
// where it was.
double Phase(const std::vector<PairWatch::Change>& changes, std::size_t from, std::size_t to) {
  std::vector<double> offsets;
  for (std::size_t i = from; i < to; ++i) {
    const double ms = 1000 * SecondsBetween(changes[0].seen, changes[i].seen);
    offsets.push_back(std::fmod(std::fmod(ms + 50, 100) + 100, 100) - 50);
  }
  std::sort(offsets.begin(), offsets.end());
  return offsets[offsets.size() / 2];
}

TEST_F(RollTest, StartDuringARollGoesOnFor21PairsFromTheNextTickWithoutAPause) {
  ASSERT_NO_FATAL_FAILURE(LaunchAndStart());
  ASSERT_TRUE(log->PollUntil([&] { return log->Rolled().size() >= 5; }, RollEndsWithin));
  // Halfway through the beat: were the period begun anew by this Start, the
  // ticks after it would come half a beat off those before.
  const auto fifth = log->LastChange();
  log->PollUntil([&] { return Clock::now() - fifth >= milliseconds(50); }, milliseconds(100));
  const std::size_t before = log->Rolled().size(), seen = log->Count();
  Press(VK_RETURN);
  ASSERT_NO_FATAL_FAILURE(AwaitRollEnd());

  // 26 pairs when Start came after the fifth; the 22nd and 23rd are both
  // (4,1), which shows as one change.
  EXPECT_EQ(log->Rolled(), Visible(DealtPairs(before + PairsPerRoll)))
      << "Start came after pair " << before;
  const auto& changes = log->Changes();
  ASSERT_GT(changes.size(), seen + 5);
  const double was = Phase(changes, 0, seen), is = Phase(changes, seen, changes.size());
  const double shift = std::abs(is - was);
  EXPECT_LT(std::min(shift, 100 - shift), 25)
      << "the ticks after Start keep another beat: " << is << " ms off it, against " << was
      << " ms before; the period began anew at Start, or the roll paused";
}

TEST_F(RollTest, TextTypedDuringARollIsReplacedAtTheNextTick) {
  ASSERT_NO_FATAL_FAILURE(LaunchAndStart());
  ASSERT_TRUE(log->PollUntil([&] { return log->Rolled().size() >= 3; }, RollEndsWithin));
  ASSERT_NO_FATAL_FAILURE(AwaitFocusOn(w.die1, "Die1"));
  Press('X');
  ASSERT_NO_FATAL_FAILURE(AwaitRollEnd());

  auto changes = log->Rolled();
  ASSERT_GT(changes.size(), 4u);
  EXPECT_NE(changes[3].first.find('x'), std::string::npos)
      << "the x typed after the third pair is not seen: " << Describe(changes);
  EXPECT_EQ(changes[3].second, FirstRoll[2].second);
  changes.erase(changes.begin() + 3);
  EXPECT_EQ(changes, FirstRoll) << "the typed text was not replaced at the next tick";
}

TEST_F(RollTest, ARepeatedFaceLeavesTheBoxAndItsSelectionAlone) {
  ASSERT_NO_FATAL_FAILURE(LaunchAndStart());
  // Pairs 6 to 8 are (1,3), (1,6), (1,2): Die1 stays "1" for two ticks.
  ASSERT_TRUE(log->PollUntil([&] { return log->Rolled().size() >= 6; }, RollEndsWithin));
  // Back into Die1 by the keyboard, which selects its whole text.
  Press(VK_TAB);
  Press(VK_TAB, {VK_SHIFT});
  const auto allOfDie1 = std::make_pair(DWORD{0}, DWORD{1});
  ASSERT_TRUE(log->PollUntil([&] { return SelectionOf(w.die1) == allOfDie1; }, RollStartsWithin))
      << "Shift+Tab did not select all of Die1";
  ASSERT_TRUE(log->PollUntil([&] { return log->Rolled().size() >= 8; }, RollEndsWithin));
  EXPECT_EQ(SelectionOf(w.die1), allOfDie1) << "Die1 was rewritten with the face it showed";
  // A new face does rewrite it, which shows that the check above can tell.
  ASSERT_TRUE(log->PollUntil([&] { return log->Rolled().size() >= 9; }, RollEndsWithin));
  EXPECT_NE(SelectionOf(w.die1), allOfDie1);
  ASSERT_NO_FATAL_FAILURE(AwaitRollEnd());
  EXPECT_EQ(log->Rolled(), FirstRoll);
}

TEST_F(RollTest, TextTypedAfterARollStaysUntilTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(LaunchAndStart());
  ASSERT_NO_FATAL_FAILURE(AwaitRollEnd());
  ASSERT_EQ(log->Rolled(), FirstRoll);

  Press(VK_TAB);
  ASSERT_NO_FATAL_FAILURE(AwaitFocusOn(w.die2, "Die2"));
  Press('X');  // replaces the selected text, as Tab selects all
  log->PollFor(Still + milliseconds(200));
  auto changes = log->Rolled();
  EXPECT_EQ(std::vector<Pair>(changes.begin() + PairsPerRoll, changes.end()),
            std::vector<Pair>{Pair("1", "x")});

  Press(VK_RETURN);
  ASSERT_TRUE(log->PollUntil([&] { return log->Shown().second != "x"; }, RollStartsWithin))
      << "a new Start did not replace the typed text";
  EXPECT_EQ(log->Shown(), DealtPairs(PairsPerRoll + 1).back());
}

// ---------------------------------------------------------------------------
// Enlarging the window

struct ResizeCase {
  const char* name;
  std::function<void(HWND form)> enlarge;
};
void PrintTo(const ResizeCase& row, std::ostream* out) { *out << row.name; }

const ResizeCase ResizeCases[] = {
    {"MoveWindowTo800x600LeavesEveryControlInPlace",
     [](HWND form) { MoveWindow(form, 40, 30, 800, 600, TRUE); }},
    {"SetWindowPosWiderAndTallerLeavesEveryControlInPlace",
     [](HWND form) { SetWindowPos(form, nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER); }},
    {"MaximizeLeavesEveryControlInPlace",
     [](HWND form) { PostMessageA(form, WM_SYSCOMMAND, SC_MAXIMIZE, 0); }},
};

class ResizeTest : public DiceTest, public testing::WithParamInterface<ResizeCase> {};

TEST_P(ResizeTest, Case) {
  ASSERT_NO_FATAL_FAILURE(Launch(Dice));
  GetParam().enlarge(w.form);
  ASSERT_TRUE(WaitUntil(
      [&] {
        const Box now = ScreenBox(w.form);
        return now.width > FormBox.width && now.height > FormBox.height;
      },
      milliseconds(2000)))
      << "the form did not grow: " << ScreenBox(w.form);
  // Let the form handle whatever the size change posted.
  ASSERT_TRUE(Settle(w.form)) << "the form does not repaint";
  for (const auto& c : FormLayout) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BoxInClient(w.*c.handle, w.form), c.box);
  }
}

INSTANTIATE_TEST_SUITE_P(, ResizeTest, testing::ValuesIn(ResizeCases), RowName());

// ---------------------------------------------------------------------------
// The launch's show command

struct ShowCase {
  const char* name;
  std::optional<WORD> show;
  enum { Normal, Maximized, Minimized } expect;
};
void PrintTo(const ShowCase& row, std::ostream* out) { *out << row.name; }

const ShowCase ShowCases[] = {
    {"NoShowCommandShowsTheFormNormally", std::nullopt, ShowCase::Normal},
    {"ShowNormalShowsTheFormNormally", SW_SHOWNORMAL, ShowCase::Normal},
    {"ShowMinimizedWithActivationShowsTheFormNormally", SW_SHOWMINIMIZED, ShowCase::Normal},
    {"ShowMaximizedMaximizesTheForm", SW_SHOWMAXIMIZED, ShowCase::Maximized},
    {"ShowMinNoActiveLeavesOnlyTheMinimizedApplication", SW_SHOWMINNOACTIVE, ShowCase::Minimized},
};

class ShowTest : public DiceTest, public testing::WithParamInterface<ShowCase> {};

TEST_P(ShowTest, Case) {
  const ShowCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Launch(Dice, c.show));
  if (c.expect == ShowCase::Minimized) {
    EXPECT_TRUE(IsIconic(w.app));
    // Nothing shows the form later either.
    EXPECT_FALSE(WaitUntil([&] { return IsWindowVisible(w.form) != 0; }, milliseconds(300)));
    return;
  }
  EXPECT_TRUE(IsWindowVisible(w.form));
  EXPECT_EQ(IsZoomed(w.form) != 0, c.expect == ShowCase::Maximized);
  EXPECT_FALSE(IsIconic(w.form));
  EXPECT_FALSE(IsIconic(w.app));
}

INSTANTIATE_TEST_SUITE_P(, ShowTest, testing::ValuesIn(ShowCases), RowName());

// ---------------------------------------------------------------------------
// A launcher or task switcher at the application window, the process's first
// visible unowned one: what it restores or activates is the form, with the
// focus back in its control and the keys going there.

struct LauncherCase {
  const char* name;
  enum { Shown, MinimizedByItsTitleBar, LaunchedMinimized } before;
  std::function<void(HWND app)> bringBack;
};
void PrintTo(const LauncherCase& row, std::ostream* out) { *out << row.name; }

const LauncherCase LauncherCases[] = {
    {"RestoreOfTheMinimizedApplicationWindowShowsTheForm", LauncherCase::MinimizedByItsTitleBar,
     [](HWND app) { ShowWindow(app, SW_RESTORE); }},
    {"SwitchToTheMinimizedApplicationWindowShowsTheForm", LauncherCase::MinimizedByItsTitleBar,
     [](HWND app) { SwitchToThisWindow(app, TRUE); }},
    {"RestoreOfTheApplicationWindowLaunchedMinimizedShowsTheForm", LauncherCase::LaunchedMinimized,
     [](HWND app) { ShowWindow(app, SW_RESTORE); }},
    {"ForegroundToTheApplicationWindowActivatesTheForm", LauncherCase::Shown,
     [](HWND app) { SetForegroundWindow(app); }},
    {"SwitchToTheApplicationWindowActivatesTheForm", LauncherCase::Shown,
     [](HWND app) { SwitchToThisWindow(app, TRUE); }},
};

class LauncherTest : public DiceTest, public testing::WithParamInterface<LauncherCase> {};

TEST_P(LauncherTest, Case) {
  const LauncherCase& c = GetParam();
  if (c.before == LauncherCase::LaunchedMinimized) {
    ASSERT_NO_FATAL_FAILURE(Launch(Dice, SW_SHOWMINNOACTIVE));
  } else {
    ASSERT_NO_FATAL_FAILURE(LaunchReady(Dice));
  }
  if (c.before == LauncherCase::MinimizedByItsTitleBar) {
    PostMessageA(w.form, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(
        WaitUntil([&] { return IsIconic(w.app) && !IsWindowVisible(w.form); }, milliseconds(3000)))
        << "SC_MINIMIZE did not minimize the program";
  }
  c.bringBack(w.app);
  EXPECT_TRUE(WaitUntil(
      [&] {
        const Focus now = FocusOf(w.form);
        return IsWindowVisible(w.form) && !IsIconic(w.app) && now.active == w.form &&
               now.focus == w.die1;
      },
      milliseconds(3000)))
      << "the form is " << (IsWindowVisible(w.form) ? "shown" : "hidden") << ", the active window "
      << (FocusOf(w.form).active == w.app ? "the application window" : "another")
      << ", the focus on " << FocusName();
  EXPECT_EQ(ScreenBox(w.form), FormBox);

  // The keys go to the form: typed text into Die1, Enter rolls.
  PairWatch log(w.die1, w.die2);
  Press('X', {VK_SHIFT});
  EXPECT_TRUE(log.PollUntil([&] { return log.Shown().first == "X"; }, milliseconds(2000)))
      << "a typed X did not reach Die1, which shows \"" << log.Shown().first << "\"";
  Press(VK_RETURN);
  EXPECT_TRUE(log.PollUntil([&] { return log.Shown().second != "Die2"; }, RollStartsWithin))
      << "Enter started no roll";
}

INSTANTIATE_TEST_SUITE_P(, LauncherTest, testing::ValuesIn(LauncherCases), RowName());

// ---------------------------------------------------------------------------
// The application title, from the executable's file name

struct TitleCase {
  const char* name;
  const char* fileName;
  const char* title;
};
void PrintTo(const TitleCase& row, std::ostream* out) { *out << row.name; }

const TitleCase TitleCases[] = {
    {"UpperCaseNameKeepsOnlyItsFirstCapital", "DICE.EXE", "Dice"},
    {"SmallFirstLetterStaysSmall", "dICE.EXE", "dice"},
    {"NameIsCutAtItsFirstFullStop", "Dice.Copy.exe", "Dice"},
    {"InnerCapitalsGoSmall", "TwoDice.exe", "Twodice"},
    // In the ANSI code page (1252 under this Wine), as the helpers read and
    // write names: capital umlauts go small, a first one stays.
    {"UpperCaseUmlautsGoSmall", "W\xDCRFEL SPIEL.EXE", "W\xFCrfel spiel"},
    {"UmlautFirstStaysAsItIs", "\xC4PFEL.EXE", "\xC4pfel"},
};

class TitleTest : public DiceTest, public testing::WithParamInterface<TitleCase> {
 protected:
  std::unique_ptr<TempCopy> copy;  // outlives the program, which TearDown ends
};

TEST_P(TitleTest, Case) {
  const TitleCase& c = GetParam();
  copy = std::make_unique<TempCopy>(Dice, c.fileName);
  ASSERT_TRUE(copy->Ok()) << "cannot copy the program to " << copy->Path();
  ASSERT_NO_FATAL_FAILURE(Launch(copy->Path()));
  EXPECT_EQ(TextOf(w.app), c.title);
  EXPECT_EQ(TextOf(w.form), "Form1");
}

INSTANTIATE_TEST_SUITE_P(, TitleTest, testing::ValuesIn(TitleCases), RowName());

// ---------------------------------------------------------------------------
// Closing

struct CloseCase {
  const char* name;
  bool duringRoll;
  std::function<void(const DiceWindows&)> close;
};
void PrintTo(const CloseCase& row, std::ostream* out) { *out << row.name; }

void PostClose(const DiceWindows& w) { PostMessageA(w.form, WM_CLOSE, 0, 0); }
void PostCloseCommand(const DiceWindows& w) {
  PostMessageA(w.form, WM_SYSCOMMAND, SC_CLOSE, 0);  // the close box and system menu
}

const CloseCase CloseCases[] = {
    {"WmCloseDuringARollEndsWithCodeZero", true, PostClose},
    {"AltF4DuringARollEndsWithCodeZero", true, Keys(VK_F4, {VK_MENU})},
    {"CloseCommandDuringARollEndsWithCodeZero", true, PostCloseCommand},
    {"WmCloseWhenIdleEndsWithCodeZero", false, PostClose},
    {"AltF4WhenIdleEndsWithCodeZero", false, Keys(VK_F4, {VK_MENU})},
    {"CloseCommandWhenIdleEndsWithCodeZero", false, PostCloseCommand},
};

class CloseTest : public DiceTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, Case) {
  const CloseCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(LaunchReady(Dice));
  PairWatch log(w.die1, w.die2);
  if (c.duringRoll) {
    Press(VK_RETURN);
    ASSERT_TRUE(log.PollUntil([&] { return log.Count() >= 3; }, RollEndsWithin)) << "no roll";
  }
  c.close(w);
  ASSERT_TRUE(log.PollUntil([&] { return !program.Running(); }, milliseconds(10000)))
      << "still running 10 s after the close";
  EXPECT_EQ(program.ExitCode(), std::optional<DWORD>(0));
  if (c.duringRoll) {
    // A closed window reads as empty; what came before is the roll.
    std::size_t pairs = 0;
    for (const auto& p : log.Pairs()) pairs += !p.first.empty();
    EXPECT_LT(pairs, PairsPerRoll) << "the roll ran its course before the program ended";
  }
}

INSTANTIATE_TEST_SUITE_P(, CloseTest, testing::ValuesIn(CloseCases), RowName());

}  // namespace
}  // namespace e2e
