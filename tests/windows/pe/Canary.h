#pragma once

// The stack protector's checks, as the release checks and the hostile tier
// find them in the code of an executable.

#include <cstdint>
#include <map>
#include <optional>

#include "tests/windows/pe/PeImage.h"

namespace pe {

struct CanaryCheck {
  std::uint32_t guard;  // the canary's address
  std::uint32_t fail;   // the function that reports a smashed stack
  bool operator<(const CanaryCheck& other) const;
};

// Each check found, with the number of functions that make it.
std::map<CanaryCheck, int> CanaryChecks(const Image& image);

// The check that most functions make, if any does.
std::optional<std::pair<CanaryCheck, int>> CommonestCanaryCheck(const Image& image);

}  // namespace pe
