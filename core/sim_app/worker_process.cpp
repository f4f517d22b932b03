/*
 * Runs a request loop on the Qt event loop, answering messages from standard input on standard
 * output. Input bytes go through the deframer to handle(), which decodes each message and passes
 * it to the session; the session answers through a callback into send(). A repeating timer
 * compares the time since the last request with the idle limit and ends the process once it is
 * exceeded. start() opens the log first, because the handlers it sets up write to it.
 */
#include "worker_process.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <QTimer>

#include "tavrixcore/python/python_bridge.h"
#include "tavrixcore/sim/sim_env.h"

using namespace tavrixcore;

namespace tavrixsim {

namespace {
constexpr int IDLE_MINUTES = 30;
}

// session_ is declared last in the class, so it is built after home_ and out_mutex_ and destroyed
// before them. Its callback captures this and locks that mutex, so keep the declaration order.
WorkerProcess::WorkerProcess(int id, QString home, QString logs_dir)
    : id_(id),
      home_(std::move(home)),
      session_(std::make_unique<tavrixworker::WorkerSession>(home_, [this](const WireEnvelope& env) { send(env); })) {
  log_.setFileName(logs_dir + QStringLiteral("/worker_%1.log").arg(id));
  imported_path_ = logs_dir + QStringLiteral("/worker_%1.imported").arg(id);
}

void WorkerProcess::start() {
  log_.open(QIODevice::WriteOnly | QIODevice::Append);
  log(QStringLiteral("Worker process %1 started (pid %2)").arg(id_).arg(QCoreApplication::applicationPid()));
  idle_.start();
  in_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
  connect(in_, &QSocketNotifier::activated, this, [this] { read_input(); });
  // Test hook: another idle limit, in (simulated) minutes.
  const int idle_minutes = SimEnv::faults().value("worker_idle_minutes").toInt(IDLE_MINUTES);
  auto* idle = new QTimer(this);
  connect(idle, &QTimer::timeout, this, [this, idle_minutes] {
    if (idle_.elapsed() > idle_minutes * SimEnv::minute_ms()) {
      log(QStringLiteral("No request for %1 minutes: ending").arg(idle_minutes));
      QCoreApplication::exit(0);
    }
  });
  idle->start(SimEnv::fast() ? 200 : 10000);
  // The Python process of model builds starts with the worker, so that the first build finds scikit-learn imported.
  // Once it has (or cannot start), a file beside the log tells the node, which may be holding this process ahead.
  QTimer::singleShot(0, this, [this] {
    PythonBridge::prepare(QStringLiteral("model_build"));
    auto* poll = new QTimer(this);
    QElapsedTimer since;
    since.start();
    // The lambda holds a copy of the started timer, so elapsed() still counts from the call to
    // prepare(). Polling stops when Python settles or after 120000 ms, whichever is first, and the
    // marker is created in both cases.
    connect(poll, &QTimer::timeout, this, [this, poll, since] {
      if (!PythonBridge::model_process_settled() && since.elapsed() < 120000) return;
      log(QStringLiteral("Python of model builds ready after %1 ms").arg(since.elapsed()));
      QFile mark(imported_path_);
      (void)mark.open(QIODevice::WriteOnly);
      poll->stop();
      poll->deleteLater();
    });
    poll->start(20);
  });
}

void WorkerProcess::log(const QString& line) {
  log_.write(
      (QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ') + line + QLatin1Char('\n')).toUtf8());
  log_.flush();
}

void WorkerProcess::read_input() {
  char buf[65536];
  const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
  // Zero means the other end closed the pipe and a negative value means the read failed; both end
  // the process. exit() only asks the event loop to stop, hence the return.
  if (n <= 0) {
    log(QStringLiteral("Input closed: ending"));
    QCoreApplication::exit(0);
    return;
  }
  QList<QByteArray> messages;
  try {
    messages = deframer_.feed(QByteArray(buf, static_cast<qsizetype>(n)));
  } catch (const std::exception& e) {
    log(QStringLiteral("Dropped input: %1").arg(e.what()));
    return;
  }
  for (const QByteArray& m : messages) handle(m);
}

void WorkerProcess::send(const WireEnvelope& env) {
  // The lock covers the whole loop, so frames sent from different threads cannot mix. A write may
  // take only part: of 100000 bytes, if 65536 go out, the next pass sends the remaining 34464.
  std::lock_guard<std::mutex> g(out_mutex_);
  const QByteArray out = wire::frame_stream(wire::encode(env));
  qsizetype at = 0;
  while (at < out.size()) {
    const ssize_t w = ::write(STDOUT_FILENO, out.constData() + at, static_cast<size_t>(out.size() - at));
    if (w <= 0) return;
    at += w;
  }
}

void WorkerProcess::handle(const QByteArray& message) {
  // Restarted before decoding, so messages refused below also count as activity.
  idle_.restart();
  WireEnvelope req;
  try {
    req = wire::decode(message);
  } catch (const std::exception& e) {
    send(wire::malformed_response(wire::peek_id(message), QString::fromUtf8(e.what())));
    return;
  }
  if (req.v != wire::PROTOCOL_VERSION) {
    send(wire::version_response(req.id, req.v));
    return;
  }
  const int slow = SimEnv::faults().value("slow_requests_ms").toObject().value(req.type).toInt(0);
  if (slow > 0) QThread::msleep(static_cast<unsigned long>(slow));
  session_->handle(req);
  // Idle time counts from the end of the last request: a long one is no reason to end once it is answered.
  idle_.restart();
}

}  // namespace tavrixsim
