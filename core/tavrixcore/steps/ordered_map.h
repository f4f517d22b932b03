#pragma once

#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tavrixcore {

// Insertion-ordered text -> value map (column renames, aggregations, snippet parameters).
class OrderedMap {
 public:
  using Entry = QPair<QString, QVariant>;

  OrderedMap() = default;
  OrderedMap(std::initializer_list<Entry> entries);

  bool contains(const QString& key) const;
  // Invalid QVariant when the key is absent.
  QVariant value(const QString& key, const QVariant& default_value = {}) const;
  // Appends a new key, or replaces the value of an existing one in place.
  void insert(const QString& key, const QVariant& value);
  bool remove(const QString& key);
  QStringList keys() const;
  QVariantList values() const;
  qsizetype size() const { return entries_.size(); }
  bool isEmpty() const { return entries_.isEmpty(); }
  const QList<Entry>& entries() const { return entries_; }
  QList<Entry>::const_iterator begin() const { return entries_.cbegin(); }
  QList<Entry>::const_iterator end() const { return entries_.cend(); }

  bool operator==(const OrderedMap& o) const { return entries_ == o.entries_; }
  bool operator!=(const OrderedMap& o) const { return !(*this == o); }

 private:
  QList<Entry> entries_;
};

}  // namespace tavrixcore

Q_DECLARE_METATYPE(tavrixcore::OrderedMap)
