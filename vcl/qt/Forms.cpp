#include "vcl/Forms.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "vcl/StdCtrls.h"
#include "vcl/qt/Backend.h"

namespace {

// A form's top-level widget: it hands its events to the form first.
class TFormWidget final : public QWidget {
 public:
  explicit TFormWidget(TForm& form) : QWidget(nullptr, Qt::Window), FForm(form) {}

  // The frame that the window manager drew when the outer size was last set.
  QSize FrameApplied;

 protected:
  bool event(QEvent* event) override {
    bool handled = true;  // one that failed goes no further
    Application->Guard([&] { handled = TBackend::FormEvent(FForm, *event); });
    return handled || QWidget::event(event);
  }

 private:
  TForm& FForm;
};

// The outer size is the form's, frame included; the frame is known only once
// a window manager has drawn one (without one there is none).
void PlaceFrame(const TForm& form, TFormWidget& widget) {
  const QSize frame = widget.frameGeometry().size() - widget.geometry().size();
  if (frame == widget.FrameApplied) return;
  widget.FrameApplied = frame;
  widget.resize(std::max(1, form.Width() - frame.width()),
                std::max(1, form.Height() - frame.height()));
  widget.move(form.Left(), form.Top());
}

}  // namespace

const QFont* TBackend::FontOf(const TForm& form) {
  return static_cast<const QFont*>(form.FFontHandle.get());
}

std::int32_t TForm::CreateScreenFont() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const auto dpi =
      static_cast<std::int32_t>(std::lround(screen ? screen->logicalDotsPerInchY() : 96.0));
  auto* font = new QFont(ToQString(FFont.Name()));
  FFontHandle = TOwnedHandle(font, [](void* handle) { delete static_cast<QFont*>(handle); });
  font->setPixelSize(std::max(1, std::abs(ScaleValue(FFont.Height(), dpi, FPixelsPerInch))));
  font->setBold(FFont.Bold());
  font->setItalic(FFont.Italic());
  font->setUnderline(FFont.Underline());
  font->setStrikeOut(FFont.StrikeOut());
  return QFontMetrics(*font).height();
}

void TForm::CreateWnd() {
  auto* widget = new TFormWidget(*this);
  TBackend::SetHandle(*this, widget);
  widget->setWindowTitle(ToQString(Caption()));
  if (const QFont* font = TBackend::FontOf(*this)) widget->setFont(*font);
  widget->move(Left(), Top());
  widget->resize(Width(), Height());
}

void TForm::Show() {
  HandleNeeded();
  QWidget* widget = WidgetOf(*this);
  widget->show();
  widget->raise();
  widget->activateWindow();
}

void TForm::Close() {
  if (Application->MainForm() == this) {
    Application->Terminate();
  } else if (QWidget* widget = WidgetOf(*this)) {
    widget->hide();
  }
}

bool TBackend::FormEvent(TForm& form, QEvent& event) {
  auto* widget = static_cast<TFormWidget*>(WidgetOf(form));
  if (!widget) return false;
  switch (event.type()) {
    case QEvent::Close:
      // Closing is the form's decision: the main form ends the program.
      event.ignore();
      form.Close();
      return true;
    case QEvent::WindowActivate: {
      // Focus to the control that had it last, or to the first one.
      if (TWinControl* target = form.FocusTarget(); target && !target->Focused()) {
        WidgetOf(*target)->setFocus(Qt::ActiveWindowFocusReason);
      }
      return false;
    }
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
      if (widget->isVisible()) PlaceFrame(form, *widget);
      return false;
    default:
      return false;
  }
}

bool TBackend::FormKey(const QWidget& focus, const QKeyEvent& key) {
  TForm* form = FormOf(&focus);
  if (!form || !form->HandleAllocated()) return false;
  const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
  const bool shift = modifiers & Qt::ShiftModifier;
  const bool control = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
  const bool alt = modifiers & Qt::AltModifier;

  switch (key.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      if (control || alt) return false;
      form->SelectNext(ControlOf(&focus), key.key() == Qt::Key_Tab && !shift);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return !shift && !control && !alt && form->ClickDefaultButton();
    default:
      break;
  }
  // Letters come as their capital, whether Shift is down or not.
  if (control || key.key() > 0x7F) return false;
  // A bare letter is an accelerator only where no text is typed.
  if (!alt && focus.testAttribute(Qt::WA_InputMethodEnabled)) return false;
  return form->Accelerate(static_cast<char32_t>(key.key()));
}
