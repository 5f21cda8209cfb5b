// Linked into a test build of the program: the system never has a timer to
// give, so that Start meets the failure that a user could meet.
#include "vcl/qt/TimerService.h"

namespace {

int RefuseTimer(QObject&, int) { return 0; }

const bool Installed = (TimerService.Start = RefuseTimer, true);

}  // namespace
