// What a screen reader is told of a roll, by the test build that records the
// program's accessibility events (tests/windows/fault/EventProbe.cpp): once the roll
// ends, one event for the form, when both boxes show the last pair; none per
// tick, and the focus stays where it was.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/windows/e2e/DiceApp.h"

namespace e2e {
namespace {

const std::string Heard = DICE_HEARD_EXE;

struct HeardCase {
  const char* name;
  int tabs;  // from Die1
  const char* focusName;
  std::function<void(const DiceWindows&)> roll;
};
void PrintTo(const HeardCase& row, std::ostream* out) { *out << row.name; }

const HeardCase HeardCases[] = {
    {"EnterInDie1IsHeardOnceWithTheLastPair", 0, "Die1",
     [](const DiceWindows&) { Press(VK_RETURN); }},
    {"AltSInDie2IsHeardOnceWithTheLastPair", 1, "Die2",
     [](const DiceWindows&) { Press('S', {VK_MENU}); }},
    {"EnterOnStartIsHeardOnceWithTheLastPair", 2, "bStart",
     [](const DiceWindows&) { Press(VK_RETURN); }},
    {"SpaceOnStartIsHeardOnceWithTheLastPair", 2, "bStart",
     [](const DiceWindows&) { Press(VK_SPACE); }},
};

class HeardTest : public DiceTest, public testing::WithParamInterface<HeardCase> {
 protected:
  std::string Record() const {
    for (HWND probe = nullptr;
         (probe = FindWindowExA(HWND_MESSAGE, probe, "DiceEventProbe", nullptr));) {
      DWORD owner = 0;
      GetWindowThreadProcessId(probe, &owner);
      if (owner == program.Id()) return TextOf(probe);
    }
    ADD_FAILURE() << "the test build has no event probe";
    return {};
  }
};

TEST_P(HeardTest, Case) {
  const HeardCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(LaunchReady(Heard));
  for (int i = 0; i < c.tabs; ++i) Press(VK_TAB);
  const HWND focus = c.tabs == 0 ? w.die1 : c.tabs == 1 ? w.die2 : w.start;
  ASSERT_NO_FATAL_FAILURE(AwaitFocusOn(focus, c.focusName));
  ASSERT_EQ(Record(), "") << "heard before any roll";

  PairWatch log(w.die1, w.die2);
  c.roll(w);
  ASSERT_TRUE(log.PollUntil([&] { return log.Count() >= 3; }, RollEndsWithin)) << "no roll";
  EXPECT_EQ(Record(), "") << "heard in the middle of the roll";
  ASSERT_TRUE(log.PollUntilQuiet(Still, RollEndsWithin)) << "the roll never ended";
  EXPECT_EQ(Record(), "TForm1: " + log.Shown().first + " " + log.Shown().second + "\n");
  EXPECT_EQ(FocusOf(w.form).focus, focus) << "the focus moved to " << FocusName();
}

INSTANTIATE_TEST_SUITE_P(, HeardTest, testing::ValuesIn(HeardCases), RowName());

}  // namespace
}  // namespace e2e
