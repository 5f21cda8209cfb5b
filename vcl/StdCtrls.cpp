/*
 * Gives labels, edit boxes and buttons the properties that a description may set, each table
 * falling back on a base class. A label's FocusControl takes two steps: the name is kept while
 * properties are read, and Loaded turns it into a pointer.
 */
#include "vcl/StdCtrls.h"

#include "vcl/SysUtils.h"

const TPropertyInfo* TLabel::FindProperty(std::string_view name) const {
  static const TPropertyInfo properties[] = {
      StringProperty<&TLabel::SetCaption>("Caption"),
      IdentifierProperty<&TLabel::SetFocusControlName>("FocusControl"),
  };
  const TPropertyInfo* found = FindIn(properties, name);
  return found ? found : TControl::FindProperty(name);  // no TabOrder
}

// Waits for Loaded because the named control may stand later in the description than its label.
void TLabel::Loaded() {
  if (FFocusControlName.empty()) return;
  TComponent* owner = Owner();
  auto* control =
      owner ? dynamic_cast<TWinControl*>(owner->FindComponent(FFocusControlName)) : nullptr;
  // Null covers three cases: no owner, no component of that name, or one that is not a
  // TWinControl, such as another label.
  if (!control) {
    throw EConvertError("FocusControl of '" + Name() + "' names no control of its form: '" +
                        FFocusControlName + "'");
  }
  FFocusControl = control;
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
