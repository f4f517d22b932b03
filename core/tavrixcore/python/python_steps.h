#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/steps/step.h"

namespace tavrixcore {

// What a code or snippet step gave back.
struct PythonStepResult {
  std::shared_ptr<const DataFrame> df;  // null when the code returned no frame
  bool returned_none = false;
  QString value_text;      // text form of a returned value that is not a frame
  QString console_output;  // what the code printed
};

// The steps that run in Python: RUN_CODE and RUN_SNIPPET (the code's function on the frame) and
// HANDLE_MISSING "polynomial". Their compilers are registered with the step compiler when the library loads;
// they run alone (never as a view in a chain) and refuse steps whose code is not trusted.
class PythonSteps {
 public:
  // RUN_CODE or RUN_SNIPPET on a frame. Throws PythonError for failing code, InvalidInputError for a step
  // without code, Error for an untrusted step.
  static PythonStepResult run_code(std::shared_ptr<const DataFrame> df, const Step& step);
  // HANDLE_MISSING "polynomial" (pandas, order 2, over row order) on the listed numeric columns (all numeric
  // ones when the list is empty).
  static std::shared_ptr<const DataFrame> interpolate(std::shared_ptr<const DataFrame> df, const QStringList& columns);
  // The step's code, decoded ("" when none); a snippet without code reads its SNIPPET_PATH ("~" expanded).
  static QString code_of(const Step& step);
  // The message of a code step that was not allowed to run.
  static QString untrusted_message();
};

}  // namespace tavrixcore
