#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <utility>

#include "tavrixcore/steps/step.h"

namespace tavrixcore::engine {

// The ".dp" command text: one step per line, the step type name, a blank and a JSON object of its
// parameters (the step JSON value forms). Empty lines and lines starting with "#" are ignored.
class DpCommands {
 public:
  // Parses without running anything: the steps with each type's parameter order restored, and the errors
  // and warnings text ("Line N: ..." lines). Faulty lines are left out; code-carrying steps come back
  // untrusted with a warning.
  static std::pair<QList<Step>, QString> process_dp_commands(const QString& commands);
  // One line for a step (the inverse of the above).
  static QString to_dp_line(const Step& step);
  static QString to_dp_text(const QList<Step>& steps);

  // The parameters of a type in their order, each with whether it is required.
  static QList<QPair<StepParam, bool>> param_order(StepType type);
};

}  // namespace tavrixcore::engine
