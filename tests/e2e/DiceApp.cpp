/*
 * Launches the dice program, finds its windows and records what its die boxes show, for comparison
 * with the faces worked out here. Launch comes first: it fills the handles in w that the focus
 * helpers and a DiceLog on the die boxes need. A DiceLog takes its first sample when it is built
 * and adds one for each change that a poll sees. Nothing runs in the background, so what comes and
 * goes between two polls is missed.
 */
#include "tests/e2e/DiceApp.h"

#include <cstdint>
#include <thread>

namespace e2e {

// Launch matches class and text together, so the texts are those at launch, and &Start keeps the
// ampersand that marks its access key.
const std::vector<ControlLayout> FormLayout = {
    {"Label1", &DiceWindows::label1, "Static", "Dice#1", {16, 24, 35, 13}},
    {"Label2", &DiceWindows::label2, "Static", "Dice#2", {16, 56, 35, 13}},
    {"Die1", &DiceWindows::die1, "Edit", "Die1", {64, 16, 121, 21}},
    {"Die2", &DiceWindows::die2, "Edit", "Die2", {64, 48, 121, 21}},
    {"bStart", &DiceWindows::start, "Button", "&Start", {16, 104, 75, 25}},
};

const Box FormBox = {200, 104, 457, 325};

std::vector<Pair> DealtPairs(std::size_t count) {
  std::uint32_t state = 0;
  const auto face = [&] {
    state = state * 134775813u + 1u;
    return std::to_string((static_cast<std::uint64_t>(state) * 6u >> 32) + 1u);
  };
  std::vector<Pair> pairs;
  for (std::size_t i = 0; i < count; ++i) {
    // Drawn in a statement of its own, since the order in which a call's arguments are evaluated
    // is not fixed.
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

// The sample taken here keeps samples_ from ever being empty, which Poll, Shown and ChangeCount
// rely on.
DiceLog::DiceLog(HWND die1, HWND die2) : die1_(die1), die2_(die2) {
  samples_.push_back({Clock::now(), Read()});
}

Pair DiceLog::Read() const {
  // The program writes Die1, then Die2, within one tick, and answers each
  // read between its messages: a tick may come between the two reads. Die1
  // read again unchanged shows that the pair is one tick's.
  std::string first, second;
  // After ten tries the last read is returned even if Die1 kept changing.
  for (int attempt = 0; attempt < 10; ++attempt) {
    first = TextOf(die1_);
    second = TextOf(die2_);
    if (TextOf(die1_) == first) break;
  }
  return {std::move(first), std::move(second)};
}

void DiceLog::Poll() {
  Pair now = Read();
  if (now != samples_.back().shown) samples_.push_back({Clock::now(), std::move(now)});
}

void DiceLog::PollFor(milliseconds time) {
  PollUntil([] { return false; }, time);
}

// Polls before asking done, so done judges the newest sample; both happen at least once, even with
// a zero timeout.
bool DiceLog::PollUntil(const std::function<bool()>& done, milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  for (;;) {
    Poll();
    if (done()) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(milliseconds(2));
  }
}

bool DiceLog::PollUntilQuiet(milliseconds quiet, milliseconds timeout) {
  // With no change yet, the quiet time counts from the start of the log.
  return PollUntil([&] { return Clock::now() - samples_.back().at >= quiet; }, timeout);
}

std::vector<Pair> DiceLog::Changes() const {
  std::vector<Pair> changes;
  for (std::size_t i = 1; i < samples_.size(); ++i) changes.push_back(samples_[i].shown);
  return changes;
}

std::string Describe(const std::vector<Pair>& pairs) {
  std::string text = std::to_string(pairs.size()) + " pairs:";
  for (const auto& [die1, die2] : pairs) text += " (" + die1 + "," + die2 + ")";
  return text;
}

double SecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

void DiceTest::Launch(const std::string& exe, std::optional<WORD> show) {
  ASSERT_TRUE(program.Start(exe, show))
      << "cannot start " << WindowsPath(exe) << ": error " << GetLastError();
  // An empty show compares unequal, so a plain launch waits for the visible form.
  const bool minimized = show == SW_SHOWMINNOACTIVE;
  const bool up = WaitUntil(
      [&] {
        const auto forms = TopLevelWindows(program.Id(), "TForm1");
        const auto apps = TopLevelWindows(program.Id(), "TApplication");
        if (forms.size() != 1 || apps.size() != 1) return false;
        w.form = forms[0];
        w.app = apps[0];
        return minimized ? IsIconic(w.app) != 0 : IsWindowVisible(w.form) != 0;
      },
      milliseconds(10000));
  ASSERT_TRUE(up) << "no " << (minimized ? "minimized application window" : "visible form")
                  << " within 10 s; form " << w.form << ", application window " << w.app;
  // Has to run before any roll, while the boxes still hold Die1 and Die2. A handle already set
  // counts as a duplicate, so call Launch once per test.
  for (HWND child : Children(w.form)) {
    const std::string cls = ClassOf(child), text = TextOf(child);
    for (const auto& c : FormLayout) {
      if (cls != c.className || text != c.text) continue;
      ASSERT_EQ(w.*c.handle, nullptr) << "two controls look like " << c.name;
      w.*c.handle = child;
    }
  }
  for (const auto& c : FormLayout)
    ASSERT_NE(w.*c.handle, nullptr)
        << "no " << c.className << " \"" << c.text << "\" (" << c.name << ") in the form";
}

void DiceTest::AwaitFocusOn(HWND window, const char* name) {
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
