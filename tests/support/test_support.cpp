#include "support/test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

namespace tavrix_test {

bool wait_until(const std::function<bool()>& pred, int timeout_ms) {
  QDeadlineTimer deadline(timeout_ms);
  while (!pred()) {
    if (deadline.hasExpired()) return pred();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

QString temp_dir(const QString& name) {
  QString base = qEnvironmentVariable("TAVRIX_HOME");
  if (base.isEmpty()) base = QDir::tempPath();
  const QString path = QDir(base).filePath(QStringLiteral("test_tmp/") + name);
  QDir(path).removeRecursively();
  QDir().mkpath(path);
  return path;
}

QString write_file(const QString& dir, const QString& name, const QByteArray& bytes) {
  const QString p = dir + "/" + name;
  QFile f(p);
  if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write");
  f.write(bytes);
  return p;
}

}  // namespace tavrix_test
