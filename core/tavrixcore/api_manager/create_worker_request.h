#pragma once

#include <QCoreApplication>
#include "tavrixcore/api_manager/create_worker_response.h"

#include "tavrixcore/api_manager/record_codec.h"
#include "tavrixcore/util/app_instance.h"

namespace tavrixcore {

// Starts a worker process on the node. The application asking names itself (its pid and start time on the node's
// machine): the node ends the process once that application has ended. Without them the process is nobody's own.
class CreateWorkerRequest : public RequestRecord<CreateWorkerRequest, CreateWorkerResponse> {
 public:
  static const RecordLayout<CreateWorkerRequest>& layout();
  // The request of this process, named as the application that asks.
  static CreateWorkerRequest of_this_application() {
    CreateWorkerRequest r;
    r.app_pid = QCoreApplication::applicationPid();
    r.app_start = AppInstance::start_ticks(*r.app_pid);
    return r;
  }

  std::optional<qint64> app_pid;
  std::optional<qint64> app_start;  // clock ticks since boot
};

}  // namespace tavrixcore
