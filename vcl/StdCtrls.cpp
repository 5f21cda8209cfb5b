#include "vcl/StdCtrls.h"

const TPropertyInfo* TLabel::FindProperty(std::string_view name) const {
  static const TPropertyInfo properties[] = {
      StringProperty<&TLabel::SetCaption>("Caption"),
  };
  const TPropertyInfo* found = FindIn(properties, name);
  return found ? found : TControl::FindProperty(name);  // no TabOrder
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
