#include "tavrixcore/wsm/version_cache.h"

#include <fcntl.h>
#include <unistd.h>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "tavrixcore/api_base/in_memory_conn_conf.h"
#include "tavrixcore/engine/table_handle.h"

namespace tavrixcore {

namespace {

// The cells of the stored table that holds `t`'s data.
qint64 cells(const engine::TableHandle& t) {
  const engine::TableHandle& s = t.stored();
  return std::max<qint64>(0, s.row_count()) * static_cast<qint64>(s.columns().size());
}
qint64 cells(const engine::TableHandlePtr& t) { return t ? cells(*t) : 0; }

// A value whose text cannot change while it is held: no pointer to an object that may.
bool plain_value(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QStringList:
      return true;
    case QMetaType::QVariantList: {
      const QVariantList items = v.toList();
      return std::all_of(items.begin(), items.end(), plain_value);
    }
    default:
      return false;
  }
}

// Whether `a` is a copy of `b` as far as its key goes: its parameters the very same shared list of plain values.
bool same_keyed_step(const Step& a, const Step& b) {
  const auto& pa = a.step_params.entries();
  const auto& pb = b.step_params.entries();
  if (a.step_type != b.step_type || a.run_on_node != b.run_on_node || a.trusted != b.trusted ||
      pa.size() != pb.size() || (!pa.isEmpty() && pa.constData() != pb.constData()))
    return false;
  return std::all_of(pa.begin(), pa.end(), [](const StepParams::Entry& e) { return plain_value(e.second); });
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

QList<QByteArray> VersionCache::keys_of_kept(const QList<Step>& steps) const {
  QList<QByteArray> out;
  out.reserve(steps.size());
  for (qsizetype i = 0; i < steps.size(); ++i) {
    QByteArray key;
    for (auto v = versions_.rbegin(); v != versions_.rend() && key.isEmpty(); ++v)
      if (i < v->steps.size() && same_keyed_step(steps[i], v->steps[i])) key = v->keys[i];
    out << (key.isEmpty() ? step_key(steps[i]) : key);
  }
  return out;
}

void VersionCache::put(const QList<QByteArray>& keys, engine::TableHandlePtr table, const engine::TableHandlePtr& load,
                       const QList<Step>& steps) {
  if (!table) return;
  std::erase_if(versions_, [&](const Version& v) { return v.keys == keys; });
  if (keys.isEmpty() || std::any_of(keys.begin(), keys.end(), [](const QByteArray& k) { return k.isEmpty(); })) {
    // The load itself, or a list that cannot be keyed: nothing to keep beside the others.
    return;
  }
  load_ = load;
  // A checkpoint when no kept checkpoint (nor the load) lies within checkpoint_every steps before it.
  qsizetype nearest = 0;
  for (const Version& v : versions_)
    if (v.checkpoint && v.keys.size() < keys.size() && v.keys.size() > nearest &&
        std::equal(v.keys.begin(), v.keys.end(), keys.begin()))
      nearest = v.keys.size();
  const bool checkpoint = checkpoint_every_ > 0 && max_checkpoints_ > 0 && keys.size() - nearest >= checkpoint_every_;
  versions_.push_back({keys, std::move(table), checkpoint, steps.size() == keys.size() ? steps : QList<Step>()});
  trim();
}

void VersionCache::trim() {
  if (versions_.empty()) return;
  const auto load = load_.lock();
  const double size = static_cast<double>(std::max(cells(load), cells(versions_.back().table)));
  // The stored tables already paid for: the load's and the newest version's are not the history's.
  std::unordered_set<const engine::TableHandle*> held{&versions_.back().table->stored()};
  if (load) held.insert(&load->stored());
  std::vector<bool> keep(versions_.size(), false);
  keep.back() = true;
  // The recent versions first, then the checkpoints, each newest first within its own count and size.
  for (const bool checkpoints : {false, true}) {
    const int max_count = checkpoints ? max_checkpoints_ : max_versions_;
    const auto limit = static_cast<qint64>((checkpoints ? checkpoint_factor_ : size_factor_) * size);
    qint64 used = 0;
    int count = 0;
    for (size_t i = versions_.size() - 1; i-- > 0;) {
      if (versions_[i].checkpoint != checkpoints) continue;
      const engine::TableHandle* t = &versions_[i].table->stored();
      const qint64 added = held.contains(t) ? 0 : cells(*t);
      if (count >= max_count || used + added > limit) continue;
      keep[i] = true;
      ++count;
      used += added;
      held.insert(t);
    }
  }
  for (size_t i = versions_.size(); i-- > 0;)
    if (!keep[i]) versions_.erase(versions_.begin() + static_cast<qsizetype>(i));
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
  trim();
}

void VersionCache::set_checkpoints(int checkpoint_every, int max_checkpoints, double checkpoint_factor) {
  checkpoint_every_ = std::max(0, checkpoint_every);
  max_checkpoints_ = std::max(0, max_checkpoints);
  checkpoint_factor_ = std::max(0.0, checkpoint_factor);
  trim();
}

void VersionCache::drop_checkpoints() {
  for (size_t i = versions_.size(); i-- > 0;)
    if (versions_[i].checkpoint && i + 1 < versions_.size())
      versions_.erase(versions_.begin() + static_cast<qsizetype>(i));
}

bool VersionCache::memory_short() {
  // Read after every step: plain calls, no file object.
  const int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[512];
  const ssize_t got = ::read(fd, buf, sizeof buf);
  ::close(fd);
  return got > 0 && memory_short_in(std::string_view(buf, static_cast<size_t>(got)));
}

bool VersionCache::memory_short_in(std::string_view text) {
  const auto figure = [&](std::string_view key) -> qint64 {
    // the key where a line starts ("MemAvailable:", not the end of a longer name)
    size_t at = text.find(key);
    while (at != std::string_view::npos && at > 0 && text[at - 1] != '\n') at = text.find(key, at + 1);
    if (at == std::string_view::npos) return -1;
    size_t i = at + key.size();
    while (i < text.size() && text[i] == ' ') ++i;
    const size_t from = i;
    qint64 v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      if (i - from >= 18) return -1;
      v = v * 10 + (text[i++] - '0');
    }
    // a figure cut by the end of the buffer is not read
    return i > from && i < text.size() ? v : -1;
  };
  const qint64 total = figure("MemTotal:"), available = figure("MemAvailable:");
  return total > 0 && available >= 0 && available < total / 10;
}

qint64 VersionCache::held_cells() const {
  if (versions_.empty()) return 0;
  std::unordered_set<const engine::TableHandle*> seen{&versions_.back().table->stored()};
  if (const auto load = load_.lock()) seen.insert(&load->stored());
  qint64 n = 0;
  for (const Version& v : versions_)
    if (seen.insert(&v.table->stored()).second) n += cells(v.table);
  return n;
}

qsizetype VersionCache::checkpoints() const {
  return std::count_if(versions_.begin(), versions_.end(), [](const Version& v) { return v.checkpoint; });
}

}  // namespace tavrixcore
