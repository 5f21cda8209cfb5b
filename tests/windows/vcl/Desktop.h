#pragma once

// What the in-process tests need of the session's desktop: the application
// object, pumping as its loop does, real input through the system's queue,
// a log of the messages that reach our windows, and a shown test form.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/harness/cpp/Text.h"
#include "tests/windows/vcl/TestForm.h"
#include "vcl/win32/Backend.h"
#include "vcl/win32/TimerService.h"
#include "vcl/win32/Unicode.h"

namespace test_win32 {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Handles messages as Application->Run does until done() holds or timeout
// has passed; says whether it held.
bool PumpUntil(const std::function<bool()>& done, milliseconds timeout);
void PumpFor(milliseconds time);
// Handles messages until the input sent so far, and what it set off, is done.
void Settle();

// Presses key with the modifiers held (VK_SHIFT, VK_CONTROL, VK_MENU), then
// releases them all.
void Press(WORD key, const std::vector<WORD>& modifiers = {});
// Moves the mouse to a point of the screen and clicks the left button there.
void ClickAt(POINT screen);
POINT ScreenPoint(HWND window, POINT client);
POINT CenterOf(HWND window);

HWND HandleOf(const TWinControl* control);

// Names each row of a table after its Name, so that a failure reads as a sentence.
using TRowName = support::RowName;

// Every message of the given kinds that reaches a window of this thread,
// sent or posted, while it lives. One at a time.
class TMessageLog {
 public:
  struct TEntry {
    HWND Window;
    UINT Message;
    WPARAM WParam;
    LPARAM LParam;
  };

  explicit TMessageLog(std::vector<UINT> messages);
  ~TMessageLog();
  TMessageLog(const TMessageLog&) = delete;
  TMessageLog& operator=(const TMessageLog&) = delete;

  const std::vector<TEntry>& Entries() const { return FEntries; }
  int Count(HWND window, UINT message) const;
  // WM_COMMAND that window received with this low word (an id such as IDOK)
  // or this high word (a notification such as EN_CHANGE).
  int CommandsWithId(HWND window, WORD id) const;
  int Notifications(HWND window, WORD code) const;
  void Clear() { FEntries.clear(); }

 private:
  static LRESULT CALLBACK Sent(int code, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK Posted(int code, WPARAM wParam, LPARAM lParam);
  void Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  std::vector<UINT> FMessages;
  std::vector<TEntry> FEntries;
  HHOOK FSentHook = nullptr;
  HHOOK FPostedHook = nullptr;
};

// A window of some other program: activating it takes the activation, and
// the focus, from our form.
class TOtherWindow {
 public:
  TOtherWindow();
  ~TOtherWindow();
  TOtherWindow(const TOtherWindow&) = delete;
  TOtherWindow& operator=(const TOtherWindow&) = delete;
  HWND Handle() const { return FHandle; }

 private:
  HWND FHandle = nullptr;
};

// Brings window to the front and waits until it is active.
bool Activate(HWND window);

// A test form made by the application for each test, shown and active, and
// destroyed after it.
class TFormTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  HWND FormWindow() const { return HandleOf(Form); }
  TWinControl* Control(std::string_view name) const;
  // The name of the control that has the focus, or what else has it.
  std::string FocusedName() const;
  // Puts the focus on control, as a program would, and waits until it is there.
  void Focus(TWinControl* control);

  TTestForm* Form = nullptr;
};

}  // namespace test_win32
