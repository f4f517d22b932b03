/*
 * Builds row labels in three forms and reads them through one call: the row number itself, a value
 * of a stored column, or the answer of a callback. Picking rows copies their labels into a stored
 * column, so the result no longer needs the callback.
 */
#include "tavrixcore/frame/row_index.h"

namespace tavrixcore {

RowIndex RowIndex::range(qint64 n) {
  RowIndex r;
  r.size_ = n;
  return r;
}

RowIndex RowIndex::stored(Column labels) {
  RowIndex r;
  r.kind_ = Kind::STORED;
  r.size_ = labels.size();
  r.text_ = dtype_is_text(labels.dtype());
  // The move comes last because size and type are read from labels before it.
  r.labels_ = std::make_shared<const Column>(std::move(labels));
  return r;
}

RowIndex RowIndex::lazy(qint64 n, bool text_labels, std::function<QVariant(qint64)> label_at) {
  RowIndex r;
  r.kind_ = Kind::LAZY;
  r.size_ = n;
  r.text_ = text_labels;
  r.label_at_ = std::move(label_at);
  return r;
}

QVariant RowIndex::label(qint64 row) const {
  switch (kind_) {
    case Kind::RANGE:
      return QVariant(row);
    case Kind::STORED:
      return labels_->value(row);
    case Kind::LAZY:
      return label_at_(row);
  }
  return {};
}

RowIndex RowIndex::take(const std::vector<qint64>& positions) const {
  if (kind_ == Kind::STORED) return stored(labels_->take(positions));
  Column c(QString(), text_ ? DType::OBJECT : DType::INT64);
  c.reserve(static_cast<qint64>(positions.size()));
  for (qint64 p : positions) c.append_variant(label(p));
  return stored(std::move(c));
}

RowIndex RowIndex::slice(qint64 start, qint64 n) const {
  // Any other start must keep its numbers: rows 5 to 7 stay 5, 6, 7, where a new range would count
  // 0, 1, 2.
  if (kind_ == Kind::RANGE && start == 0) return range(n);
  std::vector<qint64> pos(static_cast<size_t>(n));
  for (qint64 i = 0; i < n; ++i) pos[static_cast<size_t>(i)] = start + i;
  return take(pos);
}

}  // namespace tavrixcore
