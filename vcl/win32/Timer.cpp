#include <algorithm>
#include <vector>

#include "vcl/core/Backend.h"
#include "vcl/core/ExtCtrls.h"
#include "vcl/win32/Backend.h"
#include "vcl/win32/TimerService.h"

TTimerService TimerService;

namespace {

constexpr wchar_t TimerWindowClass[] = L"TTimerWindow";
constexpr UINT_PTR TimerId = 1;

// One running timer: a message-only window of its own that takes its ticks.
struct TTicks {
  HWND Window;
  TTimer* Timer;
  DWORD Interval;
  // When the last tick that counted was due, by GetTickCount: the system
  // keeps the timer's schedule however late it hands a tick out, so a late
  // tick does not move the next one's due time.
  DWORD Due;
};
std::vector<TTicks*> Running;

TTicks* TicksOf(HWND window) {
  const auto found = std::find_if(Running.begin(), Running.end(),
                                  [window](const TTicks* t) { return t->Window == window; });
  return found == Running.end() ? nullptr : *found;
}

// Any program can post or send a WM_TIMER with our id: a tick that comes
// well before its period has passed since the last one is not the timer's.
bool IsTick(TTicks& ticks) {
  const DWORD now = GetTickCount();
  const DWORD since = now - ticks.Due;
  if (since < ticks.Interval - ticks.Interval / 4) return false;
  if (since < ticks.Interval) {
    ticks.Due = now;
  } else if (since - ticks.Interval < ticks.Interval) {
    ticks.Due += ticks.Interval;
  } else {
    // Never more than a period behind: after the program was busy for a
    // while, forged ticks get no burst to catch up with.
    ticks.Due = now - ticks.Interval;
  }
  return true;
}

LRESULT CALLBACK TimerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsForgedLifecycle(window, message)) return 0;
  switch (message) {
    case WM_TIMER:
      // Only the timer that we set: no other id, and no callback to call.
      if (wParam == TimerId && !lParam) {
        if (TTicks* ticks = TicksOf(window); ticks && IsTick(*ticks)) ticks->Timer->Timer();
      }
      return 0;
    case WM_CLOSE:
      return 0;  // the system would destroy the window, and the timer with it
  }
  return CallDefault(DefWindowProcW, window, message, wParam, lParam);
}

void StopTicks(void* running) {
  auto* ticks = static_cast<TTicks*>(running);
  std::erase(Running, ticks);
  (TimerService.Kill ? TimerService.Kill : ::KillTimer)(ticks->Window, TimerId);
  DestroyOwnWindow(ticks->Window);
  delete ticks;
}

}  // namespace

TOwnedHandle Backend::StartTicks(TTimer& timer, std::uint32_t interval) {
  RegisterWindowClass(TimerWindowClass, TimerWindowProc, nullptr, nullptr);
  HWND window;
  {
    TCreating creating;
    window = CreateWindowExW(0, TimerWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             Instance(), nullptr);
  }
  if (!window) RaiseLastError("Cannot create a timer's window");
  TOwnedHandle ticks(new TTicks{window, &timer, interval, GetTickCount()}, StopTicks);
  Running.push_back(static_cast<TTicks*>(ticks.get()));
  if (!(TimerService.Set ? TimerService.Set : ::SetTimer)(window, TimerId, interval, nullptr)) {
    return TOwnedHandle(nullptr, nullptr);  // the window goes with ticks
  }
  return ticks;
}
