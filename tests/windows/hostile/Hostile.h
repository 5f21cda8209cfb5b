#pragma once

// What the hostile tests add to the robustness tests' helpers: a debug loop
// attached to the program that records every fault it meets, and the
// addresses and windows that a forger on the same desktop can find.

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace hostile {

// Every exception that the program raises while attached, first chance or
// not. Under Wine a fault inside a sent message is caught and the program
// goes on, so the process living says nothing; the debugger sees each one
// before any handler does and passes it on unhandled. It attaches once the
// program is up, so that the program starts as every other test starts it;
// an untouched run raises nothing after that but the attach breakpoint.
class FaultWatch {
 public:
  struct Fault {
    DWORD code = 0;
    std::uintptr_t address = 0;
    bool firstChance = true;
    std::string during;  // the step the test was at
    std::string Describe() const;
  };
  FaultWatch() = default;
  ~FaultWatch() { Stop(); }
  FaultWatch(const FaultWatch&) = delete;
  FaultWatch& operator=(const FaultWatch&) = delete;

  // Attaches to the process; false, with Error() saying why, if it cannot.
  bool Attach(DWORD processId);
  // Lets the process go on without the debugger (or waits for its end).
  void Stop();
  // Names the step that faults seen from now on are reported with.
  void Step(std::string name);
  std::vector<Fault> Faults() const;
  const std::string& Error() const { return error_; }

 private:
  void Loop(DWORD processId);
  std::thread thread_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<Fault> faults_;
  std::string step_ = "start", error_;
};

// The address of a DLL's function in another process: its module's base
// there plus the function's offset here. Under Wine the system DLLs load at
// the same base in every process, which this need not assume. 0 if absent.
std::uintptr_t AddressIn(DWORD processId, const char* dll, const char* function);

// A message-only window of the process with the given class, if any.
HWND MessageWindowOf(DWORD processId, const char* className);

// A window of this process, hidden, whose user data a forged message points
// at: what a program that reads user data as an object takes for one.
class OwnWindow {
 public:
  explicit OwnWindow(LONG_PTR userData);
  ~OwnWindow();
  OwnWindow(const OwnWindow&) = delete;
  OwnWindow& operator=(const OwnWindow&) = delete;
  HWND Handle() const { return window_; }

 private:
  HWND window_ = nullptr;
};

std::string Hex(std::uintptr_t value);

// A flood of one message posted to a window of another program as fast as
// the system takes it, and how long that program's thread took to drain its
// queue after the last post: a repaint of paintable comes only once no
// posted message waits. Nothing if the system refused a post or the drain
// outlasted timeout.
struct FloodTimes {
  std::chrono::milliseconds posting, drainAfter;
};
std::optional<FloodTimes> Flood(HWND to, UINT message, WPARAM wParam, LPARAM lParam,
                                std::size_t count, HWND paintable,
                                std::chrono::milliseconds timeout);

}  // namespace hostile
