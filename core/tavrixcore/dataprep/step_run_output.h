#pragma once

#include <QString>
#include <memory>

#include "tavrixcore/frame/data_frame.h"

namespace tavrixcore {

struct StepRunOutput {
  std::shared_ptr<const DataFrame> df;  // null when the step returned no frame
  QString value_text;                   // text form of a non-frame result
  QString console_output;               // everything the code printed (stdout then stderr)
};

}  // namespace tavrixcore
