#include "tests/harness/cpp/Input.h"

#include <algorithm>
#include <thread>

#include "tests/harness/cpp/Program.h"

namespace support {

INPUT KeyInput(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  switch (key) {
    case VK_DELETE:
    case VK_HOME:
    case VK_END:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
      break;
  }
  return input;
}

std::vector<INPUT> Chord(WORD key, std::vector<WORD> modifiers) {
  std::vector<INPUT> inputs;
  for (WORD m : modifiers) inputs.push_back(KeyInput(m, false));
  inputs.push_back(KeyInput(key, false));
  inputs.push_back(KeyInput(key, true));
  std::reverse(modifiers.begin(), modifiers.end());
  for (WORD m : modifiers) inputs.push_back(KeyInput(m, true));
  return inputs;
}

namespace {

LONG Normalized(LONG pixel, int extent) {
  return static_cast<LONG>((static_cast<long long>(pixel) * 65536 + extent - 1) / extent);
}

}  // namespace

INPUT MouseInput(DWORD flags, POINT screen) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = Normalized(screen.x, GetSystemMetrics(SM_CXSCREEN));
  input.mi.dy = Normalized(screen.y, GetSystemMetrics(SM_CYSCREEN));
  input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
  return input;
}

std::vector<INPUT> ClickInputs(POINT screen) {
  return {MouseInput(MOUSEEVENTF_MOVE, screen),
          MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_LEFTDOWN, screen),
          MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_LEFTUP, screen)};
}

UINT Send(std::vector<INPUT> inputs) {
  if (inputs.empty()) return 0;
  return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void Press(WORD key, std::vector<WORD> modifiers) { Send(Chord(key, std::move(modifiers))); }

bool Settle(HWND window, milliseconds timeout) {
  InvalidateRect(window, nullptr, FALSE);
  const auto end = Clock::now() + timeout;
  while (GetUpdateRect(window, nullptr, FALSE)) {
    if (Clock::now() >= end || !IsWindow(window)) return false;
    Sleep(1);
  }
  return true;
}

void Click(POINT screen, HWND paintable) {
  const auto inputs = ClickInputs(screen);
  Send({inputs.front()});
  std::this_thread::sleep_for(milliseconds(30));
  // Measured under load: after one round of this, 1 modifier in 600 was
  // still let go; after two, none.
  for (int twice = 0; twice < 2; ++twice) {
    HDC display = GetDC(nullptr);  // a pixel of the screen comes from the X server
    GetPixel(display, 0, 0);
    ReleaseDC(nullptr, display);
    Settle(paintable);
  }
  Send({inputs.begin() + 1, inputs.end()});
}

namespace {

bool MoveTo(POINT to) {
  Send({MouseInput(MOUSEEVENTF_MOVE, to)});
  return WaitUntil(
      [&] {
        POINT at{};
        return GetCursorPos(&at) && at.x == to.x && at.y == to.y;
      },
      milliseconds(1000));
}

// Wine routes a press to the window that it last saw under the cursor: when
// a window has come or gone beneath a resting cursor that one may be stale,
// and the press is lost. A real move onto the point updates it.
bool MoveOnto(POINT screen) {
  if (!MoveTo({screen.x + 3, screen.y + 3}) || !MoveTo(screen)) return false;
  Sleep(50);
  return true;
}

}  // namespace

bool ClickButton(HWND button) {
  const POINT center = CenterOf(button);
  if (!MoveOnto(center)) return false;
  const auto pushed = [&] { return (Ask(button, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0; };
  Send({MouseInput(MOUSEEVENTF_LEFTDOWN, center)});
  const bool pressed = WaitUntil(pushed, milliseconds(1000));
  Send({MouseInput(MOUSEEVENTF_LEFTUP, center)});
  return pressed;
}

bool BringToFront(HWND window) {
  const HWND root = GetAncestor(window, GA_ROOTOWNER);
  const auto isFront = [&] {
    const HWND front = GetForegroundWindow();
    return front == window || (front && GetAncestor(front, GA_ROOTOWNER) == root);
  };
  if (isFront()) return true;
  SetForegroundWindow(window);
  return WaitUntil(isFront, milliseconds(2000));
}

}  // namespace support
