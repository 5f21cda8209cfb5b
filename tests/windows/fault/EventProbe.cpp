// Linked into a test build of the program: records each event that the
// program raises for screen readers, as one would hear it, since Wine passes
// none of them on to another process. A message-only window of the program's
// own holds the record as its text, for a test to read with WM_GETTEXT: one
// line per event, "<class of the window>: <text of each edit box in it>".
#include <windows.h>

#include <cwchar>
#include <iterator>

namespace {

constexpr wchar_t ClassName[] = L"DiceEventProbe";
HWND Record = nullptr;
// Plain buffers: this file links into the program's whole-program build,
// where a second copy of the library's string code would clash.
wchar_t Lines[8192];

void Append(const wchar_t* text) {
  const std::size_t used = std::wcslen(Lines);
  std::wcsncpy(Lines + used, text, std::size(Lines) - used - 1);
}

void CALLBACK Heard(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD) {
  if (!Record || object != OBJID_CLIENT || child != CHILDID_SELF) return;
  wchar_t text[256] = L"";
  GetClassNameW(window, text, 64);
  Append(text);
  Append(L":");
  for (HWND box = FindWindowExW(window, nullptr, L"Edit", nullptr); box;
       box = FindWindowExW(window, box, L"Edit", nullptr)) {
    GetWindowTextW(box, text, static_cast<int>(std::size(text)));
    Append(L" ");
    Append(text);
  }
  Append(L"\n");
  SetWindowTextW(Record, Lines);
}

bool Install() {
  WNDCLASSEXW probeClass{};
  probeClass.cbSize = sizeof probeClass;
  probeClass.lpfnWndProc = DefWindowProcW;
  probeClass.hInstance = GetModuleHandleW(nullptr);
  probeClass.lpszClassName = ClassName;
  if (!RegisterClassExW(&probeClass)) return false;
  Record = CreateWindowExW(0, ClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           probeClass.hInstance, nullptr);
  return Record && SetWinEventHook(EVENT_OBJECT_LIVEREGIONCHANGED, EVENT_OBJECT_LIVEREGIONCHANGED,
                                   nullptr, Heard, GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
}

const bool Installed = Install();

}  // namespace
