/*
 * Supports long stress runs of a program that lives in another process. Command-line options end
 * up in one shared Settings object, which keeps its defaults until Configure changes it. The
 * fixture launches the program, samples its objects and memory from outside, sends it Enter
 * presses and closes it, filling one Report that TearDown prints. Growth compares two samples from
 * Measure, so a test needs one from before its load and one from after.
 */
#include "tests/windows/robust/Robust.h"

#include <psapi.h>

#include <algorithm>
#include <charconv>
#include <iostream>
#include <random>
#include <sstream>
#include <thread>

namespace robust {

Settings& Configured() {
  static Settings settings;
  return settings;
}

namespace {

// Takes decimal digits that fit 64 bits and nothing else. from_chars stops at the first character
// it cannot use, so the check on end turns down "12x"; a sign, a blank or too large a number fails
// too.
bool Number(std::string_view text, std::uint64_t& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

bool Configure(const std::vector<std::string>& arguments, std::string& error) {
  Settings& s = Configured();
  std::optional<std::uint64_t> minutes, seed;
  bool soak = false, randomSeed = false;
  for (const std::string& a : arguments) {
    std::uint64_t value = 0;
    if (a == "--soak") {
      soak = true;
    } else if (a.rfind("--minutes=", 0) == 0 && Number(a.substr(10), value) && value > 0) {
      minutes = value;
    } else if (a == "--seed=random") {
      randomSeed = true;
    } else if (a.rfind("--seed=", 0) == 0 && Number(a.substr(7), value)) {
      seed = value;
    } else {
      error = "unknown argument " + a + " (--soak, --minutes=N, --seed=N|random)";
      return false;
    }
  }
  // Options take effect after the loop, so a bad argument leaves the settings as they were and
  // order does not matter: --minutes=3 gives a random storm of 180000 ms before or after --soak,
  // and a seed given as a number beats --seed=random.
  if (soak) {
    s.randomStorm = milliseconds(10 * 60 * 1000);
    s.startStorm = milliseconds(30000);
    s.leakRolls = 250;
    s.fullRollEvery = 5;
    s.faultStarts = 31;
  }
  if (minutes) s.randomStorm = milliseconds(*minutes * 60 * 1000);
  if (randomSeed) s.seed = std::random_device()() * 0x100000000ull + std::random_device()();
  if (seed) s.seed = *seed;
  return true;
}

namespace {

// Several processes may own a window of this class, so the search goes on from the last one found
// until the owner matches. Null means that the process has none.
HWND ProbeOf(DWORD processId) {
  HWND window = nullptr;
  while ((window = FindWindowExA(HWND_MESSAGE, window, "DiceObjectProbe", nullptr))) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == processId) return window;
  }
  return nullptr;
}

// An empty result means that no probe answered in time, which is not the same as 0 objects free.
// RegisterWindowMessage gives one number per string across the session, so both processes agree on
// the message.
std::optional<long> AskProbe(HWND probe, WPARAM kind) {
  static const UINT message = RegisterWindowMessageA("dice.ObjectProbe.Free");
  DWORD_PTR result = 0;
  // Filling Wine's table of USER objects, shared by every process, takes
  // about a second.
  if (!probe || !SendMessageTimeoutA(probe, message, kind, 0, SMTO_ABORTIFHUNG, 30000, &result))
    return std::nullopt;
  return static_cast<long>(result);
}

std::string Kib(std::size_t bytes) { return std::to_string(bytes / 1024) + " KiB"; }

std::string Signed(long value) { return (value >= 0 ? "+" : "") + std::to_string(value); }

}  // namespace

Resources Measure(DWORD processId) {
  Resources r;
  HWND probe = ProbeOf(processId);
  r.gdiFree = AskProbe(probe, 0);
  r.userFree = AskProbe(probe, 1);
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
  if (process) {
    r.gdiObjects = GetGuiResources(process, GR_GDIOBJECTS);
    r.userObjects = GetGuiResources(process, GR_USEROBJECTS);
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(process, &counters, sizeof counters)) {
      r.privateBytes = counters.PagefileUsage;
      r.workingSet = counters.WorkingSetSize;
    }
    CloseHandle(process);
  }
  return r;
}

std::string DescribeGrowth(const Resources& from, const Resources& to) {
  std::ostringstream out;
  const auto objects = [&](const char* kind, const std::optional<long>& a,
                           const std::optional<long>& b, DWORD systemA, DWORD systemB) {
    out << kind << " ";
    if (systemA || systemB) out << systemA << " -> " << systemB << ", ";
    if (a && b)
      out << "free " << *a << " -> " << *b << " (held " << Signed(*a - *b) << ")";
    else
      out << "no probe";
    out << "; ";
  };
  objects("GDI", from.gdiFree, to.gdiFree, from.gdiObjects, to.gdiObjects);
  objects("USER", from.userFree, to.userFree, from.userObjects, to.userObjects);
  out << "memory private " << Kib(from.privateBytes) << " -> " << Kib(to.privateBytes)
      << ", working set " << Kib(from.workingSet) << " -> " << Kib(to.workingSet);
  return out.str();
}

std::string Growth(const Resources& from, const Resources& to, const Margin& margin) {
  std::string grew;
  // Growth equal to the margin passes: with margin.objects at 5, free 1000 -> 995 adds nothing,
  // while 1000 -> 994 adds "GDI objects +6; ".
  const auto check = [&](const char* what, long held) {
    if (held > margin.objects) grew += std::string(what) + " " + Signed(held) + "; ";
  };
  if (from.gdiFree && to.gdiFree) check("GDI objects", *from.gdiFree - *to.gdiFree);
  if (from.userFree && to.userFree) check("USER objects", *from.userFree - *to.userFree);
  // The counts are unsigned, so they become long before the subtraction: a fall from 40 to 30
  // gives -10 instead of wrapping.
  if (from.gdiObjects && to.gdiObjects)
    check("GDI objects (system count)",
          static_cast<long>(to.gdiObjects) - static_cast<long>(from.gdiObjects));
  if (from.userObjects && to.userObjects)
    check("USER objects (system count)",
          static_cast<long>(to.userObjects) - static_cast<long>(from.userObjects));
  // Adding the margin to the earlier figure avoids a subtraction that would wrap when memory has
  // shrunk.
  if (to.privateBytes > from.privateBytes + margin.bytes)
    grew += "private memory +" + Kib(to.privateBytes - from.privateBytes) + "; ";
  return grew;
}

void Report::Print() const {
  std::ostringstream out;
  out << "robust " << run << ": ";
  if (seed) out << "seed " << seed << ", ";
  out << "events sent " << events << ", starts " << starts << ", rolls " << rolls
      << ", faces checked " << faces << ", crashes " << crashes;
  if (start && end) out << "; " << DescribeGrowth(*start, *end);
  std::cout << out.str() << std::endl;
}

std::string TitleOf(const std::string& exePath) {
  // Without a separator find_last_of gives npos, and npos + 1 is 0, so a bare file name stays
  // whole. "out/DiceTEST.v2.exe" ends up as "Dicetest".
  std::string name = exePath.substr(exePath.find_last_of("/\\") + 1);
  name = name.substr(0, name.find('.'));
  for (std::size_t i = 1; i < name.size(); ++i)
    name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
  return name;
}

void RobustTest::LaunchReady(const std::string& exe, bool measure) {
  ASSERT_NO_FATAL_FAILURE(DiceTest::LaunchReady(exe));
  // The activation that brought the form to the front may still be
  // selecting the text of Die1: a test that takes the form's state now
  // must see it done.
  ASSERT_TRUE(Settle(w.label1)) << "the program does not settle after launch";
  if (!measure) return;
  // Memory is taken after the probe has run, whose own allocations stay
  // with the heap: every later figure includes them too.
  report.start = Measure(program.Id());
  // Without figures every comparison of them would pass.
  ASSERT_TRUE(report.start->gdiFree && report.start->userFree && *report.start->gdiFree > 0 &&
              *report.start->userFree > 0)
      << "the object probe of " << exe << " does not answer";
  ASSERT_GT(report.start->privateBytes, 0u) << "no memory figures for the program";
}

void RobustTest::CloseWith(HWND window, const std::function<void()>& meanwhile) {
  // Set first, so that TearDown does not take the requested end of the program for a crash.
  closed = true;
  PostMessageA(window, WM_CLOSE, 0, 0);
  // Wine takes up to 2 s to hide each framed window.
  const auto end = Clock::now() + milliseconds(10000);
  while (!program.WaitForExit(milliseconds(1)) && Clock::now() < end)
    if (meanwhile) meanwhile();
  ASSERT_FALSE(program.Running()) << "still running 10 s after WM_CLOSE";
  EXPECT_EQ(program.ExitCode(), std::optional<DWORD>(0));
  if (program.ExitCode() != std::optional<DWORD>(0)) report.crashes = 1;
}

void RobustTest::EnterStorm(milliseconds length, PairWatch& watch,
                            const std::function<void()>& each) {
  // Auto-repeat rate: about 30 presses a second.
  constexpr milliseconds Period(33);
  const auto end = Clock::now() + length;
  auto next = Clock::now();
  std::size_t presses = 0;
  while (Clock::now() < end) {
    if (Clock::now() >= next) {
      Send(Chord(VK_RETURN));
      ++report.events;
      ++report.starts;
      // Counting from the last due time, not from now, keeps the average rate. If the press due at
      // 33 ms goes out at 133 ms, those due at 66, 99 and 132 ms follow on the next passes, with a
      // poll of the boxes in between.
      next += Period;
      if (each) each();
      // A failed ASSERT inside each() returns from that callback alone; this check ends the storm
      // as well.
      if (testing::Test::HasFatalFailure()) return;
      // Input enters the system's queue even while the program hangs, so about twice a second (16
      // x 33 = 528 ms) the form itself has to answer.
      if (++presses % 16 == 0) {
        ASSERT_TRUE(Answers(w.form)) << "no answer within 1 s after " << presses << " presses";
      }
    }
    watch.Poll();
  }
}

// A run without a process id is left out, and so is one that went through CloseWith, which checks
// the exit code itself. Running() is tested first, so an ended program is not asked for an answer.
void RobustTest::TearDown() {
  // A program that died, hangs or ended with another code than 0 crashed.
  if (program.Id() && !closed && (!program.Running() || !Answers(w.form))) report.crashes = 1;
  report.Print();
  DiceTest::TearDown();
}

}  // namespace robust
