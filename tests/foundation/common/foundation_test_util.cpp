/*
 * Gives the foundation tests jobs that write their progress into a shared probe, a view of the log
 * lines added since a chosen moment, and a wait for a job's destruction. A test must copy the
 * probe pointer while the job still exists, because the job may be deleted at any time after its
 * run.
 */
#include "foundation_test_util.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include "support/test_support.h"
#include "tavrixcore/core_conf/log_manager.h"

namespace foundation_test {

FnJob::FnJob(QObject* owner, Work work_fn, const QString& success_msg, const QString& error_msg,
             std::optional<bool> verbose_logging)
    : TVXThread(owner, success_msg, error_msg, verbose_logging), work(std::move(work_fn)) {}

FnJob::~FnJob() { probe->destroyed = true; }

void FnJob::purge_payload() {
  payload.clear();
  probe->purged = true;
}

// If the work throws, completed stays false while ran is already true, which lets a test tell the
// two apart.
void FnJob::_run() {
  probe->run_thread = QThread::currentThread();
  probe->ran = true;
  if (work) work(*this);
  probe->completed = true;
}

// The log's present size becomes the offset from which text() reads, so older lines are left out.
LogCapture::LogCapture() : path_(tavrixcore::log_manager_glbl().log_path()) { start_ = QFileInfo(path_).size(); }

QString LogCapture::text() const {
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) return {};
  file.seek(start_);
  return QString::fromUtf8(file.readAll());
}

bool wait_until_gone(const std::shared_ptr<JobProbe>& probe, int timeout_ms) {
  return tavrix_test::wait_until(
      [&] {
        // Deferred deletes otherwise wait for the event loop; sending them here destroys such
        // objects of the calling thread during the wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return probe->destroyed.load();
      },
      timeout_ms);
}

FnJob* gated_job(QObject* owner, QSemaphore& gate) {
  // The semaphore is captured by reference and must outlive the job. Each job takes one permit, so
  // two blocked jobs need two releases.
  return new FnJob(owner, [&gate](FnJob&) {
    while (!gate.tryAcquire(1, 20)) {
    }
  });
}

}  // namespace foundation_test
