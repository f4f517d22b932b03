#pragma once

#include "tavrixcore/api_manager/record_codec.h"
#include "tavrixcore/api_manager/start_service_response.h"

namespace tavrixcore {

// Starts a page service of the node.
class StartServiceRequest : public RequestRecord<StartServiceRequest, StartServiceResponse> {
 public:
  StartServiceRequest() = default;
  explicit StartServiceRequest(QString svc_name) : svc_name(std::move(svc_name)) {}
  static const RecordLayout<StartServiceRequest>& layout();

  QString svc_name;
};

}  // namespace tavrixcore
