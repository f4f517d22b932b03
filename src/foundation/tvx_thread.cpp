#include "foundation/tvx_thread.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "foundation/app_conf.h"
#include "foundation/app_state.h"
#include "tavrixcore/core_conf/core_conf.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"

namespace {

std::atomic<quint64>& next_thread_id() {
  static std::atomic<quint64> next{1};
  return next;
}

// Read once: jobs built later keep the value even if the setting changes.
bool default_verbose_logging() {
  static const bool value = static_cast<bool>(tavrixcore::core_conf_glbl().verbose_logging__threading);
  return value;
}

QString demangled_name(const std::type_info& info) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(info.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? QString::fromUtf8(name.get()) : QString::fromUtf8(info.name());
}

// Jobs are Qt children of the main window, whatever their owner.
QObject* qt_parent_for(QObject* owner) {
  if (!owner) throw tavrixcore::Error(QStringLiteral("TVXThread parent is none"));
  return session_state_glbl().mainwnd.data();
}

}  // namespace

TVXThread::TVXThread(QObject* parent, const QString& success_msg_in, const QString& error_msg_in,
                     std::optional<bool> verbose_logging_in)
    : QThread(qt_parent_for(parent)),
      handling_parent(parent),
      success_msg(success_msg_in),
      error_msg(error_msg_in),
      verbose_logging(verbose_logging_in.value_or(default_verbose_logging())),
      _start_msecs(QDateTime::currentMSecsSinceEpoch()),
      _thread_id(next_thread_id().fetch_add(1)),
      _handling_parent_class_name(demangled_name(typeid(*parent))) {}

void TVXThread::_log_initialized() {
  // Written when the job is started: inside the base constructor the concrete class is not known yet.
  if (!verbose_logging || _initialized_logged) return;
  _initialized_logged = true;
  logger().debug(QStringLiteral("Initialized thread ") + class_name() + QStringLiteral("  id: ") +
                 QString::number(_thread_id));
}

TVXThread::~TVXThread() = default;

AppState& TVXThread::session_state() { return session_state_glbl(); }
tavrixcore::CoreConf& TVXThread::core_conf() { return tavrixcore::core_conf_glbl(); }
AppConf& TVXThread::app_prefs() { return app_prefs_glbl(); }
tavrixcore::Logger& TVXThread::logger() {
  static tavrixcore::Logger& log = tavrixcore::log_manager_glbl().get_logger();
  return log;
}

QString TVXThread::class_name() const { return demangled_name(typeid(*this)); }

QDateTime TVXThread::start_time() const { return QDateTime::fromMSecsSinceEpoch(_start_msecs.load()); }

double TVXThread::second_passed() const {
  return static_cast<double>(QDateTime::currentMSecsSinceEpoch() - _start_msecs.load()) / 1000.0;
}

void TVXThread::_run() { throw tavrixcore::NotSupportedError(QStringLiteral("Implement thread run() code here")); }

void TVXThread::run_logging_failure(const QString& failed, const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) {
    logger().error(failed + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    op_result = tavrixcore::OPResult::fail(failed, QString::fromUtf8(e.what()));
  } catch (...) {
    logger().error(failed);
    op_result = tavrixcore::OPResult::fail(failed);
  }
}

void TVXThread::raise_if_interrupted() const {
  if (isInterruptionRequested()) throw tavrixcore::CancelledError(QStringLiteral("The task was interrupted"));
}

void TVXThread::requestInterruption() {
  _interruption_requested.store(true);
  QThread::requestInterruption();
}

void TVXThread::request_stop() {
  _stop_requested.store(true);
  QThread::requestInterruption();
}

// A cancelled thread unwinds with abi::__forced_unwind, which has no exception object: the handler below binds
// its reference to null by design, so the sanitizer's null check is off here.
__attribute__((no_sanitize("null"))) void TVXThread::run() {
  // Also catches requests made through the QThread base.
  struct RememberInterruption {
    TVXThread* job;
    ~RememberInterruption() {
      if (job->isInterruptionRequested() && !job->stop_requested()) job->_interruption_requested.store(true);
    }
  } remember{this};

  // A writer must never be cut off half-way, whatever asks for it.
  QThread::setTerminationEnabled(!writes_data());
  try {
    _start_msecs.store(QDateTime::currentMSecsSinceEpoch());
    if (verbose_logging)
      logger().debug(QStringLiteral("Starting thread ") + class_name() + QStringLiteral(" id: ") +
                     QString::number(_thread_id));
    _run();
    if (verbose_logging)
      logger().debug(QStringLiteral("Finished thread ") + class_name() + QStringLiteral(" id: ") +
                     QString::number(_thread_id));
  } catch (abi::__forced_unwind&) {
    throw;  // thread cancellation must unwind
  } catch (...) {
    try {
      op_result = tavrixcore::OPResult({.msg = error_msg, .exc_info = true});
      logger().error(
          error_msg.isEmpty() ? QStringLiteral("Thread ") + class_name() + QStringLiteral(" failed") : error_msg, true);
    } catch (...) {
      // nothing more can be reported from here
    }
    return;
  }
  if (op_result.status == QLatin1String("unknown"))
    op_result = tavrixcore::OPResult({.success = true, .msg = success_msg});
}
