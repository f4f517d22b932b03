#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/steps/step.h"

namespace tavrixcore {

struct StepRunOutput {
  std::shared_ptr<const DataFrame> df;    // null when the step returned no frame
  QString value_text;                     // text form of a non-frame result
  QString console_output;                 // everything the code printed (stdout then stderr)
  std::optional<StepParams> step_params;  // the step's parameters as the run changed them (a renewed token)
};

}  // namespace tavrixcore
