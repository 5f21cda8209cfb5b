#pragma once

// The dice program as the end-to-end tests see it: its windows, found by
// class and text at launch, as laid out, and a fixture that launches it.
// The support library (tests/harness/cpp) does the driving.

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/harness/cpp/Input.h"
#include "tests/harness/cpp/Pairs.h"
#include "tests/harness/cpp/Program.h"
#include "tests/harness/cpp/Text.h"

namespace e2e {

using namespace support;

// The handles are kept from launch on: the die boxes' texts change.
struct DiceWindows {
  HWND app = nullptr;  // hidden application window, owner of the form
  HWND form = nullptr;
  HWND label1 = nullptr, label2 = nullptr;
  HWND die1 = nullptr, die2 = nullptr;
  HWND start = nullptr;
};

// One control of the form as the layout places it at 96 dpi.
struct ControlLayout {
  const char* name;
  HWND DiceWindows::*handle;
  const char* className;
  const char* text;
  Box box;  // in the form's client area
};
extern const std::vector<ControlLayout> FormLayout;
extern const Box FormBox;  // outer, on the screen

// A roll's first pair comes one interval after Start; this leaves room for a
// loaded machine.
inline constexpr milliseconds RollStartsWithin(1500);
// Longer than a roll's whole course, with room to spare.
inline constexpr milliseconds RollEndsWithin(8000);
// How long the boxes must stand still to count as "nothing happened".
inline constexpr milliseconds Still(1000);

// Each test launches the program itself and leaves nothing running.
class DiceTest : public testing::Test {
 protected:
  void TearDown() override { program.Kill(); }

  // Starts exe and waits until its form is up: visible, or for a minimized
  // launch, until its application window is minimized. Finds every control.
  void Launch(const std::string& exe, std::optional<WORD> show = std::nullopt);
  // Launches exe and waits until the focus is in Die1 and the form is in
  // front, ready for keys.
  void LaunchReady(const std::string& exe);
  // Waits until the keyboard focus is on window; fails the test if it never is.
  void AwaitFocusOn(HWND window, const char* name);
  // The focus as a name of the form's controls, for messages.
  std::string FocusName() const;

  Process program;
  DiceWindows w;
};

}  // namespace e2e
