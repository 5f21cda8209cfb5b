#pragma once

// Real keys and clicks for a program under test, sent through the system's
// input queue as a user's would come.

#include <windows.h>

#include <chrono>
#include <vector>

namespace support {

using std::chrono::milliseconds;

// A key going down or up. The keys of the arrow block (arrows, Home, End,
// Delete) carry the extended-key flag: without it Windows takes them for the
// number pad's keys, which type digits while NumLock is on.
INPUT KeyInput(WORD key, bool up);
// key pressed and released with the modifiers (VK_SHIFT, VK_CONTROL,
// VK_MENU) held around it, let go in the reverse order.
std::vector<INPUT> Chord(WORD key, std::vector<WORD> modifiers = {});
// A mouse event at a pixel of the primary screen. The system maps absolute
// coordinates to pixels as floor(dx * width / 65536): the value here is
// the smallest that maps back to the pixel itself.
INPUT MouseInput(DWORD flags, POINT screen);
// A left click at a point of the screen: a move, a press and a release. Each
// event carries the point: Wine moves the X pointer for an injected move and
// may bring the old position back a moment later, which would send a bare
// press to the wrong window.
std::vector<INPUT> ClickInputs(POINT screen);

// Sends the inputs in one go; how many the system took.
UINT Send(std::vector<INPUT> inputs);
// Send(Chord(key, modifiers)).
void Press(WORD key, std::vector<WORD> modifiers = {});

// Waits until the program that owns window has taken every input sent
// before the call. A window's paint message is handed out only when no
// input is waiting in the queue of its thread, so once a repaint of window
// is done, so is the input. False if that takes longer than timeout or the
// window goes.
bool Settle(HWND window, milliseconds timeout = milliseconds(5000));

// The careful click: a left click at a point of the screen that no warp of
// the X pointer comes between. An injected move makes Wine warp the X
// pointer, and the X events of that reach the program a little later: when
// it handles them it takes the modifiers' state from the X server, which has
// none down, and lets go of ours mid-chord (measured: Alt+Shift+S right after
// a click typed S 12 times in 1000, and once in a soak even 30 ms after it),
// and once in a soak a click was lost. So the pointer goes to the point
// first; the press and release follow once the X server and the program
// (whose window `paintable` is, one that stays visible) have taken the move.
void Click(POINT screen, HWND paintable);

// Clicks a push button of another program at its centre, pressing and
// releasing apart; false if the press did not push it in (or the pointer
// never got there).
bool ClickButton(HWND button);

// Brings the top-level window of window to the front, and waits until it is
// there; allowed because this process sent the last input event.
bool BringToFront(HWND window);

}  // namespace support
