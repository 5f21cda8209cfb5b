/*
 * Makes labels, edit boxes and buttons from the system's own window classes, all through
 * CreateChildWindow, which also subclasses them and sets the form's font.
 */
#include "vcl/StdCtrls.h"

#include "vcl/win32/Backend.h"

void TLabel::CreateWnd() {
  CreateChildWindow(*this, static_cast<HWND>(ParentHandle()), L"Static", SS_LEFT, 0);
}

void TEdit::CreateWnd() {
  CreateChildWindow(*this, static_cast<HWND>(ParentHandle()), L"Edit", WS_TABSTOP | ES_AUTOHSCROLL,
                    WS_EX_CLIENTEDGE);
}

void TEdit::SelectAll() {
  // From 0 to -1 selects the whole text, whatever its length.
  if (HandleAllocated()) SendMessageW(static_cast<HWND>(Handle()), EM_SETSEL, 0, -1);
}

void TButton::CreateWnd() {
  const DWORD kind = Default() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
  CreateChildWindow(*this, static_cast<HWND>(ParentHandle()), L"Button", WS_TABSTOP | kind, 0);
}
