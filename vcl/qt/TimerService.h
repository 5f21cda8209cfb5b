#pragma once

// The system's timer call, which a test build of a program may replace to
// make it fail. Returns the timer's id, or 0 when none can be had; null
// means the toolkit's own.

#include <QtCore/QObject>

struct TTimerService {
  int (*Start)(QObject& receiver, int milliseconds) = nullptr;
};
extern TTimerService TimerService;
