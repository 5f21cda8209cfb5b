#pragma once

// The system's timer calls, which a test build of a program may replace to
// make them fail. Null members mean the system's own.

#include <windows.h>

struct TTimerService {
  UINT_PTR(WINAPI* Set)(HWND, UINT_PTR, UINT, TIMERPROC) = nullptr;
  BOOL(WINAPI* Kill)(HWND, UINT_PTR) = nullptr;
};
extern TTimerService TimerService;
