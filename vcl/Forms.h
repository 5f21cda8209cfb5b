#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vcl/Classes.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"

class TButton;

// A top-level window whose controls come from its form description.
class TForm : public TWinControl {
 public:
  static constexpr std::string_view ClassName = "TForm";
  using TWinControl::TWinControl;
  ~TForm() override;

  std::string Caption() const { return ControlText(); }
  void SetCaption(const std::string& caption) { SetControlText(caption); }
  TFont& Font() { return FFont; }
  void SetPixelsPerInch(std::int32_t value) { FPixelsPerInch = value; }
  void SetTextHeight(std::int32_t value) { FTextHeight = value; }

  // The control that has, or had last, the focus inside this form.
  TWinControl* ActiveControl() const { return FActiveControl; }
  TButton* DefaultButton() const;

  // The keys that a form answers before its focused control sees them,
  // each true when it acted. The backends map their key events onto them.
  // Tab and Shift+Tab: the next control in tab order that can take the focus.
  bool SelectNext(TWinControl* current, bool forward);
  // Enter with no Shift, Ctrl or Alt: the default button is clicked.
  bool ClickDefaultButton();
  // An accelerator: its button is clicked, or its label's control focused.
  bool Accelerate(char32_t key);
  // Where the focus goes when the form is activated.
  TWinControl* FocusTarget() const;

  void Show();
  void Close();

  const TPropertyInfo* FindProperty(std::string_view name) const override;

 protected:
  void CreateWnd() override;

 private:
  // Backend: the platform's font for the description's font on this
  // screen; returns its text height in pixels.
  std::int32_t CreateScreenFont();

  friend class TApplication;
  friend class TWinControl;  // a control that goes is no longer active
  friend struct TBackend;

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
  void Run();
  // Handles the messages waiting now, as Run does, and returns.
  void ProcessMessages();
  void Terminate();
  // The program shrinks to its taskbar button, and comes back from it.
  void Minimize();
  void Restore();

  TForm* MainForm() const { return FMainForm; }
  // The executable's file name as the title rule makes it: "DICE.EXE" -> "Dice".
  const std::string& Title() const { return FTitle; }

  // The error box, with the title as caption.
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

 private:
  friend struct TBackend;
  friend class TForm;  // a main form that goes tells the application
  void LoadForm(TForm& form, const TPublishedMembers& members);
  void ShowUnknownException() noexcept;

  // Backend: the platform's share of Initialize, and what it knows.
  void InitializePlatform();
  static std::string ExecutablePath();
  // The resource of this name compiled into the program.
  static std::string ResourceText(std::string_view name);

  TForm* FMainForm = nullptr;
  std::string FTitle;
  TOwnedHandle FHandle{nullptr, nullptr};
};

extern TApplication* Application;
