#pragma once

#include <QList>
#include <QMessageBox>
#include <QSemaphore>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

#include "foundation/msg_box.h"
#include "foundation/tvx_thread.h"
#include "support/box_recorder.h"

namespace foundation_test {

// What a job leaves behind, readable after the job object is gone.
struct JobProbe {
  std::atomic<bool> ran{false};
  std::atomic<bool> completed{false};
  std::atomic<bool> purged{false};
  std::atomic<bool> destroyed{false};
  std::atomic<QThread*> run_thread{nullptr};
};

// A job whose work is a function; records its life in a probe.
class FnJob : public TVXThread {
 public:
  using Work = std::function<void(FnJob&)>;
  FnJob(QObject* owner, Work work, const QString& success_msg = {}, const QString& error_msg = {},
        std::optional<bool> verbose_logging = std::nullopt);
  ~FnJob() override;

  void purge_payload() override;
  using TVXThread::raise_if_interrupted;
  using TVXThread::set_writes_data;

  Work work;
  std::shared_ptr<JobProbe> probe = std::make_shared<JobProbe>();
  QString payload = QStringLiteral("payload");

 protected:
  void _run() override;
};

// Lines written to the core log since construction.
class LogCapture {
 public:
  LogCapture();
  QString text() const;
  int count(const QString& needle) const { return text().count(needle); }

 private:
  QString path_;
  qint64 start_ = 0;
};

using ShownBox = tavrix_test::ShownBox;
using BoxRecorder = tavrix_test::BoxRecorder;

// Waits until the probed job object is destroyed; runs the deferred deletes that a hand-back posts.
bool wait_until_gone(const std::shared_ptr<JobProbe>& probe, int timeout_ms = 5000);

// A job that blocks until its gate opens.
FnJob* gated_job(QObject* owner, QSemaphore& gate);

}  // namespace foundation_test
