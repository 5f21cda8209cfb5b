// Linked into a test build of the program: every tenth request for a timer
// fails, as when the system runs short now and then, so that a run of
// Starts meets the failure between rolls that work.
#include "vcl/win32/TimerService.h"

namespace {

unsigned Requests = 0;

UINT_PTR WINAPI EveryTenthRefused(HWND window, UINT_PTR id, UINT elapse, TIMERPROC callback) {
  if (++Requests % 10 == 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  return SetTimer(window, id, elapse, callback);
}

const bool Installed = (TimerService.Set = EveryTenthRefused, true);

}  // namespace
