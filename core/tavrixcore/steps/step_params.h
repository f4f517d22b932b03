#pragma once

#include <QList>
#include <QPair>
#include <QVariant>

#include "tavrixcore/steps/step_param.h"

namespace tavrixcore {

// Insertion-ordered StepParam -> value map; the order is kept through copies and JSON.
class StepParams {
 public:
  using Entry = QPair<StepParam, QVariant>;

  StepParams() = default;
  StepParams(std::initializer_list<Entry> entries);

  bool contains(StepParam key) const;
  // Throws InvalidInputError when the key is absent.
  QVariant value(StepParam key) const;
  QVariant value_or(StepParam key, const QVariant& default_value) const;
  // Appends a new key, or replaces the value of an existing one in place.
  void insert(StepParam key, const QVariant& value);
  bool remove(StepParam key);
  QList<StepParam> keys() const;
  qsizetype size() const { return entries_.size(); }
  bool isEmpty() const { return entries_.isEmpty(); }
  const QList<Entry>& entries() const { return entries_; }
  QList<Entry>::const_iterator begin() const { return entries_.cbegin(); }
  QList<Entry>::const_iterator end() const { return entries_.cend(); }
  QList<Entry>::iterator begin() { return entries_.begin(); }
  QList<Entry>::iterator end() { return entries_.end(); }

 private:
  QList<Entry> entries_;
};

}  // namespace tavrixcore
