#pragma once

// The Qt backend's own declarations. Only files of this folder include it.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtWidgets/QWidget>
#include <string>
#include <string_view>

class QKeyEvent;
class TWinControl;
class TForm;

inline QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string FromQString(const QString& text) { return text.toUtf8().toStdString(); }

// Ties a control to its widget, both ways; the control forgets the widget
// when the toolkit destroys it.
void TieWidget(TWinControl& control, QWidget* widget);

TWinControl* ControlOf(const QObject* widget);
QWidget* WidgetOf(const TWinControl& control);
// A child control's widget, made in its parent's and placed at its bounds.
void AdoptChild(TWinControl& control, QWidget& widget);
// Places a shown form's window at the form's bounds, frame included.
void PlaceForm(TForm& form);
// A key that the form answers before its focused control: true when it acted.
bool IsFormKey(const QWidget& focus, const QKeyEvent& key);
