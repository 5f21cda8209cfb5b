#pragma once

#include <cstdint>
#include <string>

#include "engine/Generator.h"

namespace dice {

// Pairs still to show in the current roll: 0 at launch, -1 after a roll ends.
extern std::int32_t RollsLeft;

inline constexpr std::int32_t PairsPerRoll = 21;

inline std::string DrawFace() { return std::string(1, static_cast<char>('1' + NextInRange(6))); }

// The roll reaches its window only through three writes: the timer's
// SetEnabled and the two boxes' SetText. Any types offering them will do.
template <typename Timer>
void StartRoll(Timer& timer) {
  timer.SetEnabled(true);  // may throw; then RollsLeft keeps its value
  RollsLeft = PairsPerRoll - 1;
}

template <typename Timer, typename Box>
void RollDice(Timer& timer, Box& die1, Box& die2) {
  if (RollsLeft < 0) {
    timer.SetEnabled(false);
    return;
  }
  die1.SetText(DrawFace());  // die1's face is drawn before die2's
  die2.SetText(DrawFace());
  --RollsLeft;
}

}  // namespace dice
