#pragma once

// The Win32 backend's own declarations. Only files of this folder include it.

#include <windows.h>
// The library's RegisterClass registers component classes, not window classes.
#undef RegisterClass

#include <string>
#include <string_view>

class TWinControl;
class TForm;
class TTimer;

std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);

// The system's timer calls, which a test build of a program may replace to
// make them fail. Null members mean the system's own.
struct TTimerService {
  UINT_PTR(WINAPI* Set)(HWND, UINT_PTR, UINT, TIMERPROC) = nullptr;
  BOOL(WINAPI* Kill)(HWND, UINT_PTR) = nullptr;
};
extern TTimerService TimerService;

// Gives the backend's free functions the library's private state.
struct TBackend {
  static void SetHandle(TWinControl& control, HWND window);
  static HWND CreateChildWindow(TWinControl& control, const wchar_t* windowClass, DWORD style,
                                DWORD exStyle);
  static TForm* FormOf(HWND window);
  static void RememberFocus(TWinControl& control);
  static LRESULT FormMessage(TForm& form, UINT message, WPARAM wParam, LPARAM lParam);
  static bool IsFormKey(const MSG& message);
  // One message of the loop: the form's keys first, then the window's own.
  static void Dispatch(const MSG& message);
  static HFONT FontOf(const TForm& form);
  static void Tick(TTimer& timer);
};

TWinControl* ControlOf(HWND window);

// Registers one of our window classes once; the window procedure finds its
// object through the window's user data.
void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, HICON icon, HBRUSH background);
HICON ApplicationIcon();
HINSTANCE Instance();
void RestrictDllSearch();

[[noreturn]] void RaiseLastError(std::string_view what);
