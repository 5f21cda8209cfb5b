// The program's start-up hardening, ahead of the runtime's own constructors:
// the DLL search path, and the stack guard's seed. The stack protector's
// runtime (libssp) seeds a guard that is still zero from a cryptographic
// provider, three DLLs loaded by name and a twentieth of the start-up
// (docs/benchmarks.md); a guard already seeded it leaves as it is.
#include <cstdint>

#include "vcl/win32/Backend.h"

// libssp's: read at the entry of every protected function, checked at its exit.
extern "C" void* __stack_chk_guard;

namespace {

// What the system's own compilers seed their guard with: values that differ
// between processes and runs (the time, the ids, the counters, where ASLR put
// the stack), taken without loading anything. No function that is running
// yet is protected: only the start-up code, which calls this one.
__attribute__((optimize("no-stack-protector"))) void SeedStackGuard() {
  FILETIME time{};
  GetSystemTimeAsFileTime(&time);
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  std::uintptr_t guard = time.dwLowDateTime ^ time.dwHighDateTime;
  guard ^= GetCurrentProcessId() << 16;
  guard ^= GetCurrentThreadId();
  guard ^= GetTickCount() << 8;
  guard ^= counter.LowPart ^ static_cast<std::uintptr_t>(counter.HighPart);
  guard ^= reinterpret_cast<std::uintptr_t>(&guard);
  guard ^= static_cast<std::uintptr_t>(__builtin_ia32_rdtsc());
  if (guard != 0) __stack_chk_guard = reinterpret_cast<void*>(guard);
}

// Priority 101 runs ahead of every constructor of default priority, the
// runtime's among them.
__attribute__((constructor(101), optimize("no-stack-protector"))) void HardenStartUp() {
  RestrictDllSearch();  // before any constructor or main can load a DLL
  SeedStackGuard();
}

}  // namespace

void RestrictDllSearch() {
  static bool done = false;
  if (done) return;
  done = true;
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
