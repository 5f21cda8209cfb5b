// The program's own start-up hardening, before main: the stack protector's
// guard and its failure, and the DLL search path. The runtime's versions of
// the first (libssp) take the guard from a cryptographic provider, which
// loads three DLLs while the search path still starts at the program's
// folder; these load nothing.
#include <cstdint>

#include "vcl/win32/Backend.h"

extern "C" {

// Read at the entry of every protected function and checked at its exit.
std::uintptr_t __stack_chk_guard = 0x2B992DDF;

// A smashed stack or an overflowing fortified call: nothing on this stack
// can be trusted to unwind, so the process ends at once.
[[noreturn]] void __stack_chk_fail() {
  TerminateProcess(GetCurrentProcess(), 0xC0000409);  // STATUS_STACK_BUFFER_OVERRUN
  __builtin_unreachable();
}
[[noreturn]] void __stack_chk_fail_local() { __stack_chk_fail(); }
[[noreturn]] void __chk_fail() { __stack_chk_fail(); }
}

namespace {

// What the system's own compilers seed their guard with: values that differ
// between processes and runs (the time, the ids, the counters, where ASLR put
// the stack), taken without loading anything. No function of a thread that
// is running yet holds the old value but the runtime's start-up, which is
// not protected.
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
  if (guard == 0) guard = 0x2B992DDF;
  __stack_chk_guard = guard;
}

__attribute__((constructor, optimize("no-stack-protector"))) void HardenStartUp() {
  SeedStackGuard();
  RestrictDllSearch();  // before any constructor or main can load a DLL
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
