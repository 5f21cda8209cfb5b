#pragma once

// What the robustness tests share beyond the support library (input, the
// barrier Settle, the watch on the die boxes and the matcher against the
// deal): their settings, the program's resources seen from outside, and a
// fixture that reports each run's figures.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/windows/e2e/DiceApp.h"

namespace robust {

using namespace support;
using support::Describe;  // beside the ones of the form model

// How long and how hard each run goes. `make test` uses the defaults with
// the fixed seed; `make soak` passes --soak and its own minutes and seed.
struct Settings {
  std::uint64_t seed = 20260611;
  milliseconds randomStorm{30000};
  milliseconds startStorm{5000};
  int leakRolls = 48;
  int fullRollEvery = 24;  // the other rolls get Start again at their first pair
  int faultStarts = 11;    // the tenth meets the failure
};
Settings& Configured();
// Reads --soak, --minutes=N and --seed=N|random; false on anything else.
bool Configure(const std::vector<std::string>& arguments, std::string& error);

// The program's GDI and USER objects and memory, taken from outside. The
// counts come from the object probe linked into the test builds
// (tests/windows/fault/ObjectProbe.cpp): how many more objects of each kind fit.
// The system's own counts (GetGuiResources) are 0 where it is a stub.
struct Resources {
  std::optional<long> gdiFree, userFree;
  DWORD gdiObjects = 0, userObjects = 0;
  std::size_t privateBytes = 0, workingSet = 0;
};
Resources Measure(DWORD processId);
// "GDI free 65000 -> 65000 (held +0), ..." for a report.
std::string DescribeGrowth(const Resources& from, const Resources& to);
// An empty string when to holds no more than margin objects and bytes
// beyond from; otherwise what grew.
struct Margin {
  long objects;
  std::size_t bytes;
};
std::string Growth(const Resources& from, const Resources& to, const Margin& margin);

// A run's figures, printed as one line that `make soak` collects.
struct Report {
  std::string run;
  std::uint64_t seed = 0;
  std::size_t events = 0, starts = 0, rolls = 0, faces = 0, crashes = 0;
  std::optional<Resources> start, end;
  void Print() const;
};

// The title that the program gives itself, by the platform's rule, from the
// name of its executable: first character as it is, the rest lower case,
// cut at the first full stop.
std::string TitleOf(const std::string& exePath);

// Each run launches a test build of the program and prints its figures at
// the end, passed or not.
class RobustTest : public e2e::DiceTest {
 protected:
  // Launches exe with the focus in Die1 and the form in front; takes the
  // resources at start if asked to.
  void LaunchReady(const std::string& exe, bool measure = true);
  // Sends WM_CLOSE to window, as the system does for a user who closes it;
  // the program must end with exit code 0. Calls meanwhile() until it has.
  void CloseWith(HWND window, const std::function<void()>& meanwhile = nullptr);
  // A Start storm: Enter at auto-repeat rate for a while, the die boxes
  // watched in between. Calls each() after every press.
  void EnterStorm(milliseconds length, PairWatch& watch, const std::function<void()>& each);
  void TearDown() override;

  Report report;
  bool closed = false;
};

}  // namespace robust
