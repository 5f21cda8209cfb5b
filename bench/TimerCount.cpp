// Linked into test builds of the program and of the floor: counts the timer
// messages that the main thread takes from its queue, so that the benchmark
// can tell from outside whether any still come once a roll has stopped. The
// count is the text of a message-only window of class DiceTimerCount, which
// another process reads with WM_GETTEXT.
#include <windows.h>

namespace {

constexpr wchar_t CountWindowClass[] = L"DiceTimerCount";

unsigned long TimerMessages = 0;

// Called for each message that GetMessage or PeekMessage returns; a peek that
// leaves the message in the queue sees it again later, so it does not count.
LRESULT CALLBACK CountTimers(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && wParam == PM_REMOVE &&
      reinterpret_cast<const MSG*>(lParam)->message == WM_TIMER) {
    ++TimerMessages;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The text is made when asked: a tick costs the program nothing more.
LRESULT CALLBACK CountWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETTEXT && wParam > 0) {
    wchar_t digits[16];
    int length = 0;
    unsigned long rest = TimerMessages;
    do {
      digits[length++] = static_cast<wchar_t>(L'0' + rest % 10);
      rest /= 10;
    } while (rest > 0);
    auto* out = reinterpret_cast<wchar_t*>(lParam);
    int i = 0;
    for (; i < length && static_cast<WPARAM>(i) + 1 < wParam; ++i) out[i] = digits[length - 1 - i];
    out[i] = L'\0';
    return i;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool Install() {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = CountWindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = CountWindowClass;
  RegisterClassExW(&windowClass);
  CreateWindowExW(0, CountWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                  windowClass.hInstance, nullptr);
  // Static initialization runs on the thread that later runs the message loop.
  return SetWindowsHookExW(WH_GETMESSAGE, CountTimers, nullptr, GetCurrentThreadId()) != nullptr;
}

const bool Installed = Install();

}  // namespace
