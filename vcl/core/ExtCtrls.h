#pragma once

#include <cstdint>

#include "vcl/core/Classes.h"
#include "vcl/core/Controls.h"

// Calls OnTimer every Interval milliseconds while Enabled.
class TTimer : public TComponent {
 public:
  static constexpr std::string_view ClassName = "TTimer";
  using TComponent::TComponent;

  bool Enabled() const { return FEnabled; }
  // Enabling an enabled timer does nothing: the period is not restarted.
  // Raises EOutOfResources when the system has no timer to give.
  void SetEnabled(bool value);
  std::uint32_t Interval() const { return FInterval; }
  void SetInterval(std::int32_t milliseconds);
  void SetOnTimer(TNotifyEvent handler);

  const TPropertyInfo* FindProperty(std::string_view name) const override;

  // Called by the backend for each tick; what the handler raises goes to
  // the error box.
  void Timer() noexcept;

 private:
  // The system's timer runs while Enabled, with an Interval and a handler.
  // Restarts it; raises EOutOfResources when none can be had.
  void UpdateTimer();
  // A running system timer that calls Timer every interval
  // milliseconds until the handle goes; an empty handle when the system has
  // none to give.
  TOwnedHandle StartTicks(std::uint32_t interval);

  bool FEnabled = true;
  std::uint32_t FInterval = 1000;
  TNotifyEvent FOnTimer;
  TOwnedHandle FTicks{nullptr, nullptr};
};
