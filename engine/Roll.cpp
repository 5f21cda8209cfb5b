#include "engine/Roll.h"

namespace dice {

std::int32_t RollsLeft = 0;

}  // namespace dice
