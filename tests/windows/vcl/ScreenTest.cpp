// The screen of messages that only come posted when forged, against a
// window of the test's own that counts what reaches it: neither the
// library's loop nor a loop that the system runs for the program (the error
// box's) hands one on, and everything else goes through.

#include <map>

#include "tests/windows/vcl/Desktop.h"
#include "vcl/core/Forms.h"
#include "vcl/core/SysUtils.h"

namespace test_win32 {
namespace {

std::map<UINT, int> Reached;
int CallbackCalls = 0;
bool Made = false;  // the counting window is made: a creation message now is a copy

void CALLBACK CountCall(HWND, UINT, UINT_PTR, DWORD) { ++CallbackCalls; }

BOOL CALLBACK CloseBox(HWND window, LPARAM) {
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  if (std::wstring_view(name) == L"#32770") EndDialog(window, IDOK);
  return TRUE;
}

// Counts every message; the one of WM_APP closes this thread's error box,
// posted after the forgery so that the box's loop meets the forgery first.
LRESULT CALLBACK Counting(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ++Reached[message];
  if (message == WM_APP) EnumThreadWindows(GetCurrentThreadId(), CloseBox, 0);
  // A copy of a lifecycle message goes no further: the window stays as it is.
  if (Made && (message == WM_NCCREATE || message == WM_CREATE || message == WM_DESTROY ||
               message == WM_NCDESTROY))
    return 0;
  return DefWindowProcW(window, message, wParam, lParam);
}

class TCountingWindow {
 public:
  TCountingWindow() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = Counting;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"TCountingWindow";
    RegisterClassW(&windowClass);
    FHandle = CreateWindowExW(0, L"TCountingWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    Made = true;
    Reached.clear();
    CallbackCalls = 0;
  }
  ~TCountingWindow() {
    Made = false;
    DestroyWindow(FHandle);
  }
  TCountingWindow(const TCountingWindow&) = delete;
  TCountingWindow& operator=(const TCountingWindow&) = delete;
  HWND Handle() const { return FHandle; }

 private:
  HWND FHandle = nullptr;
};

struct TForged {
  std::string Name;
  UINT Message;
  WPARAM WParam;
  LPARAM LParam;
  bool Screened;  // false: a message that must go through
};

class Screen : public TFormTest, public testing::WithParamInterface<TForged> {
 protected:
  void ExpectScreened(const char* loop) {
    const TForged& forged = GetParam();
    if (forged.Screened) {
      EXPECT_EQ(Reached[forged.Message], 0)
          << "the " << loop << " handed on a posted " << forged.Name;
      EXPECT_EQ(CallbackCalls, 0) << "the " << loop << " called a posted WM_TIMER's lParam";
    } else {
      EXPECT_EQ(Reached[forged.Message], 1)
          << "the " << loop << " kept back a posted " << forged.Name;
    }
  }
};

TEST_P(Screen, InTheLibrarysLoop) {
  TCountingWindow window;
  ASSERT_NE(window.Handle(), nullptr);
  const TForged& forged = GetParam();
  ASSERT_TRUE(PostMessageW(window.Handle(), forged.Message, forged.WParam, forged.LParam));
  PumpFor(milliseconds(100));
  ExpectScreened("library's loop");
}

TEST_P(Screen, InTheErrorBoxsLoop) {
  TCountingWindow window;
  ASSERT_NE(window.Handle(), nullptr);
  const TForged& forged = GetParam();
  ASSERT_TRUE(PostMessageW(window.Handle(), forged.Message, forged.WParam, forged.LParam));
  ASSERT_TRUE(PostMessageW(window.Handle(), WM_APP, 0, 0));
  Application->ShowException(Exception("A forgery in the queue"));  // until WM_APP closes it
  ASSERT_EQ(Reached[WM_APP], 1) << "the error box closed before its loop took the queue";
  ExpectScreened("error box's loop");
}

INSTANTIATE_TEST_SUITE_P(
    Posted, Screen,
    testing::Values(
        // The system posts no creation message, which carries a pointer.
        TForged{"DESTROY", WM_DESTROY, 0, 0, true}, TForged{"NCDESTROY", WM_NCDESTROY, 0, 0, true},
        TForged{"TimerWithACallback", WM_TIMER, 1, reinterpret_cast<LPARAM>(CountCall), true},
        TForged{"PaintWithADeviceContext", WM_PAINT, 0x41414140, 0, true},
        TForged{"Print", WM_PRINT, 0x41414140, PRF_CLIENT, true},
        TForged{"PrintClient", WM_PRINTCLIENT, 0x41414140, PRF_CLIENT, true},
        TForged{"TimerWithoutACallback", WM_TIMER, 1, 0, false},
        TForged{"Application", WM_APP + 1, 0, 0, false}),
    TRowName());

}  // namespace
}  // namespace test_win32
