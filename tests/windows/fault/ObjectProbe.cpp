// Linked into a test build of the program: a message-only window on the
// program's own thread that tells a test how many more GDI or USER objects
// the process could create. GetGuiResources answers 0 under Wine, but
// allocating until creation fails and freeing again works on both systems;
// the program holds one object more for each one fewer that fits.
//
// The test sends it the registered message below (see tests/windows/robust), with
// wParam 0 for GDI objects and 1 for USER objects. The answer comes between
// two of the program's messages, so it never sees a handler half done.
#include <windows.h>

#include <vector>

namespace {

constexpr wchar_t ClassName[] = L"DiceObjectProbe";
constexpr wchar_t MessageName[] = L"dice.ObjectProbe.Free";
// Above both systems' limits (Windows: 10000 each by default, per process;
// Wine: about 16k GDI objects per process and 32k USER objects in all).
constexpr std::size_t Ceiling = 70000;

UINT ProbeMessage = 0;

LRESULT FreeGdiObjects() {
  std::vector<HRGN> made;
  made.reserve(Ceiling);
  while (made.size() < Ceiling) {
    HRGN region = CreateRectRgn(0, 0, 1, 1);
    if (!region) break;
    made.push_back(region);
  }
  for (HRGN region : made) DeleteObject(region);
  return static_cast<LRESULT>(made.size());
}

LRESULT FreeUserObjects() {
  std::vector<HMENU> made;
  made.reserve(Ceiling);
  while (made.size() < Ceiling) {
    HMENU menu = CreateMenu();
    if (!menu) break;
    made.push_back(menu);
  }
  for (HMENU menu : made) DestroyMenu(menu);
  return static_cast<LRESULT>(made.size());
}

LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == ProbeMessage && ProbeMessage) {
    return wParam == 0 ? FreeGdiObjects() : FreeUserObjects();
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool Install() {
  ProbeMessage = RegisterWindowMessageW(MessageName);
  WNDCLASSEXW probeClass{};
  probeClass.cbSize = sizeof probeClass;
  probeClass.lpfnWndProc = ProbeProc;
  probeClass.hInstance = GetModuleHandleW(nullptr);
  probeClass.lpszClassName = ClassName;
  if (!RegisterClassExW(&probeClass)) return false;
  return CreateWindowExW(0, ClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                         probeClass.hInstance, nullptr) != nullptr;
}

const bool Installed = Install();

}  // namespace
