#include "vcl/core/StdCtrls.h"

#include "vcl/win32/Backend.h"

void TLabel::CreateWnd() {
  CreateChildWindow(*this, static_cast<HWND>(ParentHandle()), L"Static", SS_LEFT, 0);
}

std::int32_t TLabel::CaptionWidth() const {
  const auto window = static_cast<HWND>(Handle());
  HDC context = GetDC(window);
  const HGDIOBJ previous =
      SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
  // As the static control draws it: an ampersand marks the accelerator.
  const std::wstring caption = Widen(Caption());
  RECT box{};
  DrawTextW(context, caption.c_str(), static_cast<int>(caption.size()), &box,
            DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
  SelectObject(context, previous);
  ReleaseDC(window, context);
  return box.right - box.left;
}

void TEdit::CreateWnd() {
  CreateChildWindow(*this, static_cast<HWND>(ParentHandle()), L"Edit", WS_TABSTOP | ES_AUTOHSCROLL,
                    WS_EX_CLIENTEDGE);
}

void TEdit::SelectAll() {
  if (HandleAllocated()) SendMessageW(static_cast<HWND>(Handle()), EM_SETSEL, 0, -1);
}

void TButton::CreateWnd() {
  const DWORD kind = Default() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
  CreateChildWindow(*this, static_cast<HWND>(ParentHandle()), L"Button", WS_TABSTOP | kind, 0);
}
