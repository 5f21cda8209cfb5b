#include "vcl/StdCtrls.h"

#include "vcl/win32/Backend.h"

void TLabel::CreateWnd() { TBackend::CreateChildWindow(*this, L"Static", SS_LEFT, 0); }

void TEdit::CreateWnd() {
  TBackend::CreateChildWindow(*this, L"Edit", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
}

void TButton::CreateWnd() {
  const DWORD kind = Default() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
  TBackend::CreateChildWindow(*this, L"Button", WS_TABSTOP | kind, 0);
}
