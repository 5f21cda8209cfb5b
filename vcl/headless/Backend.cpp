// A backend with no platform under it, for the rules that live in the core:
// a window is a record of its control, the focus one pointer, and what the
// platform would have done is logged for the tests to read.
#include "vcl/headless/Backend.h"

#include "vcl/core/Backend.h"
#include "vcl/core/ExtCtrls.h"
#include "vcl/core/Forms.h"
#include "vcl/core/StdCtrls.h"

namespace headless {

// Made on the first call and kept until the program ends, so entries pile up across tests unless
// the caller clears them.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// A reference to the pointer, so callers can move the focus by assignment, though Entered is then
// not called; null means that no control has it.
TWinControl*& FocusedControl() {
  static TWinControl* focused = nullptr;
  return focused;
}

void Focus(TWinControl& control, TFocusCause cause) {
  // Recorded before Entered runs, so that code called from there already finds this control
  // focused.
  FocusedControl() = &control;
  control.Entered(cause);
}

std::int32_t CaptionWidth(const std::string& caption) {
  return 6 * static_cast<std::int32_t>(caption.size());
}

bool& OnScreenKeyboard() {
  // Off until a test sets it through the reference; the setting then lasts.
  static bool onScreen = false;
  return onScreen;
}

}  // namespace headless

namespace {

// The control's own address serves as its handle: not null, and different for each control.
void Made(TWinControl& control) { control.SetHandle(&control); }

}  // namespace

namespace Backend {

std::string ExecutablePath() { return "/usr/bin/dice"; }
std::string ResourceText(std::string_view) { return {}; }
void Initialize(TApplication&) {}
// Returns at once, without showing the main form.
void Run(TApplication&) {}
void QuitLoop() {}
void Minimize(TApplication&) {}
void Restore(TApplication&) {}
bool OnScreenKeyboard() { return headless::OnScreenKeyboard(); }
void ErrorBox(TApplication&, const std::string& text) noexcept {
  headless::Log().push_back("error box: " + text);
}

void LinkLabels(TWinControl&) {}
void DestroyWindow(TWinControl& control) {
  // A destroyed control must not stay behind as the focused one, or the pointer would dangle.
  if (headless::FocusedControl() == &control) headless::FocusedControl() = nullptr;
  control.SetHandle(nullptr);
}
void PlaceWindow(TWinControl&) {}
void SetText(TWinControl&, const std::string&) {}
// Focus given by code counts as Keyboard, the cause for which TEdit::DoEnter selects all; a click
// is played with headless::Focus instead.
void SetFocus(TWinControl& control) { headless::Focus(control, TFocusCause::Keyboard); }
bool CanFocus(const TWinControl& control) { return control.HandleAllocated(); }
bool Focused(const TWinControl& control) { return headless::FocusedControl() == &control; }
std::string WindowText(const TWinControl& control) { return control.ControlText(); }

// No font is made, and the description's text height comes back unchanged.
TScreenFont CreateScreenFont(TForm& form) { return {{nullptr, nullptr}, form.TextHeight()}; }
void CreateFormWindow(TForm& form) { Made(form); }
void ShowForm(TForm& form) { form.HandleNeeded(); }
void HideForm(TForm&) {}
void Announce(TForm&, const std::string& text) { headless::Log().push_back("announce " + text); }

void CreateLabelWindow(TLabel& label, THandle) { Made(label); }
std::int32_t CaptionWidth(const TLabel& label) { return headless::CaptionWidth(label.Caption()); }
void CreateEditWindow(TEdit& edit, THandle) { Made(edit); }
void SelectAll(TEdit& edit) { headless::Log().push_back("select all of " + edit.Name()); }
void CreateButtonWindow(TButton& button, THandle) { Made(button); }

// The timer is its own handle, so the deleter does nothing: the handle does not own it. No tick
// ever comes from here.
TOwnedHandle StartTicks(TTimer& timer, std::uint32_t) {
  return {&timer, [](void*) {}};
}

}  // namespace Backend
