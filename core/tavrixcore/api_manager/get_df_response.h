#pragma once

#include <memory>

#include "tavrixcore/api_manager/response.h"
#include "tavrixcore/frame/data_frame.h"

namespace tavrixcore {

// The answer to GetDFRequest: the sample travels as the message's TVXF payload, not in the JSON body.
class GetDFResponse : public Response {
 public:
  QString type_name() const override { return QStringLiteral("GetDFResponse"); }

  std::shared_ptr<const DataFrame> df;
};

}  // namespace tavrixcore
