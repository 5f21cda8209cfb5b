/*
 * Gives a component a real child window of a system class and carries out what the library asks of
 * that window. CreateChildWindow makes the window, puts ControlProc in front of the class's own
 * procedure and enters both in the window table. From then on messages pass through ControlProc,
 * which reports focus to the control and unties it at WM_NCDESTROY. The functions in Backend reach
 * the window through the control's handle, which is null before creation and after destruction.
 */
#include "vcl/core/Controls.h"

#include <algorithm>

#include "vcl/core/Backend.h"
#include "vcl/core/Forms.h"
#include "vcl/core/StdCtrls.h"
#include "vcl/core/SysUtils.h"
#include "vcl/win32/Backend.h"

namespace {

constexpr int FirstControlId = 1000;  // clear of IDOK and IDCANCEL

// Set while an edit box handles a mouse click, which places the caret
// instead of selecting the whole text.
bool FocusByMouse = false;

// The system's controls, subclassed: we follow their focus and destruction.
LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Taken before anything else: WM_NCDESTROY still needs it after RemoveWindow has erased the
  // table entry.
  const WNDPROC defaultProc = DefaultProcOf(window);
  if (IsForgedLifecycle(window, message)) return 0;
  switch (message) {
    case WM_CLOSE:
      return 0;  // a control is not closed on its own: the system would destroy it
    case WM_SYSCOMMAND:
      // The system sends the window commands to a top-level window alone:
      // a control would be minimized, maximized or moved inside the form.
      switch (wParam & 0xFFF0) {
        // The system uses the low four bits of the command itself, so a move begun with the mouse
        // comes as 0xF012 and is masked to SC_MOVE, 0xF010.
        case SC_MINIMIZE:
        case SC_MAXIMIZE:
        case SC_RESTORE:
        case SC_SIZE:
        case SC_MOVE:
          return 0;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      FocusByMouse = true;
      // An edit box takes the focus inside this call, so its WM_SETFOCUS arrives nested here and
      // finds the flag still true.
      const LRESULT result = CallWindowProcW(defaultProc, window, message, wParam, lParam);
      FocusByMouse = false;
      return result;
    }
    case WM_SETFOCUS: {
      // The system's own focus handling runs first, so that it cannot undo what Entered does.
      const LRESULT result = CallWindowProcW(defaultProc, window, message, wParam, lParam);
      if (TWinControl* control = ControlOf(window)) {
        Application->Guard(
            [&] { control->Entered(FocusByMouse ? TFocusCause::Mouse : TFocusCause::Keyboard); });
      }
      return result;
    }
    case WM_NCDESTROY:
      // The class's procedure goes back before the entry is erased, and the control's handle is
      // already null when the last message reaches that procedure.
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(defaultProc));
      RemoveWindow(window);
      return CallWindowProcW(defaultProc, window, message, wParam, lParam);
  }
  return CallDefault(defaultProc, window, message, wParam, lParam);
}

}  // namespace

// A child control's window, of one of the system's classes, at its bounds.
void CreateChildWindow(TWinControl& control, HWND parent, const wchar_t* windowClass, DWORD style,
                       DWORD exStyle) {
  const auto& siblings = control.Parent()->Controls();
  const auto index = std::find(siblings.begin(), siblings.end(), &control) - siblings.begin();
  const auto id = FirstControlId + static_cast<int>(index);
  // For a child window the menu argument carries its id: the third of the parent's controls gets
  // 1002. ControlProc is not installed yet, so the creation messages go to the system's procedure
  // and need no TCreating.
  HWND window = CreateWindowExW(
      exStyle, windowClass, Widen(control.WindowText()).c_str(), WS_CHILD | WS_VISIBLE | style,
      control.Left(), control.Top(), control.Width(), control.Height(), parent,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
  if (!window) RaiseLastError("Cannot create the window of '" + control.Name() + "'");
  // SetWindowLongPtrW returns the procedure it replaces, which the table keeps for DefaultProcOf.
  AddWindow(window, control,
            reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlProc))));
  if (TForm* form = control.ParentForm()) {
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(form->FontHandle()), FALSE);
  }
}

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

void RaiseLastError(std::string_view what) {
  // Read first, since later calls may overwrite it.
  const DWORD code = GetLastError();
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer to its own buffer in text, hence the cast.
  // Text stays null when the code has no message, and the reason is then the number, as in "error
  // 1234".
  FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason = text ? Narrow(text) : "error " + IntToStr(code);
  LocalFree(text);
  // System messages end in a period and a line break: "Access is denied.\r\n" becomes "Access is
  // denied".
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == '.' || reason.back() == ' ')) {
    reason.pop_back();
  }
  throw EOutOfResources(std::string(what) + ": " + reason);
}

void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, HICON icon, HBRUSH background) {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  // A name already registered keeps its first procedure, icon and background.
  if (GetClassInfoExW(Instance(), name, &existing)) return;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  // Without this style a window gets no WM_LBUTTONDBLCLK.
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

// A screen reader names a control by the static text just before it in
// z-order: each label goes right before the control that it labels.
namespace Backend {

void LinkLabels(TWinControl& parent) {
  for (TControl* child : parent.Controls()) {
    auto* label = dynamic_cast<TLabel*>(child);
    if (!label || !label->FocusControl() || !label->FocusControl()->HandleAllocated()) continue;
    auto target = static_cast<HWND>(label->FocusControl()->Handle());
    HWND before = GetWindow(target, GW_HWNDPREV);
    if (before == label->Handle()) continue;
    // The label goes directly below the window that preceded the target: A, box, label becomes A,
    // label, box. With nothing before the target it goes to the top.
    SetWindowPos(static_cast<HWND>(label->Handle()), before ? before : HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  }
}

void DestroyWindow(TWinControl& control) {
  // Unties the control on the way.
  if (control.HandleAllocated()) DestroyOwnWindow(static_cast<HWND>(control.Handle()));
}

void PlaceWindow(TWinControl& control) {
  if (!control.HandleAllocated()) return;
  // NOZORDER makes the null second argument ignored, which keeps the order that LinkLabels set.
  SetWindowPos(static_cast<HWND>(control.Handle()), nullptr, control.Left(), control.Top(),
               control.Width(), control.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetText(TWinControl& control, const std::string& text) {
  if (control.HandleAllocated()) {
    // This sends WM_SETTEXT through our own procedure, so CallDefault refuses a text above 32767
    // UTF-16 units and the old one stays.
    SetWindowTextW(static_cast<HWND>(control.Handle()), Widen(text).c_str());
  }
}

void SetFocus(TWinControl& control) {
  if (control.HandleAllocated()) ::SetFocus(static_cast<HWND>(control.Handle()));
}

bool Focused(const TWinControl& control) {
  // GetFocus is null while another program has the focus; the handle check keeps a control without
  // a window from matching that null.
  return control.HandleAllocated() && GetFocus() == control.Handle();
}

bool CanFocus(const TWinControl& control) {
  auto window = static_cast<HWND>(control.Handle());
  // IsWindowVisible looks at the parents too, so a control on a hidden form cannot take the focus.
  return window && IsWindowEnabled(window) && IsWindowVisible(window);
}

std::string WindowText(const TWinControl& control) {
  auto window = static_cast<HWND>(control.Handle());
  // One more for the terminating null: "Ann" needs 4, and the resize to the count copied brings it
  // back to 3.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return Narrow(text);
}

}  // namespace Backend
