#include <algorithm>
#include <vector>

#include "vcl/ExtCtrls.h"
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
};
std::vector<TTicks*> Running;

TTimer* TimerOf(HWND window) {
  const auto found = std::find_if(Running.begin(), Running.end(),
                                  [window](const TTicks* t) { return t->Window == window; });
  return found == Running.end() ? nullptr : (*found)->Timer;
}

LRESULT CALLBACK TimerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsForgedLifecycle(message)) return 0;
  switch (message) {
    case WM_TIMER:
      // Only the timer that we set: no other id, and no callback to call.
      if (wParam == TimerId && !lParam) {
        if (TTimer* timer = TimerOf(window)) timer->Timer();
      }
      return 0;
    case WM_CLOSE:
      return 0;  // the system would destroy the window, and the timer with it
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void StopTicks(void* running) {
  auto* ticks = static_cast<TTicks*>(running);
  std::erase(Running, ticks);
  (TimerService.Kill ? TimerService.Kill : ::KillTimer)(ticks->Window, TimerId);
  DestroyOwnWindow(ticks->Window);
  delete ticks;
}

}  // namespace

TOwnedHandle TTimer::StartTicks(std::uint32_t interval) {
  RegisterWindowClass(TimerWindowClass, TimerWindowProc, nullptr, nullptr);
  HWND window;
  {
    TCreating creating;
    window = CreateWindowExW(0, TimerWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             Instance(), nullptr);
  }
  if (!window) RaiseLastError("Cannot create a timer's window");
  TOwnedHandle ticks(new TTicks{window, this}, StopTicks);
  Running.push_back(static_cast<TTicks*>(ticks.get()));
  if (!(TimerService.Set ? TimerService.Set : ::SetTimer)(window, TimerId, interval, nullptr)) {
    return TOwnedHandle(nullptr, nullptr);  // the window goes with ticks
  }
  return ticks;
}
