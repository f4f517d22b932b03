#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavrixcore {

enum class ModelType : int { CLASSIFICATION = 0, REGRESSION = 1, TIME_SERIES = 2, ANOMALY = 3, CLUSTERING = 4 };

const QList<ModelType>& all_model_types();
// "classification", "regression", "time_series", "anomaly", "clustering".
QString to_string(ModelType type);
// Those texts or the member names, any case; throws InvalidInputError otherwise.
ModelType ModelType_get_from_str(const QString& text);

// One entry of the algorithm lists: "<short_name> -<long_name>".
struct ModelAlgorithm {
  QString short_name;
  QString long_name;
  ModelType model_type = ModelType::CLASSIFICATION;

  static std::optional<ModelAlgorithm> find(const QString& short_name, ModelType model_type);
  // Every algorithm of a type, in list order.
  static QList<ModelAlgorithm> list_for(ModelType model_type);
  // The algorithm list of a type as CoreDef holds it.
  static const QStringList& algo_list(ModelType model_type);
  // Splits "<code> -<long name>" at the first " -"; the whole text is the code when there is none.
  static ModelAlgorithm parse_entry(const QString& entry, ModelType model_type);
};

}  // namespace tavrixcore
