/*
 * Lets a test and the windows it tests share one thread: input goes to the system's queue and
 * takes effect when PumpUntil dispatches this thread's messages. The waits here are built on
 * PumpUntil, so the form goes on reacting while a test waits. While a TMessageLog lives, two
 * thread hooks pass messages to it through ActiveLog. TFormTest uses these pieces to start a test
 * with an active, focused form.
 */
#include "tests/windows/vcl/Desktop.h"

#include <algorithm>
#include <string>

#include "tests/harness/cpp/Input.h"

namespace test_win32 {

namespace {

// Hook procedures get no pointer of ours, so this is how they find the log; it is null while none
// lives.
TMessageLog* ActiveLog = nullptr;

void Send(std::vector<INPUT> inputs) {
  const std::size_t count = inputs.size();
  ASSERT_EQ(support::Send(std::move(inputs)), count) << "SendInput refused the input";
}

}  // namespace

bool PumpUntil(const std::function<bool()>& done, milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  // The queue is emptied before done() is asked, and done() comes before the clock, so the
  // condition is tested at least once even with a timeout of 0.
  for (;;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        // A quit that comes while the application is not terminated is dropped. Otherwise it is
        // posted again for the outer loop, and the break is needed because the next peek would
        // fetch it once more, without end.
        if (!Application->Terminated()) continue;           // another program's
        PostQuitMessage(static_cast<int>(message.wParam));  // for the loop that ends on it
        break;
      }
      Dispatch(message);
    }
    if (done()) return true;
    const auto now = Clock::now();
    if (now >= end) return false;
    // The wait is at most 10 ms because done() may depend on things that send no message, and at
    // least 1 ms because a remainder of 0.4 ms is cut to 0 and would spin.
    const auto left = std::chrono::duration_cast<milliseconds>(end - now).count();
    MsgWaitForMultipleObjects(0, nullptr, FALSE,
                              static_cast<DWORD>(std::clamp<long long>(left, 1, 10)), QS_ALLINPUT);
  }
}

void PumpFor(milliseconds time) {
  PumpUntil([] { return false; }, time);
}

void Settle() {
  PumpUntil([] { return HIWORD(GetQueueStatus(QS_INPUT)) == 0; }, milliseconds(3000));
  // What the input set off: the characters that it made, the notifications.
  PumpFor(milliseconds(30));
}

void Press(WORD key, const std::vector<WORD>& modifiers) { Send(support::Chord(key, modifiers)); }

void ClickAt(POINT screen) {
  const auto there = [&] {
    POINT at{};
    return GetCursorPos(&at) && at.x == screen.x && at.y == screen.y;
  };
  // Under Wine's desktop, after a move by input alone the pointer was seen
  // to jump back to where an earlier process had left it, even between the
  // press and the release. SetCursorPos moves the X server's pointer too,
  // and the press waits until the pointer has stayed put a while.
  auto moved = Clock::now();
  // The 150 ms start again whenever the pointer is found elsewhere: a jump seen at 120 ms puts the
  // click off until at least 270 ms. If the 3 s run out, the failure is recorded and the click
  // still goes out.
  const bool stayed = PumpUntil(
      [&] {
        if (!there()) {
          SetCursorPos(screen.x, screen.y);
          Send({support::MouseInput(MOUSEEVENTF_MOVE, screen)});
          moved = Clock::now();
          return false;
        }
        return Clock::now() - moved >= milliseconds(150);
      },
      milliseconds(3000));
  EXPECT_TRUE(stayed) << "the pointer did not stay at " << screen.x << "," << screen.y;
  Send({support::MouseInput(MOUSEEVENTF_LEFTDOWN, screen),
        support::MouseInput(MOUSEEVENTF_LEFTUP, screen)});
}

POINT ScreenPoint(HWND window, POINT client) {
  ClientToScreen(window, &client);
  return client;
}

POINT CenterOf(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return ScreenPoint(window, {client.right / 2, client.bottom / 2});
}

HWND HandleOf(const TWinControl* control) { return static_cast<HWND>(control->Handle()); }

TMessageLog::TMessageLog(std::vector<UINT> messages) : FMessages(std::move(messages)) {
  EXPECT_EQ(ActiveLog, nullptr) << "one message log at a time";
  ActiveLog = this;
  // Two hooks are needed: WH_CALLWNDPROC sees sent messages, WH_GETMESSAGE those fetched from the
  // queue.
  FSentHook = SetWindowsHookExW(WH_CALLWNDPROC, Sent, nullptr, GetCurrentThreadId());
  FPostedHook = SetWindowsHookExW(WH_GETMESSAGE, Posted, nullptr, GetCurrentThreadId());
  EXPECT_TRUE(FSentHook && FPostedHook) << "cannot hook this thread's messages";
}

TMessageLog::~TMessageLog() {
  if (FSentHook) UnhookWindowsHookEx(FSentHook);
  if (FPostedHook) UnhookWindowsHookEx(FPostedHook);
  ActiveLog = nullptr;
}

LRESULT CALLBACK TMessageLog::Sent(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && ActiveLog) {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    ActiveLog->Record(message->hwnd, message->message, message->wParam, message->lParam);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK TMessageLog::Posted(int code, WPARAM wParam, LPARAM lParam) {
  // A message peeked at with PM_NOREMOVE stays queued and comes by again; recording it at its
  // removal logs it once.
  if (code == HC_ACTION && wParam == PM_REMOVE && ActiveLog) {
    const auto* message = reinterpret_cast<const MSG*>(lParam);
    ActiveLog->Record(message->hwnd, message->message, message->wParam, message->lParam);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

void TMessageLog::Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (std::find(FMessages.begin(), FMessages.end(), message) == FMessages.end()) return;
  FEntries.push_back({window, message, wParam, lParam});
}

int TMessageLog::Count(HWND window, UINT message) const {
  return static_cast<int>(std::count_if(FEntries.begin(), FEntries.end(), [&](const TEntry& e) {
    return e.Window == window && e.Message == message;
  }));
}

int TMessageLog::CommandsWithId(HWND window, WORD id) const {
  // The id is the low word and the notification the high one: EN_CHANGE (0x0300) from a control
  // with id 5 arrives as 0x03000005 and counts both here and in Notifications.
  return static_cast<int>(std::count_if(FEntries.begin(), FEntries.end(), [&](const TEntry& e) {
    return e.Window == window && e.Message == WM_COMMAND && LOWORD(e.WParam) == id;
  }));
}

int TMessageLog::Notifications(HWND window, WORD code) const {
  return static_cast<int>(std::count_if(FEntries.begin(), FEntries.end(), [&](const TEntry& e) {
    return e.Window == window && e.Message == WM_COMMAND && HIWORD(e.WParam) == code;
  }));
}

TOtherWindow::TOtherWindow() {
  FHandle =
      CreateWindowExW(0, L"Static", L"Another program", WS_POPUP | WS_VISIBLE | WS_BORDER, 700, 500,
                      200, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  EXPECT_NE(FHandle, nullptr) << "cannot make another window";
}

TOtherWindow::~TOtherWindow() {
  if (FHandle) DestroyWindow(FHandle);
}

// Success is judged by the resulting state, not by what SetForegroundWindow returns.
// GetActiveWindow knows this thread's windows alone, so a window of another thread ends in the
// timeout.
bool Activate(HWND window) {
  SetForegroundWindow(window);
  return PumpUntil([&] { return GetForegroundWindow() == window && GetActiveWindow() == window; },
                   milliseconds(3000));
}

void TFormTest::SetUp() {
  static const bool Initialized = (Application->Initialize(), true);
  ASSERT_TRUE(Initialized);
  Application->CreateForm(Form);
  ASSERT_NE(Form, nullptr);
  ShowWindow(FormWindow(), SW_SHOWNORMAL);
  ASSERT_TRUE(Activate(FormWindow())) << "the test form did not become the active window";
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == HandleOf(Form->Edit1); }, milliseconds(3000)))
      << "the activated form gave the focus to no control";
  Settle();
}

// gtest calls this after a failed SetUp too, where deleting a null Form does nothing. Settle then
// handles what the destroyed form left in the queue, before the next test starts.
void TFormTest::TearDown() {
  delete Form;
  Form = nullptr;
  Settle();
}

// A component that is not a TWinControl gives null. EXPECT records the failure without stopping
// the test, so the caller must be ready for that null.
TWinControl* TFormTest::Control(std::string_view name) const {
  auto* control = dynamic_cast<TWinControl*>(Form->FindComponent(name));
  EXPECT_NE(control, nullptr) << "the test form has no control " << name;
  return control;
}

// GetFocus sees this thread's windows alone, so "nothing" also covers a focus held by another
// program.
std::string TFormTest::FocusedName() const {
  const HWND focus = GetFocus();
  if (!focus) return "nothing";
  if (focus == FormWindow()) return "the form itself";
  for (TControl* control : Form->Controls()) {
    auto* windowed = dynamic_cast<TWinControl*>(control);
    if (windowed && HandleOf(windowed) == focus) return windowed->Name();
  }
  return "another window";
}

void TFormTest::Focus(TWinControl* control) {
  control->SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == HandleOf(control); }, milliseconds(3000)))
      << "cannot put the focus on " << control->Name();
  Settle();
}

}  // namespace test_win32
