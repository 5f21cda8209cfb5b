// The library's windows: the table that finds a window's object, and the
// creation and destruction that count.
#include <algorithm>
#include <cwchar>
#include <iterator>
#include <vector>

#include "vcl/core/Controls.h"
#include "vcl/core/Forms.h"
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

// A few windows at a time, in storage that no static destructor takes
// away before the last window of the program goes.
struct TWindowStack {
  HWND Windows[16];
  std::size_t Count = 0;
  bool Push(HWND window) {
    if (Count == std::size(Windows)) return false;
    Windows[Count++] = window;
    return true;
  }
  bool Holds(HWND window) const {
    return std::find(Windows, Windows + Count, window) != Windows + Count;
  }
};

TWinControl* CreatingControl = nullptr;
// The windows that the system makes on this thread while a CreateWindowEx
// of ours runs, as its CBT hook tells them before they get any message, and
// the windows whose destruction we asked for.
TWindowStack Creating, Destroying;

LRESULT CALLBACK NoteCreation(int code, WPARAM window, LPARAM lParam) {
  if (code == HCBT_CREATEWND) Creating.Push(reinterpret_cast<HWND>(window));
  return CallNextHookEx(nullptr, code, window, lParam);
}

// A child goes with its parent, an owned window with its owner.
bool IsDestroying(HWND window) {
  for (HWND w = window; w; w = (GetWindowLongW(w, GWL_STYLE) & WS_CHILD) ? GetAncestor(w, GA_PARENT)
                                                                         : GetWindow(w, GW_OWNER)) {
    if (Destroying.Holds(w)) return true;
  }
  return false;
}

bool IsLifecycle(UINT message) {
  return message == WM_NCCREATE || message == WM_CREATE || message == WM_DESTROY ||
         message == WM_NCDESTROY;
}

}  // namespace

void AddWindow(HWND window, TWinControl& control, WNDPROC defaultProc) {
  Windows().push_back({window, &control, defaultProc});
  control.SetHandle(window);  // the one writer of a control's handle, with the next
}

void RemoveWindow(HWND window) {
  auto& windows = Windows();
  const auto found = std::find_if(windows.begin(), windows.end(),
                                  [window](const TWindowEntry& e) { return e.Window == window; });
  if (found == windows.end()) return;
  found->Control->SetHandle(nullptr);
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

TCreating::TCreating(TWinControl* control)
    : FOuter(CreatingControl),
      FHook(SetWindowsHookExW(WH_CBT, NoteCreation, nullptr, GetCurrentThreadId())),
      FFirst(Creating.Count) {
  // Without the hook no creation counts, and CreateWindowEx fails.
  CreatingControl = control;
}
TCreating::~TCreating() {
  if (FHook) UnhookWindowsHookEx(FHook);
  Creating.Count = FFirst;
  CreatingControl = FOuter;
}
TWinControl* TCreating::Control() { return CreatingControl; }

void DestroyOwnWindow(HWND window) {
  const bool held = Destroying.Push(window);
  DestroyWindow(window);
  if (held) --Destroying.Count;
}

bool IsForgedLifecycle(HWND window, UINT message) {
  if (!IsLifecycle(message)) return false;
  // A window that fails to be made is destroyed on the way: both count.
  return !Creating.Holds(window) && !IsDestroying(window);
}

void DropForged(MSG& message) {
  switch (message.message) {
    case WM_TIMER:
      // DispatchMessage would call its lParam as a function: ours have
      // none. Windows checks such callbacks; Wine does not.
      if (message.lParam) message.message = WM_NULL;
      break;
    case WM_PAINT:
      // The system's own carries no device context: a control would draw
      // on whatever handle a copy names.
      if (message.wParam) message.message = WM_NULL;
      break;
    case WM_PRINT:
    case WM_PRINTCLIENT:  // only ever sent
      message.message = WM_NULL;
      break;
    default:
      if (IsLifecycle(message.message)) message.message = WM_NULL;
  }
}

namespace {

LRESULT CALLBACK ScreenMessage(int code, WPARAM removing, LPARAM lParam) {
  if (code == HC_ACTION && removing == PM_REMOVE) DropForged(*reinterpret_cast<MSG*>(lParam));
  return CallNextHookEx(nullptr, code, removing, lParam);
}

int SystemLoops = 0;
HHOOK SystemLoopHook = nullptr;

// The messages whose default handling may run a loop of the system's: the
// system menu, a move or a size, a context menu, the taskbar's request for
// the system menu.
bool MayRunALoop(UINT message) {
  return message == WM_SYSCOMMAND || message == WM_CONTEXTMENU || message == 0x0313;
}

}  // namespace

TSystemLoop::TSystemLoop() {
  if (SystemLoops++ == 0) {
    SystemLoopHook = SetWindowsHookExW(WH_GETMESSAGE, ScreenMessage, nullptr, GetCurrentThreadId());
  }
}

TSystemLoop::~TSystemLoop() {
  if (--SystemLoops == 0 && SystemLoopHook) {
    UnhookWindowsHookEx(SystemLoopHook);
    SystemLoopHook = nullptr;
  }
}

LRESULT CallDefault(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Longer than a user may type into an edit box (its default limit): only
  // another program sends such a text, which the system's windows take
  // minutes to lay out under Wine.
  constexpr std::size_t LongestText = 32767;
  if (message == WM_SETTEXT && lParam &&
      wcsnlen(reinterpret_cast<const wchar_t*>(lParam), LongestText + 1) > LongestText) {
    return FALSE;
  }
  if (!MayRunALoop(message)) return CallWindowProcW(procedure, window, message, wParam, lParam);
  TSystemLoop loop;
  return CallWindowProcW(procedure, window, message, wParam, lParam);
}
