// Linked into a test build of the page's program: the browser never has an
// interval timer to give, so that Start meets the failure that a user could meet.
#include "vcl/web/TimerService.h"

namespace {

long RefuseTimer(void (*)(void*), double, void*) { return 0; }

const bool Installed = (TimerService.Start = RefuseTimer, true);

}  // namespace
