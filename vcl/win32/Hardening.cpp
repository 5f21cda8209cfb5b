#include "vcl/win32/Backend.h"

void RestrictDllSearch() {
  // Only the system directory: a DLL planted beside the program or in the
  // current directory is never loaded in place of the system's. The call came
  // with an update of Windows 7, so it is looked up: a system without it
  // still starts, with the current directory at least taken off the path.
  using SetDirectories = BOOL(WINAPI*)(DWORD);
  const HMODULE kernel = GetModuleHandleW(L"kernel32");
  const FARPROC found = kernel ? GetProcAddress(kernel, "SetDefaultDllDirectories") : nullptr;
  // Through void(*)(): the one pointer type that a function pointer converts
  // to and from without a warning about the type it calls.
  const auto set = reinterpret_cast<SetDirectories>(reinterpret_cast<void (*)()>(found));
  if (!set || !set(LOAD_LIBRARY_SEARCH_SYSTEM32)) SetDllDirectoryW(L"");
}
