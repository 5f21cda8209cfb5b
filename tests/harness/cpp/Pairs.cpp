/*
 * Reads the two die boxes, logs their changes and checks these against the deal worked out here.
 * PairWatch records each change with the span of time in which it came; DealMatch takes the
 * changes in order and keeps the set of tick counts that could explain them, looking pairs up
 * through Dealt. Rolled runs a match of its own over the log to fill in pairs that the polling may
 * have missed.
 */
#include "tests/harness/cpp/Pairs.h"

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <thread>

namespace support {

std::vector<Pair> DealtPairs(std::size_t count) {
  std::uint32_t state = 0;
  const auto face = [&] {
    // The first two states, 1 and 134775814, both give face 1, so the deal opens with (1,1).
    state = state * 134775813u + 1u;
    return std::to_string((static_cast<std::uint64_t>(state) * 6u >> 32) + 1u);
  };
  std::vector<Pair> pairs;
  for (std::size_t i = 0; i < count; ++i) {
    std::string die1 = face();
    pairs.emplace_back(std::move(die1), face());
  }
  return pairs;
}

std::vector<Pair> Visible(std::vector<Pair> pairs) {
  std::vector<Pair> seen;
  for (auto& p : pairs)
    if (seen.empty() || seen.back() != p) seen.push_back(std::move(p));
  return seen;
}

const Pair& Dealt(std::size_t ticks) {
  static std::vector<Pair> deal;
  if (ticks == 0) return AtLaunch;
  // Tick 1 makes 1025 pairs at once; later growth at least doubles the deal, so that working it
  // out again from state 0 stays rare.
  if (ticks > deal.size()) deal = DealtPairs(std::max(ticks + 1024, 2 * deal.size()));
  return deal[ticks - 1];
}

Pair ReadPair(HWND die1, HWND die2) {
  std::string first, second;
  for (int attempt = 0; attempt < 10; ++attempt) {
    first = TextOf(die1);
    second = TextOf(die2);
    if (TextOf(die1) == first) break;
  }
  return {std::move(first), std::move(second)};
}

// Members are initialized in the order of their declaration, which puts the first read between the
// two clock readings and lastPoll_ before its copy.
PairWatch::PairWatch(HWND die1, HWND die2)
    : die1_(die1),
      die2_(die2),
      lastPollBegan_(Clock::now()),
      shown_(ReadPair(die1, die2)),
      lastPoll_(Clock::now()),
      lastChange_(lastPoll_) {}

void PairWatch::Poll() {
  const auto began = Clock::now();
  Pair now = ReadPair(die1_, die2_);
  const auto at = Clock::now();
  longestGap_ = std::max(longestGap_, std::chrono::duration_cast<milliseconds>(at - lastPoll_));
  if (now != shown_) {
    // Needs lastPollBegan_ before it is moved on below: the change may have come at any time since
    // the previous poll began.
    changes_.push_back({now, at, lastPollBegan_});
    shown_ = std::move(now);
    lastChange_ = at;
  }
  lastPoll_ = at;
  lastPollBegan_ = began;
}

void PairWatch::PollFor(milliseconds time) {
  PollUntil([] { return false; }, time);
}

bool PairWatch::PollUntil(const std::function<bool()>& done, milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  for (;;) {
    Poll();
    if (done()) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(milliseconds(1));
  }
}

bool PairWatch::PollUntilQuiet(milliseconds quiet, milliseconds timeout) {
  return PollUntil([&] { return Clock::now() - lastChange_ >= quiet; }, timeout);
}

std::vector<Pair> PairWatch::Pairs() const {
  std::vector<Pair> pairs;
  for (const Change& c : changes_) pairs.push_back(c.shown);
  return pairs;
}

std::vector<Pair> PairWatch::Rolled() const {
  std::vector<Pair> pairs;
  DealMatch match;
  for (const Change& change : changes_) {
    const std::size_t from = match.Fewest();
    // A change that does not fit leaves the match's ticks as they were, so the next one is tried
    // from the same place.
    if (!match.Add(change)) {
      pairs.push_back(change.shown);
      continue;
    }
    for (std::size_t t = from + 1; t <= match.Fewest(); ++t)
      if (Dealt(t) != Dealt(t - 1)) pairs.push_back(Dealt(t));
  }
  return pairs;
}

namespace {

std::string Show(const Pair& p) { return "(" + p.first + "," + p.second + ")"; }

}  // namespace

bool DealMatch::Add(const PairWatch::Change& change) {
  ++added_;
  using std::chrono::duration_cast;
  const auto gap = duration_cast<milliseconds>(change.seen - change.before);
  std::size_t unseen = 0;
  if (previous_) {
    // previous_ is the earliest that the last change can have come. A gap of 2 ms and a spacing of
    // 103 ms give inLook 1 but inBeats 0, so nothing was missed; 150 and 160 ms give 2 and 1, so
    // one change may have been.
    const auto spacing = duration_cast<milliseconds>(change.seen - *previous_);
    const auto inLook = static_cast<std::size_t>((gap + milliseconds(109)) / milliseconds(100));
    const auto inBeats =
        spacing < milliseconds(10)
            ? 0
            : static_cast<std::size_t>((spacing - milliseconds(10)) / milliseconds(100));
    unseen = std::min(inLook, inBeats);
  } else if (gap >= milliseconds(90)) {
    // The first change: the watch held up that long may have missed some.
    unseen = static_cast<std::size_t>(gap / milliseconds(50));
  }
  std::set<std::size_t> next;
  for (std::size_t from : ticks_) {
    std::size_t changes = 0;
    // A tick that repeats the pair before it does not raise changes, so it is kept along with the
    // tick it repeats: this is how a set such as {4,5} arises.
    for (std::size_t t = from + 1; changes <= unseen + 1; ++t) {
      if (Dealt(t) != Dealt(t - 1)) ++changes;
      if (changes >= 1 && changes <= unseen + 1 && Dealt(t) == change.shown) next.insert(t);
    }
  }
  if (next.empty()) {
    std::ostringstream out;
    out << "change " << added_ << " to " << Show(change.shown) << " (seen " << gap.count()
        << " ms after the poll before) fits no number of ticks after " << Describe(ticks_)
        << "; the deal goes on:";
    for (std::size_t t = Fewest() + 1; t <= Fewest() + 4; ++t) out << " " << Show(Dealt(t));
    failure_ = out.str();
    return false;
  }
  ticks_ = std::move(next);
  previous_ = change.before;
  return true;
}

bool DealMatch::Follow(const PairWatch& watch) {
  // Add counts a change that fails too, so a later call goes on after it.
  while (added_ < watch.Count())
    if (!Add(watch.Changes()[added_])) return false;
  return true;
}

bool DealMatch::Within(std::size_t low, std::size_t high) {
  std::set<std::size_t> kept;
  for (std::size_t t : ticks_)
    if (t >= low && t <= high) kept.insert(t);
  // An empty set must not replace ticks_, since Fewest and Most read its ends.
  if (kept.empty()) {
    failure_ = std::to_string(Fewest()) + ".." + std::to_string(Most()) +
               " ticks dealt, expected " + std::to_string(low) + ".." + std::to_string(high);
    return false;
  }
  ticks_ = std::move(kept);
  return true;
}

std::string Describe(const std::vector<Pair>& pairs) {
  std::string text = std::to_string(pairs.size()) + " pairs:";
  for (const auto& [die1, die2] : pairs) text += " (" + die1 + "," + die2 + ")";
  return text;
}

std::string Describe(const std::set<std::size_t>& ticks) {
  std::string text = "{";
  for (std::size_t t : ticks) text += (text.size() > 1 ? "," : "") + std::to_string(t);
  return text + "}";
}

double SecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

}  // namespace support
