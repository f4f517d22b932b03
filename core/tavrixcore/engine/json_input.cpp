#include "tavrixcore/engine/json_input.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryFile>
#include <algorithm>
#include <charconv>
#include <string>
#include <unordered_map>
#include <vector>

#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/engine/text_input.h"
#include "tavrixcore/util/number_text.h"
#include "tavrixcore/util/safe_write.h"

namespace tavrixcore::engine {

namespace {

constexpr qint64 CHUNK = 1 << 20;

// What the values of one key (or the elements of one column array) hold.
struct KeyStats {
  // others: booleans, objects, arrays; special_texts: "nan", "inf" or "-inf", the text of a float's NaN and
  // infinities (as the exporter writes them)
  bool numbers = false, strings = false, special_texts = false, others = false;
  bool beyond_uint64 = false, negative = false;
  NumberTally tally;
  std::string beyond_example;  // the first number beyond a double's range
  qint64 elements = 0;

  void see_number(std::string_view t) {
    numbers = true;
    if (t == "NaN" || t == "Infinity" || t == "-Infinity") {
      tally.add(NumberText::Kind::SPECIAL, 0, 0);
      return;
    }
    const NumberText n = NumberText::of(t);
    tally.add(n);
    if (n.kind == NumberText::Kind::BEYOND && beyond_example.empty()) beyond_example = std::string(t.substr(0, 40));
    if (!n.is_whole()) return;
    negative = negative || (!t.empty() && t[0] == '-');
    if (n.kind == NumberText::Kind::WIDE_WHOLE || n.kind == NumberText::Kind::LONG) {
      quint64 u = 0;
      if (negative || std::from_chars(t.data(), t.data() + t.size(), u).ec != std::errc()) beyond_uint64 = true;
    }
  }
  // Values only an exact decimal or text keeps as written.
  bool exact_needed() const {
    using K = NumberText::Kind;
    return tally.count(K::DECIMAL) + tally.count(K::WHOLE_INEXACT) + tally.count(K::WIDE_WHOLE) + tally.count(K::LONG) +
               tally.count(K::BEYOND) >
           0;
  }
  // A number the engine's reader would not keep as written (by the number rule): beyond 64 bits, a decimal a
  // double changes, a number beyond a double's range, a whole number a double changes in a column of doubles.
  // Beside texts (a text column) such numbers are kept as written.
  bool needs_exact() const {
    if (!numbers || others) return false;
    if (strings) return exact_needed();
    if (special_texts) return true;
    const auto c = tally.column();
    return c != NumberTally::Column::FLOAT && c != NumberTally::Column::INTEGER;
  }
  // The engine type of the key's numbers read as text; "" to keep the text.
  QString exact_type() const {
    if (strings) return {};
    using Column = NumberTally::Column;
    const Column c = tally.column();
    if (special_texts) return c == Column::FLOAT || c == Column::INTEGER ? QStringLiteral("DOUBLE") : QString();
    if (c == Column::INTEGER) return QStringLiteral("BIGINT");
    if (c == Column::WIDE_INTEGER && !negative && !beyond_uint64) return QStringLiteral("UBIGINT");
    if (c == Column::WIDE_INTEGER || c == Column::DECIMAL) return tally.decimal_sql();
    return {};
  }
};

// Where a value stands: a value of a record's key, an element of a top object's array, or elsewhere.
enum class Place { OTHER, RECORD, COLUMN };

// One streaming pass over the text. Keys are those of the record objects: the objects of a top array, or top
// objects themselves. With a rewrite set it writes the text into `out`, the numbers of the marked keys (at
// `quote_place`) as strings.
class Scanner {
 public:
  QStringList keys;
  std::vector<KeyStats> record_stats, column_stats;
  qint64 top_values = 0;
  bool top_object = false, top_all_arrays = true, bom = false;

  void set_rewrite(std::vector<bool> quote, Place quote_place, std::string* out) {
    quote_ = std::move(quote);
    quote_place_ = quote_place;
    out_ = out;
  }

  void feed(const char* p, qint64 n) {
    qint64 i = 0;
    if (!started_) {
      started_ = true;
      if (n >= 3 && uchar(p[0]) == 0xEF && uchar(p[1]) == 0xBB && uchar(p[2]) == 0xBF) {
        bom = true;
        i = 3;
      }
    }
    while (i < n) {
      if (in_string_)
        i = string_part(p, i, n);
      else if (tok_ != Tok::NONE)
        i = token_part(p, i, n);
      else
        structural(p[i++]);
    }
  }
  void finish() {
    if (tok_ != Tok::NONE) end_token();
  }

 private:
  enum class Tok { NONE, NUMBER, WORD };

  static bool number_char(char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || (c >= 'a' && c <= 'z') ||
           (c >= 'A' && c <= 'Z');
  }
  static bool word_char(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

  void put(char c) {
    if (out_) *out_ += c;
  }
  void put(const char* p, qint64 n) {
    if (out_) out_->append(p, size_t(n));
  }

  void set_place() {
    if (stack_ == "[{" || stack_ == "{")
      place_ = Place::RECORD;
    else if (stack_ == "{[")
      place_ = Place::COLUMN;
    else
      place_ = Place::OTHER;
  }

  KeyStats* stats_here() {
    if (key_ < 0 || place_ == Place::OTHER) return nullptr;
    return &(place_ == Place::RECORD ? record_stats : column_stats)[size_t(key_)];
  }

  // A value begins (`c` its first byte) at the current place.
  void value_starts(char c) {
    if (stack_.empty() && top_values++ == 0) top_object = c == '{';
    if (place_ == Place::RECORD && stack_.size() == 1 && c != '[') top_all_arrays = false;
    KeyStats* s = stats_here();
    if (!s) return;
    if (place_ == Place::COLUMN) ++s->elements;
    if (c == '"') {
      capturing_value_ = true;
      value_raw_.clear();
      value_place_ = place_;
      value_key_ = key_;
    } else if (c == '{' || c == '[')
      s->others = true;
  }

  qint64 string_part(const char* p, qint64 i, qint64 n) {
    const qint64 start = i;
    while (i < n) {
      const char c = p[i];
      if (escaped_)
        escaped_ = false;
      else if (c == '\\')
        escaped_ = true;
      else if (c == '"')
        break;
      ++i;
    }
    put(p + start, i - start);
    if (capturing_) key_raw_.append(p + start, size_t(i - start));
    if (capturing_value_ && value_raw_.size() < 12)
      value_raw_.append(p + start, size_t(std::min<qint64>(i - start, 12)));
    if (i == n) return i;
    put('"');
    in_string_ = false;
    if (capturing_value_) {
      capturing_value_ = false;
      KeyStats& st = (value_place_ == Place::RECORD ? record_stats : column_stats)[size_t(value_key_)];
      if (value_raw_ == "nan" || value_raw_ == "inf" || value_raw_ == "-inf")
        st.special_texts = true;
      else
        st.strings = true;
    }
    if (capturing_) {
      capturing_ = false;
      read_key();
    }
    return i + 1;
  }

  qint64 token_part(const char* p, qint64 i, qint64 n) {
    const qint64 start = i;
    if (tok_ == Tok::NUMBER)
      while (i < n && number_char(p[i])) ++i;
    else
      while (i < n && word_char(p[i])) ++i;
    tok_text_.append(p + start, size_t(i - start));
    put(p + start, i - start);
    if (i < n) end_token();
    return i;
  }

  void end_token() {
    if (tok_key_ >= 0) {
      KeyStats& s = (tok_place_ == Place::RECORD ? record_stats : column_stats)[size_t(tok_key_)];
      if (tok_ == Tok::NUMBER || tok_text_ == "NaN" || tok_text_ == "Infinity")
        s.see_number(tok_text_);
      else if (tok_text_ != "null")
        s.others = true;
    }
    if (quoting_) put('"');
    quoting_ = false;
    tok_ = Tok::NONE;
  }

  void read_key() {
    // Records mostly repeat their keys in one order: the next key, or the first, before a look-up.
    int found = -1;
    if (key_ + 1 < int(raw_.size()) && raw_[size_t(key_ + 1)] == key_raw_)
      found = key_ + 1;
    else if (!raw_.empty() && raw_[0] == key_raw_)
      found = 0;
    else if (const auto it = key_index_.find(key_raw_); it != key_index_.end())
      found = it->second;
    if (found < 0) {
      const QByteArray raw = QByteArray::fromStdString(key_raw_);
      QString name = QString::fromUtf8(raw);
      if (raw.contains('\\')) {
        const QJsonDocument d = QJsonDocument::fromJson("[\"" + raw + "\"]");
        if (d.isArray()) name = d.array().at(0).toString();
      }
      found = int(raw_.size());
      key_index_.emplace(key_raw_, found);
      raw_.push_back(key_raw_);
      keys << name;
      record_stats.emplace_back();
      column_stats.emplace_back();
    }
    key_ = found;
  }

  void structural(char c) {
    switch (c) {
      case '"':
        put(c);
        in_string_ = true;
        if (expect_key_) {
          expect_key_ = false;
          capturing_ = place_ == Place::RECORD;
          key_raw_.clear();
        } else {
          value_starts(c);
        }
        return;
      case '{':
      case '[':
        put(c);
        value_starts(c);
        stack_ += c;
        set_place();
        expect_key_ = c == '{';
        return;
      case '}':
      case ']':
        put(c);
        if (!stack_.empty()) stack_.pop_back();
        set_place();
        expect_key_ = false;
        return;
      case ',':
        put(c);
        expect_key_ = !stack_.empty() && stack_.back() == '{';
        return;
      default:
        break;
    }
    const bool number = (c >= '0' && c <= '9') || c == '-';
    if (!number && !word_char(c)) {
      put(c);  // blanks, colons and anything the engine will refuse
      return;
    }
    value_starts(c);
    tok_ = number ? Tok::NUMBER : Tok::WORD;
    tok_text_.clear();
    tok_text_ += c;
    tok_place_ = place_;
    tok_key_ = place_ == Place::OTHER ? -1 : key_;
    quoting_ = out_ && tok_place_ == quote_place_ && tok_key_ >= 0 && quote_[size_t(tok_key_)] &&
               (number || c == 'N' || c == 'I');
    if (quoting_) put('"');
    put(c);
  }

  bool started_ = false;
  std::string stack_;
  Place place_ = Place::OTHER;
  bool in_string_ = false, escaped_ = false, expect_key_ = false, capturing_ = false;
  std::string key_raw_;
  int key_ = -1;
  bool capturing_value_ = false;  // a text value of a key: "nan", "inf" and "-inf" are told apart
  std::string value_raw_;
  Place value_place_ = Place::OTHER;
  int value_key_ = -1;
  std::vector<std::string> raw_;
  std::unordered_map<std::string, int> key_index_;
  Tok tok_ = Tok::NONE;
  std::string tok_text_;
  Place tok_place_ = Place::OTHER;
  int tok_key_ = -1;
  bool quoting_ = false;
  std::vector<bool> quote_;
  Place quote_place_ = Place::OTHER;
  std::string* out_ = nullptr;
};

// Feeds the file at `path` through `s`; `each` runs after every part.
template <class Each>
void scan(const QString& path, Scanner& s, Each each) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("Cannot read %1: %2").arg(path, in.errorString()));
  while (!in.atEnd()) {
    const QByteArray buf = in.read(CHUNK);
    if (buf.isEmpty()) break;
    s.feed(buf.constData(), buf.size());
    each();
  }
  if (in.error() != QFileDevice::NoError) throw Error(QStringLiteral("Cannot read %1: %2").arg(path, in.errorString()));
  s.finish();
}

}  // namespace

JsonInput::JsonInput(const QString& path) : read_path_(path) {
  Scanner first;
  scan(path, first, [] {});
  // One top object whose every value is an array is a table by its columns.
  by_columns_ = first.top_values == 1 && first.top_object && first.top_all_arrays && !first.keys.isEmpty();
  const Place place = by_columns_ ? Place::COLUMN : Place::RECORD;
  const std::vector<KeyStats>& stats = by_columns_ ? first.column_stats : first.record_stats;
  std::vector<bool> quote(stats.size(), false);
  bool any_quoted = false;
  QStringList as_text;
  for (size_t k = 0; k < stats.size(); ++k) {
    const QString name = first.keys[qsizetype(k)];
    if (!stats[k].needs_exact()) continue;
    quote[k] = any_quoted = true;
    const QString type = stats[k].exact_type();
    const QString q = quote_identifier(name);
    if (type.startsWith(QLatin1String("DECIMAL")))
      cast_items_ << QStringLiteral("CAST(tvx_number_plain(%1, '.') AS %2) AS %1").arg(q, type);
    else if (!type.isEmpty())
      cast_items_ << QStringLiteral("CAST(%1 AS %2) AS %1").arg(q, type);
    else if (!stats[k].strings && !stats[k].beyond_example.empty())
      notes_ << QStringLiteral(
                    "the column \"%1\" holds numbers beyond the range of a float (\"%2\") and was kept as "
                    "text")
                    .arg(name, QString::fromStdString(stats[k].beyond_example));
    else if (!stats[k].strings)
      as_text << name;  // beyond what the types hold
  }
  if (by_columns_) {
    columns_ = first.keys;
    qint64 most = 0, fewest = -1;
    for (const KeyStats& s : first.column_stats) {
      most = std::max(most, s.elements);
      fewest = fewest < 0 ? s.elements : std::min(fewest, s.elements);
    }
    notes_ << QStringLiteral("the file is one object of arrays: each array was read as a column");
    if (fewest < most)
      notes_ << QStringLiteral("the arrays hold from %1 to %2 values: the shorter ones end in missing values")
                    .arg(fewest)
                    .arg(most);
  }
  if (!as_text.isEmpty())
    notes_ << FileReader::columns_note(
        as_text, QStringLiteral("holds numbers beyond a 64-bit integer and a 38-digit decimal and was kept as text"),
        QStringLiteral("hold numbers beyond a 64-bit integer and a 38-digit decimal and were kept as text"));
  if (!any_quoted && !first.bom) return;
  copy_ =
      std::make_unique<QTemporaryFile>(QDir(CorePaths::temp_folder()).filePath(QStringLiteral("input_XXXXXX.json")));
  if (!copy_->open()) throw Error(SafeWrite::temp_failure(copy_->fileTemplate(), copy_->errorString(), path));
  Scanner second;
  std::string text;
  second.set_rewrite(quote, place, &text);
  const auto put = [&] {
    SafeWrite::put_temp(*copy_, QByteArray::fromStdString(text));
    text.clear();
  };
  scan(path, second, put);
  put();
  SafeWrite::finish_temp(*copy_);
  read_path_ = copy_->fileName();
}

JsonInput::~JsonInput() = default;

QString JsonInput::from_sql(const QString& path_literal) const {
  QString from = QStringLiteral("SELECT * FROM read_json_auto(%1)").arg(path_literal);
  if (by_columns_) {
    QStringList items;
    for (const QString& c : columns_) items << QStringLiteral("unnest(%1) AS %1").arg(quote_identifier(c));
    from = QStringLiteral("SELECT %1 FROM read_json_auto(%2)").arg(items.join(QStringLiteral(", ")), path_literal);
  }
  if (cast_items_.isEmpty()) return from;
  return QStringLiteral("SELECT * REPLACE (%1) FROM (%2)").arg(cast_items_.join(QStringLiteral(", ")), from);
}

// A streaming scan of brackets outside strings, so that a deep file fails before the engine reads it.
bool TextInput::json_deeper_than(const QString& path, int max_depth) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) return false;
  bool in_string = false, escaped = false;
  int depth = 0;
  while (!in.atEnd()) {
    const QByteArray chunk = in.read(1 << 20);
    for (const char c : chunk) {
      if (in_string) {
        if (escaped)
          escaped = false;
        else if (c == '\\')
          escaped = true;
        else if (c == '"')
          in_string = false;
      } else if (c == '"') {
        in_string = true;
      } else if (c == '[' || c == '{') {
        if (++depth > max_depth) return true;
      } else if ((c == ']' || c == '}') && depth > 0) {
        --depth;
      }
    }
  }
  return false;
}

}  // namespace tavrixcore::engine
