#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "vcl/core/Backend.h"
#include "vcl/core/ExtCtrls.h"
#include "vcl/web/Backend.h"
#include "vcl/web/TimerService.h"

TTimerService TimerService;

namespace {

// A running timer. A browser slows a hidden tab's timers to once a second
// or less; the ticks that came due meanwhile are dealt at its next call, or
// when the tab is shown again, so that the timer keeps its count either way.
// A shown tab's timer deals one tick a call, so that each one is seen.
struct TTicks {
  TTimer* Timer;
  double Interval;
  double Next;  // when the next tick is due, by the page's clock
  long Id = 0;
  bool Ticking = false;
  bool Stopped = false;
};

std::vector<TTicks*> Running;

bool PageHidden() {
  EmscriptenVisibilityChangeEvent status{};
  return emscripten_get_visibility_status(&status) == EMSCRIPTEN_RESULT_SUCCESS && status.hidden;
}

// Beyond this many at once (a tab hidden for long), the rest are let go.
constexpr int MostAtOnce = 1000;

// A call this late means that the browser held the timer back (a hidden or
// frozen tab), not that the page is merely busy.
constexpr double HeldBack = 1000;

// The ticks that are due: one for the browser's call on a shown page that
// keeps time, every one whose time has come on a hidden page, one shown
// again, or one whose timer was held back.
int TicksDue(const TTicks& ticks, double now, bool called) {
  if (called && !PageHidden() && now - ticks.Next < HeldBack) return 1;
  if (now < ticks.Next) return called ? 1 : 0;
  return std::min(MostAtOnce, 1 + static_cast<int>((now - ticks.Next) / ticks.Interval));
}

void Deal(TTicks& ticks, bool called) {
  const double now = emscripten_get_now();
  const int due = TicksDue(ticks, now, called);
  ticks.Ticking = true;
  for (int i = 0; i < due && !ticks.Stopped; ++i) {
    ticks.Next += ticks.Interval;
    ticks.Timer->Timer();
  }
  ticks.Ticking = false;
  if (ticks.Stopped) {
    delete &ticks;
    return;
  }
  // The beat is the browser's while it keeps time.
  if (ticks.Next < now || (called && due == 1)) ticks.Next = now + ticks.Interval;
}

void Tick(void* ticks) { Deal(*static_cast<TTicks*>(ticks), true); }

EM_BOOL VisibilityChanged(int, const EmscriptenVisibilityChangeEvent* event, void*) {
  if (event->hidden) return false;
  // A handler may stop any timer, this one or another.
  const std::vector<TTicks*> running = Running;
  for (TTicks* ticks : running) {
    if (std::find(Running.begin(), Running.end(), ticks) != Running.end()) Deal(*ticks, false);
  }
  return false;
}

void StopTicks(void* handle) {
  auto* ticks = static_cast<TTicks*>(handle);
  emscripten_clear_interval(ticks->Id);
  std::erase(Running, ticks);
  if (ticks->Ticking) {
    ticks->Stopped = true;  // deleted once its handler returns
  } else {
    delete ticks;
  }
}

}  // namespace

TOwnedHandle Backend::StartTicks(TTimer& timer, std::uint32_t interval) {
  static const bool watching = emscripten_set_visibilitychange_callback(
                                   nullptr, false, VisibilityChanged) == EMSCRIPTEN_RESULT_SUCCESS;
  static_cast<void>(watching);
  auto* ticks = new TTicks{&timer, static_cast<double>(interval),
                           emscripten_get_now() + static_cast<double>(interval)};
  ticks->Id = (TimerService.Start ? TimerService.Start : emscripten_set_interval)(
      Tick, static_cast<double>(interval), ticks);
  if (ticks->Id <= 0) {
    delete ticks;
    return TOwnedHandle(nullptr, nullptr);
  }
  Running.push_back(ticks);
  return TOwnedHandle(ticks, StopTicks);
}
