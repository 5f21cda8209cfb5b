// What the programs take in place of two parts of the runtime that they
// link but have no use for. Linked into the programs alone (see
// shell/CMakeLists.txt): the tests run under GoogleTest, which may start
// threads.
#include <cxxabi.h>

// The exceptions in flight, one record for the program's one thread. The
// runtime keeps one a thread, in emulated thread-local storage: 1.5 KB of
// code for threads that never throw.
namespace __cxxabiv1 {

// Its layout as the C++ ABI defines it.
struct __cxa_eh_globals {
  void* caughtExceptions;
  unsigned int uncaughtExceptions;
};

namespace {
__cxa_eh_globals globals;
}  // namespace

extern "C" __cxa_eh_globals* __cxa_get_globals() noexcept { return &globals; }
extern "C" __cxa_eh_globals* __cxa_get_globals_fast() noexcept { return &globals; }

}  // namespace __cxxabiv1

// Called by the start-up code to patch the imported data that auto-import
// reaches through pseudo-relocations. The programs link with neither
// (-Wl,--disable-auto-import,--disable-runtime-pseudo-reloc, which makes
// the link fail where one would be needed), so there is nothing to patch;
// the runtime's version brings a section walker, VirtualProtect and an
// error printer.
extern "C" void _pei386_runtime_relocator() {}
