#include "vcl/core/Forms.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "vcl/core/Backend.h"
#include "vcl/core/StdCtrls.h"
#include "vcl/qt/Backend.h"

namespace {

// A notice of a form's to assistive technology: a screen reader speaks its
// name as it is shown. It draws nothing and never takes the focus.
class TNoticeWidget final : public QWidget {
 public:
  explicit TNoticeWidget(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 0, 0);
  }
};

// A form's top-level widget: it hands its events to the form first.
class TFormWidget final : public QWidget {
 public:
  explicit TFormWidget(TForm& form) : QWidget(nullptr, Qt::Window), FForm(form) {}

  // The outer size is the form's, frame included; the frame is known only
  // once a window manager has drawn one (without one there is none). The
  // window is placed so once, and again only when the program sets the
  // form's bounds: never against what the manager or the user chose since
  // (maximized, full screen, moved or resized by hand).
  void Place() {
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) {
      return;
    }
    const QSize frame = frameGeometry().size() - geometry().size();
    FFrameApplied = frame;
    if (!frame.isNull()) FPlacePending = false;
    const QRect box = Wanted();
    resize(std::max(1, box.width() - frame.width()), std::max(1, box.height() - frame.height()));
    move(box.topLeft());
  }

  // The form's bounds from the primary monitor's corner, as on Windows, and
  // moved in, never larger, where they would not fit inside that monitor's
  // work area.
  QRect Wanted() const {
    QRect box(FForm.Left(), FForm.Top(), FForm.Width(), FForm.Height());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      box.translate(screen->geometry().topLeft());
      box.setSize(box.size().boundedTo(area.size()));
      box.moveLeft(std::max(area.left(), std::min(box.left(), area.right() + 1 - box.width())));
      box.moveTop(std::max(area.top(), std::min(box.top(), area.bottom() + 1 - box.height())));
    }
    return box;
  }

  void PlaceAgain() {
    FPlacePending = true;
    if (isVisible()) Place();
  }

  // Shown again for each text, which is what a screen reader speaks.
  void Announce(const QString& text) {
    if (!FNotice) FNotice = new TNoticeWidget(this);
    FNotice->hide();
    FNotice->setAccessibleName(text);
    FNotice->show();
  }

 protected:
  bool event(QEvent* event) override {
    bool handled = true;  // one that failed goes no further
    Application->Guard([&] { handled = FormEvent(*event); });
    return handled || QWidget::event(event);
  }

 private:
  bool FormEvent(QEvent& event);

  TForm& FForm;
  TNoticeWidget* FNotice = nullptr;  // a child, destroyed with the window
  bool FPlacePending = true;
  // The frame that the window manager had drawn when the window was placed.
  QSize FFrameApplied;
};

// The US layout's letter or digit on a key, by its XKB key code (the
// kernel's code plus 8, on X11 and Wayland alike); 0 for any other key.
char32_t EngravedLetter(quint32 code) {
  static constexpr struct {
    quint32 First;
    std::string_view Keys;
  } rows[] = {{10, "1234567890"}, {24, "QWERTYUIOP"}, {38, "ASDFGHJKL"}, {52, "ZXCVBNM"}};
  for (const auto& row : rows) {
    if (code >= row.First && code - row.First < row.Keys.size()) {
      return static_cast<unsigned char>(row.Keys[code - row.First]);
    }
  }
  return 0;
}

// A plain top-level widget is a "filler" to assistive technology; a form is
// a frame, as desktops call a window with a title, and its notice a notification.
QAccessibleInterface* FormAccessible(const QString&, QObject* object) {
  if (auto* widget = dynamic_cast<TFormWidget*>(object)) {
    return new QAccessibleWidget(widget, QAccessible::Window);
  }
  if (auto* notice = dynamic_cast<TNoticeWidget*>(object)) {
    return new QAccessibleWidget(notice, QAccessible::Notification);
  }
  return nullptr;
}

// X11 and XKB alike hold AltGr (ISO_Level3_Shift) as the fifth modifier.
constexpr quint32 LevelThreeMask = 0x80;

bool LevelThree(const QKeyEvent& event) { return event.nativeModifiers() & LevelThreeMask; }

// The screen's dpi for the form's font. Without the toolkit's own dpi
// scaling, a screen's scale factor (QT_SCREEN_SCALE_FACTORS) divides the dpi
// that the toolkit reports while it scales the window as a whole, as the
// global factor (QT_SCALE_FACTOR) does without dividing it: undone, the
// contents scale with the window alike under either.
double ScreenDpi(const QScreen& screen) {
  double dpi = screen.logicalDotsPerInchY();
  if (qEnvironmentVariableIntValue("QT_ENABLE_HIGHDPI_SCALING") != 0) return dpi;
  bool valid = false;
  double global = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&valid);
  if (!valid || global <= 0) global = 1;
  return dpi * screen.devicePixelRatio() / global;
}

}  // namespace

namespace Backend {

TScreenFont CreateScreenFont(TForm& form) {
  const TFont& description = form.Font();
  const QScreen* screen = QGuiApplication::primaryScreen();
  const auto dpi = static_cast<std::int32_t>(std::lround(screen ? ScreenDpi(*screen) : 96.0));
  auto* font = new QFont(ToQString(description.Name()));
  TScreenFont made{TOwnedHandle(font, [](void* handle) { delete static_cast<QFont*>(handle); })};
  font->setPixelSize(
      std::max(1, std::abs(ScaleValue(description.Height(), dpi, form.PixelsPerInch()))));
  font->setBold(description.Bold());
  font->setItalic(description.Italic());
  font->setUnderline(description.Underline());
  font->setStrikeOut(description.StrikeOut());
  made.TextHeight = QFontMetrics(*font).height();
  return made;
}

void CreateFormWindow(TForm& form) {
  static const bool factoryInstalled = (QAccessible::installFactory(FormAccessible), true);
  (void)factoryInstalled;
  auto* widget = new TFormWidget(form);
  TieWidget(form, widget);
  widget->setWindowTitle(ToQString(form.Caption()));
  if (auto* font = static_cast<const QFont*>(form.FontHandle())) widget->setFont(*font);
  // Where it goes before it is shown: a window manager frames it there, and
  // it is placed again once the frame is known.
  const QRect box = widget->Wanted();
  widget->move(box.topLeft());
  widget->resize(box.size());
}

void ShowForm(TForm& form) {
  form.HandleNeeded();
  QWidget* widget = WidgetOf(form);
  widget->show();
  widget->raise();
  widget->activateWindow();
}

void Announce(TForm& form, const std::string& text) {
  if (auto* widget = dynamic_cast<TFormWidget*>(WidgetOf(form))) widget->Announce(ToQString(text));
}

void HideForm(TForm& form) {
  if (QWidget* widget = WidgetOf(form)) widget->hide();
}

}  // namespace Backend

void PlaceForm(TForm& form) {
  if (auto* widget = dynamic_cast<TFormWidget*>(WidgetOf(form))) widget->PlaceAgain();
}

bool TFormWidget::FormEvent(QEvent& event) {
  switch (event.type()) {
    case QEvent::Close:
      // Closing is the form's decision: the main form ends the program.
      event.ignore();
      FForm.Close();
      return true;
    case QEvent::WindowActivate: {
      // Focus to the control that had it last, or to the first one.
      if (TWinControl* target = FForm.FocusTarget(); target && !target->Focused()) {
        WidgetOf(*target)->setFocus(Qt::ActiveWindowFocusReason);
      }
      return false;
    }
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
      // The frame comes a little after the window is shown.
      if (FPlacePending && isVisible() &&
          frameGeometry().size() - geometry().size() != FFrameApplied) {
        Place();
      }
      return false;
    default:
      return false;
  }
}

bool IsFormKey(const QWidget& focus, const QKeyEvent& event) {
  auto* form = dynamic_cast<TForm*>(ControlOf(focus.window()));
  if (!form || !form->HandleAllocated()) return false;
  const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
  TKeyPress key;
  key.Shift = modifiers & Qt::ShiftModifier;
  key.Ctrl = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
  key.Alt = modifiers & Qt::AltModifier;
  switch (event.key()) {
    case Qt::Key_Backtab:  // Shift+Tab, as the toolkit names it
      key.Shift = true;
      [[fallthrough]];
    case Qt::Key_Tab:
      key.Kind = TKeyPress::Tab;
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      key.Kind = TKeyPress::Enter;
      break;
    default:
      // Letters come as their capital, whether Shift is down or not; what
      // AltGr makes of a key is not the key's own letter.
      key.Kind = TKeyPress::Character;
      if (event.key() < Qt::Key_Escape) key.Char = static_cast<char32_t>(event.key());
      if (!LevelThree(event)) key.KeyLetter = EngravedLetter(event.nativeScanCode());
      if (!key.Char) return false;
  }
  if (form->KeyPress(key, ControlOf(&focus), focus.testAttribute(Qt::WA_InputMethodEnabled))) {
    return true;
  }
  // An Alt chord types nothing, as the Windows programs have it: the box
  // would take Alt+D as a "d".
  return key.Alt && !event.text().isEmpty();
}
