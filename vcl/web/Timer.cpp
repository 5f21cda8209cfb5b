/*
 * Runs a TTimer on the browser's interval timer, with a handle that clears the interval when it is
 * released.
 */
#include <emscripten/eventloop.h>

#include <cstdint>

#include "vcl/ExtCtrls.h"
#include "vcl/web/TimerService.h"

TTimerService TimerService;

namespace {

void Tick(void* timer) { static_cast<TTimer*>(timer)->Timer(); }

// The handle is the browser's interval id itself, which is never 0.
void StopTicks(void* id) {
  emscripten_clear_interval(static_cast<long>(reinterpret_cast<std::uintptr_t>(id)));
}

}  // namespace

TOwnedHandle TTimer::StartTicks(std::uint32_t interval) {
  // Tick calls through this bare pointer, so the TTimer has to outlive the interval.
  const long id = (TimerService.Start ? TimerService.Start : emscripten_set_interval)(
      Tick, static_cast<double>(interval), this);
  if (id <= 0) return TOwnedHandle(nullptr, nullptr);
  return TOwnedHandle(reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)), StopTicks);
}
