/*
 * Ties forms to the application around them. TApplication registers the component classes, loads
 * each form from its resource, scales it to the screen's font and shows errors; the first form
 * loaded becomes the main form. TForm sends keys to focus changes, the default button or
 * accelerators, each of which passes over controls that cannot take the focus. What depends on the
 * platform goes through one-line calls to Backend at the end. Initialize has to run before
 * LoadForm, since the reader creates components by their registered class names.
 */
#include "vcl/core/Forms.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "vcl/core/Backend.h"
#include "vcl/core/ExtCtrls.h"
#include "vcl/core/FormReader.h"
#include "vcl/core/StdCtrls.h"
#include "vcl/core/SysUtils.h"

TForm::~TForm() {
  // Cleared first, so that the application is not left pointing at a destroyed form.
  if (Application->FMainForm == this) Application->FMainForm = nullptr;
  DestroyComponents();  // while the form's own window still stands
  DestroyHandle();
}

// The first in component order wins when several buttons are marked as default; null when there is
// none.
TButton* TForm::DefaultButton() const {
  for (TComponent* component : Components()) {
    auto* button = dynamic_cast<TButton*>(component);
    if (button && button->Default()) return button;
  }
  return nullptr;
}

const TPropertyInfo* TForm::FindProperty(std::string_view name) const {
  static const TPropertyInfo properties[] = {
      StringProperty<&TForm::SetCaption>("Caption"),
      ObjectProperty<&TForm::Font>("Font"),
      IntegerProperty<&TForm::SetPixelsPerInch>("PixelsPerInch"),
      IntegerProperty<&TForm::SetTextHeight>("TextHeight"),
  };
  const TPropertyInfo* found = FindIn(properties, name);
  return found ? found : TControl::FindProperty(name);  // no TabOrder
}

namespace {

// A key is what it types where that is a Latin letter or an ASCII sign (s,
// ś, a Dvorak layout's '); one that types another script's letter, or
// nothing that the backend could name, is the letter engraved on it.
bool TypesItsOwnLetter(const TKeyPress& key) {
  // With no KeyLetter there is nothing to fall back on, so Char is used. A key that types a
  // Cyrillic letter but has KeyLetter s acts as s.
  return !key.KeyLetter || (key.Char && (key.Char <= 0x7F || IsLatinLetter(key.Char)));
}

}  // namespace

// True means that the key is used up; false leaves it to the caller. Tab counts as used even when
// no control could take the focus.
bool TForm::KeyPress(const TKeyPress& key, TWinControl* focused, bool focusedTakesText) {
  switch (key.Kind) {
    case TKeyPress::Tab:
      if (key.Ctrl || key.Alt) return false;
      SelectNext(focused, !key.Shift);
      return true;
    case TKeyPress::Enter:
      return !key.Shift && !key.Ctrl && !key.Alt && ClickDefaultButton();
    case TKeyPress::Character:
      // Without Alt, a character belongs to a focused control that takes text; elsewhere the plain
      // letter works as an accelerator. With Ctrl it is never one, even together with Alt.
      if (key.Ctrl || (!key.Alt && focusedTakesText)) return false;
      return Accelerate(TypesItsOwnLetter(key) ? key.Char : key.KeyLetter);
  }
  return false;
}

namespace {

// A caption as it reads: "&&" is one ampersand, a single one marks the accelerator.
std::string Readable(const std::string& caption) {
  std::string text;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    // Skips the marker and copies what follows it: "Save && E&xit" reads "Save & Exit". An
    // ampersand at the very end has nothing to mark and is kept.
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    text += caption[i];
  }
  return text;
}

}  // namespace

// Builds one text from the edit boxes in tab order, each preceded by the caption of the first
// label that points to it. Boxes holding 3 and 5 with labels "&First" and "&Second" give "First 3,
// Second 5".
void TForm::AnnounceBoxes() {
  std::string text;
  for (TWinControl* control : TabList()) {
    auto* box = dynamic_cast<TEdit*>(control);
    if (!box) continue;
    if (!text.empty()) text += ", ";
    for (TControl* other : Controls()) {
      auto* label = dynamic_cast<TLabel*>(other);
      if (label && label->FocusControl() == box) {
        text += Readable(label->Caption()) + " ";
        break;
      }
    }
    text += box->Text();
  }
  if (!text.empty() && HandleAllocated()) Announce(text);
}

void TForm::Close() {
  // Closing the main form ends the program; another form is only hidden and can be shown again.
  if (Application->MainForm() == this) {
    Application->Terminate();
  } else if (HandleAllocated()) {
    Hide();
  }
}

bool TForm::SelectNext(TWinControl* current, bool forward) {
  const std::vector<TWinControl*> list = TabList();
  if (list.empty()) return false;
  const auto at = std::find(list.begin(), list.end(), current);
  // From outside the list, forward starts at the first and back at the last.
  const std::size_t index = at != list.end() ? static_cast<std::size_t>(at - list.begin())
                            : forward        ? list.size() - 1
                                             : 0;
  // Tries each control once, wrapping round, and comes to the current one last. In a list of
  // three, forward from index 2 tries 0, 1, 2; back from index 0 tries 2, 1, 0. Adding the size
  // before subtracting keeps the unsigned value from going below zero.
  for (std::size_t step = 1; step <= list.size(); ++step) {
    const std::size_t next =
        forward ? (index + step) % list.size() : (index + list.size() - step) % list.size();
    if (list[next]->CanFocus()) {
      list[next]->SetFocus();
      return true;
    }
  }
  return false;
}

bool TForm::ClickDefaultButton() {
  TButton* button = DefaultButton();
  if (!button || !button->CanFocus()) return false;
  button->Click();
  return true;
}

bool IsLatinLetter(char32_t c) {
  // The two codes left out, 0xD7 and 0xF7, are the multiplication and division signs, which lie
  // among the accented letters.
  return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') ||
         (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x1E00 && c <= 0x1EFF);
}

bool TForm::Accelerate(char32_t key) {
  for (TControl* control : Controls()) {
    char accelerator = 0;
    TWinControl* target = nullptr;
    if (auto* button = dynamic_cast<TButton*>(control)) {
      accelerator = button->Accelerator();
      target = button;
    } else if (auto* label = dynamic_cast<TLabel*>(control)) {
      accelerator = label->Accelerator();
      target = label->FocusControl();
    }
    // A control that cannot take the focus does not claim the key, so a later one with the same
    // accelerator still gets its turn.
    if (!accelerator || !target || !target->CanFocus()) continue;
    // The cast through unsigned char keeps a byte above 0x7F from being sign-extended into a huge
    // code where char is signed.
    if (AsciiUpper(char32_t{static_cast<unsigned char>(accelerator)}) != AsciiUpper(key)) continue;
    // Decided by the target, not by the control that carries the letter: a label pointing to a
    // button clicks it.
    if (auto* button = dynamic_cast<TButton*>(target)) {
      button->Click();
    } else {
      target->SetFocus();
    }
    return true;
  }
  return false;
}

TWinControl* TForm::FocusTarget() const {
  if (FActiveControl && FActiveControl->CanFocus()) return FActiveControl;
  // With an on-screen keyboard, only a control that was already active is returned; none is picked
  // from the tab order.
  if (TApplication::OnScreenKeyboard()) return nullptr;
  for (TWinControl* control : TabList()) {
    if (control->CanFocus()) return control;
  }
  return nullptr;
}

namespace {
TApplication TheApplication(nullptr);
}  // namespace

TApplication* Application = &TheApplication;

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

TApplication::~TApplication() {
  DestroyComponents();  // the forms, before the platform objects that show them
}

void TApplication::Initialize() {
  RegisterClass<TLabel>();
  RegisterClass<TEdit>();
  RegisterClass<TButton>();
  RegisterClass<TTimer>();
  FTitle = ApplicationTitle(ExecutablePath());
  InitializePlatform();
}

// The flag is set before the loop is told to quit, so it already holds when the loop ends.
void TApplication::Terminate() {
  FTerminated = true;
  QuitLoop();
}

void TApplication::ShowException(const std::exception& error) {
  ErrorBox(ErrorBoxText(error.what()));
}

void TApplication::ShowUnknownException() noexcept { ErrorBox("Unknown error."); }

void TApplication::LoadForm(TForm& form, const TPublishedMembers& members) {
  try {
    form.FFormClass = members.ClassName;
    std::string resource(members.ClassName);
    // The resource is named after the class in capitals, TMainForm becoming TMAINFORM. The same
    // name serves as the source in the reader's error messages.
    for (char& c : resource) c = AsciiUpper(c);
    ReadForm(ResourceText(resource), resource, form, members);
    // The layout is scaled by the text height of the font on this screen
    // against the one that it was made for; the form's own size is not.
    const std::int32_t textHeight = form.CreateScreenFont();
    if (textHeight != form.FTextHeight && form.FTextHeight > 0) {
      for (TControl* control : form.Controls()) control->ScaleBy(textHeight, form.FTextHeight);
    }
    // The window is made only now, from properties that are read and a layout that is already
    // scaled.
    form.HandleNeeded();
    if (!FMainForm) FMainForm = &form;
  } catch (const std::exception& error) {
    // Without its form the program cannot start: say why and stop.
    ShowException(error);
    // Done by hand because std::exit does not unwind the stack: the destructors of local objects
    // in the callers will not run.
    DestroyComponents();
    FHandle.reset();  // now, not among the platform's own objects at exit
    std::exit(EXIT_FAILURE);
  }
}

std::int32_t TForm::CreateScreenFont() {
  Backend::TScreenFont font = Backend::CreateScreenFont(*this);
  // The form keeps the font handle, replacing an earlier one; only the measured height goes back
  // to the caller.
  FFontHandle = std::move(font.Font);
  return font.TextHeight;
}
void TForm::CreateWnd() { Backend::CreateFormWindow(*this); }
void TForm::Show() { Backend::ShowForm(*this); }
void TForm::Hide() { Backend::HideForm(*this); }
void TForm::Announce(const std::string& text) { Backend::Announce(*this, text); }

void TApplication::InitializePlatform() { Backend::Initialize(*this); }
std::string TApplication::ExecutablePath() { return Backend::ExecutablePath(); }
std::string TApplication::ResourceText(std::string_view name) {
  return Backend::ResourceText(name);
}
void TApplication::Run() { Backend::Run(*this); }
void TApplication::QuitLoop() { Backend::QuitLoop(); }
void TApplication::Minimize() { Backend::Minimize(*this); }
void TApplication::Restore() { Backend::Restore(*this); }
bool TApplication::OnScreenKeyboard() { return Backend::OnScreenKeyboard(); }
void TApplication::ErrorBox(const std::string& text) noexcept { Backend::ErrorBox(*this, text); }
