// The floor of the benchmarks: the least that the platform needs for the
// program's window. Bare Win32, no class library: the same window, two edit
// boxes and a default button at the program's places, in its font, and the
// same roll (a 100 ms timer, 21 pairs, stopped by the tick after the last),
// so that start-up, memory, pacing and idle compare like with like.
#include <windows.h>

#include <cstdint>

namespace {

constexpr UINT_PTR TimerId = 1;
constexpr int StartId = 1002;

HWND Die1 = nullptr, Die2 = nullptr;
std::uint32_t Seed = 0;
int RollsLeft = 0;

// The engine's recurrence and mapping, inline.
wchar_t Face() {
  Seed = Seed * 134775813u + 1u;
  return static_cast<wchar_t>(L'1' + ((std::uint64_t{Seed} * 6u) >> 32));
}

LRESULT CALLBACK FloorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == StartId && HIWORD(wParam) == BN_CLICKED) {
        SetTimer(window, TimerId, 100, nullptr);
        RollsLeft = 20;
      }
      return 0;
    case WM_TIMER:
      if (wParam == TimerId) {
        if (RollsLeft < 0) {
          KillTimer(window, TimerId);
          return 0;
        }
        const wchar_t first[] = {Face(), L'\0'};
        const wchar_t second[] = {Face(), L'\0'};
        SetWindowTextW(Die1, first);
        SetWindowTextW(Die2, second);
        --RollsLeft;
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND Child(HWND parent, const wchar_t* windowClass, const wchar_t* text, DWORD style, DWORD exStyle,
           RECT box, int id, HFONT font) {
  HWND child = CreateWindowExW(
      exStyle, windowClass, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, box.left, box.top,
      box.right, box.bottom, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
      GetModuleHandleW(nullptr), nullptr);
  SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return child;
}

}  // namespace

int main() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = FloorProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = L"TFloor";
  RegisterClassExW(&windowClass);

  HWND window = CreateWindowExW(0, L"TFloor", L"Floor", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 200,
                                104, 457, 325, nullptr, nullptr, instance, nullptr);
  HDC screen = GetDC(nullptr);
  const int height = -MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72);
  ReleaseDC(nullptr, screen);
  HFONT font = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif");
  Die1 = Child(window, L"Edit", L"Die1", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, {64, 16, 121, 21}, 1000,
               font);
  Die2 = Child(window, L"Edit", L"Die2", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, {64, 48, 121, 21}, 1001,
               font);
  Child(window, L"Button", L"&Start", BS_DEFPUSHBUTTON, 0, {16, 104, 75, 25}, StartId, font);
  ShowWindow(window, SW_SHOWNORMAL);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (IsDialogMessageW(window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  DeleteObject(font);
  return 0;
}
