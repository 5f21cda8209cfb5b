#include "vcl/core/Forms.h"

#include <string_view>

#include "vcl/core/Backend.h"
#include "vcl/core/StdCtrls.h"
#include "vcl/win32/Backend.h"

namespace {

// The high bit of the state means down, which makes the SHORT negative. The state is that of the
// message being handled, not of the keyboard at this instant.
bool KeyDown(int key) { return GetKeyState(key) < 0; }

// The virtual key of the last key pressed, whose character comes next.
UINT LastKeyDown = 0;

// A letter of a Cyrillic or Greek layout in lower case.
char32_t Lower(char32_t c) {
  if ((c >= 0x410 && c <= 0x42F) || (c >= 0x391 && c <= 0x3A9)) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

// The US layout's letter on the key that typed c after the virtual key. On
// Windows a Cyrillic or Greek layout gives each letter key the US layout's
// virtual key; Wine gives one that it made up (0xE9 for S under the X
// layout ru or gr), and a made-up scan code, so there the letter of the
// layout names the key.
char32_t KeyLetter(UINT virtualKey, char32_t c) {
  if (virtualKey >= 'A' && virtualKey <= 'Z') return static_cast<char32_t>(virtualKey);
  static constexpr char32_t Engraved[] = U"QWERTYUIOPASDFGHJKLZXCVBNM";
  static constexpr std::u32string_view Layouts[] = {
      U"йцукенгшщзфывапролдячсмить",  // Russian
      U"йцукенгшўзфівапролдячсмить",  // Belarusian ў, Ukrainian і
      U";ςερτυθιοπασδφγηξκλζχψωβνμ",  // Greek
  };
  const char32_t lower = Lower(c);
  for (const std::u32string_view layout : Layouts) {
    if (const auto at = layout.find(lower); at != layout.npos && lower != U';') return Engraved[at];
  }
  return 0;
}

// A command counts only from a child control of this form: any program can
// post one naming any window.
TButton* ClickedButton(TForm& form, WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) != BN_CLICKED || !lParam) return nullptr;
  // ControlOf gives null for a window that is not in the table, and the cast passes null on.
  auto* button = dynamic_cast<TButton*>(ControlOf(reinterpret_cast<HWND>(lParam)));
  if (!button || button->ParentForm() != &form) return nullptr;
  const HWND window = static_cast<HWND>(button->Handle());
  if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) return nullptr;
  return button;
}

LRESULT FormMessage(TForm& form, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND window = static_cast<HWND>(form.Handle());
  switch (message) {
    case WM_COMMAND:
      if (TButton* button = ClickedButton(form, wParam, lParam)) button->Click();
      return 0;
    case WM_ACTIVATE:
      // Focus to the control that had it last, or to the first one.
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) {
        if (TWinControl* target = form.FocusTarget()) {
          // Returning here skips the default handling, which would put the focus on the form's own
          // window.
          target->SetFocus();
          return 0;
        }
      }
      break;
    case WM_CLOSE:
      form.Close();
      return 0;
    case WM_SYSCOMMAND:
      if (Application->MainForm() != &form) break;
      // The program shrinks to its taskbar button and comes back from it
      // as a whole, whichever window is told.
      if ((wParam & 0xFFF0) == SC_MINIMIZE) {
        // The system uses the low four bits of the command itself, so 0xF022 still counts as
        // SC_MINIMIZE, 0xF020.
        Application->Minimize();
        return 0;
      }
      // With the program not minimized, a restore is for a maximized form and takes the default
      // path.
      if ((wParam & 0xFFF0) == SC_RESTORE && IsIconic(static_cast<HWND>(Application->Handle()))) {
        Application->Restore();
        return 0;
      }
      break;
    case WM_ENDSESSION:
      if (wParam) Application->Terminate();  // the session ends: as when the window closes
      return 0;
  }
  return CallDefault(DefWindowProcW, window, message, wParam, lParam);
}

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsForgedLifecycle(window, message)) return 0;
  if (message == WM_NCCREATE) {
    // Must come before the lookup below, so that this message and the later ones find the form.
    if (TWinControl* form = TCreating::Control()) AddWindow(window, *form, DefWindowProcW);
  } else if (message == WM_NCDESTROY) {
    const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
    RemoveWindow(window);
    return result;
  }
  auto* form = dynamic_cast<TForm*>(ControlOf(window));
  if (!form) return DefWindowProcW(window, message, wParam, lParam);
  // Stays 0 when FormMessage throws before it gives a result.
  LRESULT result = 0;
  Application->Guard([&] { result = FormMessage(*form, message, wParam, lParam); });
  return result;
}

}  // namespace

namespace Backend {

TScreenFont CreateScreenFont(TForm& form) {
  const TFont& description = form.Font();
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  HFONT font = CreateFontW(ScaleValue(description.Height(), dpi, form.PixelsPerInch()), 0, 0, 0,
                           description.Bold() ? FW_BOLD : FW_NORMAL, description.Italic(),
                           description.Underline(), description.StrikeOut(), DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, Widen(description.Name()).c_str());
  TEXTMETRICW metrics{};
  if (font) {
    HGDIOBJ previous = SelectObject(screen, font);
    GetTextMetricsW(screen, &metrics);
    SelectObject(screen, previous);
  }
  ReleaseDC(nullptr, screen);
  if (!font) RaiseLastError("Cannot create the font of '" + form.Name() + "'");
  return {TOwnedHandle(font, [](void* handle) { DeleteObject(static_cast<HFONT>(handle)); }),
          metrics.tmHeight};
}

void CreateFormWindow(TForm& form) {
  const std::wstring windowClass =
      Widen(form.FormClass().empty() ? TForm::ClassName : form.FormClass());
  RegisterWindowClass(windowClass.c_str(), FormProc, ApplicationIcon(),
                      reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  HWND window;
  {
    TCreating creating(&form);
    window = CreateWindowExW(0, windowClass.c_str(), Widen(form.Caption()).c_str(),
                             WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, form.Left(), form.Top(),
                             form.Width(), form.Height(), static_cast<HWND>(Application->Handle()),
                             nullptr, Instance(), nullptr);
  }
  if (!window) RaiseLastError("Cannot create the window of '" + form.Name() + "'");
  SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(form.FontHandle()), FALSE);
}

void ShowForm(TForm& form) {
  form.HandleNeeded();
  ShowWindow(static_cast<HWND>(form.Handle()), SW_SHOW);
}

void HideForm(TForm& form) { ShowWindow(static_cast<HWND>(form.Handle()), SW_HIDE); }

// Screen readers speak a live region's change by reading it again: the
// form's client area holds the labelled boxes, and the focus stays put.
void Announce(TForm& form, const std::string&) {
  NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, static_cast<HWND>(form.Handle()), OBJID_CLIENT,
                 CHILDID_SELF);
}

}  // namespace Backend

bool AnswerFormKey(const MSG& message) {
  if (message.message == WM_SYSKEYDOWN) LastKeyDown = static_cast<UINT>(message.wParam);
  if (message.message != WM_KEYDOWN && message.message != WM_CHAR &&
      message.message != WM_SYSCHAR) {
    return false;
  }
  if (message.message == WM_KEYDOWN) LastKeyDown = static_cast<UINT>(message.wParam);
  TForm* form = FormOf(message.hwnd);
  if (!form || !form->HandleAllocated()) return false;
  TKeyPress key;
  key.Shift = KeyDown(VK_SHIFT);
  key.Ctrl = KeyDown(VK_CONTROL);
  key.Alt = KeyDown(VK_MENU);
  bool takesText = false;
  if (message.message == WM_KEYDOWN) {
    if (message.wParam == VK_TAB) {
      key.Kind = TKeyPress::Tab;
    } else if (message.wParam == VK_RETURN) {
      key.Kind = TKeyPress::Enter;
    } else {
      return false;
    }
  } else {
    // A WM_CHAR already carries Ctrl in its character (Ctrl+S is 0x13), and
    // AltGr holds Ctrl down for characters that are typed as text.
    key.Kind = TKeyPress::Character;
    key.Char = static_cast<char32_t>(static_cast<wchar_t>(message.wParam));
    key.Ctrl = false;
    key.Alt = message.message == WM_SYSCHAR;
    key.KeyLetter = KeyLetter(LastKeyDown, key.Char);
    takesText = SendMessageW(message.hwnd, WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS;
  }
  return form->KeyPress(key, ControlOf(GetFocus()), takesText);
}
