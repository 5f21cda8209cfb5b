#include "vcl/core/ExtCtrls.h"

#include "vcl/core/Backend.h"
#include "vcl/core/Forms.h"
#include "vcl/core/SysUtils.h"

void TTimer::SetEnabled(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  try {
    UpdateTimer();
  } catch (...) {
    FEnabled = false;
    throw;
  }
}

void TTimer::SetInterval(std::int32_t milliseconds) {
  if (milliseconds < 0) throw EConvertError("a timer's interval cannot be negative");
  const auto interval = static_cast<std::uint32_t>(milliseconds);
  if (interval == FInterval) return;
  FInterval = interval;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
  FOnTimer = handler;
  UpdateTimer();
}

void TTimer::Timer() noexcept {
  Application->Guard([this] {
    if (!FEnabled) return;
    FOnTimer(this);
    // A timer that its own tick stops has done its work (a roll is over):
    // its form tells assistive technology the outcome, once, and never a
    // tick of the way there.
    if (auto* form = dynamic_cast<TForm*>(Owner()); form && !FEnabled) form->AnnounceBoxes();
  });
}

void TTimer::UpdateTimer() {
  // Starting the system's timer again would restart the period: only here,
  // on a change.
  FTicks.reset();
  if (!FEnabled || FInterval == 0 || !FOnTimer) return;
  FTicks = StartTicks(FInterval);
  if (!FTicks) throw EOutOfResources("Not enough timers available");
}

const TPropertyInfo* TTimer::FindProperty(std::string_view name) const {
  static const TPropertyInfo properties[] = {
      BooleanProperty<&TTimer::SetEnabled>("Enabled"),
      IntegerProperty<&TTimer::SetInterval>("Interval"),
      EventProperty<&TTimer::SetOnTimer>("OnTimer"),
  };
  return FindIn(properties, name);
}

TOwnedHandle TTimer::StartTicks(std::uint32_t interval) {
  return Backend::StartTicks(*this, interval);
}
