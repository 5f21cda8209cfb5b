#include "vcl/Forms.h"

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

bool KeyDown(int key) { return GetKeyState(key) < 0; }

}  // namespace

HFONT TBackend::FontOf(const TForm& form) { return static_cast<HFONT>(form.FFontHandle.get()); }

std::int32_t TForm::CreateScreenFont() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  HFONT font =
      CreateFontW(ScaleValue(FFont.Height(), dpi, FPixelsPerInch), 0, 0, 0,
                  FFont.Bold() ? FW_BOLD : FW_NORMAL, FFont.Italic(), FFont.Underline(),
                  FFont.StrikeOut(), DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                  DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Widen(FFont.Name()).c_str());
  TEXTMETRICW metrics{};
  if (font) {
    HGDIOBJ previous = SelectObject(screen, font);
    GetTextMetricsW(screen, &metrics);
    SelectObject(screen, previous);
  }
  ReleaseDC(nullptr, screen);
  if (!font) RaiseLastError("Cannot create the font of '" + Name() + "'");
  FFontHandle = TOwnedHandle(font, [](void* handle) { DeleteObject(static_cast<HFONT>(handle)); });
  return metrics.tmHeight;
}

void TForm::CreateWnd() {
  const std::wstring windowClass = Widen(FFormClass.empty() ? ClassName : FFormClass);
  RegisterWindowClass(windowClass.c_str(), FormProc, ApplicationIcon(),
                      reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  HWND window =
      CreateWindowExW(0, windowClass.c_str(), Widen(Caption()).c_str(),
                      WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, Left(), Top(), Width(), Height(),
                      static_cast<HWND>(Application->Handle()), nullptr, Instance(), this);
  if (!window) RaiseLastError("Cannot create the window of '" + Name() + "'");
  SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(TBackend::FontOf(*this)), FALSE);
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
        if (TWinControl* target = form.FocusTarget()) {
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
      form->SelectNext(ControlOf(GetFocus()), !shift);
      return true;
    }
    if (message.wParam == VK_RETURN && !shift && !control && !alt) {
      return form->ClickDefaultButton();
    }
    return false;
  }

  const auto key = static_cast<wchar_t>(message.wParam);
  if (message.message == WM_CHAR) {
    // A bare letter is an accelerator only where no text is typed.
    if (SendMessageW(message.hwnd, WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS) return false;
  }
  return form->Accelerate(static_cast<char32_t>(key));
}
