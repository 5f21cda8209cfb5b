// The library's windows: the table that finds a window's object, and the
// creation and destruction that count.
#include <algorithm>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/win32/Backend.h"

namespace {

struct TWindowEntry {
  HWND Window;
  TWinControl* Control;
  WNDPROC DefaultProc;
};

// A handful of windows: a vector searched in order is all it takes.
std::vector<TWindowEntry>& Windows() {
  static std::vector<TWindowEntry> windows;
  return windows;
}

const TWindowEntry* Find(HWND window) {
  if (!window) return nullptr;
  const auto& windows = Windows();
  const auto found = std::find_if(windows.begin(), windows.end(),
                                  [window](const TWindowEntry& e) { return e.Window == window; });
  return found == windows.end() ? nullptr : &*found;
}

int Creating = 0;
TWinControl* CreatingControl = nullptr;
int Destroying = 0;

// Sent by another thread or process: never the system's own creation or
// destruction of our window, which comes on our thread.
bool FromOtherThread() { return InSendMessageEx(nullptr) != ISMEX_NOSEND; }

bool IsLifecycle(UINT message) {
  return message == WM_NCCREATE || message == WM_CREATE || message == WM_DESTROY ||
         message == WM_NCDESTROY;
}

}  // namespace

void TBackend::SetHandle(TWinControl& control, HWND window) { control.FHandle = window; }

void AddWindow(HWND window, TWinControl& control, WNDPROC defaultProc) {
  Windows().push_back({window, &control, defaultProc});
  TBackend::SetHandle(control, window);
}

void RemoveWindow(HWND window) {
  auto& windows = Windows();
  const auto found = std::find_if(windows.begin(), windows.end(),
                                  [window](const TWindowEntry& e) { return e.Window == window; });
  if (found == windows.end()) return;
  TBackend::SetHandle(*found->Control, nullptr);
  windows.erase(found);
}

TWinControl* ControlOf(HWND window) {
  const TWindowEntry* entry = Find(window);
  return entry ? entry->Control : nullptr;
}

TForm* FormOf(HWND window) {
  return window ? dynamic_cast<TForm*>(ControlOf(GetAncestor(window, GA_ROOT))) : nullptr;
}

WNDPROC DefaultProcOf(HWND window) {
  const TWindowEntry* entry = Find(window);
  return entry ? entry->DefaultProc : DefWindowProcW;
}

TCreating::TCreating(TWinControl* control) : FOuter(CreatingControl) {
  ++Creating;
  CreatingControl = control;
}
TCreating::~TCreating() {
  --Creating;
  CreatingControl = FOuter;
}
TWinControl* TCreating::Control() { return CreatingControl; }

void DestroyOwnWindow(HWND window) {
  ++Destroying;
  DestroyWindow(window);
  --Destroying;
}

bool IsForgedLifecycle(UINT message) {
  if (!IsLifecycle(message)) return false;
  // A window that fails to be made is destroyed on the way: both count.
  return (Creating == 0 && Destroying == 0) || FromOtherThread();
}

namespace {

LRESULT CALLBACK ScreenMessage(int code, WPARAM removing, LPARAM lParam) {
  if (code == HC_ACTION && removing == PM_REMOVE) {
    auto& message = *reinterpret_cast<MSG*>(lParam);
    // DispatchMessage would call a WM_TIMER's lParam as a function: ours
    // have none. Windows checks such callbacks; Wine does not.
    if ((message.message == WM_TIMER && message.lParam) || IsLifecycle(message.message)) {
      message.message = WM_NULL;
    }
  }
  return CallNextHookEx(nullptr, code, removing, lParam);
}

}  // namespace

void ScreenPostedMessages() {
  // For this thread only, and so in every loop it runs: ours, the error
  // box's, a menu's.
  if (!SetWindowsHookExW(WH_GETMESSAGE, ScreenMessage, nullptr, GetCurrentThreadId())) {
    RaiseLastError("Cannot screen the program's messages");
  }
}
