// The stack protector's canary as two running programs hold it: seeded at
// start-up, so that neither holds the value written in the file and the two
// differ. A canary that another program can predict guards nothing.

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "tests/harness/cpp/Program.h"
#include "tests/windows/hostile/Hostile.h"
#include "tests/windows/pe/Canary.h"
#include "tests/windows/pe/PeImage.h"

namespace hostile {
namespace {

const std::string Exe = DICE_EXE;

// Where the canary lies in the image: the variable that the code's checks
// read, and the value that the file gives it before start-up seeds it.
struct Canary {
  std::uint32_t place = 0;
  std::uint32_t inFile = 0;
};

std::optional<Canary> CanaryOf(const pe::Image& image) {
  const auto check = pe::CommonestCanaryCheck(image);
  if (!check) return std::nullopt;
  Canary canary{check->first.guard, 0};
  // A variable beyond the section's bytes in the file (.bss) starts as zero.
  if (const pe::Section* s = image.SectionAt(canary.place);
      s && canary.place - s->virtualAddress + 4 <= std::min(s->rawSize, s->virtualSize))
    canary.inFile = pe::Read32(image.At(canary.place, 4), 0);
  return canary;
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
  const std::optional<Canary> file = CanaryOf(pe::Image::Read(Exe));
  ASSERT_TRUE(file) << "no function of " << Exe << " checks a canary";
  std::array<std::unique_ptr<support::Process>, 2> runs;
  std::array<std::uint32_t, 2> canaries{};
  for (std::size_t i = 0; i < runs.size(); ++i) {
    runs[i] = std::make_unique<support::Process>();
    ASSERT_TRUE(runs[i]->Start(Exe));
    const HWND form =
        support::AwaitVisibleWindow(runs[i]->Id(), "TForm1", std::chrono::milliseconds(10000));
    ASSERT_NE(form, nullptr) << "run " << i + 1 << " shows no form";
    const auto canary = Read(runs[i]->Id(), file->place);
    ASSERT_TRUE(canary) << "cannot read run " << i + 1 << "'s memory";
    canaries[i] = *canary;
    EXPECT_NE(canaries[i], file->inFile)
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
