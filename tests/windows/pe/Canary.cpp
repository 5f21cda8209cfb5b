#include "tests/windows/pe/Canary.h"

#include <algorithm>
#include <tuple>

namespace pe {

bool CanaryCheck::operator<(const CanaryCheck& other) const {
  return std::tie(guard, fail) < std::tie(other.guard, other.fail);
}

// gcc ends each function that -fstack-protector-strong guards with
//   sub reg, [guard]   2B /r with a 32-bit address
//   je over            74 05, or jne to
//   call fail          E8 rel32
// Read from the bytes, not the relocations, so that it needs none.
std::map<CanaryCheck, int> CanaryChecks(const Image& image) {
  std::map<CanaryCheck, int> checks;
  for (const Section& s : image.sections) {
    if (!s.Executable()) continue;
    const auto code = image.Contents(s);
    for (std::size_t at = 0; at + 20 <= code.size(); ++at) {
      if (code[at] != 0x2B || (code[at + 1] & 0xC7) != 0x05) continue;
      const std::size_t next = at + 6;
      std::size_t call = 0;
      if (code[next] == 0x74 && code[next + 1] == 5)
        call = next + 2;
      else if (code[next] == 0x75)
        call = next + 2 + static_cast<std::size_t>(static_cast<std::int8_t>(code[next + 1]));
      if (!call || call + 5 > code.size() || code[call] != 0xE8) continue;
      const std::uint32_t target =
          s.virtualAddress + static_cast<std::uint32_t>(call) + 5 + Read32(code, call + 1);
      ++checks[{Read32(code, at + 2) - image.imageBase, target}];
    }
  }
  return checks;
}

std::optional<std::pair<CanaryCheck, int>> CommonestCanaryCheck(const Image& image) {
  const std::map<CanaryCheck, int> checks = CanaryChecks(image);
  const auto most = std::max_element(checks.begin(), checks.end(),
                                     [](auto& a, auto& b) { return a.second < b.second; });
  if (most == checks.end()) return std::nullopt;
  return *most;
}

}  // namespace pe
