// The program under a Cyrillic or Greek X keyboard layout (the session's,
// scripts/wine-session --layout ru or gr), driven by real X key events
// (xdotool, through XTEST): keys sent with SendInput never pass through the
// X layout. Alt+S from a box and S on Start roll, in either case.

#include <gtest/gtest.h>

#include <string>

#include "tests/windows/e2e/DiceApp.h"

namespace e2e {
namespace {

const std::string Dice = DICE_EXE;

// Presses keys on the X server as a keyboard does, by xdotool's names
// ("alt+s", "Tab"); Wine runs the Unix program itself.
void XKeys(const std::string& keys) {
  std::string command = "/usr/bin/xdotool key --delay 60 " + keys;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &info))
      << "cannot run " << command << ": error " << GetLastError();
  WaitForSingleObject(info.hProcess, 10000);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
}

// The keys of the session's layout, by their X names: xdotool presses the
// physical key that carries the name (a name that the layout lacks would go
// on a spare key instead, which is not the one under test).
struct Layout {
  const char* name;
  const char* sKey;  // the key of the US layout's S
};
const Layout Layouts[] = {
    {"ru", "Cyrillic_yeru"},
    {"gr", "Greek_sigma"},
};

const Layout* SessionLayout() {
  char name[16] = "";
  GetEnvironmentVariableA("DICE_KEYBOARD_LAYOUT", name, sizeof name);
  for (const Layout& layout : Layouts)
    if (std::string(layout.name) == name) return &layout;
  return nullptr;
}

struct LayoutCase {
  const char* name;
  int tabs;  // from Die1
  const char* modifiers;
};
void PrintTo(const LayoutCase& row, std::ostream* out) { *out << row.name; }

const LayoutCase LayoutCases[] = {
    {"AltSInDie1StartsARoll", 0, "alt+"},
    {"AltShiftSInDie2StartsARoll", 1, "alt+shift+"},
    {"SOnStartStartsARoll", 2, ""},
    {"ShiftSOnStartStartsARoll", 2, "shift+"},
};

class LayoutTest : public DiceTest, public testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTest, Case) {
  const LayoutCase& c = GetParam();
  const Layout* layout = SessionLayout();
  ASSERT_NE(layout, nullptr) << "this test needs a session with a layout: "
                                "scripts/wine-session --layout ru (or gr)";
  ASSERT_NO_FATAL_FAILURE(LaunchReady(Dice));
  const HWND focus = c.tabs == 0 ? w.die1 : c.tabs == 1 ? w.die2 : w.start;
  // Tab is the same key on every layout.
  for (int i = 0; i < c.tabs; ++i) Press(VK_TAB);
  ASSERT_NO_FATAL_FAILURE(AwaitFocusOn(focus, "the control that the Tabs reach"));

  PairWatch log(w.die1, w.die2);
  const std::string keys = c.modifiers + std::string(layout->sKey);
  ASSERT_NO_FATAL_FAILURE(XKeys(keys));
  EXPECT_TRUE(log.PollUntil([&] { return log.Shown().second != "Die2"; }, RollStartsWithin))
      << keys << " started no roll; the boxes show " << log.Shown().first << ", "
      << log.Shown().second;
}

INSTANTIATE_TEST_SUITE_P(, LayoutTest, testing::ValuesIn(LayoutCases), RowName());

}  // namespace
}  // namespace e2e
