/*
 * Starts programs inside a Windows job object and polls for what they do: end, or show a button or
 * window. Each polling loop looks first, then checks a steady-clock deadline, then sleeps 50 ms,
 * so even a timeout of zero gets one look. The window searches hand EnumWindows a struct through
 * its LPARAM, and the callback leaves the window it found there. StartsShowsForm1AndCloses chains
 * these steps into one check of a program.
 */
#include "tests/windows/pe/Processes.h"

#include <stdexcept>
#include <thread>

#include "tests/harness/cpp/Text.h"

namespace package {

namespace {

std::string LastError(const std::string& what) {
  return what + " failed with error " + std::to_string(GetLastError());
}

}  // namespace

std::wstring FullPath(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  const DWORD length =
      GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  // On success the length excludes the terminating zero; for a buffer that is too small it is the
  // size needed, including it. A result of full.size() or more therefore means that nothing usable
  // was written.
  if (!length || length >= full.size()) throw std::runtime_error(LastError("GetFullPathNameW"));
  full.resize(length);
  return full;
}

Job::Job() : job_(CreateJobObjectW(nullptr, nullptr)) {
  if (!job_) throw std::runtime_error(LastError("CreateJobObjectW"));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  // Windows ends the job's processes when its last handle closes, which also happens if this test
  // process dies without running the destructor.
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
}

Job::~Job() { CloseHandle(job_); }

HANDLE Job::Start(const std::wstring& program, const std::wstring& arguments) {
  // The quotes keep a path with spaces together as the program's first argument. The arguments are
  // appended as they are, so the caller quotes them. CreateProcessW may write to this buffer,
  // hence a string of its own.
  std::wstring commandLine = L"\"" + program + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // Suspended until it is in the job, so that nothing it starts escapes.
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      CREATE_SUSPENDED, nullptr, nullptr, &startup, &process))
    throw std::runtime_error(LastError("CreateProcessW " + support::Utf8(commandLine)));
  if (!AssignProcessToJobObject(job_, process.hProcess)) {
    // Taken before the cleanup calls, which could replace the last error code.
    const std::string error = LastError("AssignProcessToJobObject");
    // The process is still suspended and outside the job, so the job would not end it.
    TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    throw std::runtime_error(error);
  }
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  return process.hProcess;
}

// Counts processes, not handles, so handles from Start that are still open do not hold it up. A
// job in which nothing was started is empty at once.
bool Job::WaitUntilEmpty(milliseconds timeout) const {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    if (!QueryInformationJobObject(job_, JobObjectBasicAccountingInformation, &accounting,
                                   sizeof accounting, nullptr))
      throw std::runtime_error(LastError("QueryInformationJobObject"));
    if (accounting.ActiveProcesses == 0) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(milliseconds(50));
  }
}

namespace {

// The caption is only referenced; that is enough because EnumWindows finishes its callbacks before
// it returns.
struct ButtonSearch {
  HANDLE job;
  int id;
  const std::wstring& caption;
  HWND found = nullptr;
};

bool InJob(HANDLE job, HWND window) {
  DWORD id = 0;
  GetWindowThreadProcessId(window, &id);
  // Wine's IsProcessInJob wants the full query right, not the limited one.
  const HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, id);
  // A window may vanish or belong to a process that cannot be opened; it then counts as outside
  // the job.
  if (!process) return false;
  BOOL in = FALSE;
  IsProcessInJob(process, job, &in);
  CloseHandle(process);
  return in;
}

// Returning TRUE goes on to the next window, FALSE ends the enumeration, so the first match is
// kept. The text buffer takes 63 characters and a zero, so a longer caption cannot match.
BOOL CALLBACK MatchButtonWindow(HWND window, LPARAM parameter) {
  auto& search = *reinterpret_cast<ButtonSearch*>(parameter);
  if (!IsWindowVisible(window) || !InJob(search.job, window)) return TRUE;
  const HWND button = GetDlgItem(window, search.id);
  wchar_t text[64] = {};
  if (button && IsWindowVisible(button) && IsWindowEnabled(button) &&
      (search.caption.empty() || (GetWindowTextW(button, text, 64) && search.caption == text)))
    search.found = button;
  return !search.found;
}

}  // namespace

HWND Job::WaitForButton(int id, const std::wstring& caption, milliseconds timeout) const {
  ButtonSearch search{job_, id, caption};
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The return value is no sign of failure here: EnumWindows also returns FALSE when the
    // callback stops it on a match.
    EnumWindows(MatchButtonWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found || std::chrono::steady_clock::now() >= end) return search.found;
    std::this_thread::sleep_for(milliseconds(50));
  }
}

// The command that a click sends, posted: a dialog that is not active may
// ignore BM_CLICK.
bool Click(HWND button) {
  // A null button gives false, so the result of WaitForButton can be passed straight in. True
  // means only that the message was queued, not that the dialog has acted on it.
  return button &&
         PostMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                      reinterpret_cast<LPARAM>(button));
}

DWORD ExitCodeOf(HANDLE process, milliseconds timeout) {
  // The wait's result is not needed: after a timeout the query below reports STILL_ACTIVE by
  // itself. A timeout of 0 just looks.
  WaitForSingleObject(process, static_cast<DWORD>(timeout.count()));
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(process, &code);
  return code;
}

namespace {

struct WindowSearch {
  DWORD processId;
  const std::wstring& title;
  HWND found = nullptr;
};

// Matches the process id exactly, unlike the button search, so a window of a child process does
// not count.
BOOL CALLBACK MatchWindow(HWND window, LPARAM parameter) {
  auto& search = *reinterpret_cast<WindowSearch*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t text[64] = {};
  if (owner == search.processId && IsWindowVisible(window) && GetWindowTextW(window, text, 64) &&
      search.title == text)
    search.found = window;
  return !search.found;
}

}  // namespace

HWND WaitForWindow(DWORD processId, const std::wstring& title, milliseconds timeout) {
  WindowSearch search{processId, title};
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found || std::chrono::steady_clock::now() >= end) return search.found;
    std::this_thread::sleep_for(milliseconds(50));
  }
}

std::string StartsShowsForm1AndCloses(const std::wstring& program) {
  Job job;
  const HANDLE process = job.Start(program);
  std::string fault;
  // The open process handle keeps the id from being reused while the search runs.
  if (HWND form = WaitForWindow(GetProcessId(process), L"Form1", milliseconds(30000))) {
    PostMessageW(form, WM_CLOSE, 0, 0);
    const DWORD code = ExitCodeOf(process, milliseconds(10000));
    if (code == STILL_ACTIVE)
      fault = "still runs 10 s after its window Form1 was closed";
    else if (code != 0)
      fault = "exited with " + std::to_string(code) + " once Form1 was closed";
  } else {
    // No window came: a zero wait tells a program that has already ended from one that still runs
    // without its window.
    const DWORD code = ExitCodeOf(process, milliseconds(0));
    fault = code == STILL_ACTIVE ? "showed no window Form1 within 30 s"
                                 : "exited with " + std::to_string(code) + " before Form1 showed";
  }
  // This does not end the program; if it still runs, the job's destructor does so on return.
  CloseHandle(process);
  return fault;
}

}  // namespace package
