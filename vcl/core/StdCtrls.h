#pragma once

#include "vcl/core/Controls.h"

// A caption beside another control; takes no focus. The control that it
// labels takes its caption as its accessible name, and its accelerator.
class TLabel : public TWinControl {
 public:
  static constexpr std::string_view ClassName = "TLabel";
  using TWinControl::TWinControl;

  std::string Caption() const { return ControlText(); }
  void SetCaption(const std::string& caption) {
    SetControlText(caption);
    AdjustSize();
  }
  // A label that sizes itself (the default) is never narrower than its
  // caption drawn in the font of this screen, which may be wider than the
  // one that it was laid out with; it keeps a width that was wider.
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value) {
    FAutoSize = value;
    AdjustSize();
  }
  using TControl::Accelerator;
  bool TabStop() const override { return false; }

  TWinControl* FocusControl() const { return FFocusControl; }
  void SetFocusControl(TWinControl* control) { FFocusControl = control; }

  const TPropertyInfo* FindProperty(std::string_view name) const override;

 protected:
  void CreateWnd() override;
  void WindowCreated() override { AdjustSize(); }

 private:
  // From a description, which may name any of the form's components.
  void SetFocusControlComponent(TComponent* component);
  void AdjustSize();
  // The width in pixels that the caption takes as the label's
  // window draws it, in its font; called only once the window is there.
  std::int32_t CaptionWidth() const;

  TWinControl* FFocusControl = nullptr;
  bool FAutoSize = true;
};

// A one-line edit box. It selects all its text when it gets the focus other
// than by a mouse click.
class TEdit : public TWinControl {
 public:
  static constexpr std::string_view ClassName = "TEdit";
  using TWinControl::TWinControl;

  // What the box shows now, typing included.
  std::string Text() const { return WindowText(); }
  // Writing what the box already holds does nothing: caret and selection stay.
  void SetText(const std::string& text) { SetControlText(text); }

  // The whole text selected, the caret at its end.
  void SelectAll();

  const TPropertyInfo* FindProperty(std::string_view name) const override;

 protected:
  void CreateWnd() override;
  void DoEnter(TFocusCause cause) override;
};

class TButton : public TWinControl {
 public:
  static constexpr std::string_view ClassName = "TButton";
  using TWinControl::TWinControl;

  std::string Caption() const { return ControlText(); }
  void SetCaption(const std::string& caption) { SetControlText(caption); }
  using TControl::Accelerator;
  // The default button is clicked by Enter from anywhere in its form.
  bool Default() const { return FDefault; }
  void SetDefault(bool value) { FDefault = value; }
  const TNotifyEvent& OnClick() const { return FOnClick; }
  void SetOnClick(TNotifyEvent handler) { FOnClick = handler; }

  // What a press of the button does, however it was pressed.
  void Click() { FOnClick(this); }

  const TPropertyInfo* FindProperty(std::string_view name) const override;

 protected:
  void CreateWnd() override;

 private:
  bool FDefault = false;
  TNotifyEvent FOnClick;
};
