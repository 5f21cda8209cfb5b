#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"
#include "vcl/win32/Backend.h"

TTimerService TimerService;

namespace {

constexpr wchar_t TimerWindowClass[] = L"TTimerWindow";
constexpr UINT_PTR TimerId = 1;

LRESULT CALLBACK TimerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == TimerId) {
    if (auto* timer = reinterpret_cast<TTimer*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
      Application->Guard([timer] { TBackend::Tick(*timer); });
    }
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void DestroyTimerWindow(void* window) { DestroyWindow(static_cast<HWND>(window)); }

}  // namespace

void TBackend::Tick(TTimer& timer) { timer.Timer(); }

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {}

TTimer::~TTimer() = default;  // destroying the window kills its timer

void TTimer::UpdateTimer() {
  const auto kill = TimerService.Kill ? TimerService.Kill : ::KillTimer;
  const auto set = TimerService.Set ? TimerService.Set : ::SetTimer;
  auto window = static_cast<HWND>(FWindow.get());
  if (window) kill(window, TimerId);
  if (!FEnabled || FInterval == 0 || !FOnTimer) return;
  if (!window) {
    RegisterWindowClass(TimerWindowClass, TimerWindowProc, nullptr, nullptr);
    window = CreateWindowExW(0, TimerWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             Instance(), nullptr);
    if (!window) RaiseLastError("Cannot create a timer's window");
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    FWindow = TOwnedHandle(window, DestroyTimerWindow);
  }
  // Calling SetTimer again would restart the period: only here, on a change.
  if (!set(window, TimerId, FInterval, nullptr)) {
    throw EOutOfResources("Not enough timers available");
  }
}
