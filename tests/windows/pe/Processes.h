#pragma once

// Starting programs for the package tests and waiting for them, and for
// what they start in turn.

#include <windows.h>

#include <chrono>
#include <string>

namespace package {

using std::chrono::milliseconds;

// The processes started through it, and every process that they start: an
// uninstaller that copies itself away and starts the copy stays in the job.
// Whatever still runs when the job goes is ended with it.
class Job {
 public:
  Job();
  ~Job();
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  // Starts a program, whose handle the caller closes; throws if it cannot.
  HANDLE Start(const std::wstring& program, const std::wstring& arguments = {});
  // Whether every process of the job ended within the time.
  bool WaitUntilEmpty(milliseconds timeout) const;
  // An enabled button with this id (and caption, unless empty) on a visible
  // window of a process in the job, or null if none showed in time.
  HWND WaitForButton(int id, const std::wstring& caption, milliseconds timeout) const;

 private:
  HANDLE job_;
};

// The process's exit code, or STILL_ACTIVE if it did not end in time.
DWORD ExitCodeOf(HANDLE process, milliseconds timeout);

// Clicks a button of another process's dialog as the dialog sees a click.
bool Click(HWND button);

// A visible top-level window of the process with this title, or null.
HWND WaitForWindow(DWORD processId, const std::wstring& title, milliseconds timeout);

// Runs the program, waits for its window Form1, closes it and waits for the
// program to end with 0: an empty string if all that happened, else what
// went wrong.
std::string StartsShowsForm1AndCloses(const std::wstring& program);

std::wstring FullPath(const std::wstring& path);

}  // namespace package
