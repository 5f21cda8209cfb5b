// Linked into a test build of the program: the system never has a timer to
// give, so that Start meets the failure that a user could meet.
#include "vcl/win32/TimerService.h"

namespace {

UINT_PTR WINAPI RefuseTimer(HWND, UINT_PTR, UINT, TIMERPROC) {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return 0;
}

const bool Installed = (TimerService.Set = RefuseTimer, true);

}  // namespace
