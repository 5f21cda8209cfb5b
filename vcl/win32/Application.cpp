#include <exception>

#include "vcl/ExtCtrls.h"
#include "vcl/FormReader.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "vcl/SysUtils.h"
#include "vcl/win32/Backend.h"

namespace {

constexpr wchar_t ApplicationWindowClass[] = L"TApplication";

TApplication TheApplication(nullptr);

// The hidden window that carries the title, the icon and the taskbar button,
// and owns the main form.
LRESULT CALLBACK ApplicationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  bool handled = false;
  Application->Guard([&] {
    switch (message) {
      case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_RESTORE && IsIconic(window)) {
          Application->Restore();
          handled = true;
        }
        break;
      case WM_CLOSE:
        if (TForm* form = Application->MainForm()) form->Close();
        handled = true;
        break;
    }
  });
  return handled ? result : DefWindowProcW(window, message, wParam, lParam);
}

void DestroyApplicationWindow(void* window) { DestroyWindow(static_cast<HWND>(window)); }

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

std::string ClassResourceName(std::string_view className) {
  std::string name(className);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace

TApplication* Application = &TheApplication;

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

TApplication::~TApplication() {
  DestroyComponents();  // the forms, before the window that owns them
}

void TApplication::Initialize() {
  RestrictDllSearch();  // before anything loads a DLL on our behalf
  RegisterClass<TLabel>();
  RegisterClass<TEdit>();
  RegisterClass<TButton>();
  RegisterClass<TTimer>();
  FTitle = ApplicationTitle(ExecutablePath());
  RegisterWindowClass(ApplicationWindowClass, ApplicationProc, ApplicationIcon(), nullptr);
  HWND window =
      CreateWindowExW(0, ApplicationWindowClass, Widen(FTitle).c_str(),
                      WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                      GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                      nullptr, nullptr, Instance(), nullptr);
  if (!window) RaiseLastError("Cannot create the application window");
  FHandle = TOwnedHandle(window, DestroyApplicationWindow);
  if (HICON icon = ApplicationIcon()) {
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  }
}

void TApplication::LoadForm(TForm& form, const TPublishedMembers& members) {
  try {
    form.FFormClass = members.ClassName;
    const std::string resource = ClassResourceName(members.ClassName);
    ReadForm(ResourceText(resource), resource, form, members);

    // The font for the screen's real resolution, and the layout scaled by
    // the text height that it measures against the one it was made for.
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    const TFont& font = form.Font();
    HFONT handle =
        CreateFontW(ScaleValue(font.Height(), dpi, form.FPixelsPerInch), 0, 0, 0,
                    font.Bold() ? FW_BOLD : FW_NORMAL, font.Italic(), font.Underline(),
                    font.StrikeOut(), DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Widen(font.Name()).c_str());
    TEXTMETRICW metrics{};
    HGDIOBJ previous = SelectObject(screen, handle);
    GetTextMetricsW(screen, &metrics);
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    if (!handle) RaiseLastError("Cannot create the font of '" + form.Name() + "'");
    form.FFontHandle = TOwnedHandle(handle, [](void* h) { DeleteObject(static_cast<HFONT>(h)); });
    if (metrics.tmHeight != form.FTextHeight && form.FTextHeight > 0) {
      for (TControl* control : form.Controls()) {
        control->ScaleBy(metrics.tmHeight, form.FTextHeight);
      }
    }

    form.HandleNeeded();
    SendMessageW(static_cast<HWND>(form.Handle()), WM_SETFONT, reinterpret_cast<WPARAM>(handle),
                 FALSE);
    if (!FMainForm) FMainForm = &form;
  } catch (const std::exception& error) {
    // Without its form the program cannot start: say why and stop.
    ShowException(error);
    ExitProcess(1);
  }
}

void TApplication::Run() {
  if (!FMainForm) return;
  HWND application = static_cast<HWND>(Handle());
  HWND main = static_cast<HWND>(FMainForm->Handle());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  const WORD show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWNORMAL;
  if (show == SW_SHOWMINNOACTIVE) {
    ShowWindow(application, SW_SHOWMINNOACTIVE);  // the form waits for Restore
  } else {
    ShowWindow(application, SW_SHOWNOACTIVATE);
    ShowWindow(main, show == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  }

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) TBackend::Dispatch(message);
  DestroyComponents();
}

void TApplication::ProcessMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));  // for the loop that ends on it
      return;
    }
    TBackend::Dispatch(message);
  }
}

void TBackend::Dispatch(const MSG& message) {
  bool handled = false;
  Application->Guard([&] { handled = IsFormKey(message); });
  if (handled) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

void TApplication::Terminate() { PostQuitMessage(0); }

void TApplication::Minimize() {
  if (FMainForm && FMainForm->HandleAllocated()) {
    ShowWindow(static_cast<HWND>(FMainForm->Handle()), SW_HIDE);
  }
  ShowWindow(static_cast<HWND>(Handle()), SW_MINIMIZE);
}

void TApplication::Restore() {
  ShowWindow(static_cast<HWND>(Handle()), SW_RESTORE);
  if (FMainForm && FMainForm->HandleAllocated()) {
    HWND main = static_cast<HWND>(FMainForm->Handle());
    ShowWindow(main, SW_SHOW);
    SetForegroundWindow(main);
  }
}

void TApplication::ShowException(const std::exception& error) {
  HWND owner = FMainForm && FMainForm->HandleAllocated() &&
                       IsWindowVisible(static_cast<HWND>(FMainForm->Handle()))
                   ? static_cast<HWND>(FMainForm->Handle())
                   : static_cast<HWND>(Handle());
  MessageBoxW(owner, Widen(ErrorBoxText(error.what())).c_str(), Widen(FTitle).c_str(),
              MB_OK | MB_ICONERROR);
}

void TApplication::ShowUnknownException() noexcept {
  MessageBoxW(static_cast<HWND>(Handle()), L"Unknown error.", Widen(FTitle).c_str(),
              MB_OK | MB_ICONERROR);
}
