/*
 * Starts the dice program and finds its windows from outside the process. Launch waits for the two
 * top-level windows, then matches the form's children against FormLayout and stores their handles
 * in w, which the other methods read; so it has to come first. A failed assertion leaves only the
 * function it stands in, which is why calls are wrapped in ASSERT_NO_FATAL_FAILURE.
 */
#include "tests/windows/e2e/DiceApp.h"

namespace e2e {

// The texts are those at launch, with the ampersand that the button's window text keeps.
const std::vector<ControlLayout> FormLayout = {
    {"Label1", &DiceWindows::label1, "Static", "Dice#1", {16, 24, 35, 13}},
    {"Label2", &DiceWindows::label2, "Static", "Dice#2", {16, 56, 35, 13}},
    {"Die1", &DiceWindows::die1, "Edit", "Die1", {64, 16, 121, 21}},
    {"Die2", &DiceWindows::die2, "Edit", "Die2", {64, 48, 121, 21}},
    {"bStart", &DiceWindows::start, "Button", "&Start", {16, 104, 75, 25}},
};

const Box FormBox = {200, 104, 457, 325};

void DiceTest::Launch(const std::string& exe, std::optional<WORD> show) {
  ASSERT_TRUE(program.Start(exe, show))
      << "cannot start " << WindowsPath(exe) << ": error " << GetLastError();
  // An empty show compares unequal, so a plain launch waits for a visible form.
  const bool minimized = show == SW_SHOWMINNOACTIVE;
  const bool up = WaitUntil(
      [&] {
        const auto forms = TopLevelWindows(program.Id(), "TForm1");
        const auto apps = TopLevelWindows(program.Id(), "TApplication");
        // Both must exist exactly once in the same poll before either handle is kept.
        if (forms.size() != 1 || apps.size() != 1) return false;
        w.form = forms[0];
        w.app = apps[0];
        return minimized ? IsIconic(w.app) != 0 : IsWindowVisible(w.form) != 0;
      },
      milliseconds(10000));
  ASSERT_TRUE(up) << "no " << (minimized ? "minimized application window" : "visible form")
                  << " within 10 s; form " << w.form << ", application window " << w.app;
  for (HWND child : Children(w.form)) {
    const std::string cls = ClassOf(child), text = TextOf(child);
    for (const auto& c : FormLayout) {
      if (cls != c.className || text != c.text) continue;
      // The handle must still be null: a second match, or a second Launch in one test, fails here.
      ASSERT_EQ(w.*c.handle, nullptr) << "two controls look like " << c.name;
      w.*c.handle = child;
    }
  }
  for (const auto& c : FormLayout)
    ASSERT_NE(w.*c.handle, nullptr)
        << "no " << c.className << " \"" << c.text << "\" (" << c.name << ") in the form";
}

void DiceTest::LaunchReady(const std::string& exe) {
  ASSERT_NO_FATAL_FAILURE(Launch(exe));
  ASSERT_NO_FATAL_FAILURE(AwaitFocusOn(w.die1, "Die1"));
  ASSERT_TRUE(BringToFront(w.form)) << "cannot bring the form to the front";
}

void DiceTest::AwaitFocusOn(HWND window, const char* name) {
  // The message is built only on failure and asks for the focus afresh.
  ASSERT_TRUE(WaitUntil([&] { return FocusOf(w.form).focus == window; }, milliseconds(2000)))
      << "the focus is on " << FocusName() << ", not on " << name;
}

std::string DiceTest::FocusName() const {
  const HWND focus = FocusOf(w.form).focus;
  if (!focus) return "no window";
  for (const auto& c : FormLayout)
    if (w.*c.handle == focus) return c.name;
  return ClassOf(focus) + " \"" + TextOf(focus) + "\"";
}

}  // namespace e2e
