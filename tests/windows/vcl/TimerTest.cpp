// TTimer on the system's timer: its period, which enabling it again does not
// restart, its stop, and its failure.

#include <chrono>

#include "tests/windows/vcl/Desktop.h"
#include "vcl/core/SysUtils.h"

namespace test_win32 {
namespace {

using namespace std::chrono_literals;

// Longest that the first tick may take on a loaded machine.
constexpr milliseconds FirstTickWithin = 3000ms;

// The system's timer calls with a count of SetTimer calls, put back
// whatever a test does.
class TTimerCalls {
 public:
  explicit TTimerCalls(decltype(TTimerService::Set) set = Counting) : FSaved(TimerService) {
    SetCalls = 0;
    TimerService.Set = set;
  }
  ~TTimerCalls() { TimerService = FSaved; }
  TTimerCalls(const TTimerCalls&) = delete;
  TTimerCalls& operator=(const TTimerCalls&) = delete;

  static inline int SetCalls = 0;

  static UINT_PTR WINAPI Counting(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure) {
    ++SetCalls;
    return ::SetTimer(window, id, elapse, procedure);
  }
  static UINT_PTR WINAPI Refusing(HWND, UINT_PTR, UINT, TIMERPROC) {
    ++SetCalls;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }

 private:
  TTimerService FSaved;
};

class Timer : public TFormTest {
 protected:
  milliseconds Interval() const { return milliseconds(Form->Timer1->Interval()); }
  bool WaitForTicks(std::size_t count) {
    return PumpUntil([&] { return Form->Ticks.size() >= count; }, FirstTickWithin);
  }
};

TEST_F(Timer, TicksAboutEveryIntervalWithItselfAsSender) {
  ASSERT_EQ(Interval(), 200ms) << "as the description gives it";
  const auto start = Clock::now();
  Form->Timer1->SetEnabled(true);
  PumpFor(5 * Interval() + 100ms);
  Form->Timer1->SetEnabled(false);

  // A timer never comes early (Windows may round it down to its 15.6 ms
  // clock); a loaded machine may make it late and merge ticks.
  const auto& ticks = Form->Ticks;
  EXPECT_GE(ticks.size(), 2u);
  EXPECT_LE(ticks.size(), 5u);
  auto previous = start;
  for (const auto& tick : ticks) {
    EXPECT_GE(tick - previous, Interval() - 20ms);
    previous = tick;
  }
  for (TObject* sender : Form->Senders) EXPECT_EQ(sender, Form->Timer1);
}

TEST_F(Timer, EnablingItAgainWhileEnabledKeepsItsPeriod) {
  TTimerCalls calls;
  // The second write must come before the first tick; a stalled machine gets
  // another try.
  for (int attempt = 0; attempt < 3; ++attempt) {
    Form->Ticks.clear();
    TTimerCalls::SetCalls = 0;
    const auto start = Clock::now();
    Form->Timer1->SetEnabled(true);
    PumpUntil([&] { return !Form->Ticks.empty() || Clock::now() - start >= 150ms; }, 1000ms);
    const auto again = Clock::now();
    if (!Form->Ticks.empty() || again - start >= Interval() - 20ms) {
      Form->Timer1->SetEnabled(false);
      continue;
    }
    Form->Timer1->SetEnabled(true);
    ASSERT_TRUE(WaitForTicks(1)) << "no tick at all";

    EXPECT_EQ(TTimerCalls::SetCalls, 1) << "the second write armed the system's timer again";
    // A restarted period would put the tick a whole interval after the
    // second write; kept, it comes at the first write's interval.
    EXPECT_LT(Form->Ticks[0] - again, Interval() - 20ms)
        << "the tick came "
        << std::chrono::duration_cast<milliseconds>(Form->Ticks[0] - start).count()
        << " ms after the first write and "
        << std::chrono::duration_cast<milliseconds>(Form->Ticks[0] - again).count()
        << " ms after the second";
    EXPECT_TRUE(Form->Timer1->Enabled());
    return;
  }
  FAIL() << "the machine never let the second write come before the first tick";
}

TEST_F(Timer, DisabledGivesNoMoreTicks) {
  Form->Timer1->SetEnabled(true);
  ASSERT_TRUE(WaitForTicks(1));
  Form->Timer1->SetEnabled(false);
  const std::size_t ticks = Form->Ticks.size();
  PumpFor(3 * Interval());
  EXPECT_EQ(Form->Ticks.size(), ticks);
  EXPECT_FALSE(Form->Timer1->Enabled());
}

TEST_F(Timer, WithNoTimerToHaveEnablingRaisesEOutOfResourcesAndItStaysDisabled) {
  {
    TTimerCalls calls(TTimerCalls::Refusing);
    try {
      Form->Timer1->SetEnabled(true);
      FAIL() << "SetEnabled(true) raised nothing";
    } catch (const EOutOfResources& error) {
      EXPECT_STREQ(error.what(), "Not enough timers available");
    }
    EXPECT_EQ(TTimerCalls::SetCalls, 1);
    EXPECT_FALSE(Form->Timer1->Enabled());
    PumpFor(2 * Interval());
    EXPECT_TRUE(Form->Ticks.empty());
  }
  // Once the system has timers again, the same timer works.
  Form->Timer1->SetEnabled(true);
  EXPECT_TRUE(Form->Timer1->Enabled());
  EXPECT_TRUE(WaitForTicks(1));
}

}  // namespace
}  // namespace test_win32
