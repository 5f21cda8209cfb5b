#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vcl/core/Classes.h"
#include "vcl/core/Controls.h"
#include "vcl/core/Graphics.h"

class TButton;

// A key as a form sees it before its focused control does, translated by
// the backend from its platform's key event.
struct TKeyPress {
  enum TKind { Tab, Enter, Character };
  TKind Kind = Character;
  char32_t Char = 0;  // for a Character: the key's character, either case
  bool Shift = false;
  bool Ctrl = false;
  bool Alt = false;
  // For a Character: the US layout's letter on the same physical key, or 0
  // where the backend cannot tell. An accelerator is the key's character
  // where that is a Latin letter or an ASCII sign; a key that types any
  // other counts as this one.
  char32_t KeyLetter = 0;
};

// A letter of the Latin script, accented ones included (a, Z, é, ś, ẞ).
bool IsLatinLetter(char32_t c);

// A top-level window whose controls come from its form description.
class TForm : public TWinControl {
 public:
  static constexpr std::string_view ClassName = "TForm";
  using TWinControl::TWinControl;
  ~TForm() override;

  std::string Caption() const { return ControlText(); }
  void SetCaption(const std::string& caption) { SetControlText(caption); }
  TFont& Font() { return FFont; }
  // The screen's dpi that the description was laid out at, and its text height.
  std::int32_t PixelsPerInch() const { return FPixelsPerInch; }
  std::int32_t TextHeight() const { return FTextHeight; }
  // The form's own class name, as its description gives it, or empty.
  std::string_view FormClass() const { return FFormClass; }
  void SetPixelsPerInch(std::int32_t value) { FPixelsPerInch = value; }
  void SetTextHeight(std::int32_t value) { FTextHeight = value; }

  // The control that has, or had last, the focus inside this form.
  TWinControl* ActiveControl() const { return FActiveControl; }
  TButton* DefaultButton() const;

  // The keys that a form answers before its focused control sees them:
  // Tab and Shift+Tab move the focus in tab order; Enter with no Shift,
  // Ctrl or Alt clicks the default button; Alt+letter is an accelerator, and
  // so is the bare letter where the focused control takes no typed text.
  // True when the form acted: the key goes no further.
  bool KeyPress(const TKeyPress& key, TWinControl* focused, bool focusedTakesText);

  // Tab and Shift+Tab: the next control in tab order that can take the focus.
  bool SelectNext(TWinControl* current, bool forward);
  // Enter with no Shift, Ctrl or Alt: the default button is clicked.
  bool ClickDefaultButton();
  // An accelerator: its button is clicked, or its label's control focused.
  bool Accelerate(char32_t key);
  // Where the focus goes when the form is activated: the control that had
  // it last, else the first in tab order that can take it; else none where
  // the keyboard is one on the screen, which a box focused unasked calls up.
  TWinControl* FocusTarget() const;

  // Tells assistive technology, once, what each of the form's boxes shows,
  // after its label's caption ("Dice#1 4, Dice#2 1").
  void AnnounceBoxes();

  // The window shown, in front and active.
  void Show();
  // The window hidden.
  void Hide();
  // The main form's closing ends the program; another form is hidden.
  void Close();

  // The platform's font for this screen, which every control uses.
  THandle FontHandle() const { return FFontHandle.get(); }

  const TPropertyInfo* FindProperty(std::string_view name) const override;

 protected:
  void CreateWnd() override;

 private:
  // The platform's font for the description's font on this
  // screen; returns its text height in pixels.
  std::int32_t CreateScreenFont();
  // Text told to assistive technology as a notice of the form's,
  // without moving the focus; a screen reader speaks it once.
  void Announce(const std::string& text);

  friend class TApplication;
  friend class TWinControl;  // a control that gets the focus is the active one

  TFont FFont;
  std::int32_t FPixelsPerInch = 96;
  std::int32_t FTextHeight = 13;
  std::string_view FFormClass;
  TWinControl* FActiveControl = nullptr;
  TOwnedHandle FFontHandle{nullptr, nullptr};
};

// The process's one application object: the main window, the message loop,
// the application title and the error box.
class TApplication : public TComponent {
 public:
  static constexpr std::string_view ClassName = "TApplication";
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;

  void Initialize();
  // Makes a form from its description (the resource named after its class,
  // in capitals); the first one made becomes the main form.
  template <typename T>
  void CreateForm(T*& reference) {
    T* form = new T(this);
    reference = form;
    LoadForm(*form, T::Published);
  }
  // Shows the main form and runs the loop until Terminate.
  void Run();
  // The loop ends, once back in it; Run after it shows nothing.
  void Terminate();
  bool Terminated() const { return FTerminated; }
  // The program shrinks to its taskbar button, and comes back from it.
  void Minimize();
  void Restore();

  TForm* MainForm() const { return FMainForm; }
  // The executable's file name as the title rule makes it: "DICE.EXE" -> "Dice".
  const std::string& Title() const { return FTitle; }

  // The error box, with the title as caption and the error icon.
  void ShowException(const std::exception& error);
  // Runs an event handler; whatever it throws goes to the error box.
  template <typename F>
  void Guard(F&& handler) noexcept {
    try {
      handler();
    } catch (const std::exception& error) {
      ShowException(error);
    } catch (...) {
      ShowUnknownException();
    }
  }

  THandle Handle() const { return FHandle.get(); }
  // The backend's own object of the whole program, if it has one.
  void SetHandle(TOwnedHandle handle) { FHandle = std::move(handle); }

 private:
  friend class TForm;  // a main form that goes tells the application
  void LoadForm(TForm& form, const TPublishedMembers& members);
  void ShowUnknownException() noexcept;

  // The platform's share of Initialize, and what it knows.
  void InitializePlatform();
  static std::string ExecutablePath();
  // The resource of this name compiled into the program.
  static std::string ResourceText(std::string_view name);
  // The error box itself.
  void ErrorBox(const std::string& text) noexcept;
  // The loop is told to end.
  void QuitLoop();
  // Typing is done on a keyboard on the screen, which comes up
  // whenever a text box gets the focus (a touch screen with no keyboard).
  static bool OnScreenKeyboard();

  TForm* FMainForm = nullptr;
  std::string FTitle;
  bool FTerminated = false;
  TOwnedHandle FHandle{nullptr, nullptr};
};

extern TApplication* Application;
