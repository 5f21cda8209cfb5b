#pragma once

// The browser's interval timer, which a test build of a program may replace
// to make it fail. Returns the interval's id, or 0 when none can be had;
// null means the browser's own.

struct TTimerService {
  long (*Start)(void (*tick)(void*), double milliseconds, void* data) = nullptr;
};
extern TTimerService TimerService;
