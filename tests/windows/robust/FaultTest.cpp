// Faults that the program can meet: a system that now and then has no timer
// to give, and a user who closes the window at an awkward moment.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/windows/robust/Robust.h"

namespace robust {
namespace {

const std::string TenthFails = DICE_TENTH_TIMER_FAILS_EXE;
const std::string AllFail = DICE_TIMER_FAILS_EXE;
const std::string NoTimer = "Not enough timers available.";

class FaultTest : public RobustTest {
 protected:
  // Waits for the error box, polling the die boxes meanwhile, and checks its
  // caption, its one text and its one button.
  void AwaitErrorBox(PairWatch& watch, const std::string& title) {
    const bool shown = watch.PollUntil(
        [&] {
          const auto boxes = VisibleWindows(program.Id(), "#32770");
          if (!boxes.empty()) box = boxes.front();
          return !boxes.empty();
        },
        milliseconds(3000));
    ASSERT_TRUE(shown) << "no error box within 3 s";
    EXPECT_EQ(e2e::TextOf(box), title);
    std::vector<HWND> buttons, texts;
    for (HWND child : e2e::Children(box)) {
      if (!IsWindowVisible(child)) continue;
      const std::string cls = e2e::ClassOf(child);
      if (cls == "Button") buttons.push_back(child);
      if (cls == "Static" && (e2e::StyleOf(child) & SS_TYPEMASK) != SS_ICON &&
          !e2e::TextOf(child).empty())
        texts.push_back(child);
    }
    ASSERT_EQ(buttons.size(), 1u) << "the box should have one button, OK";
    EXPECT_EQ(e2e::TextOf(buttons.front()), "OK");
    ASSERT_EQ(texts.size(), 1u) << "the box should show one text";
    EXPECT_EQ(e2e::TextOf(texts.front()), NoTimer);
  }

  std::size_t Boxes() const { return VisibleWindows(program.Id(), "#32770").size(); }

  HWND box = nullptr;
};

struct StartWay {
  const char* name;
  std::function<void(const e2e::DiceWindows&)> press;
};

// Taken in turn. The click leaves the focus on Start, where Space works.
const StartWay StartWays[] = {
    {"Enter", [](const e2e::DiceWindows&) { Send(Chord(VK_RETURN)); }},
    {"Alt+S", [](const e2e::DiceWindows&) { Send(Chord('S', {VK_MENU})); }},
    {"a click on Start",
     [](const e2e::DiceWindows& w) { Click(e2e::CenterOf(w.start), w.label1); }},
    {"Space on Start", [](const e2e::DiceWindows&) { Send(Chord(VK_SPACE)); }},
};

TEST_F(FaultTest, EveryTenthTimerFailsWithOneErrorBoxAndTheOtherStartsRoll) {
  report.run = "timer faults";
  const Settings& settings = Configured();
  ASSERT_NO_FATAL_FAILURE(LaunchReady(TenthFails));
  const std::string title = TitleOf(TenthFails);
  PairWatch watch(w.die1, w.die2);
  DealMatch match;
  // No box may come up but at a failure, and no roll may come with one.
  const auto rollingWithoutBox = [&](const std::function<bool()>& until, milliseconds timeout) {
    const bool done = watch.PollUntil([&] { return Boxes() > 0 || until(); }, timeout);
    EXPECT_EQ(Boxes(), 0u) << "an error box though the timer worked";
    return done && Boxes() == 0;
  };

  std::size_t requests = 0, failures = 0;
  std::optional<Resources> afterFirstBox;
  for (int attempt = 1; attempt <= settings.faultStarts; ++attempt) {
    const StartWay& way = StartWays[static_cast<std::size_t>(attempt - 1) % std::size(StartWays)];
    SCOPED_TRACE("Start " + std::to_string(attempt) + " by " + way.name);
    ASSERT_TRUE(match.Follow(watch)) << match.Failure();
    std::size_t before = match.Fewest();
    const std::size_t changes = watch.Count();
    const HWND focus = e2e::FocusOf(w.form).focus;
    // The timer is idle, so this Start asks the system for it.
    ++requests;
    ++report.starts;
    ++report.events;
    way.press(w);

    if (requests % 10 == 0) {
      ASSERT_NO_FATAL_FAILURE(AwaitErrorBox(watch, title));
      ++failures;
      EXPECT_EQ(Boxes(), 1u) << "more than one error box for one failure";
      Send(Chord(VK_RETURN));  // on OK, which has the focus
      ++report.events;
      ASSERT_TRUE(e2e::WaitUntil([&] { return !IsWindow(box); }, milliseconds(5000)))
          << "the error box stays";
      ASSERT_TRUE(e2e::WaitUntil(
          [&] {
            const e2e::Focus now = e2e::FocusOf(w.form);
            return now.active == w.form && now.focus == focus;
          },
          milliseconds(2000)))
          << "the focus did not come back to where it was";
      // Were another box or a roll to follow, they would within this time.
      watch.PollUntil([&] { return Boxes() > 0 || watch.Count() > changes; }, e2e::Still);
      EXPECT_EQ(Boxes(), 0u) << "another error box for the same failure";
      EXPECT_EQ(watch.Count(), changes) << "a roll took place though the timer failed";
      // The first box makes what the system keeps for all boxes after it.
      if (!afterFirstBox) afterFirstBox = Measure(program.Id());
      continue;
    }

    ASSERT_TRUE(Settle(w.label1)) << "the program did not take the Start within 5 s";
    watch.Poll();
    ASSERT_TRUE(match.Follow(watch)) << match.Failure();
    std::size_t taken = match.Most();
    ASSERT_TRUE(rollingWithoutBox([&] { return watch.Count() > changes; }, e2e::RollStartsWithin))
        << "no roll began";
    if (attempt % 3 == 0) {
      // Start again during the roll: the timer runs, so this asks for none.
      ASSERT_TRUE(
          rollingWithoutBox([&] { return watch.Count() >= changes + 5; }, e2e::RollEndsWithin));
      ASSERT_TRUE(match.Follow(watch)) << match.Failure();
      before = match.Fewest();
      Send(Chord(VK_RETURN));
      ++report.starts;
      ++report.events;
      ASSERT_TRUE(Settle(w.label1));
      watch.Poll();
      ASSERT_TRUE(match.Follow(watch)) << match.Failure();
      taken = match.Most();
    }
    ASSERT_TRUE(rollingWithoutBox([&] { return Clock::now() - watch.LastChange() >= e2e::Still; },
                                  e2e::RollEndsWithin))
        << "the roll does not stop";
    ASSERT_TRUE(match.Follow(watch)) << match.Failure();
    // A roll of its own, 21 pairs from the last press on, dealt where the
    // last one stopped: no roll took place at a failure either.
    ASSERT_TRUE(match.Within(before + e2e::PairsPerRoll, taken + e2e::PairsPerRoll))
        << match.Failure();
    ++report.rolls;
  }
  report.faces = 2 * match.Most();
  std::cout << "timer faults: " << requests << " timer requests, " << failures
            << " refused, each with one error box" << std::endl;
  EXPECT_TRUE(Answers(w.form));
  report.end = Measure(program.Id());
  if (afterFirstBox) {
    EXPECT_EQ(Growth(*afterFirstBox, *report.end, {2, 256 * 1024}), "")
        << "after the first error box: " << DescribeGrowth(*afterFirstBox, *report.end);
  }
  ASSERT_NO_FATAL_FAILURE(CloseWith(w.form));
}

// ---------------------------------------------------------------------------
// Closing at an awkward moment

enum class Moment { DuringARoll, DuringAStartStorm, WhileTheErrorBoxIsUp };
enum class Closed { Form, ApplicationWindow };

struct CloseCase {
  const char* name;
  const std::string* exe;
  Moment moment;
  Closed target;
};
void PrintTo(const CloseCase& row, std::ostream* out) { *out << row.name; }

// The error box is modal to the form, so a user cannot reach the form's own
// close box; the system still sends WM_CLOSE to the form or to the
// application window (its taskbar button) when the user closes it there.
const CloseCase CloseCases[] = {
    {"WmCloseToTheFormDuringARollEndsWithCodeZero", &TenthFails, Moment::DuringARoll, Closed::Form},
    {"WmCloseToTheFormDuringAStartStormEndsWithCodeZero", &TenthFails, Moment::DuringAStartStorm,
     Closed::Form},
    {"WmCloseToTheApplicationWindowDuringARollEndsWithCodeZero", &TenthFails, Moment::DuringARoll,
     Closed::ApplicationWindow},
    {"WmCloseToTheFormWhileTheErrorBoxIsUpEndsWithCodeZero", &AllFail, Moment::WhileTheErrorBoxIsUp,
     Closed::Form},
    {"WmCloseToTheApplicationWindowWhileTheErrorBoxIsUpEndsWithCodeZero", &AllFail,
     Moment::WhileTheErrorBoxIsUp, Closed::ApplicationWindow},
};

class CloseTest : public FaultTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, Case) {
  const CloseCase& c = GetParam();
  report.run = std::string("close: ") + c.name;
  ASSERT_NO_FATAL_FAILURE(LaunchReady(*c.exe, false));
  PairWatch watch(w.die1, w.die2);
  switch (c.moment) {
    case Moment::DuringARoll:
      Send(Chord(VK_RETURN));
      ++report.events;
      ASSERT_TRUE(watch.PollUntil([&] { return watch.Count() >= 3; }, e2e::RollEndsWithin))
          << "no roll";
      break;
    case Moment::DuringAStartStorm:
      ASSERT_NO_FATAL_FAILURE(EnterStorm(milliseconds(1000), watch, nullptr));
      ASSERT_GE(watch.Count(), 1u) << "no roll";
      break;
    case Moment::WhileTheErrorBoxIsUp:
      Send(Chord(VK_RETURN));
      ++report.events;
      ASSERT_NO_FATAL_FAILURE(AwaitErrorBox(watch, TitleOf(*c.exe)));
      break;
  }
  if (c.moment != Moment::DuringAStartStorm) ++report.starts;
  const HWND target = c.target == Closed::Form ? w.form : w.app;
  auto next = Clock::now();
  ASSERT_NO_FATAL_FAILURE(CloseWith(target, [&] {
    watch.Poll();
    // The storm goes on while the program closes.
    if (c.moment != Moment::DuringAStartStorm || Clock::now() < next) return;
    Send(Chord(VK_RETURN));
    ++report.events;
    next += milliseconds(33);
  }));
  if (c.moment == Moment::DuringARoll) {
    // A closed window reads as empty; what came before is the roll.
    std::size_t pairs = 0;
    for (const auto& change : watch.Changes()) pairs += !change.shown.first.empty();
    EXPECT_LT(pairs, e2e::PairsPerRoll) << "the roll ran its course before the program ended";
  }
}

INSTANTIATE_TEST_SUITE_P(, CloseTest, testing::ValuesIn(CloseCases), e2e::RowName());

}  // namespace
}  // namespace robust
