#pragma once

#include <QJsonObject>
#include <QString>

#include "tavrixcore/steps/step_json_codec.h"
#include "tavrixcore/steps/step_params.h"
#include "tavrixcore/steps/step_type.h"

namespace tavrixcore {

// One recorded, replayable command of a worksheet. A value type: copies share the Ptr values
// (connection, engine and model configurations); clone() is the deep copy.
class Step {
 public:
  Step(StepType step_type, StepParams step_params = {});

  StepType step_type;
  StepParams step_params;
  bool run_on_node = false;  // run on the worker even when it could run locally
  bool trusted = true;       // false for code-carrying steps that arrived from outside
  // Set when the step failed as its recorded list was replayed: the reason. The step stays in the list
  // and is stored unchanged; this mark is never written to the step's dictionary.
  QString failure;

  bool failed() const { return !failure.isEmpty(); }
  bool carries_code() const;
  // One line for lists and logs; never contains secrets; cut at 200 characters.
  QString get_friendly_name() const;
  Step clone() const;

  // The attribute dictionary: {"step_type", "step_params": [[key, value], ...], "run_on_node"[, "untrusted"]}.
  QJsonObject to_dict(SecretForm secret_form = SecretForm::PROTECTED) const;
  // Throws InvalidInputError for a malformed dictionary.
  static Step from_dict(const QJsonObject& d);

  // Last top-level "def" whose name does not start with "_" (helpers come first); "" when none.
  static QString get_method_name_in_code(const QString& code);
  static bool is_valid_method_name(const QString& name);

  static constexpr int FRIENDLY_NAME_MAX_LENGTH = 200;
};

}  // namespace tavrixcore
