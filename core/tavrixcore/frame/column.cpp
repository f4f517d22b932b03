/*
 * Stores one typed column in contiguous buffers: fixed-width values as raw bytes, texts as UTF-8
 * bytes with one offset more than there are rows, and an optional validity byte per row. Decimals
 * can start as scaled integers, whose texts are built on first use and become ordinary text
 * storage before an append. The append methods extend the buffers and size_ in step, and take()
 * and slice() build new columns through them. Row indexes are not checked here, so callers must
 * stay within the size.
 */
#include "tavrixcore/frame/column.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/frame/timedelta.h"
#include "tavrixcore/frame/timestamp.h"
#include "tavrixcore/frame/value_text.h"

namespace tavrixcore {

namespace {

// An exact decimal's value as the double nearest it.
double decimal_double(const Column& c, qint64 i) {
  // Powers of ten up to 10^22 are exact doubles, hence the limit on the scale. 12345 at scale 2
  // gives 12345.0 / 100.0 = 123.45.
  if (const int64_t* values = c.scaled_values(); values && c.decimal_scale() <= 22) {
    // Both operands exact doubles: their quotient is the double nearest the value.
    static constexpr double pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const int64_t v = values[i];
    // Beyond 2^53 an integer may already be rounded when it becomes a double, and the division
    // would round again; such values take the text route below.
    if (v > -(int64_t(1) << 53) && v < (int64_t(1) << 53)) return static_cast<double>(v) / pow10[c.decimal_scale()];
  }
  const std::string_view t = c.text_view(i);
  // from_chars leaves d alone when it cannot parse, so the empty text of a null row comes out as
  // NaN.
  double d = std::numeric_limits<double>::quiet_NaN();
  std::from_chars(t.data(), t.data() + t.size(), d);
  return d;
}

}  // namespace

Column::Column(QString name, DType dtype, QString tz)
    : name_(std::move(name)), dtype_(dtype), tz_(std::move(tz)), width_(dtype_width(dtype)) {
  // With the leading 0, row i spans offsets i to i + 1 even for the first row.
  if (width_ == 0) offsets_.push_back(0);
}

// Adopts complete buffers after checking that they fit together, since later reads rely on the
// sizes. Bad input throws InvalidInputError, naming the column.
Column Column::from_storage(QString name, DType dtype, QString tz, qint64 n, std::vector<uint8_t> fixed,
                            std::vector<qint64> offsets, std::string bytes, std::vector<uint8_t> validity) {
  Column c(std::move(name), dtype, std::move(tz));
  const auto bad = [&](const char* what) {
    return InvalidInputError(QStringLiteral("Column '%1': %2").arg(c.name_, QString::fromLatin1(what)));
  };
  if (n < 0) throw bad("negative row count");
  if (!validity.empty() && static_cast<qint64>(validity.size()) != n) throw bad("validity size does not match");
  if (c.width_ > 0) {
    if (static_cast<qint64>(fixed.size()) != n * c.width_) throw bad("value buffer size does not match");
    if (dtype == DType::BOOL)
      for (auto& b : fixed) b = b ? 1 : 0;
    c.fixed_ = std::move(fixed);
  } else {
    // The rows "ab" and "c" need the offsets 0, 2, 3 and the bytes "abc". The count is compared
    // first, so front() and back() are not reached on an empty vector.
    if (static_cast<qint64>(offsets.size()) != n + 1 || offsets.front() != 0 ||
        offsets.back() != static_cast<qint64>(bytes.size()))
      throw bad("text offsets do not match");
    // Together with the fixed first and last offset, this keeps each row's range inside the bytes.
    for (size_t i = 1; i < offsets.size(); ++i)
      if (offsets[i] < offsets[i - 1]) throw bad("text offsets decrease");
    c.offsets_ = std::move(offsets);
    c.bytes_ = std::move(bytes);
  }
  for (auto& v : validity) v = v ? 1 : 0;
  c.validity_ = std::move(validity);
  c.size_ = n;
  return c;
}

// Makes the shell of a decimal column with its row count but no values. The caller must store
// exactly n of them, as both factories below do by taking n from the vector they then move in.
Column Column::scaled_column(QString name, qint64 n, int scale, std::vector<uint8_t> validity) {
  if (scale < 0 || scale > 38)
    throw InvalidInputError(QStringLiteral("Column '%1': decimal scale %2 out of range").arg(name).arg(scale));
  if (!validity.empty() && static_cast<qint64>(validity.size()) != n)
    throw InvalidInputError(QStringLiteral("Column '%1': validity size does not match").arg(name));
  for (auto& v : validity) v = v ? 1 : 0;
  Column c(std::move(name), DType::OBJECT);
  c.validity_ = std::move(validity);
  c.size_ = n;
  c.exact_decimal_ = true;
  // Drops the constructor's leading 0: own_scaled_texts() later supplies the complete offsets,
  // their first 0 included.
  c.offsets_.clear();
  c.scaled_ = std::make_shared<Scaled>();
  c.scaled_->scale = scale;
  return c;
}

Column Column::scaled_decimals(QString name, std::vector<int64_t> values, int scale, std::vector<uint8_t> validity) {
  Column c = scaled_column(std::move(name), static_cast<qint64>(values.size()), scale, std::move(validity));
  c.scaled_->values = std::move(values);
  return c;
}

Column Column::scaled_wide_decimals(QString name, std::vector<__int128> values, int scale,
                                    std::vector<uint8_t> validity) {
  Column c = scaled_column(std::move(name), static_cast<qint64>(values.size()), scale, std::move(validity));
  c.scaled_->wide = std::move(values);
  c.scaled_->is_wide = true;
  return c;
}

const Column::Scaled& Column::scaled_texts() const {
  Scaled& s = *scaled_;
  // Readers on several threads may need the texts at once; call_once lets one build them while the
  // others wait.
  std::call_once(s.made, [&] {
    const size_t n = s.is_wide ? s.wide.size() : s.values.size();
    s.offsets.resize(n + 1);
    // Room for the longest text (sign, 19 or 38 digits or the scale's and a 0, point), cut to the texts' length.
    s.bytes.resize(n * static_cast<size_t>(std::max(s.is_wide ? 38 : 19, s.scale + 1) + 2));
    char* out = s.bytes.data();
    // The text ends at the buffer's end and starts at the returned pointer. At scale 38 it takes
    // up to 41 characters: sign, point and 39 digits.
    char buf[48];
    for (size_t i = 0; i < n; ++i) {
      s.offsets[i] = out - s.bytes.data();
      // A null row has its offset recorded but adds no bytes, so its text is empty and the row
      // numbering stays aligned.
      if (!is_valid(static_cast<qint64>(i))) continue;
      const char* from = decimal_chars(s.is_wide ? s.wide[i] : s.values[i], s.scale, buf + sizeof buf);
      std::memcpy(out, from, static_cast<size_t>(buf + sizeof buf - from));
      out += buf + sizeof buf - from;
    }
    // The values 125 and -5 at scale 2 become "1.25" and "-0.05", with the offsets 0, 4, 9.
    s.offsets[n] = out - s.bytes.data();
    s.bytes.resize(static_cast<size_t>(s.offsets[n]));
    // Set last, because memory_bytes() counts the offsets and bytes only when it sees this flag.
    s.ready = true;
  });
  return s;
}

void Column::own_scaled_texts() {
  scaled_texts();
  // The last holder takes the texts; a copy's holders keep reading theirs.
  if (scaled_.use_count() == 1) {
    offsets_ = std::move(scaled_->offsets);
    bytes_ = std::move(scaled_->bytes);
  } else {
    offsets_ = scaled_->offsets;
    bytes_ = scaled_->bytes;
  }
  // From here on the column is ordinary text storage that can grow. exact_decimal_ stays set, so
  // double_at() still reads numbers, now from the text.
  scaled_.reset();
}

QString Column::dtype_name() const { return tavrixcore::dtype_name(dtype_, tz_); }

// Looks at the validity bytes alone, so a NaN does not count here although is_null() treats it as
// null. The bytes are scanned because they may be present with all rows valid.
bool Column::has_nulls() const {
  for (uint8_t v : validity_)
    if (!v) return true;
  return false;
}

bool Column::is_null(qint64 i) const {
  if (!is_valid(i)) return true;
  if (dtype_ == DType::FLOAT64) return std::isnan(fixed_at<double>(i));
  if (dtype_ == DType::FLOAT32) return std::isnan(fixed_at<float>(i));
  return false;
}

// Does not look at validity: a row added by append_null() reads as 0. Floats lose their fraction
// towards zero, -2.7 giving -2, and text types give 0.
qint64 Column::int_at(qint64 i) const {
  switch (dtype_) {
    case DType::INT8:
      return fixed_at<int8_t>(i);
    case DType::INT16:
      return fixed_at<int16_t>(i);
    case DType::INT32:
      return fixed_at<int32_t>(i);
    case DType::INT64:
    case DType::DATETIME:
    case DType::TIMEDELTA:
      return fixed_at<int64_t>(i);
    case DType::UINT8:
    case DType::BOOL:
      return fixed_at<uint8_t>(i);
    case DType::UINT16:
      return fixed_at<uint16_t>(i);
    case DType::UINT32:
      return fixed_at<uint32_t>(i);
    case DType::UINT64:
      // Values above the signed maximum wrap: 2^64 - 1 reads as -1. double_at() and value()
      // therefore handle UINT64 themselves.
      return static_cast<qint64>(fixed_at<uint64_t>(i));
    case DType::FLOAT32:
      return static_cast<qint64>(fixed_at<float>(i));
    case DType::FLOAT64:
      return static_cast<qint64>(fixed_at<double>(i));
    default:
      return 0;
  }
}

double Column::double_at(qint64 i) const {
  switch (dtype_) {
    case DType::FLOAT32:
      return fixed_at<float>(i);
    case DType::FLOAT64:
      return fixed_at<double>(i);
    case DType::UINT64:
      return static_cast<double>(fixed_at<uint64_t>(i));
    case DType::OBJECT:
      return exact_decimal_ ? decimal_double(*this, i) : 0.0;
    default:
      return static_cast<double>(int_at(i));
  }
}

// The view points into the column's own buffer, so it must not be kept across an append. A
// fixed-width column gives an empty view.
std::string_view Column::text_view(qint64 i) const {
  if (width_ != 0) return {};
  const std::vector<qint64>& offs = text_offsets();
  const auto b = offs[static_cast<size_t>(i)];
  const auto e = offs[static_cast<size_t>(i) + 1];
  return std::string_view(text_bytes().data() + b, static_cast<size_t>(e - b));
}

QVariant Column::value(qint64 i) const {
  // Null rows give an invalid QVariant, whereas a NaN in a valid row is returned as a number.
  if (!is_valid(i)) return {};
  switch (dtype_) {
    case DType::BOOL:
      return QVariant(fixed_at<uint8_t>(i) != 0);
    case DType::FLOAT32:
    case DType::FLOAT64:
      return QVariant(double_at(i));
    case DType::UINT64:
      return QVariant(static_cast<quint64>(fixed_at<uint64_t>(i)));
    case DType::DATETIME:
      return QVariant::fromValue(Timestamp{fixed_at<int64_t>(i), tz_, date_only_});
    case DType::TIMEDELTA:
      return QVariant::fromValue(Timedelta{fixed_at<int64_t>(i)});
    case DType::OBJECT:
    case DType::CATEGORY: {
      auto v = text_view(i);
      return QVariant(QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size())));
    }
    default:
      return QVariant(int_at(i));
  }
}

QString Column::text(qint64 i) const {
  if (!is_valid(i)) return {};
  if (dtype_is_float(dtype_)) return float_text(double_at(i));
  return value_text(value(i));
}

void Column::reserve(qint64 n) {
  // Scaled decimals must become plain text storage first; reserving beside them would have no use.
  own_texts();
  if (width_ != 0) {
    fixed_.reserve(static_cast<size_t>(n * width_));
  } else {
    offsets_.reserve(static_cast<size_t>(n + 1));
    // Eight bytes per text is an estimate; longer texts make the buffer grow as usual.
    bytes_.reserve(static_cast<size_t>(n * 8));
  }
}

// While validity_ is empty all rows count as valid, so columns without nulls need no extra memory.
void Column::mark_valid() {
  if (!validity_.empty()) validity_.push_back(1);
}

void Column::mark_null() {
  // The first null fills in a 1 for each earlier row: with three rows the bytes become 1, 1, 1, 0.
  // size_ must not have been raised yet.
  if (validity_.empty()) validity_.assign(static_cast<size_t>(size_), 1);
  validity_.push_back(0);
}

void Column::append_null() {
  own_texts();
  mark_null();
  // A null still takes a slot, zero bytes or a repeated offset, so that later rows are found at
  // their own index.
  if (width_ != 0)
    fixed_.resize(fixed_.size() + static_cast<size_t>(width_), 0);
  else
    offsets_.push_back(static_cast<qint64>(bytes_.size()));
  ++size_;
}

void Column::append_int(qint64 v) {
  switch (dtype_) {
    case DType::FLOAT32:
    case DType::FLOAT64:
      append_double(static_cast<double>(v));
      return;
    case DType::OBJECT:
    case DType::CATEGORY:
      append_text(std::to_string(v));
      return;
    default:
      break;
  }
  mark_valid();
  const size_t at = fixed_.size();
  fixed_.resize(at + static_cast<size_t>(width_));
  // The low bytes are stored whatever the sign of the type: 60000 in a UINT16 column is written
  // through int16_t and reads back as 60000. The range is not checked, so 300 in a UINT8 column is
  // stored as 44.
  switch (width_) {
    case 1: {
      uint8_t x = static_cast<uint8_t>(v);
      std::memcpy(&fixed_[at], &x, 1);
      break;
    }
    case 2: {
      int16_t x = static_cast<int16_t>(v);
      std::memcpy(&fixed_[at], &x, 2);
      break;
    }
    case 4: {
      int32_t x = static_cast<int32_t>(v);
      std::memcpy(&fixed_[at], &x, 4);
      break;
    }
    default: {
      int64_t x = v;
      std::memcpy(&fixed_[at], &x, 8);
      break;
    }
  }
  ++size_;
}

void Column::append_uint(quint64 v) {
  if (dtype_ == DType::UINT64) {
    mark_valid();
    const size_t at = fixed_.size();
    fixed_.resize(at + 8);
    std::memcpy(&fixed_[at], &v, 8);
    ++size_;
    return;
  }
  append_int(static_cast<qint64>(v));
}

void Column::append_double(double v) {
  if (dtype_ == DType::FLOAT64 || dtype_ == DType::FLOAT32) {
    mark_valid();
    const size_t at = fixed_.size();
    fixed_.resize(at + static_cast<size_t>(width_));
    if (width_ == 8) {
      std::memcpy(&fixed_[at], &v, 8);
    } else {
      float f = static_cast<float>(v);
      std::memcpy(&fixed_[at], &f, 4);
    }
    ++size_;
    return;
  }
  if (dtype_is_text(dtype_)) {
    append_text(float_text(v).toStdString());
    return;
  }
  // The fraction is dropped here, 2.7 becoming 2; append_variant() refuses such a value before it
  // gets this far.
  append_int(static_cast<qint64>(v));
}

void Column::append_text(std::string_view utf8) {
  if (width_ != 0)
    throw InvalidInputError(QStringLiteral("Text value for the %1 column '%2'").arg(dtype_name(), name_));
  own_texts();
  mark_valid();
  bytes_.append(utf8.data(), utf8.size());
  offsets_.push_back(static_cast<qint64>(bytes_.size()));
  ++size_;
}

// Stricter than the typed appends: a value whose type does not suit the column throws instead of
// being converted. Text columns take any value as its text, and an invalid or null variant becomes
// a null row.
void Column::append_variant(const QVariant& v) {
  if (!v.isValid() || v.isNull()) {
    append_null();
    return;
  }
  const int id = v.metaType().id();
  if (dtype_is_text(dtype_)) {
    append_text(value_text(v).toStdString());
    return;
  }
  // A bare number is refused, as nothing would tell its unit.
  if (dtype_ == DType::DATETIME) {
    if (id == qMetaTypeId<Timestamp>()) return append_int(v.value<Timestamp>().ns_since_epoch);
    if (id == QMetaType::QDateTime) return append_int(Timestamp::from_qdatetime(v.toDateTime()).ns_since_epoch);
    throw InvalidInputError(QStringLiteral("Value '%1' is not a date-time for column '%2'").arg(value_text(v), name_));
  }
  if (dtype_ == DType::TIMEDELTA) {
    if (id == qMetaTypeId<Timedelta>()) return append_int(v.value<Timedelta>().ns);
    throw InvalidInputError(QStringLiteral("Value '%1' is not a duration for column '%2'").arg(value_text(v), name_));
  }
  if (id == QMetaType::QString)
    throw InvalidInputError(
        QStringLiteral("Text value '%1' for the %2 column '%3'").arg(v.toString(), dtype_name(), name_));
  if (dtype_is_float(dtype_)) return append_double(v.toDouble());
  if (id == QMetaType::Double || id == QMetaType::Float) {
    const double d = v.toDouble();
    // 3.0 is stored as 3, while 3.5 is refused instead of being cut.
    if (d != std::floor(d))
      throw InvalidInputError(QStringLiteral("Value %1 is not an integer for column '%2'").arg(float_text(d), name_));
    return append_int(static_cast<qint64>(d));
  }
  // Kept apart from the signed path, so that values above the signed maximum are not converted on
  // the way to a UINT64 column.
  if (id == QMetaType::ULongLong) return append_uint(v.toULongLong());
  append_int(v.toLongLong());
}

// The mask holds one bit per row, lowest bit first, and a null pointer means all rows are valid.
// It must run before size_ grows, because the back-fill for earlier rows uses the old size.
void Column::extend_validity(qint64 n, const uint64_t* valid_mask) {
  bool all = true;
  if (valid_mask) {
    // Full words are compared at once and the rest bit by bit: for 130 rows, two words and then
    // bits 128 and 129.
    const qint64 words = n / 64;
    for (qint64 w = 0; w < words && all; ++w) all = valid_mask[w] == ~0ULL;
    for (qint64 i = words * 64; i < n && all; ++i) all = (valid_mask[i / 64] >> (i % 64)) & 1;
  }
  if (all) {
    if (!validity_.empty()) validity_.resize(validity_.size() + static_cast<size_t>(n), 1);
    return;
  }
  if (validity_.empty()) validity_.assign(static_cast<size_t>(size_), 1);
  const size_t at = validity_.size();
  validity_.resize(at + static_cast<size_t>(n));
  for (qint64 i = 0; i < n; ++i)
    validity_[at + static_cast<size_t>(i)] = static_cast<uint8_t>((valid_mask[i / 64] >> (i % 64)) & 1);
}

// Adds n rows and returns where their values go; the caller must fill them before the column grows
// again, as growth can move the buffer.
uint8_t* Column::extend_fixed(qint64 n, const uint64_t* valid_mask) {
  extend_validity(n, valid_mask);
  const size_t at = fixed_.size();
  fixed_.resize(at + static_cast<size_t>(n * width_));
  size_ += n;
  return fixed_.data() + at;
}

void Column::append_fixed_bulk(const void* src, qint64 n, const uint64_t* valid_mask) {
  if (n <= 0) return;
  // src must hold n values of this column's width. Masked rows are copied as well and stay hidden
  // by their validity byte.
  std::memcpy(extend_fixed(n, valid_mask), src, static_cast<size_t>(n * width_));
}

void Column::append_from(const Column& other, qint64 row) {
  if (!other.is_valid(row)) return append_null();
  if (width_ == 0) return append_text(other.text_view(row));
  mark_valid();
  const size_t at = fixed_.size();
  fixed_.resize(at + static_cast<size_t>(width_));
  // The bytes are copied without conversion, so both columns must have the same fixed-width type.
  std::memcpy(&fixed_[at], other.fixed_.data() + static_cast<size_t>(row * width_), static_cast<size_t>(width_));
  ++size_;
}

Column Column::take(const std::vector<qint64>& positions) const {
  Column out(name_, dtype_, tz_);
  out.date_only_ = date_only_;
  // The result of a scaled column holds plain texts; this flag keeps its values readable as
  // decimals. Positions may repeat and come in any order: {2, 0, 2} gives three rows.
  out.exact_decimal_ = exact_decimal_;
  out.reserve(static_cast<qint64>(positions.size()));
  for (qint64 p : positions) out.append_from(*this, p);
  return out;
}

// Copies the rows from start up to start + n - 1. The range is not cut to the column's length.
Column Column::slice(qint64 start, qint64 n) const {
  Column out(name_, dtype_, tz_);
  out.date_only_ = date_only_;
  out.exact_decimal_ = exact_decimal_;
  out.reserve(n);
  for (qint64 i = start; i < start + n; ++i) out.append_from(*this, i);
  return out;
}

qint64 Column::memory_bytes() const {
  size_t scaled = 0;
  if (scaled_) {
    // Copies of a column share these values, so adding up several copies counts them more than
    // once.
    scaled = scaled_->values.capacity() * sizeof(int64_t) + scaled_->wide.capacity() * sizeof(__int128);
    if (scaled_->ready) scaled += scaled_->offsets.capacity() * sizeof(qint64) + scaled_->bytes.capacity();
  }
  return static_cast<qint64>(fixed_.capacity() + offsets_.capacity() * sizeof(qint64) + bytes_.capacity() +
                             validity_.capacity() + scaled);
}

}  // namespace tavrixcore
