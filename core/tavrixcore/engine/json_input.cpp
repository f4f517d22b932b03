#include "tavrixcore/engine/json_input.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryFile>
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "tavrixcore/core_def/core_paths.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/csv_dialect.h"
#include "tavrixcore/engine/csv_scan.h"
#include "tavrixcore/engine/csv_scan_types.h"
#include "tavrixcore/engine/db_connection.h"
#include "tavrixcore/engine/file_reader.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/json_key_read.h"
#include "tavrixcore/engine/json_key_stats.h"
#include "tavrixcore/engine/json_text.h"
#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/engine/text_input.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/util/number_text.h"
#include "tavrixcore/util/safe_write.h"

namespace tavrixcore::engine {

using json_keys::records_text;
using json_keys::strings_read;

namespace {

constexpr qint64 CHUNK = 1 << 20;

// Where a value stands: a value of a record's key, an element of a top object's array, or elsewhere.
enum class Place { OTHER, RECORD, COLUMN };

// One streaming pass over the text. Keys are those of the record objects: the objects of a top array, or top
// objects themselves. With a rewrite set it writes the text into `out`, the numbers of the `quote` keys (at
// `quote_place`) as strings; a `nested` key's arrays and objects as strings of their JSON text (no blanks, every
// digit as written), and its strings written like one as strings of their JSON text, quote marks and all.
class Scanner {
 public:
  QStringList keys;
  std::vector<KeyStats> record_stats, column_stats;
  qint64 top_values = 0;
  bool top_object = false, top_all_arrays = true, bom = false;
  // The keys of the objects inside the values of the records' keys, or of the columns' elements.
  const ObjectShapes& shapes(bool columns) const { return nests_[columns ? 1 : 0].shapes; }
  // By record and key, the times a record holds a key written more than once.
  std::map<std::pair<qint64, int>, int> repeated;

  // `renamed`: by key, the text a record's key is written with in `out` ("" to keep it as written).
  void set_rewrite(std::vector<bool> quote, std::vector<bool> nested, std::vector<std::string> renamed,
                   Place quote_place, std::string* out) {
    quote_ = std::move(quote);
    nested_ = std::move(nested);
    renamed_ = std::move(renamed);
    quote_place_ = quote_place;
    out_ = out;
  }
  // Each but the last of a key a record holds more than once (`repeated`, as a first pass counted) is not counted,
  // and is written in `out` under a key of `drop`, its key and time, which no column has: the engine reads the last.
  void set_drop(std::map<std::pair<qint64, int>, int> repeated_keys, std::string drop) {
    drop_ = std::move(repeated_keys);
    drop_base_ = std::move(drop);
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
    if (out_ && (wrapping_ || holding_)) *out_ += held_;  // cut short: as it stands, for the engine to refuse
  }

 private:
  enum class Tok { NONE, NUMBER, WORD };

  static bool number_char(char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || (c >= 'a' && c <= 'z') ||
           (c >= 'A' && c <= 'Z');
  }
  static bool word_char(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

  void put(char c) {
    if (out_) (wrapping_ || holding_ ? held_ : *out_) += c;
  }
  void put(const char* p, qint64 n) {
    if (out_) (wrapping_ || holding_ ? held_ : *out_).append(p, size_t(n));
  }
  // The end of a held string: one written like an array or an object as the string of its JSON text.
  void end_hold() {
    holding_ = false;
    if (held_.size() > 1 && (held_[1] == '[' || held_[1] == '{'))
      put_as_string(plain_json(held_), *out_);
    else
      *out_ += held_;
  }

  void set_place() {
    for (Nest& n : nests_) n.shapes.at(stack_, n.depth, n.key);
    if (stack_ == "[{" || stack_ == "{")
      place_ = Place::RECORD;
    else if (stack_ == "{[")
      place_ = Place::COLUMN;
    else
      place_ = Place::OTHER;
  }

  KeyStats* stats_here() {
    if (key_ < 0 || place_ == Place::OTHER || dropping_) return nullptr;
    return &(place_ == Place::RECORD ? record_stats : column_stats)[size_t(key_)];
  }

  // A value begins (`c` its first byte) at the current place.
  void value_starts(char c) {
    if (stack_.empty() && top_values++ == 0) top_object = c == '{';
    if (c == '{' && (stack_.empty() || stack_ == "[")) ++records_;
    for (size_t i = 0; i < nests_.size(); ++i)
      if (nests_[i].shapes.value(c)) {
        KeyStats& st = (i == 0 ? record_stats : column_stats)[size_t(nests_[i].key)];
        st.kinds_record = i == 0 ? records_ : st.elements;
      }
    if (place_ == Place::RECORD && stack_.size() == 1 && c != '[') top_all_arrays = false;
    KeyStats* s = stats_here();
    if (!s) return;
    if (place_ == Place::COLUMN) ++s->elements;
    value_record_ = place_ == Place::COLUMN ? s->elements : records_;
    if (out_ && place_ == quote_place_ && nested_[size_t(key_)] && !wrapping_ && !holding_) {
      held_.clear();
      wrapping_ = c == '{' || c == '[';
      wrap_depth_ = stack_.size();
      holding_ = c == '"';
    }
    if (c == '"') {
      capturing_value_ = true;
      value_raw_.clear();
      value_place_ = place_;
      value_key_ = key_;
    } else if (c == '{' || c == '[') {
      s->others = s->nested = true;
      (c == '{' ? s->objects : s->arrays) = true;
      Nest& n = nests_[place_ == Place::RECORD ? 0 : 1];
      if (n.depth < 0) {
        n.depth = qsizetype(stack_.size());
        n.key = key_;
      }
    }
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
    if (!renaming_) put(p + start, i - start);
    if (capturing_) key_raw_.append(p + start, size_t(i - start));
    if (capturing_value_ && value_raw_.size() <= KEPT_STRING)
      value_raw_.append(p + start, size_t(std::min<qint64>(i - start, KEPT_STRING + 1)));
    if (i == n) return i;
    if (!renaming_) put('"');
    in_string_ = false;
    if (capturing_value_) {
      capturing_value_ = false;
      KeyStats& st = (value_place_ == Place::RECORD ? record_stats : column_stats)[size_t(value_key_)];
      if (value_raw_ == "nan" || value_raw_ == "inf" || value_raw_ == "-inf") {
        st.see_special_text(value_raw_, value_record_);
      } else {
        st.strings = true;
        const bool whole = value_raw_.size() <= KEPT_STRING;
        if (!whole) value_raw_.resize(KEPT_STRING);
        st.see_string(value_raw_, whole, value_record_);
      }
    }
    if (capturing_) {
      capturing_ = false;
      if (place_ == Place::RECORD)
        read_key();
      else
        for (Nest& n : nests_) n.shapes.key(key_raw_);
    }
    if (renaming_) {
      renaming_ = false;
      std::string name = renamed_.empty() ? std::string() : renamed_[size_t(key_)];
      if (dropping_) name = drop_base_ + std::to_string(key_) + '_' + std::to_string(key_times_[size_t(key_)]);
      put('"');
      put(name.empty() ? key_raw_.data() : name.data(), qint64(name.empty() ? key_raw_.size() : name.size()));
      put('"');
    }
    if (holding_) end_hold();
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

  // Whether the number `t` is a whole number of 64 bits as the engine writes it back.
  static bool plain_whole(const std::string& t) {
    const size_t digits = t.size() - (t[0] == '-' ? 1 : 0);
    if (digits == 0 || digits > 19 || (t[t.size() - digits] == '0' && (digits > 1 || t[0] == '-'))) return false;
    qint64 v = 0;
    return std::all_of(t.end() - qsizetype(digits), t.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           std::from_chars(t.data(), t.data() + t.size(), v).ec == std::errc();
  }

  void end_token() {
    if ((tok_ == Tok::NUMBER || tok_text_ == "NaN" || tok_text_ == "Infinity") && !plain_whole(tok_text_))
      for (int i = 0; i < 2; ++i)
        if (nests_[i].depth >= 0 && qsizetype(stack_.size()) > nests_[i].depth)
          (i == 0 ? record_stats : column_stats)[size_t(nests_[i].key)].nested_numbers_altered = true;
    if (tok_key_ >= 0) {
      KeyStats& s = (tok_place_ == Place::RECORD ? record_stats : column_stats)[size_t(tok_key_)];
      if (tok_ == Tok::NUMBER || tok_text_ == "NaN" || tok_text_ == "Infinity")
        s.see_number(tok_text_, tok_record_);
      else if (tok_text_ == "true" || tok_text_ == "false")
        s.see_boolean(tok_record_);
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
      key_record_.push_back(0);
      key_times_.push_back(0);
    }
    key_ = found;
    const size_t k = size_t(found);
    key_times_[k] = key_record_[k] == records_ ? key_times_[k] + 1 : 1;
    key_record_[k] = records_;
    if (key_times_[k] > 1) repeated[{records_, found}] = key_times_[k];
    const auto drop = drop_.find({records_, found});
    dropping_ = drop != drop_.end() && key_times_[k] < drop->second;
  }

  void structural(char c) {
    switch (c) {
      case '"':
        in_string_ = true;
        if (expect_key_) {
          expect_key_ = false;
          capturing_ = place_ == Place::RECORD || nests_[0].depth >= 0;
          key_raw_.clear();
          // A record's key is written whole once read, under its new name where it has one.
          renaming_ = out_ && place_ == Place::RECORD && (!renamed_.empty() || !drop_.empty());
        } else {
          value_starts(c);
        }
        if (!renaming_) put(c);
        return;
      case '{':
      case '[':
        value_starts(c);
        put(c);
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
        for (Nest& n : nests_)
          if (qsizetype(stack_.size()) == n.depth) n.depth = -1;
        if (wrapping_ && stack_.size() == wrap_depth_) {
          wrapping_ = false;
          put_as_string(plain_json(held_), *out_);
        }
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
      // Blanks, colons and anything the engine will refuse; no blanks inside an array or object written as text.
      if (!wrapping_ || (c != ' ' && c != '\t' && c != '\n' && c != '\r')) put(c);
      return;
    }
    value_starts(c);
    tok_ = number ? Tok::NUMBER : Tok::WORD;
    tok_text_.clear();
    tok_text_ += c;
    tok_place_ = place_;
    tok_key_ = place_ == Place::OTHER || dropping_ ? -1 : key_;
    tok_record_ = value_record_;
    quoting_ = out_ && !wrapping_ && tok_place_ == quote_place_ && tok_key_ >= 0 && quote_[size_t(tok_key_)] &&
               (number || c == 'N' || c == 'I' || c == 't' || c == 'f');
    if (quoting_) put('"');
    put(c);
  }

  bool started_ = false;
  std::string stack_;
  Place place_ = Place::OTHER;
  bool in_string_ = false, escaped_ = false, expect_key_ = false, capturing_ = false;
  std::string key_raw_;
  int key_ = -1;
  // The longest string whose kind is told: longer ones are other text.
  static constexpr size_t KEPT_STRING = 64;
  qint64 records_ = 0;       // the records begun so far
  qint64 value_record_ = 0;  // the record (or the column's element) of the value begun last
  qint64 tok_record_ = 0;
  bool capturing_value_ = false;  // a text value of a key, its kind told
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
  std::vector<bool> quote_, nested_;
  std::vector<std::string> renamed_;
  std::vector<qint64> key_record_;  // by key, the record it was met in last
  std::vector<int> key_times_;      // by key, the times that record holds it so far
  std::map<std::pair<qint64, int>, int> drop_;
  std::string drop_base_;
  bool dropping_ = false;  // the value of the record's key met last is one the read leaves out: not counted
  bool renaming_ = false;  // a record's key, held in key_raw_
  Place quote_place_ = Place::OTHER;
  // A nested key's array or object (wrapping_, begun at stack depth wrap_depth_) or string (holding_) held whole.
  bool wrapping_ = false, holding_ = false;
  // The arrays or objects of a record's key and of a column's element whose numbers are told: begun at stack depth
  // `depth` (-1 for none).
  struct Nest {
    qsizetype depth = -1;
    int key = -1;
    ObjectShapes shapes;
  };
  std::array<Nest, 2> nests_;
  size_t wrap_depth_ = 0;
  std::string held_;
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

// "record 4 holds the key "a" twice: the last value was read", for each key records hold more than once.
QStringList repeated_keys_notes(const std::map<std::pair<qint64, int>, int>& repeated, const QStringList& keys) {
  struct Repeats {
    QList<qint64> records;
    qint64 count = 0;
    int most = 0;
  };
  std::map<int, Repeats> by_key;
  for (const auto& [at, times] : repeated) {
    Repeats& r = by_key[at.second];
    if (r.records.size() < ColumnValues::FIRST_LINES) r.records << at.first;
    ++r.count;
    r.most = std::max(r.most, times);
  }
  QStringList notes;
  for (const auto& [key, r] : by_key)
    notes << QStringLiteral("%1 %2 the key \"%3\" %4: the last %5")
                 .arg(records_text(r.records, r.count), r.count == 1 ? QStringLiteral("holds") : QStringLiteral("hold"),
                      keys[key],
                      r.most == 2
                          ? QStringLiteral("twice")
                          : (r.count == 1 ? QStringLiteral("%1 times") : QStringLiteral("up to %1 times")).arg(r.most),
                      r.count == 1 ? QStringLiteral("value was read") : QStringLiteral("values were read"));
  return notes;
}

}  // namespace

JsonInput::JsonInput(const QString& path) : read_path_(path) {
  Scanner first;
  scan(path, first, [] {});
  if (!first.repeated.empty()) {
    // Counted again without the values the read leaves out: those of a key before its last in a record.
    const auto repeated = first.repeated;
    first = Scanner();
    first.set_drop(repeated, {});
    scan(path, first, [] {});
  }
  // One top object whose every value is an array is a table by its columns.
  by_columns_ = first.top_values == 1 && first.top_object && first.top_all_arrays && !first.keys.isEmpty();
  const Place place = by_columns_ ? Place::COLUMN : Place::RECORD;
  const std::vector<KeyStats>& stats = by_columns_ ? first.column_stats : first.record_stats;
  // Keys that differ only in letter case, each later one written in the copy under a name of its own.
  QStringList names;
  const std::vector<std::string> renamed = record_key_names(first.keys, names, notes_);
  const bool any_renamed = !renamed.empty();
  std::vector<bool> quote(stats.size(), false), nested(stats.size(), false);
  bool any_quoted = false;
  QStringList as_text, long_digits, far_keys;
  const auto dump_nulls = [](const KeyStats& s) { return s.strings && s.string_kinds[ColumnValues::DUMP_NULL] > 0; };
  QList<std::pair<QString, QString>> dump_null_keys;
  for (size_t k = 0; k < stats.size(); ++k)
    if (dump_nulls(stats[k]))
      dump_null_keys.append({names[qsizetype(k)],
                             records_text(stats[k].dump_null_records, stats[k].string_kinds[ColumnValues::DUMP_NULL])});
  if (!dump_null_keys.isEmpty()) notes_ << delimited::dump_nulls_note(dump_null_keys);
  for (size_t k = 0; k < stats.size(); ++k) {
    const QString name = names[qsizetype(k)];
    if (stats[k].strings && !stats[k].nested) {
      const QString q = quote_identifier(name);
      QString format;
      QString value = strings_read(name, stats[k], notes_, format, far_keys);
      if (!format.isEmpty()) formats_.insert(name, format);
      if (dump_nulls(stats[k]))
        value = QStringLiteral("CASE WHEN %1 = '\\N' THEN NULL ELSE %2 END").arg(q, value.isEmpty() ? q : value);
      if (!value.isEmpty()) cast_items_ << QStringLiteral("%1 AS %2").arg(value, q);
      quote[k] = stats[k].numbers || stats[k].booleans || stats[k].special_texts;
      any_quoted = any_quoted || quote[k];
      text_keys_ << name;
      continue;
    }
    if (stats[k].nested &&
        (stats[k].strings || stats[k].nested_numbers_altered || first.shapes(by_columns_).differ(int(k)))) {
      // Arrays or objects: text, each as the file's JSON text (no blanks, every digit as written), a string as its
      // value, a number beside them as written. A string written like an array or an object keeps its quote marks
      // beside them, so that the two stay apart.
      text_keys_ << name;
      nested[k] = any_quoted = true;
      quote[k] = stats[k].numbers || stats[k].special_texts;
      const QString q = quote_identifier(name);
      if (dump_nulls(stats[k]))
        cast_items_ << QStringLiteral("CASE WHEN %1 = '\\N' THEN NULL ELSE %1 END AS %1").arg(q);
      // Named where it alone makes the values text.
      const QString kinds = first.shapes(by_columns_).kinds(int(k));
      if (!kinds.isEmpty() && !stats[k].strings && !stats[k].nested_numbers_altered)
        notes_ << QStringLiteral(
                      "the column \"%1\" holds arrays or objects whose values at one place are of more than one "
                      "kind (%2), each read as its JSON text: %3")
                      .arg(name, kinds, records_text({stats[k].kinds_record}, 1));
      if (stats[k].json_like > 0) {
        QStringList shown;
        for (const QString& t : stats[k].json_like_texts) shown << QStringLiteral("\"%1\"").arg(t);
        notes_ << QStringLiteral(
                      "the column \"%1\" holds arrays or objects and strings written like them (%2), shown in "
                      "their quote marks: %3")
                      .arg(name, shown.join(QStringLiteral(", ")),
                           records_text(stats[k].json_like_records, stats[k].json_like));
      }
      continue;
    }
    const KeyStats& st = stats[k];
    if (st.booleans && (st.numbers || st.special_texts) && !st.strings && !st.nested) {
      // Text, each value as written in the file (numbers and true/false quoted in the copy, a float's text as its
      // string): named by the first record of the fewest kind.
      struct Kind {
        qint64 first, count;
        QString name;
      };
      QList<Kind> kinds{{st.first_boolean, st.boolean_count, QStringLiteral("true/false")}};
      if (st.numbers) kinds << Kind{st.first_number, st.number_count, QStringLiteral("numbers")};
      if (st.special_texts)
        kinds << Kind{st.first_special, st.special_count, QStringLiteral("the text \"%1\"").arg(st.special_text)};
      std::sort(kinds.begin(), kinds.end(), [](const Kind& a, const Kind& b) { return a.first < b.first; });
      QStringList names;
      const Kind* fewest = &kinds.front();
      for (const Kind& kind : kinds) {
        names << kind.name;
        if (kind.count < fewest->count) fewest = &kind;
      }
      const QString last = names.takeLast();
      notes_ << QStringLiteral("the column \"%1\" holds %2 and %3, each read as written: %4")
                    .arg(name, names.join(QStringLiteral(", ")), last, records_text({fewest->first}, 1));
      quote[k] = any_quoted = true;
      text_keys_ << name;
      continue;
    }
    if (!stats[k].needs_exact()) continue;
    quote[k] = any_quoted = true;
    text_keys_ << name;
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
      (stats[k].tally.column() == NumberTally::Column::LONG ? long_digits : as_text)
          << name;  // beyond what the types hold
  }
  // Every key any record holds is a column, read in the type its values in every record decide where they decide it
  // (the engine's sample is its first records).
  columns_ = names;
  for (size_t k = 0; k < stats.size(); ++k) {
    const QString type = text_keys_.contains(names[qsizetype(k)])
                             ? QStringLiteral("VARCHAR")
                             : stats[k].read_type(first.shapes(by_columns_).type(int(k), stats[k].objects ? '{' : '['));
    read_types_ << (by_columns_ && !type.isEmpty() ? type + QStringLiteral("[]") : type);
  }
  // A record holding a key more than once is read as json.loads reads it, by its last value: the copy writes the
  // others under keys no column has.
  std::string drop = "tvx_repeated_";
  while (std::any_of(names.begin(), names.end(),
                     [&](const QString& n) { return n.startsWith(QString::fromStdString(drop), Qt::CaseInsensitive); }))
    drop.insert(0, 1, '_');
  notes_ << repeated_keys_notes(first.repeated, first.keys);
  if (by_columns_) {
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
  if (!long_digits.isEmpty()) notes_ << FileReader::long_digits_note(long_digits);
  if (!far_keys.isEmpty()) notes_ << FileReader::times_as_text_note(far_keys);
  if (!any_quoted && !first.bom && !any_renamed && first.repeated.empty()) return;
  copy_ =
      std::make_unique<QTemporaryFile>(QDir(CorePaths::temp_folder()).filePath(QStringLiteral("input_XXXXXX.json")));
  if (!copy_->open()) throw Error(SafeWrite::temp_failure(copy_->fileTemplate(), copy_->errorString(), path));
  Scanner second;
  std::string text;
  second.set_rewrite(quote, nested, renamed, place, &text);
  second.set_drop(first.repeated, drop);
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

QString JsonInput::from_sql(DbConnection& con, const QString& path_literal) const {
  // Dates and times among strings are told by the counts of every value, not by the engine's sample.
  QString read =
      QStringLiteral("read_json_auto(%1, dateformat = 'disabled', timestampformat = 'disabled')").arg(path_literal);
  if (!columns_.isEmpty()) {
    // Each key by name, in the type every record's values decide (strings as text: the engine would take a sample of
    // words its cast reads as dates, "infinity" or "epoch", for dates). The others in the engine's types: of its
    // sample, and where a key is first met past it, of every record.
    QStringList types = read_types_;
    for (const QString& sample : {QString(), QStringLiteral(", sample_size = -1")}) {
      if (!types.contains(QString())) break;
      QueryResult r = con.query(QStringLiteral("DESCRIBE SELECT * FROM %1").arg(read.chopped(1) + sample + ')'));
      const auto described = result_to_frame(r);
      for (qint64 i = 0; i < described->row_count(); ++i) {
        const qsizetype k = columns_.indexOf(described->value_text(i, 0));
        if (k >= 0 && types[k].isEmpty()) types[k] = described->value_text(i, 1);
      }
    }
    QStringList items;
    for (qsizetype k = 0; k < columns_.size(); ++k)
      items << quote_literal(columns_[k]) + QStringLiteral(": ") +
                   quote_literal(types[k].isEmpty() ? QStringLiteral("JSON") : types[k]);
    read = QStringLiteral("read_json(%1, columns = {%2})").arg(path_literal, items.join(QStringLiteral(", ")));
  }
  QString from = QStringLiteral("SELECT * FROM %1").arg(read);
  if (by_columns_) {
    QStringList items;
    for (const QString& c : columns_) items << QStringLiteral("unnest(%1) AS %1").arg(quote_identifier(c));
    from = QStringLiteral("SELECT %1 FROM %2").arg(items.join(QStringLiteral(", ")), read);
  }
  if (cast_items_.isEmpty()) return from;
  return QStringLiteral("SELECT * REPLACE (%1) FROM (%2)").arg(cast_items_.join(QStringLiteral(", ")), from);
}

}  // namespace tavrixcore::engine
