/*
 * Carries out control operations on Qt widgets. The control's handle is the widget pointer, and a
 * property on the widget leads back to the control, so either side finds the other. Both links are
 * made once, when the widget is tied to its control, and the Backend functions rely on them
 * afterwards. Text goes by the widget's real class, with the window title for whatever is no edit,
 * label or button.
 */
#include "vcl/core/Controls.h"

#include <QtCore/QVariant>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include "vcl/core/Backend.h"
#include "vcl/core/Forms.h"
#include "vcl/core/StdCtrls.h"
#include "vcl/qt/Backend.h"

namespace {

constexpr char ControlProperty[] = "vcl.control";

}  // namespace

TWinControl* ControlOf(const QObject* widget) {
  if (!widget) return nullptr;
  // An object that was never tied lacks the property, and the empty QVariant gives a null pointer.
  return static_cast<TWinControl*>(widget->property(ControlProperty).value<void*>());
}

QWidget* WidgetOf(const TWinControl& control) { return static_cast<QWidget*>(control.Handle()); }

// A null widget only clears the handle.
void TieWidget(TWinControl& control, QWidget* widget) {
  control.SetHandle(widget);
  if (!widget) return;
  widget->setProperty(ControlProperty, QVariant::fromValue(static_cast<void*>(&control)));
  // The lambda keeps a reference, so the control must still exist when its widget is destroyed.
  QObject::connect(widget, &QObject::destroyed, [&control] { control.SetHandle(nullptr); });
}

void AdoptChild(TWinControl& control, QWidget& widget) {
  // Tied first, so that events sent while the widget is placed and shown already find the control.
  TieWidget(control, &widget);
  widget.setGeometry(control.Left(), control.Top(), control.Width(), control.Height());
  widget.show();  // with its parent, or now when the parent is already shown
}

// A label names the control that it labels for screen readers: its buddy.
// The toolkit's own focus chain follows ours, for whoever walks it.
namespace Backend {

void LinkLabels(TWinControl& parent) {
  for (TControl* child : parent.Controls()) {
    auto* label = dynamic_cast<TLabel*>(child);
    if (!label || !label->HandleAllocated() || !label->FocusControl()) continue;
    if (auto* widget = qobject_cast<QLabel*>(WidgetOf(*label))) {
      widget->setBuddy(WidgetOf(*label->FocusControl()));
    }
  }
  // Each neighbouring pair is chained in turn: A, B, C gives A to B, then B to C. A pair with a
  // widget missing is skipped.
  const std::vector<TWinControl*> list = parent.TabList();
  for (std::size_t i = 1; i < list.size(); ++i) {
    QWidget* before = WidgetOf(*list[i - 1]);
    QWidget* after = WidgetOf(*list[i]);
    if (before && after) QWidget::setTabOrder(before, after);
  }
}

// A control without a widget is fine, as deleting null does nothing. Child widgets go too, each
// clearing its own control's handle.
void DestroyWindow(TWinControl& control) {
  delete WidgetOf(control);  // unties the control on the way
}

void PlaceWindow(TWinControl& control) {
  QWidget* widget = WidgetOf(control);
  if (!widget) return;
  if (widget->isWindow()) {
    if (auto* form = dynamic_cast<TForm*>(&control)) PlaceForm(*form);  // frame included
    return;
  }
  // A child's geometry is relative to its parent widget and has no frame.
  widget->setGeometry(control.Left(), control.Top(), control.Width(), control.Height());
}

void SetText(TWinControl& control, const std::string& text) {
  QWidget* widget = WidgetOf(control);
  if (!widget) return;
  const QString value = ToQString(text);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setText(value);
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(value);
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(value);  // its accelerator, which the form answers, the shortcut
  } else {
    widget->setWindowTitle(value);
  }
}

void SetFocus(TWinControl& control) {
  if (QWidget* widget = WidgetOf(control)) widget->setFocus(Qt::OtherFocusReason);
}

bool CanFocus(const TWinControl& control) {
  QWidget* widget = WidgetOf(control);
  // Qt counts the ancestors in both tests, so a control on a hidden or disabled form cannot take
  // the focus.
  return widget && widget->isEnabled() && widget->isVisible();
}

bool Focused(const TWinControl& control) {
  QWidget* widget = WidgetOf(control);
  return widget && widget->hasFocus();
}

std::string WindowText(const TWinControl& control) {
  QWidget* widget = WidgetOf(control);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return FromQString(edit->text());
  if (auto* label = qobject_cast<QLabel*>(widget)) return FromQString(label->text());
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return FromQString(button->text());
  return FromQString(widget->windowTitle());
}

}  // namespace Backend
