#include <sys/stat.h>
#include <unistd.h>

#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtGui/QFocusEvent>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "vcl/core/Backend.h"
#include "vcl/core/Forms.h"
#include "vcl/core/SysUtils.h"
#include "vcl/qt/Backend.h"

namespace {

// The toolkit keeps references to these for the application's whole life.
int ArgumentCount = 1;
std::string ProgramPath;
char* Arguments[] = {nullptr, nullptr};

TFocusCause CauseOf(Qt::FocusReason reason) {
  switch (reason) {
    case Qt::MouseFocusReason:
      return TFocusCause::Mouse;
    case Qt::PopupFocusReason:
      return TFocusCause::Popup;
    default:
      return TFocusCause::Keyboard;
  }
}

// The window's pictures, PNG, through the toolkit's own reader of that
// format: naming it spares the scan of the image format plugins that
// guessing would make. The larger ones are for the desktop, which takes
// them from the installed icon theme.
QIcon WindowIcon() {
  QIcon icon;
  for (const char* size : {"16", "32", "48"}) {
    QFile file(QStringLiteral(":/MAINICON/%1.png").arg(QLatin1String(size)));
    QImage image;
    if (file.open(QIODevice::ReadOnly) && image.loadFromData(file.readAll(), "PNG"))
      icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

// Sees every event before its widget does: the forms' keys, and the focus
// of controls.
class TEventFilter final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // An event whose handler failed has been acted on: it goes no further
    // (a key that raised an error must not press on after the error box).
    bool handled = true;
    Application->Guard([&] { handled = Filter(watched, *event); });
    return handled;
  }

 private:
  static bool Filter(QObject* watched, QEvent& event) {
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event.type()) {
      case QEvent::KeyPress: {
        // Once, at the focused widget: not again as the key goes up to its parents.
        QWidget* focus = QApplication::focusWidget();
        if (focus && focus != widget) return false;
        return IsFormKey(*widget, static_cast<QKeyEvent&>(event));
      }
      case QEvent::ShortcutOverride:
        // Taken here, every key goes on as a key press, to the form's rules
        // above: no shortcut of the toolkit's acts (a button's would click
        // it by itself, around the form).
        event.accept();
        return true;
      case QEvent::FocusIn:
        if (TWinControl* control = ControlOf(widget)) {
          control->Entered(CauseOf(static_cast<QFocusEvent&>(event).reason()));
        }
        return false;
      default:
        return false;
    }
  }
};

void DestroyToolkit(void* application) { delete static_cast<QApplication*>(application); }

// While the toolkit starts, its messages are held back: with no display or
// an unknown platform it ends the process with abort(), after advice meant
// for a broken installation. That becomes one line naming what is missing,
// and exit code 1.
struct THeldMessage {
  QtMsgType Type;
  std::string Category;
  QString Text;
};
std::vector<THeldMessage> HeldMessages;

std::string Variable(const char* name) { return qEnvironmentVariable(name).toStdString(); }

std::string NoDisplayLine() {
  const std::string program = std::filesystem::path(ProgramPath).filename().string();
  std::string platform = Variable("QT_QPA_PLATFORM");
  platform = platform.substr(0, platform.find(';'));
  const bool wayland = platform == "wayland" || platform.starts_with("wayland-");
  for (const THeldMessage& held : HeldMessages) {
    if (!held.Text.contains(QLatin1String("Could not find the Qt platform plugin"))) continue;
    // Debian ships the toolkit's Wayland platform apart from the rest.
    if (wayland) {
      return program + ": Wayland support is missing: install the package qt6-wayland";
    }
    return program + ": unknown display platform '" + platform + "' (QT_QPA_PLATFORM)";
  }
  if (wayland) {
    const std::string display = Variable("WAYLAND_DISPLAY");
    return program + ": cannot open the Wayland display '" +
           (display.empty() ? "wayland-0" : display) + "'";
  }
  if (platform.empty() || platform == "xcb") {
    const std::string display = Variable("DISPLAY");
    if (display.empty() && Variable("WAYLAND_DISPLAY").empty()) {
      return program + ": no display to open: neither DISPLAY nor WAYLAND_DISPLAY is set";
    }
    return program + ": cannot open display '" + display + "'";
  }
  return program + ": cannot start the display platform '" + platform + "'";
}

// The user's bus at its standard place, which D-Bus finds without an address.
bool HasUserBus() {
  const std::string runtime = Variable("XDG_RUNTIME_DIR");
  std::error_code error;
  return !runtime.empty() &&
         std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", error);
}

// The toolkit's advice about a runtime folder that the program does not use.
bool AboutRuntimeFolder(const QString& text) {
  return text.startsWith(QLatin1String("QStandardPaths: "));
}

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    HeldMessages.push_back({type, context.category ? context.category : "", text});
    return;
  }
  const std::string line = NoDisplayLine() + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  std::_Exit(EXIT_FAILURE);  // no abort, no core dump, nothing half-made to tidy
}

// When its display connection breaks (the server ended, xkill, a window
// manager's Kill, the compositor gone) the toolkit says so and ends the
// process, on X11 with exit(1), whose handlers would destroy the form's
// widgets under a toolkit that is going down. One line of ours instead, and
// nothing is torn down.
std::string DisplayGoneLine;
bool LoopRunning = false;

// The Wayland platform reads its connection on a thread of its own, so the
// main thread and that one may both find it broken: one line, whoever is first.
std::atomic_flag DisplayGoneSaid;

[[noreturn]] void EndWithTheDisplay() {
  if (!DisplayGoneSaid.test_and_set()) {
    std::fputs(DisplayGoneLine.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
  }
  for (;;) pause();  // the first one is ending the process
}

// The loop never ends by exit() otherwise, whatever the toolkit's words.
void EndIfTheLoopRuns() {
  if (LoopRunning) EndWithTheDisplay();
}

QtMessageHandler ToolkitHandler = nullptr;

void PassMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.startsWith(QLatin1String("The X11 connection broke")) ||
      text.startsWith(QLatin1String("The Wayland connection"))) {
    EndWithTheDisplay();  // which the toolkit does next, its own way
  }
  if (AboutRuntimeFolder(text)) return;  // none of the user's concern
  ToolkitHandler(type, context, text);
}

std::string DisplayName() {
  if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    const std::string display = Variable("WAYLAND_DISPLAY");
    return display.empty() ? "wayland-0" : display;
  }
  return Variable("DISPLAY");
}

// A runtime folder that the toolkit takes as it is: a directory of the
// user's own that nobody else may enter.
bool HasRuntimeFolder() {
  const std::string runtime = Variable("XDG_RUNTIME_DIR");
  struct stat info {};
  return !runtime.empty() && lstat(runtime.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == geteuid() && (info.st_mode & 07777) == 0700;
}

}  // namespace

namespace Backend {

std::string ExecutablePath() {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string("Dice") : path.string();
}

std::string ResourceText(std::string_view name) {
  QFile file(":/" + ToQString(name));
  if (!file.open(QIODevice::ReadOnly))
    throw Exception("Resource " + std::string(name) + " not found");
  const QByteArray data = file.readAll();
  return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

void Initialize(TApplication& application) {
  ProgramPath = ExecutablePath();
  Arguments[0] = ProgramPath.data();
  // The layout scales by the text height at the screen's dpi, the form's
  // own size not, as on Windows: the toolkit must not scale it all again.
  if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING")) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  }
  // With no session bus the toolkit would launch one of its own, under
  // $HOME and outliving the program; there is nothing on it for a program
  // that has no bus to begin with (screen readers need one anyway). D-Bus
  // launches none for the address "disabled:".
  if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS") && !HasUserBus()) {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
  }
  // The program saves nothing for a session to restore: it talks to no
  // session manager, which could stall its start for as long as the
  // manager's socket leaves it waiting.
  qunsetenv("SESSION_MANAGER");
  // With only a Wayland display named, that is the one to open.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && Variable("DISPLAY").empty() &&
      !Variable("WAYLAND_DISPLAY").empty()) {
    qputenv("QT_QPA_PLATFORM", "wayland");
  }
  // Without a usable runtime folder the toolkit makes one, under the folder
  // for temporary files, and leaves it behind; the program needs none. A
  // runtime folder named but missing is none, and while the toolkit starts
  // the temporary folder is a file, in which nothing can be made.
  const bool runtimeFolder = HasRuntimeFolder();
  const QByteArray temporary = qgetenv("TMPDIR");
  const bool temporarySet = qEnvironmentVariableIsSet("TMPDIR");
  if (!runtimeFolder) {
    struct stat info {};
    if (lstat(Variable("XDG_RUNTIME_DIR").c_str(), &info) != 0) qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", "/dev/null");
  }
  const QtMessageHandler previous = qInstallMessageHandler(HoldMessage);
  auto* toolkit = new QApplication(ArgumentCount, Arguments);
  qInstallMessageHandler(previous);
  if (!runtimeFolder) {
    if (temporarySet) {
      qputenv("TMPDIR", temporary);
    } else {
      qunsetenv("TMPDIR");
    }
  }
  // The toolkit draws into images of the screen's own format, and has none
  // for a palette of 256 colours or fewer: its first paint would crash.
  if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->depth() < 15) {
    const std::string line = std::filesystem::path(ProgramPath).filename().string() +
                             ": the display '" + DisplayName() + "' has " +
                             std::to_string(screen->depth()) +
                             "-bit colour; the program needs 15 bits or more\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
  }
  for (const THeldMessage& held : HeldMessages) {
    if (AboutRuntimeFolder(held.Text)) continue;
    const QMessageLogContext context(nullptr, 0, nullptr, held.Category.c_str());
    if (previous) {
      previous(held.Type, context, held.Text);
    } else {
      qt_message_output(held.Type, context, held.Text);
    }
  }
  HeldMessages.clear();
  ToolkitHandler = qInstallMessageHandler(PassMessage);
  DisplayGoneLine = std::filesystem::path(ProgramPath).filename().string() + ": the display '" +
                    DisplayName() + "' went away\n";
  std::atexit(EndIfTheLoopRuns);  // before the application object's own end
  application.SetHandle(TOwnedHandle(toolkit, DestroyToolkit));
  QApplication::setQuitOnLastWindowClosed(false);  // the main form's closing decides
  const QIcon icon = WindowIcon();
  if (!icon.isNull()) QApplication::setWindowIcon(icon);
  toolkit->installEventFilter(new TEventFilter(toolkit));
}

void Run(TApplication& application) {
  if (application.MainForm() && !application.Terminated()) {
    application.MainForm()->Show();
    LoopRunning = true;
    QApplication::exec();
    LoopRunning = false;
  }
  application.DestroyComponents();
  application.SetHandle({nullptr, nullptr});  // before the toolkit's own statics go at exit
}

void QuitLoop() { QCoreApplication::exit(0); }

// The desktop's keyboard is a real one.
bool OnScreenKeyboard() { return false; }

void Minimize(TApplication& application) {
  TForm* main = application.MainForm();
  if (QWidget* widget = main ? WidgetOf(*main) : nullptr) widget->showMinimized();
}

void Restore(TApplication& application) {
  TForm* main = application.MainForm();
  if (QWidget* widget = main ? WidgetOf(*main) : nullptr) {
    widget->showNormal();
    widget->activateWindow();
  }
}

void ErrorBox(TApplication& application, const std::string& text) noexcept {
  try {
    TForm* main = application.MainForm();
    QWidget* owner = main ? WidgetOf(*main) : nullptr;
    if (owner && !owner->isVisible()) owner = nullptr;
    QMessageBox box(QMessageBox::Critical, ToQString(application.Title()), ToQString(text),
                    QMessageBox::Ok, owner);
    // Without a window manager nobody else gives the box the keyboard.
    QTimer::singleShot(0, &box, [&box] { box.activateWindow(); });
    box.exec();
  } catch (...) {
    // Nothing is left to show it with.
  }
}

}  // namespace Backend
