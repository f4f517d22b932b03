#pragma once

#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "tavrixcore/frame/column.h"

namespace tavrixcore {

// Row labels of a frame: 0..n-1, stored int64 or text labels, or labels read on demand (engine-backed
// frames read them through their block cache).
class RowIndex {
 public:
  enum class Kind { RANGE, STORED, LAZY };
  RowIndex() = default;
  static RowIndex range(qint64 n);
  static RowIndex stored(Column labels);  // INT64 or OBJECT column
  static RowIndex lazy(qint64 n, bool text_labels, std::function<QVariant(qint64)> label_at);

  Kind kind() const { return kind_; }
  qint64 size() const { return size_; }
  bool is_text() const { return text_; }
  QVariant label(qint64 row) const;  // qint64 or QString
  const Column* labels() const { return kind_ == Kind::STORED ? labels_.get() : nullptr; }

  RowIndex take(const std::vector<qint64>& positions) const;
  RowIndex slice(qint64 start, qint64 n) const;
  qint64 memory_bytes() const { return labels_ ? labels_->memory_bytes() : 0; }

 private:
  Kind kind_ = Kind::RANGE;
  qint64 size_ = 0;
  bool text_ = false;
  std::shared_ptr<const Column> labels_;
  std::function<QVariant(qint64)> label_at_;
};

}  // namespace tavrixcore
