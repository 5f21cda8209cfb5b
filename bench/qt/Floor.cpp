// The native floor of the benchmarks: the least that Qt Widgets needs for the
// program's window, no class library. The same top-level window at the same
// place and size, the same font request, and two edit boxes and a default
// button at the program's places, so that start-up and memory compare like
// with like. It rolls nothing: only start-up and memory are measured here.
#include <QtGui/QFont>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget form(nullptr, Qt::Window);
  form.setWindowTitle("Form1");
  QFont font("MS Sans Serif");
  font.setPixelSize(11);
  form.setFont(font);
  form.move(200, 104);
  form.resize(457, 325);

  QLineEdit die1("Die1", &form);
  die1.setGeometry(64, 16, 121, 21);
  die1.setCursorPosition(0);
  QLineEdit die2("Die2", &form);
  die2.setGeometry(64, 48, 121, 21);
  die2.setCursorPosition(0);
  QPushButton start("&Start", &form);
  start.setGeometry(16, 104, 75, 25);
  start.setAutoDefault(false);
  start.setDefault(true);

  form.show();
  form.raise();
  form.activateWindow();
  return QApplication::exec();
}
