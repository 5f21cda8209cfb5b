#pragma once

// The dice program as the end-to-end tests see it: its windows, found by
// class and text at launch, and a log of what its die boxes show.

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/Driver.h"

namespace e2e {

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

// What the die boxes show, Die1 first.
using Pair = std::pair<std::string, std::string>;
inline const Pair AtLaunch = {"Die1", "Die2"};
inline constexpr std::size_t PairsPerRoll = 21;

// A roll's first pair comes one interval after Start; this leaves room for a
// loaded machine.
inline constexpr milliseconds RollStartsWithin(1500);
// Longer than a roll's whole course, with room to spare.
inline constexpr milliseconds RollEndsWithin(8000);
// How long the boxes must stand still to count as "nothing happened".
inline constexpr milliseconds Still(1000);

// The faces that the program deals from launch on, as pairs. Worked out here
// from the generator's definition rather than taken from the program.
std::vector<Pair> DealtPairs(std::size_t count);
// The same with each pair that repeats the one before it left out: a box
// that is set to the text it holds does not change, so nobody sees those.
std::vector<Pair> Visible(std::vector<Pair> pairs);

// Records every change of the two die boxes with the time it was seen.
class DiceLog {
 public:
  DiceLog(HWND die1, HWND die2);
  struct Sample {
    Clock::time_point at;
    Pair shown;
  };
  // Reads both boxes once; records a sample if they changed.
  void Poll();
  // Polls every few milliseconds for a while, or until done holds.
  void PollFor(milliseconds time);
  bool PollUntil(const std::function<bool()>& done, milliseconds timeout);
  // Polls until nothing has changed for quiet; false if that never happens.
  bool PollUntilQuiet(milliseconds quiet, milliseconds timeout);

  const std::vector<Sample>& Samples() const { return samples_; }
  // Every change after the first sample, which is the state when the log began.
  std::vector<Pair> Changes() const;
  std::size_t ChangeCount() const { return samples_.size() - 1; }
  const Pair& Shown() const { return samples_.back().shown; }

 private:
  Pair Read() const;
  HWND die1_, die2_;
  std::vector<Sample> samples_;
};

std::string Describe(const std::vector<Pair>& pairs);

// Names each row of a table of cases by its name field.
struct RowName {
  template <class Row>
  std::string operator()(const testing::TestParamInfo<Row>& row) const {
    return row.param.name;
  }
};

double SecondsBetween(Clock::time_point from, Clock::time_point to);

// Each test launches the program itself and leaves nothing running.
class DiceTest : public testing::Test {
 protected:
  void TearDown() override { program.Kill(); }

  // Starts exe and waits until its form is up: visible, or for a minimized
  // launch, until its application window is minimized. Finds every control.
  void Launch(const std::string& exe, std::optional<WORD> show = std::nullopt);
  // Waits until the keyboard focus is on window; fails the test if it never is.
  void AwaitFocusOn(HWND window, const char* name);
  // The focus as a name of the form's controls, for messages.
  std::string FocusName() const;

  Process program;
  DiceWindows w;
};

}  // namespace e2e
