#pragma once

#include <QString>
#include <QVariant>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tavrixcore/frame/dtype.h"

namespace tavrixcore {

// One typed column: fixed-width values in one contiguous array, text as one UTF-8 buffer with int64
// offsets, and a validity byte per row (kept only once a null was appended); an exact decimal column may hold
// its values as scaled integers instead (scaled_decimals). QString and QVariant are made only when a cell is read.
class Column {
 public:
  Column() = default;
  Column(QString name, DType dtype, QString tz = {});

  const QString& name() const { return name_; }
  void set_name(const QString& n) { name_ = n; }
  DType dtype() const { return dtype_; }
  const QString& tz() const { return tz_; }
  // A datetime column of calendar dates (each value midnight of its day): its cells read as "YYYY-MM-DD" and
  // the engine keeps it as DATE.
  bool date_only() const { return date_only_; }
  void set_date_only(bool d) { date_only_ = d && dtype_ == DType::DATETIME; }
  // A text column of an exact decimal's digits ("-12.3400"): its values compute as numbers (the engine keeps it
  // as DECIMAL) while the frame keeps every digit.
  bool exact_decimal() const { return exact_decimal_; }
  void set_exact_decimal(bool d) { exact_decimal_ = d && dtype_ == DType::OBJECT; }
  QString dtype_name() const;
  qint64 size() const { return size_; }

  bool is_valid(qint64 i) const { return validity_.empty() || validity_[static_cast<size_t>(i)] != 0; }
  bool has_nulls() const;
  // null, NaN (floats) or NaT
  bool is_null(qint64 i) const;
  QVariant value(qint64 i) const;  // invalid QVariant for null
  QString text(qint64 i) const;    // value_text form; "" for null

  // Typed reads without QVariant (caller checks validity and type).
  qint64 int_at(qint64 i) const;     // integers, bool, datetime and timedelta nanoseconds
  double double_at(qint64 i) const;  // any numeric or bool
  std::string_view text_view(qint64 i) const;
  const uint8_t* raw_data() const { return fixed_.data(); }
  // Raw storage, for exchange formats: text offsets (size() + 1 entries into text_bytes()) and the validity
  // bytes (empty when every row is valid).
  const std::vector<qint64>& text_offsets() const { return scaled_ ? scaled_texts().offsets : offsets_; }
  const std::string& text_bytes() const { return scaled_ ? scaled_texts().bytes : bytes_; }
  const std::vector<uint8_t>& validity() const { return validity_; }
  // A column adopting storage in that layout (fixed for fixed-width types, offsets and bytes for text; an empty
  // validity = every row valid). Throws InvalidInputError when the sizes do not agree.
  static Column from_storage(QString name, DType dtype, QString tz, qint64 n, std::vector<uint8_t> fixed,
                             std::vector<qint64> offsets, std::string bytes, std::vector<uint8_t> validity);
  // An exact decimal column held as its values' digits without the point, `scale` (0..38) of them after it: its
  // texts are made the first time they are read. Throws InvalidInputError when the sizes do not agree.
  static Column scaled_decimals(QString name, std::vector<int64_t> values, int scale, std::vector<uint8_t> validity);
  // The same of values of up to 38 digits, as 128-bit integers.
  static Column scaled_wide_decimals(QString name, std::vector<__int128> values, int scale,
                                     std::vector<uint8_t> validity);
  // The digits after the point of a column made by scaled_decimals (scaled_values() holds its values, one per
  // row, that of a missing row unused); -1 for any other column. Building on such a column makes its texts its
  // own first.
  int decimal_scale() const { return scaled_ ? scaled_->scale : -1; }
  const int64_t* scaled_values() const { return scaled_ && !scaled_->is_wide ? scaled_->values.data() : nullptr; }
  // The values of a column made by scaled_wide_decimals; nullptr for any other column.
  const __int128* scaled_wide_values() const { return scaled_ && scaled_->is_wide ? scaled_->wide.data() : nullptr; }

  // Building.
  void reserve(qint64 n);
  void append_null();
  void append_int(qint64 v);  // integer, bool, datetime, timedelta columns
  void append_uint(quint64 v);
  void append_double(double v);
  void append_bool(bool v) { append_int(v ? 1 : 0); }
  void append_text(std::string_view utf8);
  void append_text(const QString& s) { append_text(std::string_view(s.toUtf8().toStdString())); }
  // Appends a cell converted to this column's type; throws InvalidInputError when it does not convert.
  void append_variant(const QVariant& v);
  // Bulk append of n fixed-width values in this column's own layout; valid_mask (one bit per row, DuckDB
  // layout) may be null when every value is present.
  void append_fixed_bulk(const void* src, qint64 n, const uint64_t* valid_mask);
  void append_from(const Column& other, qint64 row);  // same dtype
  // Low-level bulk building: adds n fixed-width slots (validity from a DuckDB bit mask, null = all valid) and
  // returns where their bytes start, for the caller to fill.
  uint8_t* extend_fixed(qint64 n, const uint64_t* valid_mask);
  // Adds n text slots; text_at(i) gives the i-th value (ignored for rows the mask marks invalid).
  template <class TextAt>
  void extend_text(qint64 n, const uint64_t* valid_mask, TextAt text_at) {
    own_texts();
    extend_validity(n, valid_mask);
    for (qint64 i = 0; i < n; ++i) {
      if (!valid_mask || ((valid_mask[i / 64] >> (i % 64)) & 1)) {
        const std::string_view v = text_at(i);
        bytes_.append(v.data(), v.size());
      }
      offsets_.push_back(static_cast<qint64>(bytes_.size()));
    }
    size_ += n;
  }

  Column take(const std::vector<qint64>& positions) const;
  Column slice(qint64 start, qint64 n) const;
  qint64 memory_bytes() const;

 private:
  // The values of a scaled_decimals column, and their texts once made.
  struct Scaled {
    std::vector<int64_t> values;
    std::vector<__int128> wide;  // in place of values, for scaled_wide_decimals
    bool is_wide = false;
    int scale = 0;
    std::once_flag made;
    std::atomic<bool> ready{false};
    std::vector<qint64> offsets;
    std::string bytes;
  };
  // A scaled decimal column of n cells, checked, its values not yet set.
  static Column scaled_column(QString name, qint64 n, int scale, std::vector<uint8_t> validity);
  const Scaled& scaled_texts() const;
  void own_texts() {
    if (scaled_) own_scaled_texts();
  }
  void own_scaled_texts();
  void mark_valid();
  void extend_validity(qint64 n, const uint64_t* valid_mask);
  void mark_null();
  template <class T>
  T fixed_at(qint64 i) const {
    T v;
    std::memcpy(&v, fixed_.data() + static_cast<size_t>(i) * sizeof(T), sizeof(T));
    return v;
  }

  QString name_;
  DType dtype_ = DType::OBJECT;
  QString tz_;
  bool date_only_ = false;
  bool exact_decimal_ = false;
  int width_ = 0;
  qint64 size_ = 0;
  std::vector<uint8_t> fixed_;
  std::vector<qint64> offsets_;
  std::string bytes_;
  std::vector<uint8_t> validity_;   // empty = every row valid
  std::shared_ptr<Scaled> scaled_;  // shared by copies, which only read it
};

}  // namespace tavrixcore
