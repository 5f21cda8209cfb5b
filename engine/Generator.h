#pragma once

#include <cstdint>

namespace dice {

// The one generator of the process. It is 0 at every launch and is never
// reseeded, so every run deals the same faces.
extern std::uint32_t GeneratorSeed;

// Advances GeneratorSeed one step and maps it onto 0 .. range - 1 by the high
// half of the 64-bit product: no rejection, no modulo.
std::int32_t NextInRange(std::int32_t range);

}  // namespace dice
