// Enter at auto-repeat rate: each press sets the roll going for 21 pairs
// again without adding or skipping a tick, so every pair seen follows the
// generator's deal, and the roll stops 21 pairs after the last press.

#include <gtest/gtest.h>

#include "tests/windows/robust/Robust.h"

namespace robust {
namespace {

using StartStormTest = RobustTest;

TEST_F(StartStormTest, EveryPairFollowsTheDealAndTheRollStops21PairsAfterTheLastPress) {
  report.run = "start storm";
  ASSERT_NO_FATAL_FAILURE(LaunchReady(DICE_COUNTED_EXE));
  PairWatch watch(w.die1, w.die2);
  ASSERT_EQ(watch.Shown(), e2e::AtLaunch);
  DealMatch match;

  // Ticks dealt for certain before the last press was sent.
  std::size_t before = 0;
  ASSERT_NO_FATAL_FAILURE(EnterStorm(Configured().startStorm, watch, [&] {
    ASSERT_TRUE(match.Follow(watch)) << match.Failure();
    before = match.Fewest();
  }));
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(Settle(w.label1)) << "the program did not take the presses within 5 s";
  watch.Poll();
  ASSERT_TRUE(match.Follow(watch)) << match.Failure();
  // Ticks dealt at most by the time the last press had been taken.
  const std::size_t taken = match.Most();
  // Each press leaves the timer's period alone, so the roll goes on under
  // the storm: at 100 ms a tick, half of that is room enough for any load.
  EXPECT_GE(before, static_cast<std::size_t>(Configured().startStorm / milliseconds(200)))
      << "the roll hardly moved while Enter was pressed";
  ASSERT_TRUE(watch.PollUntilQuiet(milliseconds(1500), milliseconds(8000)))
      << "the boxes still change 8 s after the last press";
  ASSERT_TRUE(match.Follow(watch)) << match.Failure();
  EXPECT_TRUE(match.Within(before + e2e::PairsPerRoll, taken + e2e::PairsPerRoll))
      << match.Failure() << " (21 after the last press)";
  EXPECT_GE(watch.Count(), 1u) << "no roll";

  report.rolls = 1;
  report.faces = 2 * match.Most();
  std::cout << "start storm: " << report.starts << " presses, " << match.Most()
            << " ticks, longest look-away " << watch.LongestGap().count() << " ms" << std::endl;
  report.end = Measure(program.Id());
  ASSERT_NO_FATAL_FAILURE(CloseWith(w.form));
}

}  // namespace
}  // namespace robust
