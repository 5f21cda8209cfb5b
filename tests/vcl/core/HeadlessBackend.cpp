// A backend with no platform under it, for the rules that live in the core:
// a window is a record of its control, the focus one pointer, and what the
// platform would have done is logged for the tests to read.
#include "tests/vcl/core/HeadlessBackend.h"

#include "vcl/core/ExtCtrls.h"
#include "vcl/core/Forms.h"
#include "vcl/core/StdCtrls.h"

namespace headless {

std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// Returns the pointer itself by reference, so that callers can assign it; null means that no
// control has the focus.
TWinControl*& FocusedControl() {
  static TWinControl* focused = nullptr;
  return focused;
}

// The pointer is set first, so Focused() is already true while Entered runs. The control that had
// the focus before is not told.
void Focus(TWinControl& control, TFocusCause cause) {
  FocusedControl() = &control;
  control.Entered(cause);
}

// Counts bytes, not letters: "Dice#1" gives 36, and a two-byte UTF-8 letter counts 12.
std::int32_t CaptionWidth(const std::string& caption) {
  return 6 * static_cast<std::int32_t>(caption.size());
}

bool& OnScreenKeyboard() {
  static bool onScreen = false;
  return onScreen;
}

}  // namespace headless

struct TBackend {
  static void SetHandle(TWinControl& control, bool made) {
    // The control's own address serves as its handle: not null, different for each control, and
    // with nothing to release.
    control.FHandle = made ? &control : nullptr;
  }
};

namespace {

void Made(TWinControl& control) { TBackend::SetHandle(control, true); }

}  // namespace

std::string TApplication::ExecutablePath() { return "/usr/bin/dice"; }
std::string TApplication::ResourceText(std::string_view) { return {}; }
void TApplication::InitializePlatform() {}
// Returns at once, as there is no message loop; a test calls the controls directly.
void TApplication::Run() {}
void TApplication::ProcessMessages() {}
void TApplication::QuitLoop() {}
void TApplication::Minimize() {}
void TApplication::Restore() {}
bool TApplication::OnScreenKeyboard() { return headless::OnScreenKeyboard(); }
void TApplication::ErrorBox(const std::string& text) noexcept {
  headless::Log().push_back("error box: " + text);
}

void TWinControl::LinkLabels() {}
void TWinControl::DestroyHandle() {
  // Clears the focus with the window, so that the shared pointer does not keep pointing at a
  // control that may be deleted next.
  if (headless::FocusedControl() == this) headless::FocusedControl() = nullptr;
  TBackend::SetHandle(*this, false);
}
void TWinControl::BoundsChanged() {}
void TWinControl::TextChanged() {}
void TWinControl::SetFocus() { headless::Focus(*this, TFocusCause::Keyboard); }
bool TWinControl::CanFocus() const { return HandleAllocated(); }
bool TWinControl::Focused() const { return headless::FocusedControl() == this; }
// No window holds a text of its own here, so the control's stored text is the answer.
std::string TWinControl::HandleText() const { return ControlText(); }

std::int32_t TForm::CreateScreenFont() { return FTextHeight; }
void TForm::CreateWnd() { Made(*this); }
// Makes the handle and shows nothing; Hide does not take the handle away again.
void TForm::Show() { HandleNeeded(); }
void TForm::Hide() {}
void TForm::Announce(const std::string& text) { headless::Log().push_back("announce " + text); }

void TLabel::CreateWnd() { Made(*this); }
std::int32_t TLabel::CaptionWidth() const { return headless::CaptionWidth(Caption()); }
void TEdit::CreateWnd() { Made(*this); }
void TEdit::SelectAll() { headless::Log().push_back("select all of " + Name()); }
void TButton::CreateWnd() { Made(*this); }

// No tick ever comes, whatever the interval. The handle is the timer's own address, so it is not
// null, and its release function must do nothing: the timer does not belong to it.
TOwnedHandle TTimer::StartTicks(std::uint32_t) {
  return {this, [](void*) {}};
}
