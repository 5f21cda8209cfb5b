#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vcl/core/Classes.h"

class TWinControl;

// The platform's object behind a control (a window, a widget). Only the
// backend knows what it is.
using THandle = void*;

// How a control got the keyboard focus. Only the keyboard (Tab, an
// accelerator, the window's activation) selects an edit box's whole text.
enum class TFocusCause { Keyboard, Mouse, Popup };
// A platform object that its holder releases, however the backend does it.
using TOwnedHandle = std::unique_ptr<void, void (*)(void*)>;

// Something with a place inside its parent window.
class TControl : public TComponent {
 public:
  using TComponent::TComponent;
  ~TControl() override;

  TWinControl* Parent() const { return FParent; }
  void SetParent(TWinControl* parent);
  void SetParentComponent(TComponent* parent) override;

  std::int32_t Left() const { return FLeft; }
  std::int32_t Top() const { return FTop; }
  std::int32_t Width() const { return FWidth; }
  std::int32_t Height() const { return FHeight; }
  void SetLeft(std::int32_t value) { SetBounds(value, FTop, FWidth, FHeight); }
  void SetTop(std::int32_t value) { SetBounds(FLeft, value, FWidth, FHeight); }
  void SetWidth(std::int32_t value) { SetBounds(FLeft, FTop, value, FHeight); }
  void SetHeight(std::int32_t value) { SetBounds(FLeft, FTop, FWidth, value); }
  virtual void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                         std::int32_t height);
  // Multiplies position and size by multiplier / divisor, rounded.
  virtual void ScaleBy(std::int32_t multiplier, std::int32_t divisor);

  const TPropertyInfo* FindProperty(std::string_view name) const override;

  // Caption of a label or button, Text of an edit box, as last set.
  const std::string& ControlText() const { return FText; }

 protected:
  // Writing the text that the control shows now does nothing at all, so
  // that an edit box keeps its caret and selection.
  void SetControlText(const std::string& text);
  // What the control shows now: a windowed one reads its window.
  virtual std::string ShownText() const { return FText; }
  // The accelerator of a caption: the character after a single '&', or 0.
  char Accelerator() const;

  // Hooks for the backend: the bounds or the text changed.
  virtual void BoundsChanged() {}
  virtual void TextChanged() {}

 private:
  TWinControl* FParent = nullptr;
  std::int32_t FLeft = 0;
  std::int32_t FTop = 0;
  std::int32_t FWidth = 0;
  std::int32_t FHeight = 0;
  std::string FText;

  friend class TWinControl;
};

// A control with a window of its own, which can take the focus.
class TWinControl : public TControl {
 public:
  using TControl::TControl;
  ~TWinControl() override;

  THandle Handle() const { return FHandle; }
  // The backend ties the control to its platform window, and unties it
  // (null) when the window goes.
  void SetHandle(THandle handle) { FHandle = handle; }
  bool HandleAllocated() const { return FHandle != nullptr; }
  // Creates the window now, and those of the children.
  void HandleNeeded();

  std::int32_t TabOrder() const { return FTabOrder; }
  void SetTabOrder(std::int32_t value) { FTabOrder = value; }
  virtual bool TabStop() const { return true; }

  const std::vector<TControl*>& Controls() const { return FControls; }
  // The form that this control is on, or null.
  class TForm* ParentForm() const;
  // The children that take the focus, in tab order.
  std::vector<TWinControl*> TabList() const;

  // The focus goes to the window.
  void SetFocus();
  // The window has the focus.
  bool Focused() const;
  // The window is there, shown and enabled.
  bool CanFocus() const;
  // Called by the backend when the control has got the focus: its form
  // remembers it, to give it back when the form is activated again.
  void Entered(TFocusCause cause);

  // The text of the window itself: what the user may have typed.
  std::string WindowText() const { return FHandle ? HandleText() : ControlText(); }

  const TPropertyInfo* FindProperty(std::string_view name) const override;

 protected:
  // Makes the platform's window for this control; a class that
  // has none raises an error naming the control.
  virtual void CreateWnd();
  // The parent's window, made now if need be, for a child's window to go
  // in; an error for a control with no parent.
  THandle ParentHandle() const;
  // Tells the platform which control each child label names, once
  // every child window exists.
  void LinkLabels();
  // Destroys the window, and with it those of the children.
  void DestroyHandle();
  // The window's own text.
  std::string HandleText() const;
  virtual void DoEnter(TFocusCause) {}
  // The control's own window has just been made, its children's not yet.
  virtual void WindowCreated() {}
  std::string ShownText() const override { return WindowText(); }
  void BoundsChanged() override;
  void TextChanged() override;

 private:
  THandle FHandle = nullptr;  // a child's window is destroyed with its parent's
  std::vector<TControl*> FControls;
  std::int32_t FTabOrder = -1;

  friend class TControl;
};

// Rounds value * multiplier / divisor to the nearest integer, halves away from zero.
std::int32_t ScaleValue(std::int32_t value, std::int32_t multiplier, std::int32_t divisor);
