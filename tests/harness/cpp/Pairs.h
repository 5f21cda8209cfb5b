#pragma once

// What the die boxes show, read from outside: consistent reads of the pair,
// a watch that records each change, the generator's deal worked out here
// and a matcher of what was seen against it.

#include <windows.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/harness/cpp/Program.h"

namespace support {

// What the die boxes show, Die1 first.
using Pair = std::pair<std::string, std::string>;
inline const Pair AtLaunch = {"Die1", "Die2"};
inline constexpr std::size_t PairsPerRoll = 21;

// The faces that the program deals from launch on, as pairs. Worked out here
// from the generator's definition rather than taken from the program.
std::vector<Pair> DealtPairs(std::size_t count);
// The same with each pair that repeats the one before it left out: a box
// that is set to the text it holds does not change, so nobody sees those.
std::vector<Pair> Visible(std::vector<Pair> pairs);
// The pair that the program shows after `ticks` ticks: the deal, and the
// launch texts before the first tick.
const Pair& Dealt(std::size_t ticks);

// A consistent read of the die boxes. The program writes Die1 and then Die2
// within one tick and answers a read only between its messages, so Die1
// read again unchanged means that the pair is one tick's.
Pair ReadPair(HWND die1, HWND die2);

// Every change of the die boxes with the time it was first seen and the time
// that the poll before it began, which still saw the previous pair: the
// change came between the two.
class PairWatch {
 public:
  PairWatch(HWND die1, HWND die2);
  struct Change {
    Pair shown;
    Clock::time_point seen, before;
  };
  // Reads the pair once; records a change if it differs.
  void Poll();
  // Polls about every millisecond for a while, or until done holds.
  void PollFor(milliseconds time);
  bool PollUntil(const std::function<bool()>& done, milliseconds timeout);
  // Until nothing has changed for quiet; false if that never happens.
  bool PollUntilQuiet(milliseconds quiet, milliseconds timeout);

  const std::vector<Change>& Changes() const { return changes_; }
  // The pairs of the changes, in order.
  std::vector<Pair> Pairs() const;
  // The pairs that the program showed: those of the changes, and between
  // them each pair of the deal that the watch may have missed, by the rule
  // of DealMatch; a change that fits the deal nowhere (typed text) as it is.
  std::vector<Pair> Rolled() const;
  std::size_t Count() const { return changes_.size(); }
  const Pair& Shown() const { return shown_; }
  // When the last change was seen; the watch's start before the first.
  Clock::time_point LastChange() const { return lastChange_; }
  // The longest time between two polls: how long the watch looked away.
  milliseconds LongestGap() const { return longestGap_; }

 private:
  HWND die1_, die2_;
  Clock::time_point lastPollBegan_;
  Pair shown_;
  Clock::time_point lastPoll_, lastChange_;
  milliseconds longestGap_{0};
  std::vector<Change> changes_;
};

// Which numbers of ticks since launch the changes seen so far can stand
// for. A tick whose pair equals the one before changes nothing, so a run of
// equal pairs shows as one change; any other pair not seen is allowed only
// where the watch can have missed it. Ticks keep to the timer's beat of
// 100 ms however late each one is handled, and one handled late may be
// followed by the next at once: so a look that took a while may have
// missed one tick per beat that it spans and one more, but only as many as
// fit in the beats since the change before (less 10 ms for the timer's own
// jitter). A program that skips a pair at its beat never fits.
class DealMatch {
 public:
  explicit DealMatch(std::set<std::size_t> ticks = {0}) : ticks_(std::move(ticks)) {}
  // False, with Failure() saying why, if no number of ticks fits the change.
  bool Add(const PairWatch::Change& change);
  // Adds the changes of watch not added yet: a match follows one watch
  // from its first change on. False at the first that fits nothing.
  bool Follow(const PairWatch& watch);
  const std::set<std::size_t>& Ticks() const { return ticks_; }
  std::size_t Fewest() const { return *ticks_.begin(); }
  std::size_t Most() const { return *ticks_.rbegin(); }
  // Keeps only the numbers of ticks in [low, high]; false if none is.
  bool Within(std::size_t low, std::size_t high);
  const std::string& Failure() const { return failure_; }

 private:
  std::set<std::size_t> ticks_;
  std::optional<Clock::time_point> previous_;  // when the look before the last change began
  std::size_t added_ = 0;
  std::string failure_;
};

// "3 pairs: (1,1) (6,2) (2,5)" and "{4,5}", for messages.
std::string Describe(const std::vector<Pair>& pairs);
std::string Describe(const std::set<std::size_t>& ticks);

double SecondsBetween(Clock::time_point from, Clock::time_point to);

}  // namespace support
