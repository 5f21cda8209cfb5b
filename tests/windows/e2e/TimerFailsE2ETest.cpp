// A test build of the program whose every timer request fails: Start must
// show the error in the application's error box and leave the window working.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/windows/e2e/DiceApp.h"

namespace e2e {
namespace {

const std::string TimerFails = DICE_TIMER_FAILS_EXE;

class TimerFailsTest : public DiceTest {
 protected:
  // Waits for the error box and checks its parts: caption, the error icon,
  // one OK button and the error's text. Keeps its handles.
  void AwaitErrorBox(const std::string& title) {
    box = AwaitVisibleWindow(program.Id(), "#32770", milliseconds(3000));
    ASSERT_TRUE(box) << "no error box within 3 s";
    EXPECT_EQ(TextOf(box), title);

    std::vector<HWND> buttons, texts, icons;
    for (HWND child : Children(box)) {
      if (!IsWindowVisible(child)) continue;
      const std::string cls = ClassOf(child);
      if (cls == "Button") buttons.push_back(child);
      if (cls == "Static" && (StyleOf(child) & SS_TYPEMASK) == SS_ICON) icons.push_back(child);
      if (cls == "Static" && (StyleOf(child) & SS_TYPEMASK) != SS_ICON && !TextOf(child).empty())
        texts.push_back(child);
    }
    ASSERT_EQ(buttons.size(), 1u) << "the box should have one button, OK";
    ok = buttons[0];
    EXPECT_EQ(TextOf(ok), "OK");
    ASSERT_EQ(texts.size(), 1u) << "the box should show one text";
    EXPECT_EQ(TextOf(texts[0]), "Not enough timers available.");
    // The icon is told by its pixels on the screen: an icon handle of
    // another process tells nothing here.
    ASSERT_EQ(icons.size(), 1u) << "the box should show one icon";
    StandardIcon icon = StandardIcon::None;
    WaitUntil([&] { return (icon = IdentifyIcon(ScreenBox(icons[0]))) == StandardIcon::Error; },
              milliseconds(1000));
    EXPECT_EQ(icon, StandardIcon::Error);
  }

  void AwaitErrorBoxGone() {
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }, milliseconds(5000)))
        << "the error box is still there";
    ASSERT_TRUE(WaitUntil(
        [&] {
          const Focus f = FocusOf(w.form);
          return f.active == w.form && IsChild(w.form, f.focus);
        },
        milliseconds(2000)))
        << "the focus did not come back to the form; it is on " << FocusName();
  }

  HWND box = nullptr, ok = nullptr;
  std::unique_ptr<TempCopy> copy;  // outlives the program, which TearDown ends
};

struct ErrorCase {
  const char* name;
  std::function<void(const DiceWindows&)> start;
  std::function<void(HWND ok)> dismiss;
};
void PrintTo(const ErrorCase& row, std::ostream* out) { *out << row.name; }

const ErrorCase ErrorCases[] = {
    {"EnterShowsTheErrorAndEnterOnOkGoesBackToTheForm",
     [](const DiceWindows&) { Press(VK_RETURN); }, [](HWND) { Press(VK_RETURN); }},
    {"ClickShowsTheErrorAndAClickOnOkGoesBackToTheForm",
     [](const DiceWindows& w) {
       EXPECT_TRUE(ClickButton(w.start)) << "the press did not push bStart in";
     },
     [](HWND ok) { EXPECT_TRUE(ClickButton(ok)) << "the press did not push OK in"; }},
    {"AltSShowsTheErrorAndSpaceOnOkGoesBackToTheForm",
     [](const DiceWindows&) { Press('S', {VK_MENU}); }, [](HWND) { Press(VK_SPACE); }},
};

class ErrorBoxTest : public TimerFailsTest, public testing::WithParamInterface<ErrorCase> {};

TEST_P(ErrorBoxTest, Case) {
  const ErrorCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(LaunchReady(TimerFails));
  PairWatch log(w.die1, w.die2);
  ASSERT_EQ(log.Shown(), AtLaunch);

  c.start(w);
  ASSERT_NO_FATAL_FAILURE(AwaitErrorBox("Dicetimerfails"));
  c.dismiss(ok);
  ASSERT_NO_FATAL_FAILURE(AwaitErrorBoxGone());

  // The window works on: Start fails the same way again.
  ASSERT_TRUE(BringToFront(w.form));
  Press(VK_RETURN);
  ASSERT_NO_FATAL_FAILURE(AwaitErrorBox("Dicetimerfails"));
  Press(VK_RETURN);
  ASSERT_NO_FATAL_FAILURE(AwaitErrorBoxGone());

  log.PollFor(Still);
  EXPECT_EQ(log.Pairs(), std::vector<Pair>{}) << "a roll took place";
  EXPECT_TRUE(program.Running());
}

INSTANTIATE_TEST_SUITE_P(, ErrorBoxTest, testing::ValuesIn(ErrorCases), RowName());

TEST_F(TimerFailsTest, CopiedToDiceExeTitlesTheErrorBoxDice) {
  copy = std::make_unique<TempCopy>(TimerFails, "DICE.EXE");
  ASSERT_TRUE(copy->Ok()) << "cannot copy the program to " << copy->Path();
  ASSERT_NO_FATAL_FAILURE(Launch(copy->Path()));
  EXPECT_EQ(TextOf(w.app), "Dice");
  ASSERT_TRUE(BringToFront(w.form));
  Press(VK_RETURN);
  ASSERT_NO_FATAL_FAILURE(AwaitErrorBox("Dice"));
}

}  // namespace
}  // namespace e2e
