#pragma once

// A Windows program seen from outside, as a user sees it: starting it,
// finding its windows and reading what they show (input is in Input.h).
// Everything here works across processes, so the program under test needs
// no hook.

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/harness/cpp/Text.h"

namespace support {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Calls done every few milliseconds until it holds or timeout has passed.
bool WaitUntil(const std::function<bool()>& done, milliseconds timeout);

// A copy of a file under a fresh temporary folder, removed with it.
class TempCopy {
 public:
  TempCopy(const std::string& from, const std::string& name);
  ~TempCopy();
  TempCopy(const TempCopy&) = delete;
  TempCopy& operator=(const TempCopy&) = delete;
  const std::string& Path() const { return path_; }
  bool Ok() const { return ok_; }

 private:
  std::string dir_, path_;
  bool ok_ = false;
};

// One run of a program. Whatever is still running when it goes is killed.
class Process {
 public:
  Process() = default;
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // show is the launch's show command, as a shortcut or `start /max` gives it.
  bool Start(const std::string& exe, std::optional<WORD> show = std::nullopt);
  DWORD Id() const { return info_.dwProcessId; }
  bool Running() const;
  bool WaitForExit(milliseconds timeout) const;
  std::optional<DWORD> ExitCode() const;
  void Kill();

 private:
  PROCESS_INFORMATION info_{};
};

// A rectangle as left, top, width, height.
struct Box {
  int left = 0, top = 0, width = 0, height = 0;
  friend bool operator==(const Box&, const Box&) = default;
};
std::ostream& operator<<(std::ostream& out, const Box& box);

// A message sent to a window of another process, with SMTO_ABORTIFHUNG and
// a timeout of 2 s: longer means that the program hangs, and the answer is 0.
LRESULT Ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Whether the thread of window answers a message within the time.
bool Answers(HWND window, milliseconds within = milliseconds(1000));

std::vector<HWND> TopLevelWindows(DWORD processId, const std::string& className);
// The visible ones only ("#32770": message boxes, "#32768": menus).
std::vector<HWND> VisibleWindows(DWORD processId, const std::string& className);
// The first visible top-level window of the class that the process shows
// within the time, or null.
HWND AwaitVisibleWindow(DWORD processId, const std::string& className, milliseconds timeout);
std::vector<HWND> Children(HWND parent);  // direct children only
std::string ClassOf(HWND window);
std::string TextOf(HWND window);  // WM_GETTEXT: reads another process's edit box too
Box ScreenBox(HWND window);
Box BoxInClient(HWND child, HWND parent);
LONG StyleOf(HWND window);

// The thread's keyboard focus and active window, seen from outside.
struct Focus {
  HWND focus = nullptr, active = nullptr;
};
Focus FocusOf(HWND window);
std::pair<DWORD, DWORD> SelectionOf(HWND edit);

POINT CenterOf(HWND window);  // of its outer box, on the screen

// A screenshot of a window's area, as 0x00RRGGBB pixels row by row.
std::vector<COLORREF> CaptureScreen(const Box& box);

// Which of the system's standard message box icons the pixels at box show,
// by comparing them with each icon drawn here on the same background.
enum class StandardIcon { None, Error, Warning, Information, Question };
std::ostream& operator<<(std::ostream& out, StandardIcon icon);
StandardIcon IdentifyIcon(const Box& box);
// Whether the screen shows icon, drawn at size x size pixels, anywhere
// inside area: its opaque pixels as they are, the rest let through. A
// window's icon cannot be read from another process under Wine (WM_GETICON
// and the class icon come back empty), but its caption shows it.
bool ShowsIcon(const Box& area, HICON icon, int size);

}  // namespace support
