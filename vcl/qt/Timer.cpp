/*
 * Turns Qt timer events into a timer's ticks for as long as the handle from StartTicks lives;
 * releasing it deletes the receiver, which kills the timer.
 */
#include <QtCore/QObject>
#include <QtCore/QTimerEvent>

#include "vcl/core/Backend.h"
#include "vcl/core/ExtCtrls.h"
#include "vcl/qt/TimerService.h"

TTimerService TimerService;

namespace {

// Receives one running timer's ticks from the event loop.
class TTimerReceiver final : public QObject {
 public:
  explicit TTimerReceiver(TTimer& timer) : FTimer(timer) {}
  ~TTimerReceiver() override {
    if (FId) killTimer(FId);
  }

  bool Start(int milliseconds) {
    // A replacement must return an id that killTimer and timerEvent can use.
    FId = TimerService.Start ? TimerService.Start(*this, milliseconds)
                             : startTimer(milliseconds, Qt::PreciseTimer);
    return FId != 0;
  }

 protected:
  void timerEvent(QTimerEvent* event) override {
    if (event->timerId() == FId) FTimer.Timer();
  }

 private:
  TTimer& FTimer;
  int FId = 0;
};

void StopTicks(void* receiver) { delete static_cast<TTimerReceiver*>(receiver); }

}  // namespace

TOwnedHandle Backend::StartTicks(TTimer& timer, std::uint32_t interval) {
  TOwnedHandle ticks(new TTimerReceiver(timer), StopTicks);
  // Qt takes an int, so 3000000000 becomes 2147483647 instead of turning negative.
  const int milliseconds = static_cast<int>(std::min<std::uint32_t>(interval, INT32_MAX));
  if (!static_cast<TTimerReceiver*>(ticks.get())->Start(milliseconds)) {
    // The receiver is deleted on this return; its id is 0, so no timer is killed.
    return TOwnedHandle(nullptr, nullptr);
  }
  return ticks;
}
