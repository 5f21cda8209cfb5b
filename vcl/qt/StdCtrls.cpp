#include "vcl/StdCtrls.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include "vcl/Forms.h"
#include "vcl/qt/Backend.h"

void TLabel::CreateWnd() {
  auto* label = new QLabel(ToQString(Caption()), static_cast<QWidget*>(ParentHandle()));
  label->setFocusPolicy(Qt::NoFocus);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  AdoptChild(*this, *label);
  // A label grows to show its whole caption in this desktop's font, which may
  // be wider than the one it was laid out with.
  if (const int needed = label->sizeHint().width(); needed > Width()) SetWidth(needed);
}

void TEdit::CreateWnd() {
  auto* edit = new QLineEdit(ToQString(WindowText()), static_cast<QWidget*>(ParentHandle()));
  edit->setCursorPosition(0);
  AdoptChild(*this, *edit);
}

void TEdit::SelectAll() {
  if (auto* edit = qobject_cast<QLineEdit*>(static_cast<QWidget*>(Handle()))) edit->selectAll();
}

void TButton::CreateWnd() {
  auto* button = new QPushButton(ToQString(Caption()), static_cast<QWidget*>(ParentHandle()));
  // Enter and accelerators are the form's to answer, from any of its controls.
  button->setShortcut(QKeySequence());
  button->setAutoDefault(false);
  button->setDefault(Default());
  QObject::connect(button, &QAbstractButton::clicked, button,
                   [this] { Application->Guard([this] { Click(); }); });
  AdoptChild(*this, *button);
}
