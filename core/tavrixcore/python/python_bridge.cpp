#include "tavrixcore/python/python_bridge.h"

#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QThread>
#include <QUuid>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/core_def/op_result.h"
#include "tavrixcore/core_def/timed_mutex.h"
#include "tavrixcore/frame/timestamp.h"
#include "tavrixcore/python/child_process.h"
#include "tavrixcore/python/driver_files.h"
#include "tavrixcore/python/python_session.h"
#include "tavrixcore/python/tvxf.h"
#include "tavrixcore/sim/sim_env.h"
#include "tavrixcore/util/safe_write.h"

namespace tavrixcore {

namespace {

thread_local CancelTokenPtr t_cancel;

std::mutex& script_mutex() {
  static std::mutex m;
  return m;
}

// A private run folder under TEMP_FOLDER/py, removed with everything in it when the run ends.
class RunFolder {
 public:
  RunFolder() {
    const QString root = QDir(CorePaths::temp_folder()).filePath(QStringLiteral("py"));
    CorePaths::make_private_dir(root);
    path_ = QDir(root).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    CorePaths::make_private_dir(path_);
  }
  ~RunFolder() { QDir(path_).removeRecursively(); }
  const QString& path() const { return path_; }
  QString file(const QString& name) const { return QDir(path_).filePath(name); }

 private:
  QString path_;
};

[[noreturn]] void not_configured(const QString& msg) {
  throw OperationError(OPResult::fail(msg, {}, OPResultErrorCode::NOT_CONFIGURED));
}

QString interpreter() { return core_conf_glbl().python__interpreter.get(); }

ChildProcess::Options options_for(const QStringList& args, const QString& cwd, bool stdin_pipe) {
  ChildProcess::Options o;
  o.memory_limit_bytes = PythonBridge::memory_limit_bytes();
  o.program = interpreter();
  o.args =
      QStringList{QStringLiteral("-I"), QStringLiteral("-X"), QStringLiteral("utf8"), PythonBridge::script_path()} +
      args;
  o.working_dir = cwd;
  o.env_set = {QStringLiteral("PYTHONNOUSERSITE=1"), QStringLiteral("LANG=C.UTF-8")};
  o.stdin_pipe = stdin_pipe;
  return o;
}

std::unique_ptr<ChildProcess> start(const ChildProcess::Options& o) {
  int err = 0;
  try {
    return std::make_unique<ChildProcess>(o, &err);
  } catch (const Error&) {
    if (err == ENOENT || err == EACCES)
      not_configured(QStringLiteral("Python code needs Python 3: install python3 (no interpreter at %1; see the "
                                    "interpreter setting in the [python] section of core.conf)")
                         .arg(o.program));
    throw;
  }
}

// Driver processes started ahead of their run ("spare" mode), packages already imported, one per kind. A spare
// serves a single run and ends with it, so two runs never share an interpreter's names or a crash's aftermath;
// the run that took it starts the next one once it ended by itself (never after a stop or a time-out).
class SparePool {
 public:
  struct Spare {
    std::unique_ptr<RunFolder> folder;  // the run's folder, made when the spare started (its working folder)
    std::unique_ptr<ChildProcess> proc;
    QString program, script;
    qint64 memory_limit = 0;
  };

  static SparePool& instance() {
    static SparePool pool;
    return pool;
  }
  ~SparePool() { stop(); }

  // The spare of a kind when one waits for the current interpreter and driver; nothing otherwise.
  std::optional<Spare> take(const QString& kind, const QString& program, const QString& script) {
    std::optional<Spare> out;
    {
      TimedLock lock(mutex_);
      auto it = spares_.find(kind);
      if (it == spares_.end()) return out;
      out = std::move(it->second);
      spares_.erase(it);
    }
    out->proc->pump(0);
    // One whose folder went meanwhile (the temporary folder emptied) has nowhere to read its request from.
    if (out->proc->finished() || out->program != program || out->script != script ||
        out->memory_limit != PythonBridge::memory_limit_bytes() || !QFileInfo(out->folder->path()).isDir()) {
      drop(*out);
      out.reset();
    }
    return out;
  }

  // Starts a spare of the kind unless one waits; those of another interpreter or driver are ended.
  void refill(const QString& kind, const QString& program, const QString& script) {
    TimedLock lock(mutex_);
    for (auto it = spares_.begin(); it != spares_.end();) {
      if (it->second.program == program && it->second.script == script) {
        ++it;
        continue;
      }
      drop(it->second);
      it = spares_.erase(it);
    }
    if (spares_.count(kind)) return;
    Spare s;
    s.folder = std::make_unique<RunFolder>();
    ChildProcess::Options o;
    o.program = program;
    o.args = {
        QStringLiteral("-I"), QStringLiteral("-X"), QStringLiteral("utf8"), script, QStringLiteral("spare"), kind};
    o.working_dir = s.folder->path();
    o.env_set = {QStringLiteral("PYTHONNOUSERSITE=1"), QStringLiteral("LANG=C.UTF-8")};
    o.stdin_pipe = true;
    o.memory_limit_bytes = PythonBridge::memory_limit_bytes();
    try {
      s.proc = std::make_unique<ChildProcess>(o);
    } catch (const Error&) {
      return;  // the next run starts its own process and reports why it cannot
    }
    s.program = program;
    s.script = script;
    s.memory_limit = o.memory_limit_bytes;
    spares_.emplace(kind, std::move(s));
  }

  void stop() {
    std::map<QString, Spare> gone;
    {
      TimedLock lock(mutex_);
      gone.swap(spares_);
    }
    for (auto& [kind, s] : gone) drop(s);
  }

  QList<qint64> pids() {
    TimedLock lock(mutex_);
    QList<qint64> out;
    for (const auto& [kind, s] : spares_) out << s.proc->pid();
    return out;
  }

  static void drop(Spare& s) {
    s.proc->kill_group();
    s.proc.reset();
    s.folder.reset();
  }

 private:
  // The process registry is made first, so that it is still there when the pool goes at exit.
  SparePool() { ChildProcess::started_pids(); }
  TimedMutex mutex_{QStringLiteral("PythonBridge.spares")};
  std::map<QString, Spare> spares_;
};

// Processes whose run wrote its result, ending by themselves (the interpreter's tear-down: files flushed, exit
// handlers run). One thread reads their output and reaps them; a group still there when the run's time-out has
// passed again is killed, as is every group at application exit.
class Ending {
 public:
  static Ending& instance() {
    static Ending e;
    return e;
  }
  // timeout_sec: the run's time-out (0: none).
  void add(std::unique_ptr<ChildProcess> p, int timeout_sec) {
    const auto deadline = timeout_sec > 0 ? std::chrono::steady_clock::now() + std::chrono::seconds(timeout_sec)
                                          : std::chrono::steady_clock::time_point::max();
    {
      std::lock_guard lock(mutex_);
      if (stop_) return;  // the group goes with the object
      items_.push_back({std::move(p), deadline});
      if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
    }
    wake_.notify_one();
  }

 private:
  struct Item {
    std::unique_ptr<ChildProcess> proc;
    std::chrono::steady_clock::time_point deadline;
  };
  // The process registry is made first, so that it is still there when this goes at exit.
  Ending() { ChildProcess::started_pids(); }
  ~Ending() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }
  void loop() {
    std::vector<Item> mine;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, std::chrono::milliseconds(mine.empty() ? 1000 : 20),
                       [this] { return stop_ || !items_.empty(); });
        for (Item& i : items_) mine.push_back(std::move(i));
        items_.clear();
        if (stop_) break;
      }
      const auto now = std::chrono::steady_clock::now();
      for (auto it = mine.begin(); it != mine.end();) {
        it->proc->pump(0);
        if (!it->proc->finished() && now < it->deadline) {
          ++it;
          continue;
        }
        it->proc->kill_group();  // what it left running in its group
        it = mine.erase(it);
      }
    }
    mine.clear();  // each group goes with its object
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Item> items_;
  bool stop_ = false;
  std::thread thread_;
};

// The driver's line after the whole output of a run, once its result file is written and closed.
const QByteArray DONE_MARK = QByteArrayLiteral("\x1eTVX1 done\n");

// Where the driver's line stands in the output of a run, -1 while it is not there.
qsizetype done_at(ChildProcess& p) { return p.stdout_data().lastIndexOf(DONE_MARK); }

// How a run's process ended, whichever process ran it.
struct RunEnd {
  bool cancelled = false;
  bool timed_out = false;
  bool lost = false;  // the process that was to run it ended first
  int exit_status = 0;
  QString console, stderr_text;
};

QString file_text(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QString text = QString::fromUtf8(f.read(1 << 20));
  if (!f.atEnd()) text += QStringLiteral("\n[output cut at 1 MB]\n");
  return text;
}

// The model runs' process of this worker ("zygote" mode): the packages a build needs are imported once, each run
// is a fork of it in a process group of its own, so that no build imports scikit-learn again and two runs still
// never share an interpreter's names. One run at a time; a run meanwhile takes the one-shot way.
class Zygote {
 public:
  static Zygote& instance() {
    static Zygote z;
    return z;
  }
  ~Zygote() { stop(); }

  // Starts it unless it runs for this interpreter, driver and memory limit (never throws).
  void ensure(const QString& program, const QString& script) {
    std::lock_guard lock(mutex_);
    _ensure(program, script);
  }

  // The run of the folder in a fork; none when the zygote is busy or cannot be started.
  std::optional<RunEnd> run(const QString& folder, const QString& program, const QString& script, int timeout_sec) {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock() || !_ensure(program, script)) return std::nullopt;
    if (!proc_->write_stdin(folder.toUtf8() + '\n')) {
      _drop();
      return std::nullopt;
    }
    RunEnd end;
    qint64 child = 0;
    QElapsedTimer t, stopping;
    t.start();
    for (;;) {
      proc_->pump(50);
      if (const auto ended = _answers(child)) {
        end.exit_status = *ended;
        break;
      }
      if (proc_->finished() || (stopping.isValid() && stopping.elapsed() > 5000)) {
        // Gone, or not answering: the fork ends on its own once its parent is gone.
        if (child > 0) ::kill(-pid_t(child), SIGKILL);
        end.stderr_text = QString::fromUtf8(proc_->stderr_data()).trimmed();
        _drop();
        end.lost = !end.cancelled && !end.timed_out;
        break;
      }
      if (stopping.isValid()) continue;
      end.cancelled = PythonCancelScope::cancelled();
      end.timed_out = !end.cancelled && timeout_sec > 0 && t.elapsed() > qint64(timeout_sec) * 1000;
      if (end.cancelled || end.timed_out) {
        stopping.start();
        if (child > 0) ::kill(-pid_t(child), SIGKILL);
      }
    }
    end.console = file_text(QDir(folder).filePath(QStringLiteral("console.out")));
    const QString err = file_text(QDir(folder).filePath(QStringLiteral("console.err")));
    if (!end.console.isEmpty() && !err.isEmpty() && !end.console.endsWith(u'\n')) end.console += u'\n';
    end.console += err;
    if (end.stderr_text.isEmpty()) end.stderr_text = err.trimmed();
    return end;
  }

  void stop() {
    std::lock_guard lock(mutex_);
    _drop();
  }
  std::optional<qint64> pid() {
    std::lock_guard lock(mutex_);
    return proc_ && !proc_->finished() ? std::optional<qint64>(proc_->pid()) : std::nullopt;
  }
  // False while the process imports its packages; true once it has, and when none runs or a run has it.
  bool settled() {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock() || !proc_) return true;
    proc_->pump(0);
    qint64 child = 0;
    (void)_answers(child);
    return imported_ || proc_->finished();
  }

 private:
  // The process registry is made first, so that it is still there when the zygote goes at exit.
  Zygote() { ChildProcess::started_pids(); }

  bool _ensure(const QString& program, const QString& script) {
    if (proc_) proc_->pump(0);
    if (proc_ && !proc_->finished() && program_ == program && script_ == script &&
        memory_limit_ == PythonBridge::memory_limit_bytes())
      return true;
    _drop();
    cwd_ = std::make_unique<RunFolder>();
    ChildProcess::Options o = options_for({QStringLiteral("zygote"), QStringLiteral("model")}, cwd_->path(), true);
    o.program = program;
    o.args[3] = script;
    // scikit-learn's joblib imports distutils, and setuptools' stand-in for it imports pkg_resources (a fifth of
    // the imports' time): the builds take the standard library's, as Python without setuptools does.
    o.env_set << QStringLiteral("SETUPTOOLS_USE_DISTUTILS=stdlib");
    try {
      proc_ = std::make_unique<ChildProcess>(o);
    } catch (const Error&) {
      cwd_.reset();
      return false;  // the run takes the one-shot way and reports why it cannot start
    }
    program_ = program;
    script_ = script;
    memory_limit_ = o.memory_limit_bytes;
    return true;
  }

  // Reads the zygote's answer lines: "started <pid>" sets child; "ended <pid> <status>" gives the status.
  std::optional<int> _answers(qint64& child) {
    QByteArray& out = proc_->stdout_data();
    for (qsizetype nl = out.indexOf('\n'); nl >= 0; nl = out.indexOf('\n')) {
      const QList<QByteArray> words = out.left(nl).trimmed().split(' ');
      out.remove(0, nl + 1);
      if (words.value(0) == "ready") imported_ = true;
      if (words.size() >= 2 && words[0] == "started") child = words[1].toLongLong();
      if (words.size() >= 3 && words[0] == "ended") return words[2].toInt();
    }
    return std::nullopt;
  }

  void _drop() {
    if (proc_) proc_->kill_group();
    proc_.reset();
    cwd_.reset();
    imported_ = false;
  }

  std::mutex mutex_;
  std::unique_ptr<ChildProcess> proc_;
  bool imported_ = false;  // it said "ready"
  std::unique_ptr<RunFolder> cwd_;
  QString program_, script_;
  qint64 memory_limit_ = 0;
};

QString spare_kind(const QString& op) {
  return op.startsWith(QLatin1String("model_")) ? QStringLiteral("model") : QStringLiteral("frame");
}

QString console_text(ChildProcess& p) {
  QString out = QString::fromUtf8(p.stdout_data());
  if (p.stdout_truncated()) out += QStringLiteral("\n[output cut at 1 MB]\n");
  QString err = QString::fromUtf8(p.stderr_data());
  if (p.stderr_truncated()) err += QStringLiteral("\n[output cut at 1 MB]\n");
  if (!out.isEmpty() && !err.isEmpty() && !out.endsWith(u'\n')) out += u'\n';
  return out + err;
}

}  // namespace

// ---- cancel scope

PythonCancelScope::PythonCancelScope(CancelTokenPtr token) : previous_(std::move(t_cancel)) {
  t_cancel = std::move(token);
}
PythonCancelScope::~PythonCancelScope() { t_cancel = std::move(previous_); }
bool PythonCancelScope::cancelled() {
  if (t_cancel) return t_cancel->is_cancelled();
  QThread* t = QThread::currentThread();
  return t && t->isInterruptionRequested();
}

// ---- driver script

QString PythonBridge::script_path() {
  std::lock_guard lock(script_mutex());
  const QString dir = QDir(CorePaths::config_home()).filePath(QStringLiteral("python"));
  CorePaths::make_private_dir(dir);
  const QString entry = QStringLiteral("tavrix_bridge.py");
  DriverFiles::write(dir, entry, DriverFiles::versioned_folder());
  return QDir(dir).filePath(entry);
}

// ---- probe

PythonProbe PythonBridge::probe() {
  static std::mutex m;
  static QHash<QString, PythonProbe> cache;
  const QString py = interpreter();
  {
    std::lock_guard lock(m);
    if (cache.contains(py)) return cache.value(py);
  }
  PythonProbe out;
  try {
    RunFolder folder;
    auto p = start(options_for({QStringLiteral("probe")}, folder.path(), false));
    QElapsedTimer t;
    t.start();
    while (!p->finished() && t.elapsed() < 60000) p->pump(100);
    p->kill_group();
    for (const QByteArray& line : p->stdout_data().split('\n')) {
      if (!line.startsWith("\x1eTVX1 ")) continue;
      const QJsonObject o = QJsonDocument::fromJson(line.mid(6)).object();
      out.ok = true;
      out.python = o.value(QStringLiteral("python")).toString();
      out.pandas = o.value(QStringLiteral("pandas")).toString();
      out.numpy = o.value(QStringLiteral("numpy")).toString();
      out.scipy = o.value(QStringLiteral("scipy")).toString();
      out.sklearn = o.value(QStringLiteral("sklearn")).toString();
    }
    if (!out.ok)
      out.error = QStringLiteral("%1 gave no answer: %2").arg(py, QString::fromUtf8(p->stderr_data()).trimmed());
  } catch (const Error& e) {
    out.error = e.message();
  }
  std::lock_guard lock(m);
  cache.insert(py, out);
  return out;
}

// ---- tagged values

QJsonValue PythonBridge::tag(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return QJsonValue(QJsonValue::Null);
  switch (v.typeId()) {
    case QMetaType::Bool:
      return QJsonObject{{QStringLiteral("bool"), v.toBool()}};
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
      return QJsonObject{{QStringLiteral("int"), v.toString()}};
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = v.toDouble();
      if (std::isnan(d)) return QJsonValue(QJsonValue::Null);
      return QJsonObject{{QStringLiteral("float"), std::isinf(d)
                                                       ? (d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf"))
                                                       : QString::number(d, 'g', 17)}};
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
      QJsonArray a;
      for (const QVariant& x : v.toList()) a.append(tag(x));
      return QJsonObject{{QStringLiteral("list"), a}};
    }
    default:
      break;
  }
  if (v.canConvert<Timestamp>() && v.typeId() == qMetaTypeId<Timestamp>())
    return QJsonObject{{QStringLiteral("datetime"), v.value<Timestamp>().to_string()}};
  return QJsonObject{{QStringLiteral("str"), v.toString()}};
}

QString PythonBridge::error_report(const PythonError& e) {
  // The memory text names its cause itself.
  if (e.type_name() == QLatin1String("MemoryError")) return e.message();
  return e.type_name() + QStringLiteral(": ") + e.message();
}

QVariant PythonBridge::untag(const QJsonValue& value) {
  if (!value.isObject()) return {};
  const QJsonObject o = value.toObject();
  if (o.contains(QStringLiteral("bool"))) return o.value(QStringLiteral("bool")).toBool();
  if (o.contains(QStringLiteral("int"))) {
    bool ok = false;
    const qint64 i = o.value(QStringLiteral("int")).toString().toLongLong(&ok);
    if (ok) return i;
    return o.value(QStringLiteral("int")).toString().toDouble();  // beyond 64 bits
  }
  if (o.contains(QStringLiteral("float"))) {
    const QString f = o.value(QStringLiteral("float")).toString();
    if (f == QLatin1String("inf")) return std::numeric_limits<double>::infinity();
    if (f == QLatin1String("-inf")) return -std::numeric_limits<double>::infinity();
    return f.toDouble();
  }
  if (o.contains(QStringLiteral("str"))) return o.value(QStringLiteral("str")).toString();
  if (o.contains(QStringLiteral("datetime"))) {
    const QDateTime dt = QDateTime::fromString(o.value(QStringLiteral("datetime")).toString(), Qt::ISODateWithMs);
    if (dt.isValid()) return QVariant::fromValue(Timestamp::from_qdatetime(dt));
    return o.value(QStringLiteral("datetime")).toString();
  }
  if (o.contains(QStringLiteral("list"))) {
    QVariantList out;
    for (const QJsonValue& x : o.value(QStringLiteral("list")).toArray()) out << untag(x);
    return out;
  }
  return {};
}

void PythonBridge::throw_error(const QJsonObject& e) {
  const QString type = e.value(QStringLiteral("type")).toString();
  QString msg = e.value(QStringLiteral("message")).toString();
  if (type == QLatin1String("MemoryError")) {
    // Python's own text is empty or a bare size: the core's words, the limit that was hit, then the line.
    static const QRegularExpression line_suffix(QStringLiteral("\\s*\\(line \\d+\\)$"));
    const QRegularExpressionMatch m = line_suffix.match(msg);
    const QString line = m.hasMatch() ? m.captured(0).trimmed() : QString();
    QString text = Err::user_text(type, {});
    if (const qint64 limit = memory_limit_bytes(); limit > 0)
      text += QStringLiteral(
                  " Python code may use at most %1 of memory (memory_limit in the [python] section of "
                  "core.conf%2).")
                  .arg(memory_size_text(limit),
                       qEnvironmentVariableIsEmpty(SimEnv::PYTHON_MEMORY_LIMIT_ENV)
                           ? QString()
                           : QStringLiteral("; a Cloud Worker keeps the value it was started with"));
    msg = line.isEmpty() ? text : text + QLatin1Char(' ') + line;
  }
  if (type == QLatin1String("NOT_CONFIGURED")) not_configured(msg);
  if (type == QLatin1String("NOT_SUPPORTED"))
    throw OperationError(OPResult::fail(msg, {}, OPResultErrorCode::NOT_SUPPORTED));
  throw PythonError(type.isEmpty() ? QStringLiteral("Exception") : type, msg,
                    e.value(QStringLiteral("traceback")).toString());
}

// ---- one-shot runs

namespace {

// Runs the written folder in a spare, or else in a process of its own.
RunEnd run_in_process(const RunFolder& folder, std::optional<SparePool::Spare>& spare, int timeout_sec) {
  std::unique_ptr<ChildProcess> p;
  if (spare && spare->proc->write_stdin(folder.path().toUtf8() + '\n')) p = std::move(spare->proc);
  if (!p) p = start(options_for({QStringLiteral("run"), folder.path()}, folder.path(), false));
  QElapsedTimer t;
  t.start();
  RunEnd end;
  bool told = false;
  while (!p->finished()) {
    p->pump(50);
    // The result is whole: the process ends without the run waiting for it.
    told = done_at(*p) >= 0 && QFileInfo::exists(folder.file(QStringLiteral("result.json")));
    if (told) break;
    if (PythonCancelScope::cancelled()) {
      end.cancelled = true;
      break;
    }
    if (timeout_sec > 0 && t.elapsed() > qint64(timeout_sec) * 1000) {
      end.timed_out = true;
      break;
    }
  }
  if (told)
    p->pump(0);  // what the other stream still holds of the run
  else
    p->kill_group();
  if (const qsizetype at = done_at(*p); at >= 0) p->stdout_data().remove(at, DONE_MARK.size());
  end.exit_status = p->exit_status();
  end.console = console_text(*p);
  end.stderr_text = QString::fromUtf8(p->stderr_data()).trimmed();
  if (told) Ending::instance().add(std::move(p), timeout_sec);
  return end;
}

}  // namespace

BridgeResult PythonBridge::run(const QString& op, const QJsonObject& args,
                               const std::vector<std::shared_ptr<const DataFrame>>& inputs, int timeout_sec) {
  if (timeout_sec < 0) timeout_sec = core_conf_glbl().python__step_timeout_sec.get();
  if (PythonCancelScope::cancelled()) throw CancelledError(QStringLiteral("Cancelled"));
  const QString program = interpreter(), script = script_path(), kind = spare_kind(op);
  // Model runs are forks of the worker's model process, which has imported the packages once.
  const bool forked = kind == QLatin1String("model");
  std::optional<SparePool::Spare> spare = forked ? std::nullopt : SparePool::instance().take(kind, program, script);
  std::unique_ptr<RunFolder> own;
  const RunFolder& folder = spare ? *spare->folder : *(own = std::make_unique<RunFolder>());
  {
    SafeWrite::write_temp(folder.file(QStringLiteral("request.json")),
                          QJsonDocument(QJsonObject{{QStringLiteral("op"), op}, {QStringLiteral("args"), args}})
                              .toJson(QJsonDocument::Compact));
  }
  for (size_t i = 0; i < inputs.size(); ++i)
    Tvxf::write(*inputs[i], folder.file(QStringLiteral("in_%1.tvxf").arg(i)), Tvxf::Decimals::SCALED);

  std::optional<RunEnd> forked_end =
      forked ? Zygote::instance().run(folder.path(), program, script, timeout_sec) : std::nullopt;
  const RunEnd end = forked_end ? *forked_end : run_in_process(folder, spare, timeout_sec);
  if (end.cancelled) throw CancelledError(QStringLiteral("Cancelled"));
  if (end.timed_out)
    throw PythonError(QStringLiteral("TimeoutError"),
                      QStringLiteral("The code did not finish within %1 seconds").arg(timeout_sec));
  if (!forked) SparePool::instance().refill(kind, program, script);

  BridgeResult out;
  out.console_output = end.console;
  QFile res(folder.file(QStringLiteral("result.json")));
  if (!res.open(QIODevice::ReadOnly))
    throw PythonError(QStringLiteral("SystemError"),
                      QStringLiteral("Python ended without a result (exit status %1)").arg(end.exit_status),
                      end.stderr_text);
  out.result = QJsonDocument::fromJson(res.readAll()).object();
  if (out.result.value(QStringLiteral("status")).toString() != QLatin1String("ok"))
    throw_error(out.result.value(QStringLiteral("error")).toObject());
  for (const QJsonValue& w : out.result.value(QStringLiteral("warnings")).toArray()) out.warnings << w.toString();
  // pandas holds calendar dates as midnight timestamps: a column of dates that comes back as midnights stays dates.
  QSet<QString> date_columns;
  for (const auto& in : inputs)
    for (int c = 0; c < in->column_count(); ++c)
      if (in->column_date_only(c)) date_columns.insert(in->column_name(c));
  for (const QJsonValue& f : out.result.value(QStringLiteral("frames")).toArray())
    out.frames.push_back(Tvxf::read(folder.file(f.toString()), date_columns));
  return out;
}

void PythonBridge::prepare(const QString& op) {
  try {
    if (spare_kind(op) == QLatin1String("model"))
      Zygote::instance().ensure(interpreter(), script_path());
    else
      SparePool::instance().refill(spare_kind(op), interpreter(), script_path());
  } catch (const Error& e) {
    log_manager_glbl().get_logger().debug(QStringLiteral("No Python process started ahead: ") + e.message());
  }
}

void PythonBridge::stop_spares() {
  SparePool::instance().stop();
  Zygote::instance().stop();
}

bool PythonBridge::model_process_settled() { return Zygote::instance().settled(); }

QList<qint64> PythonBridge::spare_pids() {
  QList<qint64> pids = SparePool::instance().pids();
  if (const auto z = Zygote::instance().pid()) pids << *z;
  return pids;
}

PythonParseResult PythonBridge::parse_python(const QString& code) {
  const QJsonObject r = PythonSession::instance().request(
      QJsonObject{{QStringLiteral("op"), QStringLiteral("parse")}, {QStringLiteral("code"), code}},
      core_conf_glbl().python__udf_timeout_sec.get());
  PythonParseResult out;
  out.ok = r.value(QStringLiteral("ok")).toBool();
  if (!out.ok) {
    const QJsonObject e = r.value(QStringLiteral("error")).toObject();
    out.error_type = e.value(QStringLiteral("type")).toString();
    out.error_message = e.value(QStringLiteral("message")).toString();
    out.error_line = e.value(QStringLiteral("line")).toInt();
    out.error_col = e.value(QStringLiteral("col")).toInt();
    return out;
  }
  for (const QJsonValue& v : r.value(QStringLiteral("names")).toArray()) {
    const QJsonObject o = v.toObject();
    PythonName n;
    n.kind = o.value(QStringLiteral("kind")).toString();
    n.name = o.value(QStringLiteral("name")).toString();
    n.line = o.value(QStringLiteral("line")).toInt();
    n.col = o.value(QStringLiteral("col")).toInt();
    n.literal = o.value(QStringLiteral("literal")).toBool();
    n.value = untag(o.value(QStringLiteral("value")));
    n.unstorable = o.value(QStringLiteral("unstorable")).toString();
    out.names << n;
  }
  return out;
}

}  // namespace tavrixcore
