#pragma once

// What a backend provides: the whole of it. The core decides every rule and
// calls these for what only the platform can do; a backend folder defines
// each function here once, translates its platform's events into the core's
// public calls (TWinControl::Entered, TForm::KeyPress, TForm::Close,
// TButton::Click, TTimer::Timer, TApplication::Guard), and defines nothing
// else of the core's. A backend ties a window to its control with
// TWinControl::SetHandle, and unties it (null) when the window goes.

#include <cstdint>
#include <string>
#include <string_view>

#include "vcl/core/Controls.h"

class TApplication;
class TButton;
class TEdit;
class TForm;
class TLabel;
class TTimer;

namespace Backend {

// Windows
// The form's top-level window, hidden, at its bounds, with its caption and
// its font (TForm::FontHandle), tied to the form.
void CreateFormWindow(TForm& form);
// A child control's window in its parent's window, at its bounds, showing
// its text, tied to the control: a label names nothing yet, an edit box's
// caret is at the start, a button is the default one if Default().
void CreateLabelWindow(TLabel& label, THandle parent);
void CreateEditWindow(TEdit& edit, THandle parent);
void CreateButtonWindow(TButton& button, THandle parent);
// Destroys the control's window and its children's, and unties them.
void DestroyWindow(TWinControl& control);
// Moves an existing window to its control's bounds (a form's frame around them).
void PlaceWindow(TWinControl& control);
// Once every child window of parent exists: each label names its
// FocusControl to assistive technology, and the platform's own focus order
// follows TabList.
void LinkLabels(TWinControl& parent);
// The form's window shown (made first if need be), in front and active.
void ShowForm(TForm& form);
// The form's window hidden, if there is one.
void HideForm(TForm& form);

// Text
// The existing window now shows text: a caption, an edit box's text, a
// form's title. Called only when the text changed.
void SetText(TWinControl& control, const std::string& text);
// What the window shows now, the user's typing included; called only while
// the window exists.
std::string WindowText(const TWinControl& control);
// The width in pixels of the label's caption as its window draws it, in its
// font; called only while the window exists.
std::int32_t CaptionWidth(const TLabel& label);
// The box's whole text selected, the caret at its end.
void SelectAll(TEdit& edit);
// Text told to assistive technology as a notice of the form's, without
// moving the focus; a screen reader speaks it once.
void Announce(TForm& form, const std::string& text);

// Focus
// The focus goes to the control's window; the backend tells the core with
// TWinControl::Entered once the platform has moved it.
void SetFocus(TWinControl& control);
// The control's window has the keyboard focus.
bool Focused(const TWinControl& control);
// The control's window is there, shown and enabled.
bool CanFocus(const TWinControl& control);
// Typing is done on a keyboard on the screen, which comes up whenever a
// text box gets the focus (a touch screen with no keyboard).
bool OnScreenKeyboard();

// Fonts
// The platform's font for the form's description font (TForm::Font at
// TForm::PixelsPerInch) on this screen, and its text height in pixels.
struct TScreenFont {
  TOwnedHandle Font{nullptr, nullptr};
  std::int32_t TextHeight = 0;
};
TScreenFont CreateScreenFont(TForm& form);

// Timer
// A running system timer that calls TTimer::Timer every interval
// milliseconds until the handle goes; an empty handle when the system has
// none to give.
TOwnedHandle StartTicks(TTimer& timer, std::uint32_t interval);

// Loop
// The platform's share of TApplication::Initialize, once the title is
// known; may give the application its handle (TApplication::SetHandle).
void Initialize(TApplication& application);
// Shows the main form unless there is none or the program was terminated,
// and runs the loop until QuitLoop; then the components go. Where the
// platform owns the loop, shows the form and returns at once, keeping all.
void Run(TApplication& application);
// The loop is told to end, once back in it.
void QuitLoop();
// The program shrinks to its taskbar button, and comes back from it.
void Minimize(TApplication& application);
void Restore(TApplication& application);

// Error box
// The error box itself: text, the application's title, the error icon, OK;
// returns once it is closed, and throws nothing.
void ErrorBox(TApplication& application, const std::string& text) noexcept;

// Resources
// The running program's file, as the platform names it.
std::string ExecutablePath();
// The resource of this name compiled into the program; an Exception naming
// it when there is none.
std::string ResourceText(std::string_view name);

}  // namespace Backend
