#include <exception>

#include "vcl/core/Backend.h"
#include "vcl/core/Forms.h"
#include "vcl/core/StdCtrls.h"
#include "vcl/core/SysUtils.h"
#include "vcl/win32/Backend.h"

namespace {

constexpr wchar_t ApplicationWindowClass[] = L"TApplication";

// The visible window of ours that the application window's activation
// passes to: the main form, or the last popup that it or the application
// window has shown (an error box); null where there is none.
HWND ActivationTarget(HWND application) {
  TForm* form = Application->MainForm();
  if (!form || !form->HandleAllocated()) return nullptr;
  HWND main = static_cast<HWND>(form->Handle());
  if (!IsWindowVisible(main)) return nullptr;
  for (HWND owner : {main, application}) {
    HWND popup = GetLastActivePopup(owner);
    if (popup && popup != owner && popup != main && IsWindowVisible(popup) &&
        IsWindowEnabled(popup)) {
      return popup;
    }
  }
  return IsWindowEnabled(main) ? main : nullptr;
}

// The hidden window that carries the title, the icon and the taskbar button,
// and owns the main form.
LRESULT CALLBACK ApplicationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsForgedLifecycle(window, message)) return 0;
  LRESULT result = 0;
  bool handled = false;
  Application->Guard([&] {
    switch (message) {
      case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_MINIMIZE) {
          Application->Minimize();
          handled = true;
        } else if ((wParam & 0xFFF0) == SC_RESTORE && IsIconic(window)) {
          Application->Restore();
          handled = true;
        }
        break;
      case WM_SIZE:
        // A launcher or task switcher restores this window itself, the
        // process's first visible unowned one: the form comes back with it.
        if (wParam == SIZE_RESTORED && Application->MainForm() &&
            Application->MainForm()->HandleAllocated() &&
            !IsWindowVisible(static_cast<HWND>(Application->MainForm()->Handle()))) {
          Application->Restore();
        }
        break;
      case WM_ACTIVATE:
        // This window shows nothing and takes no keys: its activation goes on
        // to the form, or to the box that the form waits for.
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam) && !IsIconic(window)) {
          result = CallDefault(DefWindowProcW, window, message, wParam, lParam);
          handled = true;
          if (HWND front = ActivationTarget(window)) SetForegroundWindow(front);
        }
        break;
      case WM_ENDSESSION:
        if (wParam) Application->Terminate();  // the session ends: as when the window closes
        handled = true;
        break;
      case WM_CLOSE:
        if (TForm* form = Application->MainForm()) form->Close();
        handled = true;
        break;
    }
  });
  return handled ? result : CallDefault(DefWindowProcW, window, message, wParam, lParam);
}

void DestroyApplicationWindow(void* window) { DestroyOwnWindow(static_cast<HWND>(window)); }

}  // namespace

void Dispatch(MSG& message) {
  DropForged(message);
  bool handled = false;
  Application->Guard([&] { handled = AnswerFormKey(message); });
  if (handled) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

namespace Backend {

std::string ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      return Narrow(path);
    }
    path.resize(path.size() * 2);
  }
}

std::string ResourceText(std::string_view name) {
  const std::wstring wide = Widen(name);
  HRSRC resource = FindResourceW(Instance(), wide.c_str(), MAKEINTRESOURCEW(10));  // RT_RCDATA
  HGLOBAL loaded = resource ? LoadResource(Instance(), resource) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) throw Exception("Resource " + std::string(name) + " not found");
  return std::string(static_cast<const char*>(data), SizeofResource(Instance(), resource));
}

void Initialize(TApplication& application) {
  RestrictDllSearch();
  RegisterWindowClass(ApplicationWindowClass, ApplicationProc, ApplicationIcon(), nullptr);
  HWND window;
  {
    TCreating creating;
    window = CreateWindowExW(0, ApplicationWindowClass, Widen(application.Title()).c_str(),
                             WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                             GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2,
                             0, 0, nullptr, nullptr, Instance(), nullptr);
  }
  if (!window) RaiseLastError("Cannot create the application window");
  application.SetHandle(TOwnedHandle(window, DestroyApplicationWindow));
}

void Run(TApplication& application) {
  if (application.MainForm() && !application.Terminated()) {
    HWND owner = static_cast<HWND>(application.Handle());
    HWND main = static_cast<HWND>(application.MainForm()->Handle());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    const WORD show =
        (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWNORMAL;
    if (show == SW_SHOWMINNOACTIVE) {
      ShowWindow(owner, SW_SHOWMINNOACTIVE);  // the form waits for Restore
    } else {
      // The form first, painted at once: what the user waits for. Its
      // owner's taskbar button comes right after, before any message.
      ShowWindow(main, show == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
      UpdateWindow(main);
      ShowWindow(owner, SW_SHOWNOACTIVATE);
    }

    // Any program can post a WM_QUIT: only the one that Terminate posts
    // ends the loop.
    MSG message;
    for (BOOL got; (got = GetMessageW(&message, nullptr, 0, 0)) != -1;) {
      if (got) {
        Dispatch(message);
      } else if (application.Terminated()) {
        break;
      }
    }
  }
  application.DestroyComponents();
}

void QuitLoop() { PostQuitMessage(0); }

// The desktop's keyboard is a real one.
bool OnScreenKeyboard() { return false; }

void Minimize(TApplication& application) {
  if (application.MainForm() && application.MainForm()->HandleAllocated()) {
    ShowWindow(static_cast<HWND>(application.MainForm()->Handle()), SW_HIDE);
  }
  ShowWindow(static_cast<HWND>(application.Handle()), SW_MINIMIZE);
}

void Restore(TApplication& application) {
  ShowWindow(static_cast<HWND>(application.Handle()), SW_RESTORE);
  if (application.MainForm() && application.MainForm()->HandleAllocated()) {
    HWND main = static_cast<HWND>(application.MainForm()->Handle());
    ShowWindow(main, SW_SHOW);
    SetForegroundWindow(main);
  }
}

void ErrorBox(TApplication& application, const std::string& text) noexcept {
  HWND owner = application.MainForm() && application.MainForm()->HandleAllocated() &&
                       IsWindowVisible(static_cast<HWND>(application.MainForm()->Handle()))
                   ? static_cast<HWND>(application.MainForm()->Handle())
                   : static_cast<HWND>(application.Handle());
  TSystemLoop loop;
  MessageBoxW(owner, Widen(text).c_str(), Widen(application.Title()).c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace Backend
