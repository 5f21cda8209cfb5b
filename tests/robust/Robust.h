#pragma once

// What the robustness tests share: their settings, fast real input, a
// barrier that tells when the program has taken every input sent, its
// resources seen from outside, a watch on the die boxes and a matcher of
// what they showed against the generator's deal.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/DiceApp.h"
#include "tests/e2e/Driver.h"

namespace robust {

using e2e::Clock;
using e2e::milliseconds;
using e2e::Pair;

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

// Keys and clicks as SendInput takes them.
INPUT KeyInput(WORD key, bool up);
// key pressed and released with the modifiers held around it.
std::vector<INPUT> Chord(WORD key, std::vector<WORD> modifiers = {});
// A left click at a point of the screen. Each event carries the point: Wine
// moves the X pointer for an injected move and may bring the old position
// back a moment later, which would send a bare press to the wrong window.
std::vector<INPUT> ClickInputs(POINT screen);
void Send(const std::vector<INPUT>& inputs);
// A click that no warp of the X pointer comes between. An injected move makes
// Wine warp the X pointer, and the X events of that reach the program a
// little later: when it handles them it takes the modifiers' state from the
// X server, which has none down, and lets go of ours mid-chord (measured:
// Alt+Shift+S right after a click typed S 12 times in 1000, and once in a
// soak even 30 ms after it), and once in a soak a click was lost. So the
// pointer goes to the point first; the press and release follow once the X
// server and the program (whose window `paintable` is) have taken the move.
void Click(POINT screen, HWND paintable);

// Waits until the program has taken every input sent before the call. A
// window's paint message is handed out only when no input is waiting in
// the queue of its thread, so once a repaint of `window` is done, so is
// the input. False if that takes longer than timeout.
bool Settle(HWND window, milliseconds timeout = milliseconds(5000));

// Whether the thread of window answers a message within the time.
bool Answers(HWND window, milliseconds within = milliseconds(1000));

// The program's GDI and USER objects and memory, taken from outside. The
// counts come from the object probe linked into the test builds
// (tests/fault/ObjectProbe.cpp): how many more objects of each kind fit.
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

// Consistent reads of the die boxes. The program writes Die1 and then Die2
// within one tick and answers a read only between its messages, so Die1
// read again unchanged means that the pair is one tick's.
Pair ReadPair(HWND die1, HWND die2);

// Every change of the die boxes with the time it was first seen and the time
// of the poll before it, which still saw the previous pair.
class PairWatch {
 public:
  PairWatch(HWND die1, HWND die2);
  struct Change {
    Pair shown;
    Clock::time_point seen, before;
  };
  void Poll();
  bool PollUntil(const std::function<bool()>& done, milliseconds timeout);
  // Until nothing has changed for quiet; false if that never happens.
  bool PollUntilQuiet(milliseconds quiet, milliseconds timeout);
  const std::vector<Change>& Changes() const { return changes_; }
  std::size_t Count() const { return changes_.size(); }
  const Pair& Shown() const { return shown_; }
  Clock::time_point LastChange() const { return lastChange_; }
  milliseconds LongestGap() const { return longestGap_; }

 private:
  HWND die1_, die2_;
  Pair shown_;
  Clock::time_point lastPoll_, lastChange_;
  milliseconds longestGap_{0};
  std::vector<Change> changes_;
};

// The pair that the program shows after `ticks` ticks: the generator's deal,
// worked out here, and the launch texts before the first tick.
const Pair& Dealt(std::size_t ticks);

// Which numbers of ticks since launch the changes seen so far can stand
// for. A tick whose pair equals the one before changes nothing, so a run of
// equal pairs shows as one change; any other pair not seen is allowed only
// where the watch was starved long enough to miss it.
class DealMatch {
 public:
  explicit DealMatch(std::set<std::size_t> ticks = {0}) : ticks_(std::move(ticks)) {}
  // False, with Failure() saying why, if no number of ticks fits the change.
  bool Add(const PairWatch::Change& change);
  const std::set<std::size_t>& Ticks() const { return ticks_; }
  std::size_t Fewest() const { return *ticks_.begin(); }
  std::size_t Most() const { return *ticks_.rbegin(); }
  // Keeps only the numbers of ticks in [low, high]; false if none is.
  bool Within(std::size_t low, std::size_t high);
  const std::string& Failure() const { return failure_; }

 private:
  std::set<std::size_t> ticks_;
  std::size_t added_ = 0;
  std::string failure_;
};

std::string Describe(const std::set<std::size_t>& ticks);

// The title that the program gives itself, by the platform's rule, from the
// name of its executable: first character as it is, the rest lower case,
// cut at the first full stop.
std::string TitleOf(const std::string& exePath);

// The visible windows of a process of a class ("#32770": message boxes,
// "#32768": menus).
std::vector<HWND> VisibleWindows(DWORD processId, const char* className);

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
