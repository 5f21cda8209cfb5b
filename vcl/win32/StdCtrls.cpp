/*
 * Creates the label, edit box and button windows by passing a system class and its styles to
 * CreateChildWindow, which does the rest. The other functions ask an existing window to measure a
 * label's caption or select an edit box's text.
 */
#include "vcl/core/StdCtrls.h"

#include "vcl/core/Backend.h"
#include "vcl/win32/Backend.h"

namespace Backend {

void CreateLabelWindow(TLabel& label, THandle parent) {
  CreateChildWindow(label, static_cast<HWND>(parent), L"Static", SS_LEFT, 0);
}

std::int32_t CaptionWidth(const TLabel& label) {
  const auto window = static_cast<HWND>(label.Handle());
  HDC context = GetDC(window);
  // A new device context holds the default font, so the window's own is selected for measuring and
  // the previous one put back before release.
  const HGDIOBJ previous =
      SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
  // As the static control draws it: an ampersand marks the accelerator.
  const std::wstring caption = Widen(label.Caption());
  RECT box{};
  // CALCRECT only sizes the box and draws nothing; "&Name" measures as "Name".
  DrawTextW(context, caption.c_str(), static_cast<int>(caption.size()), &box,
            DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
  SelectObject(context, previous);
  ReleaseDC(window, context);
  return box.right - box.left;
}

void CreateEditWindow(TEdit& edit, THandle parent) {
  // Without ES_AUTOHSCROLL typing would stop at the box's right edge.
  CreateChildWindow(edit, static_cast<HWND>(parent), L"Edit", WS_TABSTOP | ES_AUTOHSCROLL,
                    WS_EX_CLIENTEDGE);
}

void SelectAll(TEdit& edit) {
  // From 0 to -1 means the whole text.
  if (edit.HandleAllocated()) SendMessageW(static_cast<HWND>(edit.Handle()), EM_SETSEL, 0, -1);
}

void CreateButtonWindow(TButton& button, THandle parent) {
  // The style only gives the button its default look; AnswerFormKey hands Enter to the form.
  const DWORD kind = button.Default() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
  CreateChildWindow(button, static_cast<HWND>(parent), L"Button", WS_TABSTOP | kind, 0);
}

}  // namespace Backend
