#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/Generator.h"
#include "engine/Roll.h"

namespace {

using dice::GeneratorSeed;
using dice::NextInRange;
using dice::RollsLeft;

// Launch state, which start-up gives the real program.
class Engine : public testing::Test {
 protected:
  // Both variables are globals that outlive a test; without this reset the pairs a test sees would
  // depend on the tests run before it.
  void SetUp() override {
    GeneratorSeed = 0;
    RollsLeft = 0;
  }
};

// The first faces dealt after launch, as pairs (Die1, Die2).
using Pair = std::pair<int, int>;
// These 21 pairs take 42 draws, Die1 first in each pair.
const std::vector<Pair> FirstRoll = {{1, 1}, {6, 2}, {2, 5}, {2, 1}, {3, 3}, {1, 3}, {1, 6},
                                     {1, 2}, {6, 3}, {5, 2}, {5, 6}, {5, 2}, {1, 2}, {3, 2},
                                     {5, 2}, {3, 1}, {6, 2}, {5, 6}, {3, 6}, {5, 1}, {1, 1}};
// The 21 after them, the deal of a second full roll; worked out apart from
// the engine, from the recurrence and the high-half mapping alone.
const std::vector<Pair> SecondRoll = {{4, 1}, {4, 1}, {5, 4}, {5, 5}, {4, 2}, {5, 4}, {6, 4},
                                      {6, 2}, {5, 2}, {1, 5}, {3, 6}, {4, 4}, {6, 5}, {3, 1},
                                      {5, 6}, {5, 5}, {2, 1}, {6, 5}, {4, 6}, {5, 2}, {1, 4}};
// Must stay below SecondRoll: within one file such constants are built from top to bottom, and
// front() needs the vector to be filled already.
const Pair SecondRollFirstPair = SecondRoll.front();

using GeneratorTest = Engine;

TEST_F(GeneratorTest, FirstCallMovesTheStateFromZeroToOneAndReturnsZero) {
  EXPECT_EQ(NextInRange(6), 0);
  EXPECT_EQ(GeneratorSeed, 1u);
}

// A draw of range 6 gives 0 to 5, so the face is the draw plus one. These twelve faces are the
// first six entries of FirstRoll, laid flat.
TEST_F(GeneratorTest, DealsTheFixedFirstTwelveFaces) {
  std::vector<int> faces;
  for (int i = 0; i < 12; ++i) faces.push_back(NextInRange(6) + 1);
  EXPECT_EQ(faces, (std::vector<int>{1, 1, 6, 2, 2, 5, 2, 1, 3, 3, 1, 3}));
}

struct StepCase {
  const char* name;
  std::uint32_t seed;
  std::int32_t range;
  std::uint32_t nextSeed;
  std::int32_t result;
};

class GeneratorStep : public testing::TestWithParam<StepCase> {};

// Sets the seed by hand, so a row tests a single step from any state, without the draws that would
// lead there.
TEST_P(GeneratorStep, AdvancesOnceAndMapsByTheHighHalf) {
  const StepCase& c = GetParam();
  GeneratorSeed = c.seed;
  EXPECT_EQ(NextInRange(c.range), c.result);
  EXPECT_EQ(GeneratorSeed, c.nextSeed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GeneratorStep,
    testing::Values(
        // 0xFFFFFFFF * 134775813 + 1 wraps to 2^32 - 134775812.
        StepCase{"WrapsAroundModulo2To32", 0xFFFFFFFFu, 6, 4160191484u, 5},
        // 1 * 6 / 2^32 has a zero high half: no modulo would give 1.
        StepCase{"SmallStateMapsToZero", 0u, 6, 1u, 0},
        // 134775814 * 6 = 808654884 < 2^32: still face 1.
        StepCase{"SecondStep", 1u, 6, 134775814u, 0},
        StepCase{"RangeOneIsAlwaysZero", 0xFFFFFFFFu, 1, 4160191484u, 0},
        // Largest range: floor(4160191484 * (2^31 - 1) / 2^32).
        StepCase{"LargestRangeUsesAllBits", 0xFFFFFFFFu, 0x7FFFFFFF, 4160191484u, 2080095741}),
    [](const testing::TestParamInfo<StepCase>& row) { return row.param.name; });

// Records the three writes in the order the roll makes them.
struct Window {
  // Holds "timer on", "timer off", "Die1=n" and "Die2=n" in one list, so that the order between
  // timer and boxes can be checked too.
  std::vector<std::string> writes;
  bool timerEnabled = false;
  bool timerFails = false;

  struct Timer {
    // Refers to the enclosing Window, so a copied Window would still write into the original; the
    // tests use each one in place.
    Window& window;
    void SetEnabled(bool value) {
      // Only switching on can fail, and it throws before anything is recorded, so a failed start
      // leaves no trace in writes or timerEnabled.
      if (value && window.timerFails) throw std::runtime_error("no timer");
      window.timerEnabled = value;
      window.writes.push_back(value ? "timer on" : "timer off");
    }
  } timer{*this};

  struct Box {
    Window& window;
    const char* name;
    void SetText(const std::string& text) {
      window.writes.push_back(std::string(name) + "=" + text);
    }
  } die1{*this, "Die1"}, die2{*this, "Die2"};

  void Start() { dice::StartRoll(timer); }
  void Tick() { dice::RollDice(timer, die1, die2); }
  void Ticks(int count) {
    for (int i = 0; i < count; ++i) Tick();
  }

  // Rebuilds the pairs from the list by taking the last character of each entry, which works
  // because a face is one digit: "Die1=6" followed by "Die2=2" gives {6, 2}. Timer entries are
  // skipped.
  std::vector<Pair> Pairs() const {
    std::vector<Pair> pairs;
    // Written as i + 1 < size, since size() - 1 would wrap round on an empty list.
    for (std::size_t i = 0; i + 1 < writes.size(); ++i) {
      if (writes[i].starts_with("Die1=")) {
        EXPECT_TRUE(writes[i + 1].starts_with("Die2="));
        pairs.emplace_back(writes[i].back() - '0', writes[i + 1].back() - '0');
      }
    }
    return pairs;
  }
};

// The first count pairs dealt from launch, however many rolls they span.
std::vector<Pair> Deal(std::size_t count) {
  // Joins the two known rolls into 42 pairs and cuts them to length: 26 gives the whole first roll
  // and five pairs of the second. The min keeps resize from padding with {0, 0} when count is too
  // large.
  std::vector<Pair> pairs = FirstRoll;
  pairs.insert(pairs.end(), SecondRoll.begin(), SecondRoll.end());
  EXPECT_LE(count, pairs.size()) << "a script longer than the known deal";
  pairs.resize(std::min(count, pairs.size()));
  return pairs;
}

using RollTest = Engine;

TEST_F(RollTest, BeforeAnyStartNothingIsWrittenAndNothingDrawn) {
  Window window;
  EXPECT_EQ(RollsLeft, 0);
  EXPECT_EQ(GeneratorSeed, 0u);
  EXPECT_TRUE(window.writes.empty());
}

TEST_F(RollTest, StartEnablesTheTimerAndSetsTwentyPairsLeft) {
  Window window;
  window.Start();
  EXPECT_EQ(window.writes, std::vector<std::string>{"timer on"});
  EXPECT_EQ(RollsLeft, 20);
}

TEST_F(RollTest, FirstRollShowsTheFixedPairsThenStopsOnTheTwentySecondTick) {
  Window window;
  window.Start();
  window.Ticks(21);
  EXPECT_EQ(window.Pairs(), FirstRoll);
  EXPECT_EQ(window.writes.back(), "Die2=1");
  EXPECT_TRUE(window.timerEnabled);
  // The count starts at 20 and falls by one with each pair, so it is 0 after the twentieth and -1
  // after the twenty-first. A tick that finds it negative stops the timer and leaves it as it is.
  EXPECT_EQ(RollsLeft, -1);

  window.Tick();
  EXPECT_EQ(window.writes.back(), "timer off");
  EXPECT_FALSE(window.timerEnabled);
  EXPECT_EQ(RollsLeft, -1);
  // One "timer on", two box writes for each of 21 pairs and one "timer off": 44 entries.
  EXPECT_EQ(window.writes.size(), 1 + 2 * 21 + 1u);
}

TEST_F(RollTest, EachTickWritesDie1BeforeDrawingDie2) {
  Window window;
  window.Start();
  window.Tick();
  EXPECT_EQ(window.writes, (std::vector<std::string>{"timer on", "Die1=1", "Die2=1"}));
  EXPECT_EQ(GeneratorSeed, 134775814u);  // exactly two draws
}

struct ScriptCase {
  const char* name;
  const char* script;  // S: Start pressed, T: a timer tick
  std::size_t pairs;   // pairs shown, all from the generator's sequence
  bool timerRunsAtEnd;
  std::int32_t rollsLeftAtEnd;
};

// Takes WithParamInterface instead of TestWithParam because Engine already brings testing::Test as
// a base.
class RollScript : public Engine, public testing::WithParamInterface<ScriptCase> {};

TEST_P(RollScript, ShowsTheSequenceInOrderAndStopsWhenDone) {
  const ScriptCase& c = GetParam();
  Window window;
  for (const char* step = c.script; *step; ++step) {
    if (*step == 'S') window.Start();
    if (*step == 'T') window.Tick();
  }
  EXPECT_EQ(window.Pairs(), Deal(c.pairs));
  EXPECT_EQ(window.timerEnabled, c.timerRunsAtEnd);
  EXPECT_EQ(RollsLeft, c.rollsLeftAtEnd);
  // The first draw moves the seed off 0, so it is still 0 only if no pair was dealt.
  EXPECT_EQ(GeneratorSeed == 0, c.pairs == 0);
}

// 21 ticks with a pair each, then the stopping tick.
#define ROLL "TTTTTTTTTTTTTTTTTTTTT"

// Start sets the count back to 20 and does not add to it: five ticks, a Start and a full roll give
// 5 + 21 = 26 pairs. The sequence itself is not restarted, so two full rolls give 42 consecutive
// pairs.
INSTANTIATE_TEST_SUITE_P(
    Table, RollScript,
    testing::Values(ScriptCase{"OneRoll", "S" ROLL "T", 21, false, -1},
                    ScriptCase{"ALateTickAfterTheStopOnlyStopsAgain", "S" ROLL "TT", 21, false, -1},
                    ScriptCase{"SecondRollContinuesTheSequence",
                               "S" ROLL "T"
                               "S" ROLL "T",
                               42, false, -1},
                    ScriptCase{"StartDuringARollGivesTwentyOneMorePairs",
                               "STTTTT"
                               "S" ROLL "T",
                               26, false, -1},
                    ScriptCase{"StartTwiceBeforeTheFirstTick", "SS" ROLL "T", 21, false, -1},
                    ScriptCase{"StartBetweenTheLastPairAndTheStoppingTick", "S" ROLL "S" ROLL "T",
                               42, false, -1},
                    ScriptCase{"RollStillRunningAfterTwentyPairs",
                               "S"
                               "TTTTTTTTTTTTTTTTTTTT",
                               20, true, 0}),
    [](const testing::TestParamInfo<ScriptCase>& row) { return row.param.name; });

#undef ROLL

TEST_F(RollTest, SecondRollBeginsWithFourAndOne) {
  Window window;
  window.Start();
  window.Ticks(22);
  // Drops the first roll's writes, so that Pairs() sees only what the second Start brings.
  window.writes.clear();
  window.Start();
  window.Tick();
  EXPECT_EQ(window.Pairs(), std::vector<Pair>{SecondRollFirstPair});
}

TEST_F(RollTest, StartBetweenTheLastPairAndTheStoppingTickShowsAPairInsteadOfStopping) {
  Window window;
  window.Start();
  window.Ticks(21);
  window.Start();
  window.writes.clear();
  window.Tick();
  EXPECT_EQ(window.Pairs(), std::vector<Pair>{SecondRollFirstPair});
  EXPECT_TRUE(window.timerEnabled);
  // The count was -1 before this Start, which put it back to 20; the one tick then used a pair.
  EXPECT_EQ(RollsLeft, 19);
}

TEST_F(RollTest, StartWhoseTimerFailsLeavesTheCountAndTheBoxesAlone) {
  // The counts stand for launch, a finished roll and a roll under way. In each case a Start that
  // throws must not leave 20 behind with no timer running.
  for (std::int32_t before : {0, -1, 7}) {
    RollsLeft = before;
    Window window;
    window.timerFails = true;
    EXPECT_THROW(window.Start(), std::runtime_error);
    EXPECT_EQ(RollsLeft, before);
    EXPECT_TRUE(window.writes.empty());
  }
}

}  // namespace
