#include <QtCore/QObject>
#include <QtCore/QTimerEvent>

#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"
#include "vcl/qt/Backend.h"

TTimerService TimerService;

namespace {

// Receives one timer's ticks from the event loop.
class TTimerReceiver final : public QObject {
 public:
  explicit TTimerReceiver(TTimer& timer) : FTimer(timer) {}
  ~TTimerReceiver() override { Stop(); }

  void Start(int milliseconds) {
    Stop();
    FId = TimerService.Start ? TimerService.Start(*this, milliseconds)
                             : startTimer(milliseconds, Qt::PreciseTimer);
    if (!FId) throw EOutOfResources("Not enough timers available");
  }
  void Stop() {
    if (FId) killTimer(FId);
    FId = 0;
  }

 protected:
  void timerEvent(QTimerEvent* event) override {
    if (event->timerId() != FId) return;
    Application->Guard([this] { TBackend::Tick(FTimer); });
  }

 private:
  TTimer& FTimer;
  int FId = 0;
};

void DestroyReceiver(void* receiver) { delete static_cast<TTimerReceiver*>(receiver); }

}  // namespace

void TBackend::Tick(TTimer& timer) { timer.Timer(); }

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {}

TTimer::~TTimer() = default;  // destroying the receiver kills its timer

void TTimer::UpdateTimer() {
  auto* receiver = static_cast<TTimerReceiver*>(FWindow.get());
  if (receiver) receiver->Stop();
  if (!FEnabled || FInterval == 0 || !FOnTimer) return;
  if (!receiver) {
    receiver = new TTimerReceiver(*this);
    FWindow = TOwnedHandle(receiver, DestroyReceiver);
  }
  // Starting it again would restart the period: only here, on a change.
  receiver->Start(static_cast<int>(std::min<std::uint32_t>(FInterval, INT32_MAX)));
}
