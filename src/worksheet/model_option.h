#pragma once

#include <QString>

// The kind of model the build-model dialog is set up for. Members are compared by equality only.
enum class ModelOption : int {
  PREDICT_OBJECTIVE,
  TIME_SERIES,
  ANOMALY,
  CLUSTERING,
};

// The text value of a member: its own name.
inline QString model_option_value(ModelOption option) {
  switch (option) {
    case ModelOption::PREDICT_OBJECTIVE:
      return QStringLiteral("PREDICT_OBJECTIVE");
    case ModelOption::TIME_SERIES:
      return QStringLiteral("TIME_SERIES");
    case ModelOption::ANOMALY:
      return QStringLiteral("ANOMALY");
    case ModelOption::CLUSTERING:
      return QStringLiteral("CLUSTERING");
  }
  return QString::number(static_cast<int>(option));
}
