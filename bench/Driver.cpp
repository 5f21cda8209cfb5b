// The Windows side of `make bench`: launches the program and the floor in
// turn under the same wineserver, watches each from outside and writes one
// sample a line, "figure<TAB>who<TAB>value", for scripts/bench to reduce.
//
//   BenchDriver OUT DICE FLOOR DICE_COUNT FLOOR_COUNT LAUNCHES ROLLS COUNTS IDLE_MS
//
// Every launch gives start-up and memory; the first ROLLS launches of each
// also press Start and give pacing and idle CPU; then COUNTS launches of each
// test build (bench/TimerCount.cpp) give the timer messages while idle.
//
// "Painted" is seen on the screen itself, as a user sees it: the form is
// visible with its edit boxes and button, and a copy of the screen (the X
// root window, through the desktop's DC) shows each of them with its own
// background over most of its inside and its text drawn on it (see
// ShowsPainted). The copy costs a few milliseconds, so it is taken only once
// the windows exist; they are looked for every millisecond until then.
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/harness/cpp/Input.h"
#include "tests/harness/cpp/Pairs.h"
#include "tests/harness/cpp/Program.h"
#include "tests/harness/cpp/Text.h"

namespace {

using support::ClassOf;
using support::PairsPerRoll;
using support::TextOf;
using support::WindowsPath;

FILE* Out = nullptr;

double NowMs() {
  static const LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void Sample(const char* figure, const char* who, double value) {
  std::fprintf(Out, "%s\t%s\t%.6f\n", figure, who, value);
  std::fflush(Out);
}

void Fail(const char* who, const char* what) {
  std::fprintf(stderr, "bench: %s: %s\n", who, what);
  Sample("failures", who, 1);
}

// A file of /proc, read through Wine's drive Z: (its size says 0: read to the end).
std::string ReadProc(const std::string& path) {
  std::string text;
  HANDLE file = CreateFileA(WindowsPath(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(file);
  return text;
}

std::vector<std::string> ProcEntries(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((WindowsPath(dir) + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (found.cFileName[0] >= '0' && found.cFileName[0] <= '9') names.emplace_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

// The Linux process that runs a Windows one: Wine gives it the Windows path
// as its command line. Of the processes in this prefix (other runs on the
// machine have their own) it is the only one of that name while it runs.
std::string UnixProcess(const std::string& exeName) {
  const char* prefix = std::getenv("WINEPREFIX");
  const std::string wanted = std::string("WINEPREFIX=") + (prefix ? prefix : "");
  for (const std::string& pid : ProcEntries("/proc")) {
    const std::string command = ReadProc("/proc/" + pid + "/cmdline");
    const std::string first = command.substr(0, command.find('\0'));
    const auto slash = first.find_last_of("\\/");
    const std::string name = slash == std::string::npos ? first : first.substr(slash + 1);
    if (_stricmp(name.c_str(), exeName.c_str()) != 0) continue;
    const std::string environment = ReadProc("/proc/" + pid + "/environ");
    if (!prefix || environment.find(wanted + '\0') != std::string::npos) return pid;
  }
  return {};
}

// Peak resident size of that Linux process, in KiB.
double PeakResidentKiB(const std::string& pid) {
  const std::string status = ReadProc("/proc/" + pid + "/status");
  const auto at = status.find("VmHWM:");
  return at == std::string::npos ? -1 : std::strtod(status.c_str() + at + 6, nullptr);
}

// CPU time of all its threads in ms, to the nanosecond from schedstat;
// utime + stime (in clock ticks, 10 ms each) where schedstat is missing.
double CpuMs(const std::string& pid) {
  double ns = 0;
  bool exact = true;
  for (const std::string& task : ProcEntries("/proc/" + pid + "/task")) {
    const std::string schedstat = ReadProc("/proc/" + pid + "/task/" + task + "/schedstat");
    if (schedstat.empty()) {
      exact = false;
      break;
    }
    ns += std::strtod(schedstat.c_str(), nullptr);
  }
  if (exact) return ns / 1e6;
  const std::string stat = ReadProc("/proc/" + pid + "/stat");
  auto at = stat.rfind(')');
  if (at == std::string::npos) return -1;
  // Fields after the name: state is 3rd; utime and stime are 14th and 15th.
  const char* p = stat.c_str() + at + 2;
  for (int field = 3; field < 14 && *p; ++field) p = std::strchr(p, ' ') + 1;
  char* end = nullptr;
  const double utime = std::strtod(p, &end);
  const double stime = std::strtod(end, nullptr);
  return (utime + stime) * 10.0;
}

struct Form {
  HWND window = nullptr;
  HWND die1 = nullptr, die2 = nullptr, button = nullptr;
};

struct Search {
  DWORD pid;
  Form form;
};

BOOL CALLBACK FindChild(HWND child, LPARAM data) {
  auto& form = *reinterpret_cast<Form*>(data);
  if (!IsWindowVisible(child)) return TRUE;
  const std::string name = ClassOf(child);
  if (_stricmp(name.c_str(), "Edit") == 0) {
    (form.die1 ? form.die2 : form.die1) = child;
  } else if (_stricmp(name.c_str(), "Button") == 0) {
    form.button = child;
  }
  return TRUE;
}

BOOL CALLBACK FindForm(HWND window, LPARAM data) {
  auto& search = *reinterpret_cast<Search*>(data);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != search.pid || !IsWindowVisible(window)) return TRUE;
  Form form{window};
  EnumChildWindows(window, FindChild, reinterpret_cast<LPARAM>(&form));
  if (!form.die1 || !form.die2 || !form.button) return TRUE;
  RECT a, b;
  GetWindowRect(form.die1, &a);
  GetWindowRect(form.die2, &b);
  if (b.top < a.top) std::swap(form.die1, form.die2);
  search.form = form;
  return FALSE;
}

std::optional<Form> VisibleForm(DWORD pid) {
  Search search{pid, {}};
  EnumWindows(FindForm, reinterpret_cast<LPARAM>(&search));
  if (!search.form.window) return std::nullopt;
  return search.form;
}

bool Near(std::uint32_t a, std::uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
        24)
      return false;
  }
  return true;
}

// Whether the screen shows a control painted: one colour, its background,
// over at least half its inside, and at least a few pixels of quite another
// colour on it, its text. Before that its place shows one colour only: the
// root's, black, or the form's background.
bool ShowsPainted(const std::vector<std::uint32_t>& inside) {
  if (inside.empty()) return false;
  std::vector<std::uint32_t> sorted = inside;
  std::sort(sorted.begin(), sorted.end());
  std::uint32_t background = sorted.front();
  std::size_t best = 0;
  for (std::size_t i = 0, j = 0; i < sorted.size(); i = j) {
    while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
    if (j - i > best) best = j - i, background = sorted[i];
  }
  const auto other = std::count_if(inside.begin(), inside.end(),
                                   [&](std::uint32_t pixel) { return !Near(pixel, background); });
  return 2 * best >= inside.size() && other >= 5;
}

bool Painted(const Form& form) {
  const support::Box whole = support::ScreenBox(form.window);
  if (whole.width <= 0 || whole.height <= 0) return false;
  const std::vector<COLORREF> shown = support::CaptureScreen(whole);
  for (HWND control : {form.die1, form.die2, form.button}) {
    const support::Box box = support::ScreenBox(control);
    // Inside its border, in the copy's coordinates.
    const int left = std::max(box.left + 3 - whole.left, 0),
              right = std::min(box.left + box.width - 3 - whole.left, whole.width),
              top = std::max(box.top + 3 - whole.top, 0),
              bottom = std::min(box.top + box.height - 3 - whole.top, whole.height);
    std::vector<std::uint32_t> inside;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
        inside.push_back(shown[static_cast<std::size_t>(y * whole.width + x)]);
    if (!ShowsPainted(inside)) return false;
  }
  return true;
}

// Off the place where the next window will appear.
void MoveMouseAway() {
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
  Sleep(50);
}

// The pairs of one roll as they appear, read from the two boxes about once
// a millisecond (see support::ReadPair).
std::vector<double> WatchRoll(const Form& form, double start, double timeoutMs) {
  std::vector<double> times;
  support::Pair last = support::ReadPair(form.die1, form.die2);
  while (times.size() < PairsPerRoll && NowMs() - start < timeoutMs) {
    const double seen = NowMs();
    support::Pair pair = support::ReadPair(form.die1, form.die2);
    if (pair != last) {
      times.push_back(seen);
      last = std::move(pair);
    }
    Sleep(1);
  }
  return times;
}

struct Launch {
  const char* who;
  std::string exe;
  bool roll = false;         // press Start: pacing, then idle
  bool countTimers = false;  // a test build: timer messages while idle
  DWORD idleMs = 5000;
};

// Presses Start and watches the roll; then, the pointer off the window, the
// idle spell from a little after the tick that stops the timer. The pointer
// goes: resting on a themed button, it has Wine poll that button every 10 ms
// (a system timer of its mouse tracking), for the floor as for the program,
// and that would be all that the idle figure showed.
void Roll(const Launch& launch, const Form& form, const std::string& pid) {
  Sleep(200);
  support::Click(support::CenterOf(form.button), form.window);
  const double pressed = NowMs();
  const std::vector<double> pairs = WatchRoll(form, pressed, 6000);
  MoveMouseAway();
  if (pairs.size() != PairsPerRoll) {
    Fail(launch.who, "a roll of other than 21 pairs");
    return;
  }
  HWND counter = nullptr;
  if (launch.countTimers) {
    counter = FindWindowExW(HWND_MESSAGE, nullptr, L"DiceTimerCount", nullptr);
    if (!counter) {
      Fail(launch.who, "no timer count");
      return;
    }
  } else {
    Sample("first_pair_ms", launch.who, pairs.front() - pressed);
    for (std::size_t i = 1; i < pairs.size(); ++i) {
      Sample("interval_ms", launch.who, pairs[i] - pairs[i - 1]);
    }
    Sample("roll_ms", launch.who, pairs.back() - pairs.front());
    // Drift: the slope of a fit of the pairs' times against their number,
    // less the period: what each tick loses on the one before.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      const double x = static_cast<double>(i), y = pairs[i] - pairs.front();
      sx += x, sy += y, sxx += x * x, sxy += x * y;
    }
    const double n = static_cast<double>(pairs.size());
    Sample("drift_ms_per_tick", launch.who, (n * sxy - sx * sy) / (n * sxx - sx * sx) - 100.0);
  }
  Sleep(static_cast<DWORD>(std::max(0.0, pairs.back() + 250 - NowMs())));
  if (counter) {
    const double before = std::strtod(TextOf(counter).c_str(), nullptr);
    Sleep(launch.idleMs);
    const double after = std::strtod(TextOf(counter).c_str(), nullptr);
    Sample("roll_timer_messages", launch.who, before);
    Sample("idle_timer_messages", launch.who, after - before);
  } else {
    const double cpu = CpuMs(pid);
    Sleep(launch.idleMs);
    Sample("idle_cpu_ms", launch.who, CpuMs(pid) - cpu);
  }
}

void Run(const Launch& launch) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::string command = "\"" + launch.exe + "\"";
  const double start = NowMs();
  if (!CreateProcessA(launch.exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    Fail(launch.who, "cannot start");
    return;
  }
  std::optional<Form> form;
  double mapped = 0, painted = 0;
  while (NowMs() - start < 20000) {
    if (!form) {
      // Mapped: visible with its controls. In the session's Wine desktop a
      // top-level has no X window of its own; showing it is its mapping.
      form = VisibleForm(process.dwProcessId);
      if (form) mapped = NowMs();
    }
    if (form && Painted(*form)) {
      painted = NowMs();
      break;
    }
    if (WaitForSingleObject(process.hProcess, 1) == WAIT_OBJECT_0) break;
  }
  if (!painted) {
    Fail(launch.who, "no painted window");
  } else {
    // What the window up costs, once its first paint is done.
    Sleep(300);
    const std::string exeName = launch.exe.substr(launch.exe.find_last_of("\\/") + 1);
    const std::string pid = UnixProcess(exeName);
    if (pid.empty()) {
      Fail(launch.who, "no Linux process found");
    } else if (!launch.countTimers) {
      Sample("mapped_ms", launch.who, mapped - start);
      Sample("startup_ms", launch.who, painted - start);
      Sample("memory_kib", launch.who, PeakResidentKiB(pid));
      PROCESS_MEMORY_COUNTERS counters{};
      counters.cb = sizeof counters;
      // Wine's own view of the same figure, as a check on the one above.
      if (GetProcessMemoryInfo(process.hProcess, &counters, sizeof counters)) {
        Sample("peak_working_set_kib", launch.who,
               static_cast<double>(counters.PeakWorkingSetSize) / 1024.0);
      }
    }
    if (!pid.empty() && (launch.roll || launch.countTimers)) Roll(launch, *form, pid);
  }
  if (form) PostMessageW(form->window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.hProcess, 5000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, 5000);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  Sleep(100);  // let the server finish with it before the next one starts
}

DWORD FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return data.nFileSizeLow;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 10) {
    std::fprintf(stderr,
                 "usage: %s OUT DICE FLOOR DICE_COUNT FLOOR_COUNT LAUNCHES ROLLS COUNTS IDLE_MS\n",
                 argv[0]);
    return 2;
  }
  Out = std::fopen(WindowsPath(argv[1]).c_str(), "wb");
  if (!Out) return 2;
  const std::string dice = WindowsPath(argv[2]), floor = WindowsPath(argv[3]),
                    diceCount = WindowsPath(argv[4]), floorCount = WindowsPath(argv[5]);
  const int launches = std::atoi(argv[6]), rolls = std::atoi(argv[7]), counts = std::atoi(argv[8]);
  const auto idle = static_cast<DWORD>(std::atoi(argv[9]));

  MoveMouseAway();
  Sample("size_bytes", "dice", FileSize(dice));
  Sample("size_bytes", "floor", FileSize(floor));
  // One launch of each first, not measured: the disk cache and the server's
  // first use of each file are the same for every measured launch.
  Run({"warmup", dice});
  Run({"warmup", floor});
  // Interleaved, and alternating which goes first, so that a slow spell of
  // the machine falls on both.
  for (int i = 0; i < launches; ++i) {
    const Launch a{"dice", dice, i < rolls, false, idle}, b{"floor", floor, i < rolls, false, idle};
    if (i % 2 == 0) {
      Run(a), Run(b);
    } else {
      Run(b), Run(a);
    }
  }
  for (int i = 0; i < counts; ++i) {
    Run({"dice", diceCount, false, true, idle});
    Run({"floor", floorCount, false, true, idle});
  }
  std::fclose(Out);
  return 0;
}
