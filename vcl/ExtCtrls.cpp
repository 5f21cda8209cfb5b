/*
 * Sets a timer's properties, directly or by name, and has UpdateTimer bring the system's timer
 * into line.
 */
#include "vcl/ExtCtrls.h"

#include "vcl/SysUtils.h"

void TTimer::SetEnabled(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  try {
    UpdateTimer();
  } catch (...) {
    // Otherwise a refused timer would count as enabled, and the next SetEnabled(true) would return
    // early instead of trying again.
    FEnabled = false;
    throw;
  }
}

void TTimer::SetInterval(std::int32_t milliseconds) {
  // Tested before the cast, which would turn -1 into 4294967295.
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

const TPropertyInfo* TTimer::FindProperty(std::string_view name) const {
  static const TPropertyInfo properties[] = {
      BooleanProperty<&TTimer::SetEnabled>("Enabled"),
      IntegerProperty<&TTimer::SetInterval>("Interval"),
      EventProperty<&TTimer::SetOnTimer>("OnTimer"),
  };
  return FindIn(properties, name);
}
