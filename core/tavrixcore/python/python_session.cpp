/*
 * Keeps one Python process alive across requests and talks to it in lines of JSON over its
 * standard input and output. A request starts the process when none is running, warms it up, then
 * sends its own message and waits for the reply with the same id. A mutex guards the process, its
 * working folder and the id counter; the methods ending in _locked expect the caller to hold it. A
 * time-out or a lost process tears the session down, so the next request begins with a new process
 * and none of the old one's state.
 */
#include "tavrixcore/python/python_session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QUuid>

#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/core_def/op_result.h"
#include "tavrixcore/python/child_process.h"
#include "tavrixcore/python/python_bridge.h"

namespace tavrixcore {

namespace {
// Starts each reply line, so that replies can be told from what the code prints. Requests carry
// the same text without the leading control byte.
const QByteArray kReplyMark("\x1eTVX1 ");
}

PythonSession& PythonSession::instance() {
  static PythonSession s;
  return s;
}

PythonSession::~PythonSession() {
  std::lock_guard lock(mutex_);
  stop_locked();
}

// Gives 0 when no process is running, including one that has ended but has not been cleared away
// yet.
qint64 PythonSession::pid() const {
  std::lock_guard lock(mutex_);
  return proc_ && !proc_->finished() ? proc_->pid() : 0;
}

void PythonSession::stop() {
  std::lock_guard lock(mutex_);
  stop_locked();
}

// Can be called when nothing is running. The process group is killed before its working folder is
// removed, so nothing is still using the files.
void PythonSession::stop_locked() {
  if (proc_) {
    proc_->kill_group();
    proc_.reset();
  }
  // The check matters: QDir takes an empty path as the current directory, which would then be
  // deleted.
  if (!cwd_.isEmpty()) QDir(cwd_).removeRecursively();
  cwd_.clear();
}

void PythonSession::start_locked() {
  // Its working folder is a private one of its own, kept while it runs.
  const QString dir = QDir(CorePaths::temp_folder()).filePath(QStringLiteral("py"));
  CorePaths::make_private_dir(dir);
  const QString cwd =
      QDir(dir).filePath(QStringLiteral("session-%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
  CorePaths::make_private_dir(cwd);
  // Recorded before the process starts, so that stop_locked() can find the folder even if the
  // start fails.
  cwd_ = cwd;
  ChildProcess::Options o;
  o.program = core_conf_glbl().python__interpreter.get();
  o.args = {QStringLiteral("-I"), QStringLiteral("-X"), QStringLiteral("utf8"), PythonBridge::script_path(),
            QStringLiteral("session")};
  o.working_dir = cwd;
  o.env_set = {QStringLiteral("PYTHONNOUSERSITE=1"), QStringLiteral("LANG=C.UTF-8")};
  o.stdin_pipe = true;
  o.output_cap = qint64(256) << 20;  // replies are read as they come; the cap only bounds a flood
  o.memory_limit_bytes = PythonBridge::memory_limit_bytes();
  int err = 0;
  try {
    proc_ = std::make_unique<ChildProcess>(o, &err);
  } catch (const Error&) {
    // A missing or non-executable interpreter is a matter of setup, so it is reported as
    // NOT_CONFIGURED; other failures pass on unchanged.
    if (err == ENOENT || err == EACCES)
      throw OperationError(OPResult::fail(
          QStringLiteral("Python code needs Python 3: install python3 (no interpreter at %1; see the interpreter "
                         "setting in the [python] section of core.conf)")
              .arg(o.program),
          {}, OPResultErrorCode::NOT_CONFIGURED));
    throw;
  }
}

// The lock is held until the reply arrives, so requests run one at a time, and stop() or pid()
// from another thread waits for the current one to end.
QJsonObject PythonSession::request(QJsonObject req, int timeout_sec) {
  std::lock_guard lock(mutex_);
  if (proc_ && proc_->finished()) stop_locked();  // crashed since the last request
  if (!proc_) {
    start_locked();
    // Interpreter start and the pandas import are not the code's time.
    const QJsonObject warm =
        exchange_locked(QJsonObject{{QStringLiteral("op"), QStringLiteral("warm")}}, STARTUP_TIMEOUT_SEC);
    // A failed warm-up is returned as the answer, and the caller's own request is not sent.
    if (!warm.value(QStringLiteral("ok")).toBool()) return warm;
  }
  return exchange_locked(std::move(req), timeout_sec);
}

// Needs a process in proc_. A time-out of 0 or less means no limit; -1 is not replaced by the
// setting here.
QJsonObject PythonSession::exchange_locked(QJsonObject req, int timeout_sec) {
  const qint64 id = next_id_++;
  req.insert(QStringLiteral("id"), id);
  if (!proc_->write_stdin("TVX1 " + QJsonDocument(req).toJson(QJsonDocument::Compact) + "\n")) {
    stop_locked();
    throw PythonError(QStringLiteral("RuntimeError"), QStringLiteral("The Python process ended unexpectedly"));
  }
  QElapsedTimer t;
  t.start();
  QByteArray& out = proc_->stdout_data();
  for (;;) {
    // Complete lines only; anything not marked as a reply is the code's own output.
    qsizetype nl;
    // An unfinished line stays in the buffer until a later pump brings its end. This runs before
    // the check for an ended process, so a reply already received still counts.
    while ((nl = out.indexOf('\n')) >= 0) {
      const QByteArray line = out.left(nl);
      out.remove(0, nl + 1);
      if (!line.startsWith(kReplyMark)) {
        if (!line.isEmpty())
          log_manager_glbl().get_logger().debug(QStringLiteral("python: ") + QString::fromUtf8(line));
        continue;
      }
      const QJsonObject reply = QJsonDocument::fromJson(line.mid(kReplyMark.size())).object();
      // A reply with another id, or with none, is dropped and the wait goes on.
      if (reply.value(QStringLiteral("id")).toInteger(-1) == id) return reply;
    }
    // Error output is thrown away each round so that it can't pile up during a long run.
    proc_->stderr_data().clear();
    if (proc_->finished()) {
      stop_locked();
      throw PythonError(QStringLiteral("RuntimeError"), QStringLiteral("The Python process ended unexpectedly"));
    }
    // The cast comes before the multiplication because a plain int would overflow above 2147483
    // seconds. Killing the process is what ends the running code.
    if (timeout_sec > 0 && t.elapsed() > qint64(timeout_sec) * 1000) {
      stop_locked();
      throw PythonError(QStringLiteral("TimeoutError"),
                        QStringLiteral("The code did not finish within %1 seconds").arg(timeout_sec));
    }
    proc_->pump(50);
  }
}

}  // namespace tavrixcore
