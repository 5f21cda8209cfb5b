// The stack protector's canary as two running programs hold it: seeded at
// start-up, so that neither holds the value written in the file and the two
// differ. A canary that another program can predict guards nothing.

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/hostile/Hostile.h"
#include "tests/pe/PeImage.h"
#include "tests/support/Program.h"

namespace hostile {
namespace {

const std::string Exe = DICE_EXE;
// The value that the program's start-up replaces (vcl/win32/Hardening.cpp).
constexpr std::uint32_t FileCanary = 0x2B992DDF;

// Where the canary lies in the image: the one place of a writable data
// section that holds the file's value.
std::vector<std::uint32_t> CanaryPlaces(const pe::Image& image) {
  std::vector<std::uint32_t> places;
  for (const pe::Section& s : image.sections) {
    if (!s.Writable() || s.Executable()) continue;
    const auto bytes = image.Contents(s);
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4)
      if (pe::Read32(bytes, at) == FileCanary)
        places.push_back(s.virtualAddress + static_cast<std::uint32_t>(at));
  }
  return places;
}

std::optional<std::uint32_t> Read(DWORD processId, std::uint32_t rva) {
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
  if (!process) return std::nullopt;
  std::optional<std::uint32_t> value;
  HMODULE image = nullptr;
  DWORD bytes = 0;
  std::uint32_t held = 0;
  SIZE_T read = 0;
  // The first module is the executable, wherever its base is.
  if (EnumProcessModules(process, &image, sizeof image, &bytes) && image &&
      ReadProcessMemory(process, reinterpret_cast<const char*>(image) + rva, &held, sizeof held,
                        &read) &&
      read == sizeof held)
    value = held;
  CloseHandle(process);
  return value;
}

TEST(Canary, EachRunSeedsItsOwn) {
  const std::vector<std::uint32_t> places = CanaryPlaces(pe::Image::Read(Exe));
  ASSERT_EQ(places.size(), 1u) << "the file's canary " << Hex(FileCanary)
                               << " is not in one place of its data";
  std::array<std::unique_ptr<support::Process>, 2> runs;
  std::array<std::uint32_t, 2> canaries{};
  for (std::size_t i = 0; i < runs.size(); ++i) {
    runs[i] = std::make_unique<support::Process>();
    ASSERT_TRUE(runs[i]->Start(Exe));
    const HWND form =
        support::AwaitVisibleWindow(runs[i]->Id(), "TForm1", std::chrono::milliseconds(10000));
    ASSERT_NE(form, nullptr) << "run " << i + 1 << " shows no form";
    const auto canary = Read(runs[i]->Id(), places.front());
    ASSERT_TRUE(canary) << "cannot read run " << i + 1 << "'s memory";
    canaries[i] = *canary;
    EXPECT_NE(canaries[i], FileCanary)
        << "run " << i + 1 << " guards its stack with the file's value";
  }
  EXPECT_NE(canaries[0], canaries[1])
      << "two runs guard their stacks with the same value " << Hex(canaries[0]);
  for (const auto& run : runs) {
    PostMessageA(support::AwaitVisibleWindow(run->Id(), "TForm1", std::chrono::milliseconds(1000)),
                 WM_CLOSE, 0, 0);
    EXPECT_TRUE(run->WaitForExit(std::chrono::milliseconds(10000)));
  }
}

}  // namespace
}  // namespace hostile
