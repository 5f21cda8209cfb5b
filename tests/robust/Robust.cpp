/*
 * Puts a running dice program under load with real keyboard and mouse input, and checks from
 * outside that it deals correctly, keeps answering and gives back what it takes. PairWatch polls
 * the two dice and logs each change with the times of the polls around it; DealMatch then holds
 * these changes against the expected deal. Measure takes snapshots of objects and memory, which
 * Growth compares. RobustTest ties this together: LaunchReady comes first, since the storm and the
 * closing need its windows, and TearDown prints the report. Configure fills the one Settings
 * object that Configured hands out.
 */
#include "tests/robust/Robust.h"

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

// The whole text must be digits: "5x", "-1", an empty text and a number beyond 64 bits are all
// refused.
bool Number(std::string_view text, std::uint64_t& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

// Reads all arguments before it changes a setting, so that their order does not matter and an
// unknown one leaves the settings as they were. "--minutes=30 --soak" runs the random storm for
// 1,800,000 ms, not for the 600,000 of the soak.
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
  if (soak) {
    s.randomStorm = milliseconds(10 * 60 * 1000);
    s.startStorm = milliseconds(30000);
    s.leakRolls = 250;
    s.fullRollEvery = 5;
    s.faultStarts = 31;
  }
  if (minutes) s.randomStorm = milliseconds(*minutes * 60 * 1000);
  // Two draws of 32 bits fill the upper and the lower half of the seed. A seed given by number is
  // applied after this and wins.
  if (randomSeed) s.seed = std::random_device()() * 0x100000000ull + std::random_device()();
  if (seed) s.seed = *seed;
  return true;
}

INPUT KeyInput(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  switch (key) {
    // The keys of the arrow block, not of the number pad.
    case VK_DELETE:
    case VK_HOME:
    case VK_END:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
      break;
  }
  return input;
}

// Modifiers go down in the given order and come up in reverse, as fingers would do it: Ctrl and
// Shift with End make six events, Ctrl down, Shift down, End down, End up, Shift up, Ctrl up.
std::vector<INPUT> Chord(WORD key, std::vector<WORD> modifiers) {
  std::vector<INPUT> inputs;
  for (WORD m : modifiers) inputs.push_back(KeyInput(m, false));
  inputs.push_back(KeyInput(key, false));
  inputs.push_back(KeyInput(key, true));
  std::reverse(modifiers.begin(), modifiers.end());
  for (WORD m : modifiers) inputs.push_back(KeyInput(m, true));
  return inputs;
}

// The first event only moves the pointer and the other two press and release; Click relies on this
// order to send the move on its own.
std::vector<INPUT> ClickInputs(POINT screen) {
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  const auto at = [&](DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Absolute mouse positions run from 0 to 65535 over the screen, whatever its size. Dividing by
    // width - 1 puts the last pixel at the very end: x = 1919 of 1920 gives 65535.
    input.mi.dx = MulDiv(screen.x, 65535, width - 1);
    input.mi.dy = MulDiv(screen.y, 65535, height - 1);
    input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    return input;
  };
  return {at(0), at(MOUSEEVENTF_LEFTDOWN), at(MOUSEEVENTF_LEFTUP)};
}

void Send(const std::vector<INPUT>& inputs) {
  std::vector<INPUT> copy = inputs;
  SendInput(static_cast<UINT>(copy.size()), copy.data(), sizeof(INPUT));
}

// The pointer moves first, and the button follows only after the display and the window have
// caught up. The answer of Settle is not looked at, so a window that is slow to paint delays the
// click but does not stop it.
void Click(POINT screen, HWND paintable) {
  const auto inputs = ClickInputs(screen);
  Send({inputs.front()});
  std::this_thread::sleep_for(milliseconds(30));
  // Measured under load: after one round of this, 1 modifier in 600 was
  // still let go; after two, none.
  for (int twice = 0; twice < 2; ++twice) {
    HDC display = GetDC(nullptr);  // a pixel of the screen comes from the X server
    GetPixel(display, 0, 0);
    ReleaseDC(nullptr, display);
    Settle(paintable);
  }
  Send({inputs.begin() + 1, inputs.end()});
}

// Marks the window as needing paint and waits until its thread has painted it. Windows hands out
// WM_PAINT only when no posted message is waiting, so by then the thread has also worked through
// what was posted to it before.
bool Settle(HWND window, milliseconds timeout) {
  InvalidateRect(window, nullptr, FALSE);
  const auto end = Clock::now() + timeout;
  while (GetUpdateRect(window, nullptr, FALSE)) {
    if (Clock::now() >= end || !IsWindow(window)) return false;
    Sleep(1);
  }
  return true;
}

// WM_NULL has no effect on the window, so a reply shows just that its thread still handles
// messages. The call's own return value tells this; result is not needed.
bool Answers(HWND window, milliseconds within) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG,
                             static_cast<UINT>(within.count()), &result) != 0;
}

namespace {

// Message-only windows do not show up among the top-level ones, hence HWND_MESSAGE as the parent.
// Several programs may have a probe at once, so the search goes on until the owner fits.
HWND ProbeOf(DWORD processId) {
  HWND window = nullptr;
  while ((window = FindWindowExA(HWND_MESSAGE, window, "DiceObjectProbe", nullptr))) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == processId) return window;
  }
  return nullptr;
}

// Asks for the number of objects that can still be made, of GDI for kind 0 and of USER for kind 1.
// No probe or no reply gives nullopt, which must stay distinct from a true count of 0.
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

// The probe is asked before the memory is read, and LaunchReady's baseline depends on that order.
// If the process cannot be opened, the system's counts and the memory figures keep their initial
// values.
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
    // Free counts fall as the program takes objects, so held is from minus to: free 9000 -> 8990
    // reads as held +10.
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

// Names whatever grew by more than the margin, and returns an empty text if nothing did. With a
// margin of 5 objects, a free count going from 9000 to 8990 gives "GDI objects +10; ". Figures
// missing on either side are passed over, which is why LaunchReady insists on having them.
std::string Growth(const Resources& from, const Resources& to, const Margin& margin) {
  std::string grew;
  const auto check = [&](const char* what, long held) {
    if (held > margin.objects) grew += std::string(what) + " " + Signed(held) + "; ";
  };
  if (from.gdiFree && to.gdiFree) check("GDI objects", *from.gdiFree - *to.gdiFree);
  if (from.userFree && to.userFree) check("USER objects", *from.userFree - *to.userFree);
  if (from.gdiObjects && to.gdiObjects)
    check("GDI objects (system count)",
          static_cast<long>(to.gdiObjects) - static_cast<long>(from.gdiObjects));
  if (from.userObjects && to.userObjects)
    check("USER objects (system count)",
          static_cast<long>(to.userObjects) - static_cast<long>(from.userObjects));
  // The margin is added to the earlier figure, and the difference is taken only once the later one
  // is known to be larger; memory that shrank never gets as far as the subtraction.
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

// The dice are read one after the other, so a tick in between could pair an old first die with a
// new second one. If the first die reads differently afterwards, both are read again; after ten
// tries the last reading stands.
Pair ReadPair(HWND die1, HWND die2) {
  std::string first, second;
  for (int attempt = 0; attempt < 10; ++attempt) {
    first = e2e::TextOf(die1);
    second = e2e::TextOf(die2);
    if (e2e::TextOf(die1) == first) break;
  }
  return {std::move(first), std::move(second)};
}

// C++ initialises members in the order in which the class declares them, so lastPoll_ must stay
// declared before lastChange_, which copies it.
PairWatch::PairWatch(HWND die1, HWND die2)
    : die1_(die1),
      die2_(die2),
      shown_(ReadPair(die1, die2)),
      lastPoll_(Clock::now()),
      lastChange_(lastPoll_) {}

void PairWatch::Poll() {
  Pair now = ReadPair(die1_, die2_);
  const auto at = Clock::now();
  longestGap_ = std::max(longestGap_, std::chrono::duration_cast<milliseconds>(at - lastPoll_));
  if (now != shown_) {
    // Keeps the time of the poll before as well: the change happened somewhere between the two,
    // and DealMatch judges from that gap how many others may have gone unseen. So lastPoll_ may
    // move on only after this.
    changes_.push_back({now, at, lastPoll_});
    shown_ = std::move(now);
    lastChange_ = at;
  }
  lastPoll_ = at;
}

// Polls before it asks done, and asks done before it looks at the time, so even a timeout of 0
// gets one fresh reading.
bool PairWatch::PollUntil(const std::function<bool()>& done, milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  for (;;) {
    Poll();
    if (done()) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(milliseconds(1));
  }
}

bool PairWatch::PollUntilQuiet(milliseconds quiet, milliseconds timeout) {
  // Quiet counts from the last change seen, or from the construction of the watch if there was
  // none; time that passed before this call counts too.
  return PollUntil([&] { return Clock::now() - lastChange_ >= quiet; }, timeout);
}

// The pair shown after so many ticks, 0 being the one at launch. The deal is kept between calls
// and worked out anew when it is too short, with room to spare so that this stays rare: the first
// request for tick 1 asks for 1025 pairs, and tick 1026 then for 2050.
const Pair& Dealt(std::size_t ticks) {
  static std::vector<Pair> deal;
  if (ticks == 0) return e2e::AtLaunch;
  if (ticks > deal.size()) deal = e2e::DealtPairs(std::max(ticks + 1024, 2 * deal.size()));
  return deal[ticks - 1];
}

namespace {

std::string Show(const Pair& p) { return "(" + p.first + "," + p.second + ")"; }

}  // namespace

std::string Describe(const std::set<std::size_t>& ticks) {
  std::string text = "{";
  for (std::size_t t : ticks) text += (text.size() > 1 ? "," : "") + std::to_string(t);
  return text + "}";
}

// The number of ticks cannot be read off the dice, because a tick that deals the same pair again
// changes nothing on the screen. So ticks_ holds every count that still fits, and each change
// replaces it with the counts that can follow. If none can, ticks_ stays as it was and failure_
// tells why.
bool DealMatch::Add(const PairWatch::Change& change) {
  ++added_;
  // A tick comes every 100 ms; a watch that looked again within 90 ms saw
  // every change, one that was held up for longer may have missed some.
  const auto gap = std::chrono::duration_cast<milliseconds>(change.seen - change.before);
  // Reckons with one change per 50 ms, twice the tick rate, to be generous: a gap of 120 ms allows
  // 2 unseen changes, so the pair shown may be the first, second or third change from here.
  const std::size_t unseen =
      gap < milliseconds(90) ? 0 : static_cast<std::size_t>(gap / milliseconds(50));
  std::set<std::size_t> next;
  for (std::size_t from : ticks_) {
    std::size_t changes = 0;
    for (std::size_t t = from + 1; changes <= unseen + 1; ++t) {
      if (Dealt(t) != Dealt(t - 1)) ++changes;
      // From tick 4 with nothing unseen, if tick 5 repeats the pair, 6 deals the one shown, 7
      // repeats that and 8 differs, then 6 and 7 are both kept and 8 ends the walk.
      if (changes >= 1 && changes <= unseen + 1 && Dealt(t) == change.shown) next.insert(t);
    }
  }
  if (next.empty()) {
    std::ostringstream out;
    out << "change " << added_ << " to " << Show(change.shown) << " (seen " << gap.count()
        << " ms after the poll before) fits no number of ticks after " << Describe(ticks_)
        << "; the deal goes on:";
    for (std::size_t t = Fewest() + 1; t <= Fewest() + 4; ++t) out << " " << Show(Dealt(t));
    failure_ = out.str();
    return false;
  }
  ticks_ = std::move(next);
  return true;
}

// Drops the counts outside low to high, both included, which also narrows what later changes may
// follow from: {6,7} within 7..10 leaves {7}. If nothing would be left, the set is kept for the
// message.
bool DealMatch::Within(std::size_t low, std::size_t high) {
  std::set<std::size_t> kept;
  for (std::size_t t : ticks_)
    if (t >= low && t <= high) kept.insert(t);
  if (kept.empty()) {
    failure_ = std::to_string(Fewest()) + ".." + std::to_string(Most()) +
               " ticks dealt, expected " + std::to_string(low) + ".." + std::to_string(high);
    return false;
  }
  ticks_ = std::move(kept);
  return true;
}

std::string TitleOf(const std::string& exePath) {
  std::string name = exePath.substr(exePath.find_last_of("/\\") + 1);
  name = name.substr(0, name.find('.'));
  for (std::size_t i = 1; i < name.size(); ++i)
    name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
  return name;
}

std::vector<HWND> VisibleWindows(DWORD processId, const char* className) {
  std::vector<HWND> visible;
  for (HWND window : e2e::TopLevelWindows(processId, className))
    if (IsWindowVisible(window)) visible.push_back(window);
  return visible;
}

void RobustTest::LaunchReady(const std::string& exe, bool measure) {
  // A fatal failure inside a helper only returns from that helper; the macro makes this method
  // stop as well.
  ASSERT_NO_FATAL_FAILURE(Launch(exe));
  ASSERT_NO_FATAL_FAILURE(AwaitFocusOn(w.die1, "Die1"));
  // SendInput goes to whatever window is in front, so keys meant for the form would otherwise land
  // in another one.
  ASSERT_TRUE(e2e::BringToFront(w.form)) << "cannot bring the form to the front";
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
  // Set before the message goes out, because TearDown counts a program that has ended as crashed
  // unless it was closed here.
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
      // Counts on from the planned time, not from now, so presses that fell behind are made up
      // for, one per pass with a poll after each. A storm of 30 s thus aims at about 909 presses
      // even on a slow machine.
      next += Period;
      if (each) each();
      // A fatal failure within each leaves only that callback, so the storm has to look for it.
      if (testing::Test::HasFatalFailure()) return;
      if (++presses % 16 == 0) {
        ASSERT_TRUE(Answers(w.form)) << "no answer within 1 s after " << presses << " presses";
      }
    }
    watch.Poll();
  }
}

// GoogleTest calls this after a failed test too, so the report is printed in either case.
void RobustTest::TearDown() {
  // A program that died, hangs or ended with another code than 0 crashed.
  if (program.Id() && !closed && (!program.Running() || !Answers(w.form))) report.crashes = 1;
  report.Print();
  DiceTest::TearDown();
}

}  // namespace robust
