#include "tests/windows/hostile/Hostile.h"

#include <psapi.h>

#include <array>
#include <sstream>

namespace hostile {

std::string Hex(std::uintptr_t value) {
  std::ostringstream text;
  text << "0x" << std::hex << std::uppercase << value;
  return text.str();
}

std::string FaultWatch::Fault::Describe() const {
  std::string name;
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
      name = " (access violation)";
      break;
    case EXCEPTION_STACK_OVERFLOW:
      name = " (stack overflow)";
      break;
    case EXCEPTION_ILLEGAL_INSTRUCTION:
      name = " (illegal instruction)";
      break;
    case EXCEPTION_PRIV_INSTRUCTION:
      name = " (privileged instruction)";
      break;
    case EXCEPTION_BREAKPOINT:
      name = " (breakpoint)";
      break;
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
      name = " (division by zero)";
      break;
  }
  return "exception " + Hex(code) + name + " at " + Hex(address) +
         (firstChance ? "" : ", unhandled,") + " during " + during;
}

bool FaultWatch::Attach(DWORD processId) {
  std::atomic<int> attached{0};
  // The debugger is the thread that attached: it alone may wait for the
  // process's events and detach from it.
  thread_ = std::thread([this, processId, &attached] {
    if (!DebugActiveProcess(processId)) {
      error_ = "DebugActiveProcess failed with error " + std::to_string(GetLastError());
      attached = -1;
      return;
    }
    DebugSetProcessKillOnExit(FALSE);
    attached = 1;
    Loop(processId);
  });
  while (attached == 0) Sleep(1);
  if (attached < 0) {
    thread_.join();
    return false;
  }
  return true;
}

void FaultWatch::Loop(DWORD processId) {
  // Attaching makes the system raise one breakpoint in the process, which
  // tells the debugger that it has caught up.
  bool attachBreak = true;
  for (;;) {
    DEBUG_EVENT event{};
    if (!WaitForDebugEvent(&event, 20)) {
      if (stop_) {
        DebugActiveProcessStop(processId);
        return;
      }
      continue;
    }
    DWORD answer = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case EXCEPTION_DEBUG_EVENT: {
        const EXCEPTION_RECORD& record = event.u.Exception.ExceptionRecord;
        if (attachBreak && record.ExceptionCode == EXCEPTION_BREAKPOINT) {
          attachBreak = false;
          break;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        faults_.push_back({record.ExceptionCode,
                           reinterpret_cast<std::uintptr_t>(record.ExceptionAddress),
                           event.u.Exception.dwFirstChance != 0, step_});
        answer = DBG_EXCEPTION_NOT_HANDLED;
        break;
      }
      case CREATE_PROCESS_DEBUG_EVENT:
        if (event.u.CreateProcessInfo.hFile) CloseHandle(event.u.CreateProcessInfo.hFile);
        break;
      case LOAD_DLL_DEBUG_EVENT:
        if (event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
        break;
      default:
        break;
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, answer);
    if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) return;
  }
}

void FaultWatch::Stop() {
  if (!thread_.joinable()) return;
  stop_ = true;
  thread_.join();
}

void FaultWatch::Step(std::string name) {
  std::lock_guard<std::mutex> lock(mutex_);
  step_ = std::move(name);
}

std::vector<FaultWatch::Fault> FaultWatch::Faults() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return faults_;
}

std::uintptr_t AddressIn(DWORD processId, const char* dll, const char* function) {
  const HMODULE here = GetModuleHandleA(dll);
  const auto* at = reinterpret_cast<const char*>(GetProcAddress(here, function));
  if (!here || !at) return 0;
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
  if (!process) return 0;
  std::array<HMODULE, 512> modules{};
  DWORD bytes = 0;
  std::uintptr_t found = 0;
  if (EnumProcessModules(process, modules.data(), sizeof modules, &bytes)) {
    for (std::size_t i = 0; i < bytes / sizeof(HMODULE) && i < modules.size(); ++i) {
      std::array<char, MAX_PATH> name{};
      GetModuleBaseNameA(process, modules[i], name.data(), static_cast<DWORD>(name.size()));
      if (lstrcmpiA(name.data(), dll) != 0) continue;
      found = reinterpret_cast<std::uintptr_t>(modules[i]) +
              static_cast<std::uintptr_t>(at - reinterpret_cast<const char*>(here));
    }
  }
  CloseHandle(process);
  return found;
}

HWND MessageWindowOf(DWORD processId, const char* className) {
  HWND window = nullptr;
  while ((window = FindWindowExA(HWND_MESSAGE, window, className, nullptr))) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == processId) return window;
  }
  return nullptr;
}

std::optional<FloodTimes> Flood(HWND to, UINT message, WPARAM wParam, LPARAM lParam,
                                std::size_t count, HWND paintable,
                                std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  for (std::size_t i = 0; i < count; ++i)
    if (!PostMessageA(to, message, wParam, lParam)) return std::nullopt;
  const auto posted = Clock::now();
  InvalidateRect(paintable, nullptr, FALSE);
  const auto end = posted + timeout;
  while (GetUpdateRect(paintable, nullptr, FALSE)) {
    if (Clock::now() >= end || !IsWindow(paintable)) return std::nullopt;
    Sleep(1);
  }
  using std::chrono::duration_cast, std::chrono::milliseconds;
  return FloodTimes{duration_cast<milliseconds>(posted - start),
                    duration_cast<milliseconds>(Clock::now() - posted)};
}

OwnWindow::OwnWindow(LONG_PTR userData) {
  window_ = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
  if (window_) SetWindowLongPtrA(window_, GWLP_USERDATA, userData);
}

OwnWindow::~OwnWindow() {
  if (window_) DestroyWindow(window_);
}

}  // namespace hostile
