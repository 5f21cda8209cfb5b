#include "vcl/core/StdCtrls.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPen>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include "vcl/core/Backend.h"
#include "vcl/core/Forms.h"
#include "vcl/qt/Backend.h"

namespace {

class TButtonWidget final : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  // The style draws the default button alike with and without the focus,
  // and some hide focus until the keyboard is used: the focused button gets
  // a dotted rectangle inside its edge, always.
  void paintEvent(QPaintEvent* event) override {
    QPushButton::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::ButtonText), 1, Qt::DotLine));
    painter.drawRect(rect().adjusted(4, 4, -5, -5));
  }

  // Enter is the form's to answer, which clicks the default button only
  // with no Shift, Ctrl or Alt: the focused button does not click on it by
  // itself.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      event->ignore();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
};

}  // namespace

namespace Backend {

void CreateLabelWindow(TLabel& control, THandle parent) {
  auto* label = new QLabel(ToQString(control.Caption()), static_cast<QWidget*>(parent));
  label->setFocusPolicy(Qt::NoFocus);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  AdoptChild(control, *label);
}

std::int32_t CaptionWidth(const TLabel& label) {
  return static_cast<const QLabel*>(static_cast<const QWidget*>(label.Handle()))
      ->sizeHint()
      .width();
}

void CreateEditWindow(TEdit& control, THandle parent) {
  auto* edit = new QLineEdit(ToQString(control.WindowText()), static_cast<QWidget*>(parent));
  edit->setCursorPosition(0);
  AdoptChild(control, *edit);
}

void SelectAll(TEdit& control) {
  if (auto* edit = qobject_cast<QLineEdit*>(static_cast<QWidget*>(control.Handle()))) {
    edit->selectAll();
  }
}

void CreateButtonWindow(TButton& control, THandle parent) {
  // The caption's accelerator stays the button's shortcut, which screen
  // readers tell; the form answers the key itself (the toolkit's shortcuts
  // never fire: see the application's event filter).
  auto* button = new TButtonWidget(ToQString(control.Caption()), static_cast<QWidget*>(parent));
  button->setAutoDefault(false);
  button->setDefault(control.Default());
  QObject::connect(button, &QAbstractButton::clicked, button,
                   [&control] { Application->Guard([&control] { control.Click(); }); });
  AdoptChild(control, *button);
}

}  // namespace Backend
