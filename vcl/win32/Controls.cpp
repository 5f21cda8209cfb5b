#include "vcl/Controls.h"

#include <algorithm>

#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "vcl/SysUtils.h"
#include "vcl/win32/Backend.h"

namespace {

constexpr wchar_t DefaultProcProperty[] = L"vcl.DefaultProc";
constexpr int FirstControlId = 1000;  // clear of IDOK and IDCANCEL

// Set while an edit box handles a mouse click, which places the caret
// instead of selecting the whole text.
bool FocusByMouse = false;

WNDPROC DefaultProc(HWND window) {
  return reinterpret_cast<WNDPROC>(GetPropW(window, DefaultProcProperty));
}

// The system's controls, subclassed: we follow their focus and destruction.
LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const WNDPROC defaultProc = DefaultProc(window);
  TWinControl* control = ControlOf(window);
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      FocusByMouse = true;
      const LRESULT result = CallWindowProcW(defaultProc, window, message, wParam, lParam);
      FocusByMouse = false;
      return result;
    }
    case WM_SETFOCUS: {
      const LRESULT result = CallWindowProcW(defaultProc, window, message, wParam, lParam);
      if (control) {
        TBackend::RememberFocus(*control);
        if (!FocusByMouse && (SendMessageW(window, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)) {
          SendMessageW(window, EM_SETSEL, 0, -1);
        }
      }
      return result;
    }
    case WM_NCDESTROY:
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(defaultProc));
      RemovePropW(window, DefaultProcProperty);
      if (control) TBackend::SetHandle(*control, nullptr);
      return CallWindowProcW(defaultProc, window, message, wParam, lParam);
  }
  return CallWindowProcW(defaultProc, window, message, wParam, lParam);
}

}  // namespace

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

void RaiseLastError(std::string_view what) {
  const DWORD code = GetLastError();
  wchar_t* text = nullptr;
  FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason = text ? Narrow(text) : "error " + IntToStr(code);
  LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == '.' || reason.back() == ' ')) {
    reason.pop_back();
  }
  throw EOutOfResources(std::string(what) + ": " + reason);
}

void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, HICON icon, HBRUSH background) {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  if (GetClassInfoExW(Instance(), name, &existing)) return;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = Instance();
  windowClass.hIcon = icon;
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  windowClass.hbrBackground = background;
  windowClass.lpszClassName = name;
  if (!RegisterClassExW(&windowClass)) RaiseLastError("Cannot register a window class");
}

HICON ApplicationIcon() {
  static HICON icon = LoadIconW(Instance(), L"MAINICON");
  return icon;
}

TWinControl* ControlOf(HWND window) {
  return reinterpret_cast<TWinControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void TBackend::SetHandle(TWinControl& control, HWND window) {
  if (control.FHandle && !window) {
    SetWindowLongPtrW(static_cast<HWND>(control.FHandle), GWLP_USERDATA, 0);
  }
  control.FHandle = window;
  if (window) SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&control));
}

HWND TBackend::CreateChildWindow(TWinControl& control, const wchar_t* windowClass, DWORD style,
                                 DWORD exStyle) {
  TWinControl* parent = control.Parent();
  if (!parent) throw Exception("Control '" + control.Name() + "' has no parent window");
  parent->HandleNeeded();
  const auto& siblings = parent->Controls();
  const auto index = std::find(siblings.begin(), siblings.end(), &control) - siblings.begin();
  const auto id = FirstControlId + static_cast<int>(index);
  HWND window =
      CreateWindowExW(exStyle, windowClass, Widen(control.ControlText()).c_str(),
                      WS_CHILD | WS_VISIBLE | style, control.Left(), control.Top(), control.Width(),
                      control.Height(), static_cast<HWND>(parent->Handle()),
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
  if (!window) RaiseLastError("Cannot create the window of '" + control.Name() + "'");
  SetHandle(control, window);
  SetPropW(window, DefaultProcProperty,
           reinterpret_cast<HANDLE>(
               SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlProc))));
  if (TForm* form = FormOf(window)) {
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(*form)), FALSE);
  }
  return window;
}

TForm* TBackend::FormOf(HWND window) {
  return dynamic_cast<TForm*>(ControlOf(GetAncestor(window, GA_ROOT)));
}

void TBackend::RememberFocus(TWinControl& control) {
  if (TForm* form = control.ParentForm()) form->FActiveControl = &control;
}

// A screen reader names a control by the static text just before it in
// z-order: each label goes right before the control that it labels.
void TWinControl::LinkLabels() {
  for (TControl* child : FControls) {
    auto* label = dynamic_cast<TLabel*>(child);
    if (!label || !label->FocusControl() || !label->FocusControl()->HandleAllocated()) continue;
    auto target = static_cast<HWND>(label->FocusControl()->Handle());
    HWND before = GetWindow(target, GW_HWNDPREV);
    if (before == label->Handle()) continue;
    SetWindowPos(static_cast<HWND>(label->Handle()), before ? before : HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  }
}

void TWinControl::CreateWnd() { throw Exception("Class of '" + Name() + "' cannot make a window"); }

void TWinControl::DestroyHandle() {
  if (FHandle) DestroyWindow(static_cast<HWND>(FHandle));  // clears FHandle on the way
  FHandle = nullptr;
}

void TWinControl::BoundsChanged() {
  if (!FHandle) return;
  SetWindowPos(static_cast<HWND>(FHandle), nullptr, Left(), Top(), Width(), Height(),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWinControl::SetFocus() {
  if (FHandle) ::SetFocus(static_cast<HWND>(FHandle));
}

bool TWinControl::Focused() const { return FHandle && GetFocus() == FHandle; }

bool TWinControl::CanFocus() const {
  auto window = static_cast<HWND>(FHandle);
  return window && IsWindowEnabled(window) && IsWindowVisible(window);
}

std::string TWinControl::WindowText() const {
  if (!FHandle) return ControlText();
  auto window = static_cast<HWND>(FHandle);
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return Narrow(text);
}

void TControl::SetControlText(const std::string& text) {
  auto* windowed = dynamic_cast<TWinControl*>(this);
  // Compared with what the window shows, typing included: an equal write
  // must leave the window, its caret and its selection alone.
  if (windowed && windowed->HandleAllocated()) {
    FText = text;
    if (windowed->WindowText() == text) return;
    SetWindowTextW(static_cast<HWND>(windowed->Handle()), Widen(text).c_str());
    return;
  }
  FText = text;
}
