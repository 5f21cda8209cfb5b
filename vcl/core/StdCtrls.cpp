/*
 * Joins labels, edit boxes and buttons to form descriptions on one side and to the backend on the
 * other. A property name is looked up in the class's own table first, then in a base class's.
 * Windows, caption widths and selections are left to Backend's functions, which each platform
 * defines for itself.
 */
#include "vcl/core/StdCtrls.h"

#include "vcl/core/Backend.h"
#include "vcl/core/SysUtils.h"

const TPropertyInfo* TLabel::FindProperty(std::string_view name) const {
  static const TPropertyInfo properties[] = {
      StringProperty<&TLabel::SetCaption>("Caption"),
      ReferenceProperty<&TLabel::SetFocusControlComponent>("FocusControl"),
      BooleanProperty<&TLabel::SetAutoSize>("AutoSize"),
  };
  const TPropertyInfo* found = FindIn(properties, name);
  return found ? found : TControl::FindProperty(name);  // no TabOrder
}

void TLabel::AdjustSize() {
  // With no window there is nothing to measure in yet; WindowCreated calls this again for a
  // caption set earlier.
  if (!FAutoSize || !HandleAllocated()) return;
  // Only ever widens: at 6 pixels a character "Dice#1" needs 36, so a width of 30 becomes 36 and
  // one of 50 stays.
  if (const std::int32_t needed = CaptionWidth(); needed > Width()) SetWidth(needed);
}

void TLabel::SetFocusControlComponent(TComponent* component) {
  // Null for a component without a window, which is refused before FFocusControl changes;
  // component itself must not be null.
  auto* control = dynamic_cast<TWinControl*>(component);
  if (!control) throw EConvertError("'" + component->Name() + "' is no windowed control");
  FFocusControl = control;
}

void TEdit::DoEnter(TFocusCause cause) {
  // A click places the caret; a popup menu gives the focus back as it was.
  if (cause == TFocusCause::Keyboard) SelectAll();
}

const TPropertyInfo* TEdit::FindProperty(std::string_view name) const {
  static const TPropertyInfo properties[] = {
      StringProperty<&TEdit::SetText>("Text"),
  };
  const TPropertyInfo* found = FindIn(properties, name);
  return found ? found : TWinControl::FindProperty(name);
}

const TPropertyInfo* TButton::FindProperty(std::string_view name) const {
  static const TPropertyInfo properties[] = {
      StringProperty<&TButton::SetCaption>("Caption"),
      BooleanProperty<&TButton::SetDefault>("Default"),
      EventProperty<&TButton::SetOnClick>("OnClick"),
  };
  const TPropertyInfo* found = FindIn(properties, name);
  return found ? found : TWinControl::FindProperty(name);
}

void TLabel::CreateWnd() { Backend::CreateLabelWindow(*this, ParentHandle()); }
std::int32_t TLabel::CaptionWidth() const { return Backend::CaptionWidth(*this); }
void TEdit::CreateWnd() { Backend::CreateEditWindow(*this, ParentHandle()); }
void TEdit::SelectAll() { Backend::SelectAll(*this); }
void TButton::CreateWnd() { Backend::CreateButtonWindow(*this, ParentHandle()); }
