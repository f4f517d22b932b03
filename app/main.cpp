#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tavrix"));
  QMainWindow win;
  win.setWindowTitle(QStringLiteral("Tavrix"));
  win.resize(1456, 791);
  win.show();
  return QApplication::exec();
}
