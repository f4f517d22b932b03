#include "tavrixcore/wsm/version_cache.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>

#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/engine/table_handle.h"

namespace tavrixcore {

namespace {

qint64 cells(const engine::TableHandlePtr& t) {
  return t ? std::max<qint64>(0, t->row_count()) * static_cast<qint64>(t->columns().size()) : 0;
}

}  // namespace

QByteArray VersionCache::step_key(const Step& step) {
  QByteArray text;
  try {
    // Secrets in clear only inside the hash, which is all that is kept.
    text = QJsonDocument(step.to_dict(SecretForm::CLEAR)).toJson(QJsonDocument::Compact);
  } catch (...) {
    return {};
  }
  // An in-memory source is written by its name only: its frame tells two of them apart.
  const auto cc = step.step_params.value_or(StepParam::CONN_CONF, QVariant()).value<ConnConfPtr>();
  if (auto im = std::dynamic_pointer_cast<InMemoryConnConf>(cc))
    text += QByteArray::number(reinterpret_cast<quintptr>(im->df().get()));
  return QCryptographicHash::hash(text, QCryptographicHash::Sha256);
}

QList<QByteArray> VersionCache::keys_of(const QList<Step>& steps) {
  QList<QByteArray> out;
  out.reserve(steps.size());
  for (const Step& s : steps) out << step_key(s);
  return out;
}

bool VersionCache::same_rows_each_run(const Step& step) {
  if (step.run_on_node) return false;
  switch (step.step_type) {
    case StepType::DELETE_COLUMNS:
    case StepType::RENAME_COLUMN:
    case StepType::RENAME_COLUMNS:
    case StepType::CHANGE_COLUMN_TYPE:
    case StepType::SORT:
    case StepType::ONE_HOT:
    case StepType::CATEGORICAL_MAP:
    case StepType::SPLIT_COLUMN:
    case StepType::GROUP_BY:
    case StepType::TIME_SAMPLE:
    case StepType::UPDATE_VALUES:
      return true;
    case StepType::RUN_FILTER:
    case StepType::RUN_FORMULA: {
      static const QRegularExpression clock(QStringLiteral("\\b(NOW|TODAY)\\s*\\("),
                                            QRegularExpression::CaseInsensitiveOption);
      const StepParam p =
          step.step_type == StepType::RUN_FILTER ? StepParam::FILTER_EXPRESSION : StepParam::FORMULA_EXPRESSION;
      return !clock.match(step.step_params.value_or(p, QString()).toString()).hasMatch();
    }
    default:
      return false;
  }
}

void VersionCache::put(const QList<QByteArray>& keys, engine::TableHandlePtr table,
                       const engine::TableHandlePtr& load) {
  if (!table) return;
  std::erase_if(versions_, [&](const Version& v) { return v.keys == keys; });
  if (keys.isEmpty() || std::any_of(keys.begin(), keys.end(), [](const QByteArray& k) { return k.isEmpty(); })) {
    // The load itself, or a list that cannot be keyed: nothing to keep beside the others.
    return;
  }
  const qint64 limit = static_cast<qint64>(size_factor_ * static_cast<double>(std::max(cells(load), cells(table))));
  versions_.push_back({keys, std::move(table)});
  auto older_cells = [&] {
    qint64 n = 0;
    for (size_t i = 0; i + 1 < versions_.size(); ++i) n += cells(versions_[i].table);
    return n;
  };
  while (versions_.size() > 1 && (static_cast<int>(versions_.size()) - 1 > max_versions_ || older_cells() > limit))
    versions_.pop_front();
}

std::optional<VersionCache::Version> VersionCache::find(const QList<QByteArray>& keys, qsizetype min_steps) const {
  const Version* best = nullptr;
  for (const Version& v : versions_) {
    const qsizetype n = v.keys.size();
    if (n < min_steps || n > keys.size() || (best && n <= best->keys.size())) continue;
    if (std::equal(v.keys.begin(), v.keys.end(), keys.begin())) best = &v;
  }
  if (!best) return std::nullopt;
  return *best;
}

std::optional<QList<QByteArray>> VersionCache::keys_of_table(const engine::TableHandlePtr& table) const {
  for (const Version& v : versions_)
    if (v.table == table) return v.keys;
  return std::nullopt;
}

void VersionCache::set_budget(int max_versions, double size_factor) {
  max_versions_ = std::max(0, max_versions);
  size_factor_ = std::max(0.0, size_factor);
  while (static_cast<int>(versions_.size()) - 1 > max_versions_) versions_.pop_front();
}

}  // namespace tavrixcore
