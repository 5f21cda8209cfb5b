#include "vcl/Forms.h"

#include <algorithm>
#include <cwctype>

#include "vcl/StdCtrls.h"
#include "vcl/win32/Backend.h"

namespace {

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    TBackend::SetHandle(*form, window);
  }
  auto* form = dynamic_cast<TForm*>(ControlOf(window));
  if (!form) return DefWindowProcW(window, message, wParam, lParam);
  LRESULT result = 0;
  Application->Guard([&] { result = TBackend::FormMessage(*form, message, wParam, lParam); });
  return result;
}

TWinControl* FirstInTabOrder(const TWinControl& parent) {
  for (TWinControl* control : parent.TabList()) {
    if (IsWindowEnabled(static_cast<HWND>(control->Handle()))) return control;
  }
  return nullptr;
}

// The control that the focus goes to from current, forward or back.
TWinControl* NextInTabOrder(const TForm& form, TWinControl* current, bool forward) {
  std::vector<TWinControl*> list = form.TabList();
  if (list.empty()) return nullptr;
  auto at = std::find(list.begin(), list.end(), current);
  std::size_t index = at == list.end() ? 0 : static_cast<std::size_t>(at - list.begin());
  for (std::size_t step = 1; step <= list.size(); ++step) {
    const std::size_t next =
        forward ? (index + step) % list.size() : (index + list.size() - step) % list.size();
    if (IsWindowEnabled(static_cast<HWND>(list[next]->Handle()))) return list[next];
  }
  return nullptr;
}

// The button to click, or the labelled control to focus, for an accelerator.
TWinControl* ControlWithAccelerator(const TForm& form, wchar_t key) {
  for (TControl* control : form.Controls()) {
    char accelerator = 0;
    TWinControl* target = nullptr;
    if (auto* button = dynamic_cast<TButton*>(control)) {
      accelerator = button->Accelerator();
      target = button;
    } else if (auto* label = dynamic_cast<TLabel*>(control)) {
      accelerator = label->Accelerator();
      target = label->FocusControl();
    }
    if (!accelerator || !target || !IsWindowEnabled(static_cast<HWND>(target->Handle()))) {
      continue;
    }
    const auto wide = static_cast<wint_t>(static_cast<unsigned char>(accelerator));
    if (std::towupper(static_cast<wint_t>(key)) == std::towupper(wide)) return target;
  }
  return nullptr;
}

bool KeyDown(int key) { return GetKeyState(key) < 0; }

}  // namespace

HFONT TBackend::FontOf(const TForm& form) { return static_cast<HFONT>(form.FFontHandle.get()); }

void TForm::CreateWnd() {
  const std::wstring windowClass = Widen(FFormClass.empty() ? ClassName : FFormClass);
  RegisterWindowClass(windowClass.c_str(), FormProc, ApplicationIcon(),
                      reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  HWND window =
      CreateWindowExW(0, windowClass.c_str(), Widen(Caption()).c_str(),
                      WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, Left(), Top(), Width(), Height(),
                      static_cast<HWND>(Application->Handle()), nullptr, Instance(), this);
  if (!window) RaiseLastError("Cannot create the window of '" + Name() + "'");
}

TForm::~TForm() {
  if (Application->FMainForm == this) Application->FMainForm = nullptr;
  DestroyComponents();  // while the form's window still stands
  DestroyHandle();
}

void TForm::Show() {
  HandleNeeded();
  ShowWindow(static_cast<HWND>(Handle()), SW_SHOW);
}

void TForm::Close() {
  if (Application->MainForm() == this) {
    Application->Terminate();
  } else if (HandleAllocated()) {
    ShowWindow(static_cast<HWND>(Handle()), SW_HIDE);
  }
}

LRESULT TBackend::FormMessage(TForm& form, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND window = static_cast<HWND>(form.Handle());
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED && lParam) {
        if (auto* button = dynamic_cast<TButton*>(ControlOf(reinterpret_cast<HWND>(lParam)))) {
          button->Click();
        }
      }
      return 0;
    case WM_ACTIVATE:
      // Focus to the control that had it last, or to the first one.
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) {
        TWinControl* target = form.FActiveControl ? form.FActiveControl : FirstInTabOrder(form);
        if (target) {
          target->SetFocus();
          return 0;
        }
      }
      break;
    case WM_CLOSE:
      form.Close();
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_MINIMIZE && Application->MainForm() == &form) {
        Application->Minimize();
        return 0;
      }
      break;
    case WM_NCDESTROY: {
      const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
      SetHandle(form, nullptr);
      return result;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Keys that a form answers before its focused control sees them.
bool TBackend::IsFormKey(const MSG& message) {
  if (message.message != WM_KEYDOWN && message.message != WM_CHAR &&
      message.message != WM_SYSCHAR) {
    return false;
  }
  TForm* form = FormOf(message.hwnd);
  if (!form || !form->HandleAllocated()) return false;
  const bool shift = KeyDown(VK_SHIFT), control = KeyDown(VK_CONTROL), alt = KeyDown(VK_MENU);

  if (message.message == WM_KEYDOWN) {
    if (message.wParam == VK_TAB && !control && !alt) {
      auto* focused = ControlOf(GetFocus());
      if (TWinControl* next = NextInTabOrder(*form, focused, !shift)) next->SetFocus();
      return true;
    }
    if (message.wParam == VK_RETURN && !shift && !control && !alt) {
      TButton* button = form->DefaultButton();
      if (!button || !IsWindowEnabled(static_cast<HWND>(button->Handle()))) return false;
      button->Click();
      return true;
    }
    return false;
  }

  const auto key = static_cast<wchar_t>(message.wParam);
  if (message.message == WM_CHAR) {
    // A bare letter is an accelerator only where no text is typed.
    if (SendMessageW(message.hwnd, WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS) return false;
  }
  TWinControl* target = ControlWithAccelerator(*form, key);
  if (!target) return false;
  if (auto* button = dynamic_cast<TButton*>(target)) {
    button->Click();
  } else {
    target->SetFocus();
  }
  return true;
}
