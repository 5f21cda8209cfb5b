// A seeded storm of real keys and clicks into the form, as fast as the
// driver goes, with the form's state checked after every burst against a
// model of what the input and the roll can have made of it.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <thread>
#include <tuple>

#include "tests/windows/robust/FormModel.h"
#include "tests/windows/robust/Robust.h"

namespace robust {
namespace {

// After the last Start a roll deals 21 pairs at 100 ms and stops at the
// 22nd tick, 2.2 s on: by then on a quiet machine. A loaded one delays
// ticks, so the roll is over only once the boxes, left alone, have stood
// still for NoTickFor; they may take up to RollStillWithin to.
constexpr milliseconds RollStopsWithin(3500);
constexpr milliseconds NoTickFor(1500);
constexpr milliseconds RollStillWithin(30000);
constexpr std::size_t MostEvents = 12;
// Beyond this many possible states the burst ends early, to be looked at.
constexpr std::size_t MostStates = 4000;

RECT ScreenRect(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

StormEvents::Layout LayoutOf(const e2e::DiceWindows& w) {
  StormEvents::Layout layout{};
  GetClientRect(w.form, &layout.client);
  MapWindowPoints(w.form, HWND_DESKTOP, reinterpret_cast<POINT*>(&layout.client), 2);
  layout.window = ScreenRect(w.form);
  layout.die1 = ScreenRect(w.die1);
  layout.die2 = ScreenRect(w.die2);
  layout.start = ScreenRect(w.start);
  layout.label1 = ScreenRect(w.label1);
  layout.label2 = ScreenRect(w.label2);
  return layout;
}

class RandomInputTest : public RobustTest {
 protected:
  // Where things stand, for a failure's message.
  std::string Where() const {
    std::ostringstream out;
    out << "seed " << Configured().seed << ", round " << round << ", burst " << burst
        << " of the round (again with: dice_robust --gtest_filter='RandomInput*' --seed="
        << Configured().seed << ")\nthe burst:";
    for (const Event& e : sent) out << " [" << Describe(e) << "]";
    out << "\nthe burst before:";
    for (const Event& e : sentBefore) out << " [" << Describe(e) << "]";
    return out.str();
  }

  std::optional<Control> ControlOf(HWND window) const {
    if (window == w.die1) return Control::Die1;
    if (window == w.die2) return Control::Die2;
    if (window == w.start) return Control::Start;
    return std::nullopt;
  }

  // Looks at the form after the burst `sent`, which met the form as `before`
  // describes it, and narrows the model down to what it shows; fails the
  // test if the form shows what the model does not allow. With
  // rollMustBeOver the timer must have stopped by now.
  void Look(FormModel& model, const FormModel& before, bool rollMustBeOver = false) {
    ASSERT_TRUE(program.Running()) << "the program ended; " << Where();
    ASSERT_TRUE(Answers(w.form, milliseconds(1000)))
        << "the program does not answer within 1 s; " << Where();

    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(w.form, nullptr), &info));
    ASSERT_EQ(info.hwndActive, w.form) << "the form is no longer the active window; " << Where();
    ASSERT_EQ(
        info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_SYSTEMMENUMODE | GUI_INMOVESIZE), 0u)
        << "a menu or a move is under way; " << Where();
    ASSERT_TRUE(VisibleWindows(program.Id(), "#32770").empty())
        << "a message box is up; " << Where();
    ASSERT_TRUE(VisibleWindows(program.Id(), "#32768").empty()) << "a menu is up; " << Where();

    // Both boxes as they stood at one moment: a tick may come between two
    // reads, so Die2 is read again after its selection and Die1 after Die2;
    // unchanged, they belong together.
    const auto readStart = Clock::now();
    std::string texts[2];
    std::pair<DWORD, DWORD> selections[2];
    for (int attempt = 0; attempt < 10; ++attempt) {
      texts[0] = e2e::TextOf(w.die1);
      selections[0] = e2e::SelectionOf(w.die1);
      texts[1] = e2e::TextOf(w.die2);
      selections[1] = e2e::SelectionOf(w.die2);
      if (e2e::TextOf(w.die2) == texts[1] && e2e::TextOf(w.die1) == texts[0] &&
          e2e::SelectionOf(w.die1) == selections[0])
        break;
    }
    // One tick may wait from before the last look, and one comes every
    // 100 ms: no more can have come since.
    const auto window = std::chrono::duration_cast<milliseconds>(Clock::now() - lastLook);
    const std::size_t most = 2 + static_cast<std::size_t>(window / milliseconds(80));
    lastLook = readStart;

    model = before;
    for (const Event& e : sent) {
      model.MayTick(most);
      model.Apply(e);
    }
    model.MayTick(most);
    shown = {texts[0], texts[1], selections[0], selections[1]};
    if (rollMustBeOver) {
      const std::string rolling = model.Describe(0);
      ASSERT_TRUE(model.RollOver()) << "the roll still runs " << RollStopsWithin.count()
                                    << " ms after the last Start: " << rolling << "\n"
                                    << Where();
    }

    const auto focus = ControlOf(info.hwndFocus);
    if (!focus || *focus != model.Focus()) {
      Sleep(300);
      const auto later = ControlOf(e2e::FocusOf(w.form).focus);
      FAIL() << "the focus is on " << (focus ? NameOf(*focus) : "another window") << ", not on "
             << NameOf(model.Focus()) << " (300 ms later on "
             << (later ? NameOf(*later) : "another window") << "; capture " << info.hwndCapture
             << ", Die1 \"" << texts[0] << "\" " << selections[0].first << ".."
             << selections[0].second << ", Die2 \"" << texts[1] << "\" " << selections[1].first
             << ".." << selections[1].second << "); " << Where();
    }
    for (int box = 0; box < 2; ++box) {
      // What this checks: the box holds a text that the keys typed into it
      // can have made, applied one by one as an edit box applies them, from
      // the state that it was last seen in or from the face that a tick
      // dealt since; its selection is where those keys leave it; and each
      // tick dealt the generator's next pair, only while the timer ran as
      // Start and the ticks before set it, and only as many ticks as the
      // time since the last look allows. Nothing else may change a box.
      const std::string allowed = model.Describe(box);
      ASSERT_TRUE(model.Observe(box, texts[box],
                                std::make_pair(selections[box].first, selections[box].second)))
          << NameOf(static_cast<Control>(box)) << " shows \"" << texts[box] << "\" selected "
          << selections[box].first << ".." << selections[box].second << "; the model allows "
          << allowed << "\nat most " << most << " ticks in the " << window.count()
          << " ms since the last look; " << Where();
      if (texts[box].size() == 1 && texts[box][0] >= '1' && texts[box][0] <= '6') ++report.faces;
    }
    model.Looked();
  }

  // The end of the roll after the last Start: the boxes looked at, with no
  // input, until they have stood still for NoTickFor, each change taken as
  // the ticks that it can be; then the timer must be off. A tick that comes
  // late delays this; it does not fail it.
  void EndRoll(FormModel& model, Clock::time_point lastStart) {
    sentBefore = std::move(sent);
    sent.clear();
    const auto timeout = Clock::now() + RollStillWithin;
    ASSERT_NO_FATAL_FAILURE(Look(model, FormModel(model)));
    auto still = Clock::now();
    while (Clock::now() - still < NoTickFor) {
      ASSERT_LT(Clock::now(), timeout) << "the boxes still change " << RollStillWithin.count()
                                       << " ms after the last Start; " << Where();
      const auto before = shown;
      Sleep(10);
      ASSERT_NO_FATAL_FAILURE(Look(model, FormModel(model)));
      if (shown != before) {
        still = Clock::now();
        lastTick = std::chrono::duration_cast<milliseconds>(still - lastStart);
      }
    }
    ASSERT_NO_FATAL_FAILURE(Look(model, FormModel(model), true));
  }

  // The model of the form as it stands now, the focus in Die1, and a first look.
  FormModel ModelNow() {
    lastLook = Clock::now();
    const auto die1 = e2e::SelectionOf(w.die1), die2 = e2e::SelectionOf(w.die2);
    FormModel model(Control::Die1, {e2e::TextOf(w.die1), die1.first, die1.second},
                    {e2e::TextOf(w.die2), die2.first, die2.second});
    Look(model, FormModel(model));
    return model;
  }

  // Sends the burst's input at once, but for its clicks (see Click).
  void SendBurst() {
    std::vector<INPUT> pending;
    for (const Event& e : sent) {
      if (e.action == Action::Click) {
        Send(pending);
        pending.clear();
        Click(e.at, w.label1);
        continue;
      }
      const auto inputs = InputsOf(e);
      pending.insert(pending.end(), inputs.begin(), inputs.end());
    }
    Send(pending);
  }

  std::size_t round = 0, burst = 0, bursts = 0;
  std::vector<Event> sent, sentBefore;
  Clock::time_point lastLook;
  // What the last look read: both texts and both selections.
  std::tuple<std::string, std::string, std::pair<DWORD, DWORD>, std::pair<DWORD, DWORD>> shown;
  // The last change that EndRoll saw, after the last Start; the latest of the run.
  std::optional<milliseconds> lastTick;
  milliseconds latestTick{0};
};

TEST_F(RandomInputTest, StormOfKeysAndClicksKeepsTheFormAnsweringAndItsBoxesConsistent) {
  const Settings& settings = Configured();
  report.run = "random input";
  std::cout << "random input: seed " << settings.seed << ", " << settings.randomStorm.count() / 1000
            << " s" << std::endl;
  ASSERT_NO_FATAL_FAILURE(LaunchReady(DICE_COUNTED_EXE));
  report.seed = settings.seed;

  FormModel model = ModelNow();
  ASSERT_FALSE(HasFatalFailure());
  StormEvents events(settings.seed, LayoutOf(w));
  std::optional<Resources> warm;

  // The last round's Starts end in time for its roll to stop by the end.
  const auto lastStarts = Clock::now() + settings.randomStorm - RollStopsWithin - NoTickFor;
  while (round == 0 || Clock::now() < lastStarts) {
    ++round;
    burst = 0;
    // First a stretch of bursts in which anything goes, then one without
    // Start until the roll must have stopped and has stood still a while.
    events.Begin(round, 0);
    const std::size_t startBursts =
        std::uniform_int_distribution<std::size_t>(20, 200)(events.Random());
    std::optional<Clock::time_point> lastStart, rollOver;
    for (;;) {
      const auto now = Clock::now();
      const bool mayStart = burst < startBursts && now < lastStarts;
      if (!mayStart && model.MayRoll() && now >= *lastStart + RollStopsWithin) {
        lastTick.reset();
        ASSERT_NO_FATAL_FAILURE(EndRoll(model, *lastStart));
        if (lastTick) latestTick = std::max(latestTick, *lastTick);
        rollOver = Clock::now();
      }
      // Then input goes on for a while with the timer off.
      if (!mayStart && !model.MayRoll() &&
          (!lastStart || now >= (rollOver ? *rollOver : *lastStart + RollStopsWithin) + NoTickFor))
        break;

      ++burst;
      ++bursts;
      sentBefore = std::move(sent);
      sent.clear();
      events.Begin(round, burst);
      // The burst is drawn on a copy, which also tells when the model grows
      // too wide to go on without a look.
      FormModel trial = model;
      const std::size_t count =
          std::uniform_int_distribution<std::size_t>(1, MostEvents)(events.Random());
      bool started = false;
      for (std::size_t drawn = 0; drawn < count && trial.Size() < MostStates; ++drawn) {
        const auto next = events.Next(trial, mayStart);
        if (!next) continue;
        const Event& event = *next;
        if (trial.Starts(event)) {
          started = true;
          ++report.starts;
          if (!trial.MayRoll()) ++report.rolls;
        }
        trial.Apply(event);
        trial.MayTick(2);
        sent.push_back(event);
      }
      SendBurst();
      report.events += sent.size();
      ASSERT_TRUE(Settle(w.label1)) << "the program did not take its input within 5 s; " << Where();
      if (started) lastStart = Clock::now();
      ASSERT_NO_FATAL_FAILURE(Look(model, FormModel(model)));
    }
    if (!warm) warm = Measure(program.Id());
  }
  std::cout << "random input: " << round << " rounds, " << bursts << " bursts, "
            << events.Filtered() << " clicks thrown away; a roll's last change came at most "
            << std::max(latestTick, RollStopsWithin).count()
            << " ms after its last Start; after the first round "
            << DescribeGrowth(*report.start, *warm) << std::endl;

  report.end = Measure(program.Id());
  ASSERT_TRUE(warm);
  EXPECT_EQ(Growth(*warm, *report.end, {4, 512 * 1024}), "")
      << "grew after the first round: " << DescribeGrowth(*warm, *report.end);
  ASSERT_NO_FATAL_FAILURE(CloseWith(w.form));
}

// A machine that holds the program up stretches its roll: the roll is over
// when its boxes stand still, not when a quiet machine's would have been.
TEST_F(RandomInputTest, ARollThatTheMachineHoldsUpEndsWhenItsBoxesStandStill) {
  report.run = "held-up roll";
  ASSERT_NO_FATAL_FAILURE(LaunchReady(DICE_COUNTED_EXE, false));
  FormModel model = ModelNow();
  ASSERT_FALSE(HasFatalFailure());
  sent = {Event{Action::Enter}};
  SendBurst();
  ASSERT_TRUE(Settle(w.label1)) << "the program did not take Enter within 5 s";
  const auto started = Clock::now();
  ASSERT_NO_FATAL_FAILURE(Look(model, FormModel(model)));
  sent.clear();

  // Held up for 2 s a second into the roll, as a busy machine may do.
  Sleep(1000);
  const HANDLE thread =
      OpenThread(THREAD_SUSPEND_RESUME, FALSE, GetWindowThreadProcessId(w.form, nullptr));
  ASSERT_TRUE(thread) << "cannot hold the program up: error " << GetLastError();
  const bool held = SuspendThread(thread) != static_cast<DWORD>(-1);
  Sleep(2000);
  if (held) ResumeThread(thread);
  CloseHandle(thread);
  ASSERT_TRUE(held) << "cannot hold the program up";

  while (Clock::now() < started + RollStopsWithin) {
    Sleep(10);
    ASSERT_NO_FATAL_FAILURE(Look(model, FormModel(model)));
  }
  ASSERT_NO_FATAL_FAILURE(EndRoll(model, started));
  ASSERT_TRUE(lastTick) << "the roll was over within " << RollStopsWithin.count()
                        << " ms of Start: the hold did not stretch it";
  EXPECT_GT(*lastTick, RollStopsWithin);
  report.rolls = 1;
  ASSERT_NO_FATAL_FAILURE(CloseWith(w.form));
}

}  // namespace
}  // namespace robust
