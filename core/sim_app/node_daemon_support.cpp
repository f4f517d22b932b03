#include "node_daemon_support.h"

#include <signal.h>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTcpSocket>

using namespace tavrixcore;

namespace tavrixsim {

namespace {

// Every descendant of pid (from /proc), deepest last.
QList<qint64> descendants(qint64 pid) {
  QMap<qint64, qint64> parent;
  for (const QString& e : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool ok = false;
    const qint64 p = e.toLongLong(&ok);
    if (!ok) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(p));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray s = stat.readAll();
    const QList<QByteArray> rest = s.mid(s.lastIndexOf(')') + 2).split(' ');
    parent.insert(p, rest.value(1).toLongLong());
  }
  QList<qint64> out;
  QList<qint64> todo{pid};
  while (!todo.isEmpty()) {
    const qint64 p = todo.takeFirst();
    for (auto it = parent.begin(); it != parent.end(); ++it) {
      if (it.value() == p && !out.contains(it.key())) {
        out.append(it.key());
        todo.append(it.key());
      }
    }
  }
  return out;
}

}  // namespace

// The answer to a request: the record under its type name, carrying the result.
WireEnvelope answer(qint64 id, const OPResult& r, Response&& record) {
  record.op_result = r;
  WireEnvelope env;
  env.id = id;
  env.type = record.type_name();
  env.body = record.to_json();
  return env;
}

void http_reply(QTcpSocket* sock, const QByteArray& status, const QByteArray& body) {
  sock->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
              QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  sock->disconnectFromHost();
}

// Ends a worker process and whatever it started (Python runs and scripts live in process groups of their own).
void kill_tree(qint64 pid) {
  if (pid <= 0) return;
  const QList<qint64> below = descendants(pid);
  ::kill(static_cast<pid_t>(pid), SIGKILL);
  for (qint64 d : below) ::kill(static_cast<pid_t>(d), SIGKILL);
}

}  // namespace tavrixsim
