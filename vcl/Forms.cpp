/*
 * Finds a form's default button among the components it owns, and looks up the properties its
 * description may set, in its own table first and then in TControl's.
 */
#include "vcl/Forms.h"

#include "vcl/StdCtrls.h"

TButton* TForm::DefaultButton() const {
  for (TComponent* component : Components()) {
    auto* button = dynamic_cast<TButton*>(component);
    // The first match in order of creation wins; a later default button is not looked at.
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
