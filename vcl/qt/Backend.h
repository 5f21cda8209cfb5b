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
class TTimer;

inline QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string FromQString(const QString& text) { return text.toUtf8().toStdString(); }

// The system's timer call, which a test build of a program may replace to
// make it fail. Returns the timer's id, or 0 when none can be had; null
// means the toolkit's own.
struct TTimerService {
  int (*Start)(QObject& receiver, int milliseconds) = nullptr;
};
extern TTimerService TimerService;

// Gives the backend's free functions the library's private state.
struct TBackend {
  // Ties a control to its widget, both ways; the control forgets the widget
  // when the toolkit destroys it.
  static void SetHandle(TWinControl& control, QWidget* widget);
  // A child control's widget, made in its parent's and placed at its bounds.
  static void AdoptChild(TWinControl& control, QWidget& widget);
  static QWidget* ParentWidget(TWinControl& control);
  static TForm* FormOf(const QWidget* widget);
  static void RememberFocus(TWinControl& control);
  // A key that the form answers before its focused control: true when it acted.
  static bool FormKey(const QWidget& focus, const QKeyEvent& key);
  // Events of a form's own widget: close, activation, the frame's size.
  static bool FormEvent(TForm& form, QEvent& event);
  static const QFont* FontOf(const TForm& form);
  static void Tick(TTimer& timer);
};

TWinControl* ControlOf(const QObject* widget);
QWidget* WidgetOf(const TWinControl& control);
