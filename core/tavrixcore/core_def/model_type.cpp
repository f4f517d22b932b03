/*
 * Converts model types to and from their text and turns the algorithm entries held by CoreDef into
 * records. Reading a type walks all_model_types() and compares each to_string() result, so the
 * list and the switch have to agree. Algorithm lookup is layered: algo_list() picks the raw list,
 * parse_entry() splits one entry, list_for() collects the records and find() searches them.
 */
#include "tavrixcore/core_def/model_type.h"

#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

const QList<ModelType>& all_model_types() {
  // A type left out of this list can still be written as text but is not recognised when that text
  // is read back.
  static const QList<ModelType> list = {ModelType::CLASSIFICATION, ModelType::REGRESSION, ModelType::TIME_SERIES,
                                        ModelType::ANOMALY, ModelType::CLUSTERING};
  return list;
}

QString to_string(ModelType type) {
  switch (type) {
    case ModelType::CLASSIFICATION:
      return QStringLiteral("classification");
    case ModelType::REGRESSION:
      return QStringLiteral("regression");
    case ModelType::TIME_SERIES:
      return QStringLiteral("time_series");
    case ModelType::ANOMALY:
      return QStringLiteral("anomaly");
    case ModelType::CLUSTERING:
      return QStringLiteral("clustering");
  }
  // Reached when an integer outside the enumeration was cast to ModelType; the switch has no
  // default, so compilers can warn about an unhandled member.
  throw NotSupportedError(QStringLiteral("Unknown model type %1").arg(static_cast<int>(type)));
}

ModelType ModelType_get_from_str(const QString& text) {
  const QString t = text.trimmed();
  for (ModelType m : all_model_types())
    if (t.compare(to_string(m), Qt::CaseInsensitive) == 0) return m;
  throw InvalidInputError(QStringLiteral("'%1' is not a model type").arg(text));
}

const QStringList& ModelAlgorithm::algo_list(ModelType model_type) {
  switch (model_type) {
    case ModelType::CLASSIFICATION:
      return CoreDef::MODEL_CLASSIFICATION_ALGO_LIST;
    case ModelType::REGRESSION:
      return CoreDef::MODEL_REGRESSION_ALGO_LIST;
    case ModelType::TIME_SERIES:
      return CoreDef::MODEL_TIME_SERIES_ALGO_LIST;
    case ModelType::ANOMALY:
      return CoreDef::MODEL_ANOMALY_DETECTION_ALGO_LIST;
    case ModelType::CLUSTERING:
      return CoreDef::MODEL_CLUSTERING_ALGO_LIST;
  }
  throw NotSupportedError(QStringLiteral("Unknown model type %1").arg(static_cast<int>(model_type)));
}

ModelAlgorithm ModelAlgorithm::parse_entry(const QString& entry, ModelType model_type) {
  // "abc -Long - name" splits into "abc" and "Long - name", as at + 2 skips the blank and the
  // dash. "a-b" has no blank before its dash and stays whole, serving as both names.
  const int at = entry.indexOf(QStringLiteral(" -"));
  if (at < 0)
    return ModelAlgorithm{.short_name = entry.trimmed(), .long_name = entry.trimmed(), .model_type = model_type};
  return ModelAlgorithm{
      .short_name = entry.left(at).trimmed(), .long_name = entry.mid(at + 2).trimmed(), .model_type = model_type};
}

QList<ModelAlgorithm> ModelAlgorithm::list_for(ModelType model_type) {
  QList<ModelAlgorithm> out;
  for (const QString& e : algo_list(model_type)) out.append(parse_entry(e, model_type));
  return out;
}

std::optional<ModelAlgorithm> ModelAlgorithm::find(const QString& short_name, ModelType model_type) {
  // The records hold trimmed codes, so just the wanted code needs trimming. Case matters here,
  // unlike in ModelType_get_from_str().
  for (const ModelAlgorithm& a : list_for(model_type))
    if (a.short_name == short_name.trimmed()) return a;
  return std::nullopt;
}

}  // namespace tavrixcore
