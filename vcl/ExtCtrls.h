#pragma once

#include <cstdint>

#include "vcl/Classes.h"
#include "vcl/Controls.h"

// Calls OnTimer every Interval milliseconds while Enabled.
class TTimer : public TComponent {
 public:
  static constexpr std::string_view ClassName = "TTimer";
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  bool Enabled() const { return FEnabled; }
  // Enabling an enabled timer does nothing: the period is not restarted.
  // Raises EOutOfResources when the system has no timer to give.
  void SetEnabled(bool value);
  std::uint32_t Interval() const { return FInterval; }
  void SetInterval(std::int32_t milliseconds);
  void SetOnTimer(TNotifyEvent handler);

  const TPropertyInfo* FindProperty(std::string_view name) const override;

  // Called by the backend for each tick.
  void Timer() {
    if (FEnabled) FOnTimer(this);
  }

 private:
  // Backend: the system's timer runs while Enabled, with an Interval and a
  // handler. Restarts it; raises EOutOfResources when none can be had.
  void UpdateTimer();

  bool FEnabled = true;
  std::uint32_t FInterval = 1000;
  TNotifyEvent FOnTimer;
  TOwnedHandle FWindow{nullptr, nullptr};  // receives the ticks

  friend struct TBackend;
};
