#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QSocketNotifier>
#include <memory>
#include <mutex>

#include "tavrixcore/api_manager/wire_codec.h"
#include "worker_session.h"

namespace tavrixsim {

// One worker process: requests arrive length-prefixed on standard input (relayed by the node daemon) and
// answers leave the same way on standard output. Ends itself after 30 idle minutes.
class WorkerProcess : public QObject {
 public:
  WorkerProcess(int id, QString home, QString logs_dir);
  void start();

 private:
  void read_input();
  void handle(const QByteArray& message);
  void send(const tavrixcore::WireEnvelope& env);
  void log(const QString& line);

  int id_;
  QString home_;
  QFile log_;
  QString imported_path_;  // written once the Python of model builds has imported its packages
  QSocketNotifier* in_ = nullptr;
  tavrixcore::wire::StreamDeframer deframer_;
  QElapsedTimer idle_;
  std::mutex out_mutex_;
  std::unique_ptr<tavrixworker::WorkerSession> session_;
};

}  // namespace tavrixsim
