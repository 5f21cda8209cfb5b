// Many rolls, and the program holds no more GDI or USER objects and no more
// memory at the end than after the first roll, give or take a little.

#include <gtest/gtest.h>

#include "tests/windows/robust/Robust.h"

namespace robust {
namespace {

using LeakTest = RobustTest;

TEST_F(LeakTest, RollsLeaveNoObjectsOrMemoryBehind) {
  report.run = "leaks";
  const Settings& settings = Configured();
  ASSERT_NO_FATAL_FAILURE(LaunchReady(DICE_COUNTED_EXE));
  PairWatch watch(w.die1, w.die2);
  DealMatch match;

  std::optional<Resources> warm;
  for (int roll = 1; roll <= settings.leakRolls; ++roll) {
    SCOPED_TRACE("roll " + std::to_string(roll));
    // Most rolls get Start again at their first pair, which keeps them
    // short; some run their course, so that the timer stops and starts.
    const bool full = roll == 1 || roll % settings.fullRollEvery == 0 || roll == settings.leakRolls;
    ASSERT_TRUE(match.Follow(watch)) << match.Failure();
    const std::size_t before = match.Fewest(), changes = watch.Count();
    Send(Chord(VK_RETURN));
    ++report.events;
    ++report.starts;
    ASSERT_TRUE(Settle(w.label1)) << "the program did not take Enter within 5 s";
    watch.Poll();
    ASSERT_TRUE(match.Follow(watch)) << match.Failure();
    const std::size_t taken = match.Most();
    ASSERT_TRUE(watch.PollUntil([&] { return watch.Count() > changes; }, e2e::RollStartsWithin))
        << "Enter started no roll";
    ++report.rolls;
    if (!full) continue;
    ASSERT_TRUE(watch.PollUntilQuiet(milliseconds(1000), e2e::RollEndsWithin))
        << "the roll does not stop";
    ASSERT_TRUE(match.Follow(watch)) << match.Failure();
    ASSERT_TRUE(match.Within(before + e2e::PairsPerRoll, taken + e2e::PairsPerRoll))
        << match.Failure() << " (21 after the last press)";
    // The first roll made the timer's window and whatever else is made
    // once: what counts is what comes after.
    if (roll == 1) warm = Measure(program.Id());
  }
  report.faces = 2 * match.Most();
  report.end = Measure(program.Id());
  ASSERT_TRUE(warm);
  std::cout << "leaks: after the first roll " << DescribeGrowth(*report.start, *warm) << std::endl;
  EXPECT_EQ(Growth(*warm, *report.end, {1, 128 * 1024}), "")
      << "over " << settings.leakRolls << " rolls: " << DescribeGrowth(*warm, *report.end);
  ASSERT_NO_FATAL_FAILURE(CloseWith(w.form));
}

}  // namespace
}  // namespace robust
