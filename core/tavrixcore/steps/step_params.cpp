/*
 * Keeps step parameters as a list of pairs in insertion order, where insert holds each key to one
 * entry so that lookups and remove can stop at the first match.
 */
#include "tavrixcore/steps/step_params.h"

#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

StepParams::StepParams(std::initializer_list<Entry> entries) {
  // Going through insert makes a key repeated in the list keep its first place and take the last
  // value.
  for (const auto& e : entries) insert(e.first, e.second);
}

bool StepParams::contains(StepParam key) const {
  for (const auto& e : entries_)
    if (e.first == key) return true;
  return false;
}

QVariant StepParams::value(StepParam key) const {
  for (const auto& e : entries_)
    if (e.first == key) return e.second;
  // Unlike in value_or, a missing key is an error here; a key stored with an invalid QVariant
  // counts as present in both.
  throw InvalidInputError(QStringLiteral("Step parameter %1 is missing").arg(to_string(key)));
}

QVariant StepParams::value_or(StepParam key, const QVariant& default_value) const {
  for (const auto& e : entries_)
    if (e.first == key) return e.second;
  return default_value;
}

void StepParams::insert(StepParam key, const QVariant& value) {
  for (auto& e : entries_) {
    if (e.first == key) {
      e.second = value;
      return;
    }
  }
  entries_.append({key, value});
}

bool StepParams::remove(StepParam key) {
  for (qsizetype i = 0; i < entries_.size(); ++i) {
    if (entries_[i].first == key) {
      entries_.removeAt(i);
      return true;
    }
  }
  return false;
}

QList<StepParam> StepParams::keys() const {
  QList<StepParam> out;
  for (const auto& e : entries_) out << e.first;
  return out;
}

}  // namespace tavrixcore
