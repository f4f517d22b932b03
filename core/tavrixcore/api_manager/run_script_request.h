#pragma once

#include "tavrixcore/api_manager/record_codec.h"
#include "tavrixcore/api_manager/run_script_response.h"

namespace tavrixcore {

// Runs a script inside the worker's home.
class RunScriptRequest : public RequestRecord<RunScriptRequest, RunScriptResponse> {
 public:
  RunScriptRequest() = default;
  RunScriptRequest(QString script_path, bool run_as_sudo, bool wait_for_end)
      : script_path(std::move(script_path)), run_as_sudo(run_as_sudo), wait_for_end(wait_for_end) {}
  static const RecordLayout<RunScriptRequest>& layout();

  QString script_path;
  bool run_as_sudo = false;
  bool wait_for_end = true;
};

}  // namespace tavrixcore
