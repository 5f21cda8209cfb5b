// The native side of `make bench`: launches the program and the floor in
// turn on the X display it is given (a private Xvfb without a window
// manager, see scripts/bench-native), watches each from outside and writes
// one sample a line, "figure<TAB>who<TAB>value", for scripts/bench to reduce.
//
//   Watch OUT DICE FLOOR LAUNCHES
//
// Start-up runs from just before the fork to the window mapped, a viewable
// top-level of the launched process titled Form1, and on to the window
// painted as the screen shows it: in a copy of the screen each edit box and
// the button with one colour, its background, over most of its inside and a
// few pixels of quite another, its text. The window is looked for every millisecond, by a round
// trip to the server each; the tools (xwininfo, xdotool) would cost ten times that, which shows at
// these figures. Peak memory is VmHWM of the process a fixed settle after that.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr double TimeoutMs = 20000;
constexpr int SettleMs = 300;

struct Box {
  int left, top, width, height;
};
// The edit boxes' and the button's places inside the window (without a
// window manager there is no frame: the window is the client area).
constexpr std::array<Box, 3> Controls{{{64, 16, 121, 21}, {64, 48, 121, 21}, {16, 104, 75, 25}}};

FILE* Out = nullptr;
Display* Server = nullptr;
Atom NetWmPid = None, NetWmName = None, Utf8String = None;

double NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

void SleepMs(int ms) {
  const timespec pause{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  nanosleep(&pause, nullptr);
}

void Sample(const char* figure, const char* who, double value) {
  std::fprintf(Out, "%s\t%s\t%.6f\n", figure, who, value);
  std::fflush(Out);
}

void Fail(const char* who, const char* what) {
  std::fprintf(stderr, "bench: native %s: %s\n", who, what);
  Sample("failures", who, 1);
}

// A window can go between the listing and the question about it (the
// toolkit makes and drops a few of its own at start-up): not an error here.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

std::optional<unsigned long> CardinalProperty(Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(Server, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                         &after, &data) != Success)
    return std::nullopt;
  std::optional<unsigned long> value;
  if (data && format == 32 && items == 1) value = *reinterpret_cast<unsigned long*>(data);
  if (data) XFree(data);
  return value;
}

std::string NameOf(Window window) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(Server, window, NetWmName, 0, 64, False, Utf8String, &type, &format,
                         &items, &after, &data) == Success &&
      data && format == 8)
    name.assign(reinterpret_cast<char*>(data), items);
  if (data) XFree(data);
  if (name.empty()) {
    char* plain = nullptr;
    if (XFetchName(Server, window, &plain) && plain) {
      name = plain;
      XFree(plain);
    }
  }
  return name;
}

// The launched process's top-level, once it is mapped.
Window MappedForm(pid_t pid) {
  Window root = 0, parent = 0, found = None;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(Server, DefaultRootWindow(Server), &root, &parent, &children, &count))
    return None;
  for (unsigned int i = 0; i < count && found == None; ++i) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(Server, children[i], &attributes) ||
        attributes.map_state != IsViewable)
      continue;
    const auto owner = CardinalProperty(children[i], NetWmPid);
    if (owner && *owner == static_cast<unsigned long>(pid) && NameOf(children[i]) == "Form1")
      found = children[i];
  }
  if (children) XFree(children);
  return found;
}

bool Near(unsigned long a, unsigned long b) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int x = static_cast<int>((a >> shift) & 0xFF), y = static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(x - y) > 24) return false;
  }
  return true;
}

// Whether a control's inside shows it painted: one colour, its background
// (near enough: the style may shade a button), over at least half of it,
// and at least a few pixels of quite another colour, its text. Before that
// its place shows one colour only: the black root (the display is started
// with one) or the form's background.
bool ShowsPainted(const std::vector<unsigned long>& inside) {
  if (inside.empty()) return false;
  std::vector<unsigned long> sorted = inside;
  std::sort(sorted.begin(), sorted.end());
  unsigned long background = sorted.front();
  std::size_t best = 0;
  for (std::size_t i = 0, j = 0; i < sorted.size(); i = j) {
    while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
    if (j - i > best) best = j - i, background = sorted[i];
  }
  const auto near = static_cast<std::size_t>(std::count_if(
      inside.begin(), inside.end(), [&](unsigned long pixel) { return Near(pixel, background); }));
  return 2 * near >= inside.size() && inside.size() - near >= 5;
}

bool Painted(Window window) {
  for (const Box& box : Controls) {
    // Inside its border.
    const int width = box.width - 6, height = box.height - 6;
    XImage* image =
        XGetImage(Server, window, box.left + 3, box.top + 3, static_cast<unsigned int>(width),
                  static_cast<unsigned int>(height), AllPlanes, ZPixmap);
    if (!image) return false;
    std::vector<unsigned long> inside;
    inside.reserve(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) inside.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
    }
    XDestroyImage(image);
    if (!ShowsPainted(inside)) return false;
  }
  return true;
}

double PeakResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr);
  }
  return -1;
}

void Run(const char* who, const std::string& exe) {
  const double start = NowMs();
  const pid_t pid = fork();
  if (pid < 0) {
    Fail(who, "cannot fork");
    return;
  }
  if (pid == 0) {
    // Its output is the toolkit's talk about the missing session bus and
    // the like: the same for both, and not ours to show.
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    char* const arguments[] = {const_cast<char*>(exe.c_str()), nullptr};
    execv(exe.c_str(), arguments);
    _exit(127);
  }
  Window form = None;
  double mapped = 0, painted = 0;
  int status = 0;
  bool exited = false;
  while (NowMs() - start < TimeoutMs) {
    if (form == None) {
      form = MappedForm(pid);
      if (form != None) mapped = NowMs();
    }
    if (form != None && Painted(form)) {
      painted = NowMs();
      break;
    }
    if (waitpid(pid, &status, WNOHANG) == pid) {
      exited = true;
      break;
    }
    SleepMs(1);
  }
  if (exited) {
    Fail(who, "exited before its window was painted");
  } else if (!painted) {
    Fail(who, "no painted window");
  } else {
    // What the window up costs, once its first paint is done.
    SleepMs(SettleMs);
    Sample("native_mapped_ms", who, mapped - start);
    Sample("native_startup_ms", who, painted - start);
    Sample("native_memory_kib", who, PeakResidentKiB(pid));
  }
  if (!exited) {
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
  }
  SleepMs(100);  // let the server drop its windows before the next one starts
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s OUT DICE FLOOR LAUNCHES\n", argv[0]);
    return 2;
  }
  Out = std::fopen(argv[1], "w");
  if (!Out) return 2;
  Server = XOpenDisplay(nullptr);
  if (!Server) {
    std::fprintf(stderr, "bench: no X display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreErrors);
  NetWmPid = XInternAtom(Server, "_NET_WM_PID", False);
  NetWmName = XInternAtom(Server, "_NET_WM_NAME", False);
  Utf8String = XInternAtom(Server, "UTF8_STRING", False);
  const std::string dice = argv[2], floor = argv[3];
  const int launches = std::atoi(argv[4]);

  // One launch of each first, not measured: the disk cache and the font
  // cache are then the same for every measured launch.
  Run("warmup", dice);
  Run("warmup", floor);
  // Interleaved, and alternating which goes first, so that a slow spell of
  // the machine falls on both.
  for (int i = 0; i < launches; ++i) {
    if (i % 2 == 0) {
      Run("dice", dice), Run("floor", floor);
    } else {
      Run("floor", floor), Run("dice", dice);
    }
  }
  XCloseDisplay(Server);
  std::fclose(Out);
  return 0;
}
