/*
 * Implements a string-keyed map as a list of entries searched from the front, so lookups take
 * linear time. New keys go to the end, and insert keeps each key unique.
 */
#include "tavrixcore/steps/ordered_map.h"

namespace tavrixcore {

OrderedMap::OrderedMap(std::initializer_list<Entry> entries) {
  // Going through insert merges duplicates: a=1, b=2, a=3 gives a=3, b=2.
  for (const auto& e : entries) insert(e.first, e.second);
}

bool OrderedMap::contains(const QString& key) const {
  for (const auto& e : entries_)
    if (e.first == key) return true;
  return false;
}

QVariant OrderedMap::value(const QString& key, const QVariant& default_value) const {
  for (const auto& e : entries_)
    if (e.first == key) return e.second;
  return default_value;
}

void OrderedMap::insert(const QString& key, const QVariant& value) {
  for (auto& e : entries_) {
    if (e.first == key) {
      // An existing key keeps its position; only its value changes.
      e.second = value;
      return;
    }
  }
  entries_.append({key, value});
}

bool OrderedMap::remove(const QString& key) {
  for (qsizetype i = 0; i < entries_.size(); ++i) {
    if (entries_[i].first == key) {
      entries_.removeAt(i);
      return true;
    }
  }
  return false;
}

QStringList OrderedMap::keys() const {
  QStringList out;
  for (const auto& e : entries_) out << e.first;
  return out;
}

QVariantList OrderedMap::values() const {
  QVariantList out;
  for (const auto& e : entries_) out << e.second;
  return out;
}

}  // namespace tavrixcore
