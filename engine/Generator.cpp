/*
 * Deals numbers from one shared linear congruential seed.
 */
#include "engine/Generator.h"

namespace dice {

std::uint32_t GeneratorSeed = 0;

std::int32_t NextInRange(std::int32_t range) {
  GeneratorSeed = GeneratorSeed * 134775813u + 1u;  // wraps modulo 2^32
  // First call, range 6: seed 1, product 6, result 0.
  const std::uint64_t product = std::uint64_t{GeneratorSeed} * static_cast<std::uint32_t>(range);
  return static_cast<std::int32_t>(product >> 32);
}

}  // namespace dice
