#pragma once

// The Win32 backend's own declarations. Only files of this folder include it.

#include <windows.h>
// The library's RegisterClass registers component classes, not window classes.
#undef RegisterClass

#include <string>
#include <string_view>

#include "vcl/win32/Unicode.h"

class TWinControl;
class TForm;

// The library's windows, in a table of its own. A window's user data or
// properties would do as well, but any program on the desktop can read and
// write those: a handle from outside is only a claim, checked here.
void AddWindow(HWND window, TWinControl& control, WNDPROC defaultProc);
// Our control of that window, or null for any other window.
TWinControl* ControlOf(HWND window);
// The form whose top-level window holds this one, or null.
TForm* FormOf(HWND window);
// The window procedure that a subclassed system control had.
WNDPROC DefaultProcOf(HWND window);

// Creation and destruction count only when the system does them to our
// window, on our call: any program can post or send a copy of the messages,
// and may send one while we make a window in answer to a message of its own.
// Held around every CreateWindowEx of one of our window classes.
class TCreating {
 public:
  explicit TCreating(TWinControl* control = nullptr);
  ~TCreating();
  TCreating(const TCreating&) = delete;
  TCreating& operator=(const TCreating&) = delete;
  // The control whose window is being made now, or null.
  static TWinControl* Control();

 private:
  TWinControl* FOuter;
  HHOOK FHook;
  std::size_t FFirst;
};
void DestroyOwnWindow(HWND window);
// A creation or destruction message that the system did not send while the
// library made or destroyed a window: every window procedure of ours drops it.
bool IsForgedLifecycle(HWND window, UINT message);
// At the system's WM_NCDESTROY: the window leaves the table, its control
// forgets it.
void RemoveWindow(HWND window);

// A child control's window, of one of the system's classes, at its bounds,
// in parent, in the form's font, followed through ControlProc.
void CreateChildWindow(TWinControl& control, HWND parent, const wchar_t* windowClass, DWORD style,
                       DWORD exStyle);

// A key that the form answers before its focused control: true when it acted.
bool AnswerFormKey(const MSG& message);
// One message of a loop of ours: screened, the form's keys first, then the
// window's own.
void Dispatch(MSG& message);

// Registers one of our window classes once.
void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, HICON icon, HBRUSH background);
HICON ApplicationIcon();
HINSTANCE Instance();
// Before anything loads a DLL on the program's behalf.
void RestrictDllSearch();
// What only comes posted when forged becomes WM_NULL: a timer message with
// a callback, a creation or destruction message, a paint with a device
// context, a print message. Every loop of ours screens each message that it
// takes from the queue.
void DropForged(MSG& message);
// Held while the system may run a loop of its own on our thread (a menu, a
// move or a size, a message box): a hook screens that loop's messages
// meanwhile. One on the thread for good would cost each message two more
// calls into the system (under Wine, two round trips to its server), and a
// flood of posted messages would outrun the program.
class TSystemLoop {
 public:
  TSystemLoop();
  ~TSystemLoop();
  TSystemLoop(const TSystemLoop&) = delete;
  TSystemLoop& operator=(const TSystemLoop&) = delete;
};
// A window procedure's default, in a TSystemLoop for a message whose
// default handling may run a loop; a text longer than a user may type is
// refused.
LRESULT CallDefault(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

[[noreturn]] void RaiseLastError(std::string_view what);
