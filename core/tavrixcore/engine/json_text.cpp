/*
 * Turns pieces of JSON text into the forms the JSON reader needs, and works out which engine type
 * the arrays and objects under a key can share. The string helpers decode escapes, wrap JSON as a
 * string, tell UUIDs and timestamps by their text and give keys distinct column names.
 * ObjectShapes is fed during a scan: key() and value() note what stands at the current place, at()
 * follows the open brackets, and type() afterwards builds a type from what was gathered. Both
 * sides must spell a place's path alike. Once a key's values differ at one place, its gathered
 * shapes are dropped and type() gives "".
 */
#include "tavrixcore/engine/json_text.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

#include "tavrixcore/engine/sql_quote.h"
#include "tavrixcore/engine/text_input.h"

namespace tavrixcore::engine {

void put_plain_string(const QString& s, std::string& out) {
  const QByteArray utf8 = s.toUtf8();
  put_json_string(out, std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

// Strings without a backslash are copied byte for byte; one with escapes is decoded and written
// anew, so that two spellings of one text come out alike. Everything outside strings, blanks
// included, is kept.
std::string plain_json(const std::string& json) {
  std::string out;
  size_t i = 0;
  while (i < json.size()) {
    if (json[i] != '"') {
      out += json[i++];
      continue;
    }
    size_t j = i + 1;
    bool escaped = false, escapes = false;
    for (; j < json.size() && (escaped || json[j] != '"'); ++j) {
      // A backslash that is itself escaped escapes nothing, so the quote mark after two
      // backslashes ends the string.
      escaped = !escaped && json[j] == '\\';
      escapes = escapes || escaped;
    }
    // Without a closing quote mark j stops at the end of the text, and the min keeps the view
    // inside it.
    const std::string_view str(json.data() + i, std::min(j + 1, json.size()) - i);
    const QJsonDocument d =
        escapes ? QJsonDocument::fromJson("[" + QByteArray(str.data(), qsizetype(str.size())) + "]") : QJsonDocument();
    // A string Qt cannot parse takes the other branch and stays as written.
    if (d.isArray())
      put_plain_string(d.array().at(0).toString(), out);
    else
      out += str;
    i = j + 1;
  }
  return out;
}

// Only quote marks and backslashes are escaped, so `json` must hold no raw control characters:
// {"a":1} becomes "{\"a\":1}".
void put_as_string(const std::string& json, std::string& out) {
  out += '"';
  for (const char c : json) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

// 8-4-4-4-12 hexadecimal digits.
bool uuid_text(const QByteArray& t) {
  if (t.size() != 36) return false;
  for (qsizetype i = 0; i < t.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? t[i] != '-' : !std::isxdigit(static_cast<unsigned char>(t[i]))) return false;
  }
  return true;
}

// "Z", "+02:00", "-0530" after the time, as the exporter writes a zoned timestamp.
bool zoned_timestamp(const QByteArray& t, ColumnValues::Detail& detail) {
  // The shortest form accepted is 17 characters, as in "2024-01-02T03:04Z".
  if (t.size() < 17 || t[4] != '-') return false;
  qsizetype n = t.size();
  if (n > 0 && t[n - 1] == 'Z') {
    --n;
  } else {
    const qsizetype sign = std::max(t.lastIndexOf('+'), t.lastIndexOf('-'));
    // A sign before position 11 is a dash of the date, not the start of an offset.
    if (sign < 11) return false;
    QByteArray offset = t.mid(sign + 1);
    offset.replace(':', "");
    if ((offset.size() != 2 && offset.size() != 4) ||
        !std::all_of(offset.begin(), offset.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    n = sign;
  }
  return ColumnValues::kind_of(t.constData(), n, detail) == ColumnValues::TIMESTAMP;
}

// For "2024-01-02 03:04:05.123456789" the point is at 19 and nine digits follow; the first 26
// characters, which end after six of them, must then be a timestamp by themselves.
bool finer_timestamp(const QByteArray& t) {
  const qsizetype point = t.lastIndexOf('.');
  if (point < 0 || t.size() - point - 1 <= 6) return false;
  if (!std::all_of(t.begin() + point + 1, t.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  ColumnValues::Detail detail;
  return ColumnValues::kind_of(t.constData(), point + 7, detail) == ColumnValues::TIMESTAMP;
}

// Gives each key a column name that is unique whatever the letter case. A new name must also avoid
// the keys still to come: of "a", "A" and "a_1", the second becomes "A_2". The result holds, by
// key, the new name as escaped JSON without its quote marks, "" for a key left alone, and is empty
// if none was renamed.
std::vector<std::string> record_key_names(const QStringList& keys, QStringList& names, QStringList& notes) {
  std::vector<std::string> renamed(size_t(keys.size()));
  bool any = false;
  for (qsizetype k = 0; k < keys.size(); ++k) {
    const QString& key = keys[k];
    QString name = key;
    for (int i = 1;
         names.contains(name, Qt::CaseInsensitive) || (name != key && keys.contains(name, Qt::CaseInsensitive)); ++i)
      name = QStringLiteral("%1_%2").arg(key).arg(i);
    names << name;
    if (name == key) continue;
    std::string text;
    put_plain_string(name, text);
    renamed[size_t(k)] = text.substr(1, text.size() - 2);
    any = true;
    const auto same = [&](const QString& n) { return n.compare(key, Qt::CaseInsensitive) == 0; };
    notes << QStringLiteral(
                 "the keys \"%1\" and \"%2\" differ only in letter case: \"%2\" was read as the column \"%3\"")
                 .arg(*std::find_if(keys.begin(), keys.end(), same), key, name);
  }
  return any ? renamed : std::vector<std::string>();
}

// Brings the open brackets in line with `stack`, of which those from `begin` on belong to the
// value of `key`. Only the depth is compared, so a bracket closed and another opened between two
// calls would go unnoticed. An object's keys are recorded when it closes, so type() knows it only
// after that.
void ObjectShapes::at(const std::string& stack, qsizetype begin, int key) {
  if (begin < 0) return;
  const size_t depth = stack.size() > size_t(begin) ? stack.size() - size_t(begin) : 0;
  while (open_.size() > depth) {
    const Open done = std::move(open_.back());
    open_.pop_back();
    if (!done.object || differ(key_)) continue;
    if (size_t(key_) >= seen_.size()) seen_.resize(size_t(key_) + 1);
    const auto [it, fresh] = seen_[size_t(key_)].try_emplace(done.path, done.keys);
    // The keys are compared as one text, so the same keys in another order differ too.
    if (!fresh && it->second != done.keys) set_differ();
  }
  while (open_.size() < depth) {
    Open next;
    if (open_.empty()) {
      key_ = key;
    } else {
      const Open& outer = open_.back();
      // A step into an object by its last key (after its quote mark), into an array by '['.
      next.path = outer.path + (!outer.object          ? std::string("[")
                                : outer.starts.empty() ? std::string()
                                                       : outer.keys.substr(outer.starts.back()));
    }
    next.object = stack[size_t(begin) + open_.size()] == '{';
    open_.push_back(std::move(next));
  }
}

// Notes the kind of a value by its first character, and returns true at the value that first
// clashes with an earlier one at its place. An array or object must be passed before at() sees its
// bracket, since the path is taken from the innermost open one. Null fits every kind and is
// skipped.
bool ObjectShapes::value(char c) {
  if (open_.empty() || differ(key_) || c == 'n') return false;
  const char kind = c == '-' || c == 'N' || c == 'I' || (c >= '0' && c <= '9') ? '0' : c == 'f' ? 't' : c;
  const Open& outer = open_.back();
  const std::string path = outer.path + (!outer.object          ? std::string("[")
                                         : outer.starts.empty() ? std::string()
                                                                : outer.keys.substr(outer.starts.back()));
  if (size_t(key_) >= kind_seen_.size()) kind_seen_.resize(size_t(key_) + 1);
  const auto [it, fresh] = kind_seen_[size_t(key_)].try_emplace(path, kind);
  if (fresh || it->second == kind) return false;
  const auto name = [](char k) {
    switch (k) {
      case '"':
        return QStringLiteral("texts");
      case '0':
        return QStringLiteral("numbers");
      case 't':
        return QStringLiteral("true/false");
      case '[':
        return QStringLiteral("arrays");
      case '{':
        return QStringLiteral("objects");
      default:
        return QStringLiteral("other values");
    }
  };
  kinds_.resize(std::max(kinds_.size(), size_t(key_) + 1));
  kinds_[size_t(key_)] = name(it->second) + QStringLiteral(" and ") + name(kind);
  // This clears the map `it` points into, so the kinds are named first.
  set_differ();
  return true;
}

void ObjectShapes::set_differ() {
  differ_.resize(std::max(differ_.size(), size_t(key_) + 1));
  differ_[size_t(key_)] = true;
  if (size_t(key_) < seen_.size()) seen_[size_t(key_)].clear();
  if (size_t(key_) < kind_seen_.size()) kind_seen_[size_t(key_)].clear();
}

QString ObjectShapes::type(int key, char root) const {
  if (key < 0 || differ(key)) return {};
  return type_at(key, std::string(), root, 0);
}

// In {"a":[{"b":1}]} the array is at "a, the object at "a[ and the number at "a["b, which gives a
// STRUCT of a list of STRUCTs with a BIGINT. A place that held only nulls or nothing is JSON. An
// empty result at one place empties the whole type.
QString ObjectShapes::type_at(int key, const std::string& path, char kind, int depth) const {
  // The engine's reading of an object of more keys (a MAP), and its deepest nesting, are its own.
  constexpr qsizetype MOST_KEYS = 200;
  constexpr int DEEPEST = 64;
  if (depth > DEEPEST) return {};
  const auto inner = [&](const std::string& at) -> std::optional<char> {
    if (size_t(key) >= kind_seen_.size()) return std::nullopt;
    const auto it = kind_seen_[size_t(key)].find(at);
    return it == kind_seen_[size_t(key)].end() ? std::nullopt : std::optional<char>(it->second);
  };
  const auto of = [&](const std::string& at) -> QString {
    const std::optional<char> k = inner(at);
    return k ? type_at(key, at, *k, depth + 1) : QStringLiteral("JSON");
  };
  switch (kind) {
    case '"':
      return QStringLiteral("VARCHAR");
    case '0':
      // The kind does not tell whole numbers from decimals, so this type suits only keys whose
      // inner numbers all fit 64-bit integers.
      return QStringLiteral("BIGINT");
    case 't':
      return QStringLiteral("BOOLEAN");
    case '[': {
      const QString element = of(path + '[');
      return element.isEmpty() ? QString() : element + QStringLiteral("[]");
    }
    case '{':
      break;
    default:
      return {};
  }
  if (size_t(key) >= seen_.size()) return {};
  const auto it = seen_[size_t(key)].find(path);
  if (it == seen_[size_t(key)].end()) return {};
  const std::string& keys = it->second;  // each key as written after a quote mark
  if (keys.empty()) return QStringLiteral("MAP(VARCHAR, JSON)");
  // A quote mark inside a key follows an odd number of backslashes.
  QStringList fields;
  size_t begin = 1;
  // Runs one step past the end, so that the last key, which no quote mark follows, is taken too.
  for (size_t i = 1; i <= keys.size(); ++i) {
    if (i < keys.size()) {
      if (keys[i] != '"') continue;
      size_t slashes = 0;
      while (slashes < i - begin && keys[i - 1 - slashes] == '\\') ++slashes;
      if (slashes % 2 == 1) continue;
    }
    const std::string raw = keys.substr(begin, i - begin);
    QString name = QString::fromStdString(raw);
    if (raw.find('\\') != std::string::npos) {
      const QJsonDocument d = QJsonDocument::fromJson("[\"" + QByteArray::fromStdString(raw) + "\"]");
      if (!d.isArray()) return {};
      name = d.array().at(0).toString();
    }
    // The path takes the key as written, not decoded, because value() and at() build theirs that
    // way.
    const QString field = of(path + '"' + raw);
    if (field.isEmpty() || fields.size() >= MOST_KEYS) return {};
    fields << quote_identifier(name) + QLatin1Char(' ') + field;
    begin = i + 1;
  }
  return QStringLiteral("STRUCT(%1)").arg(fields.join(QStringLiteral(", ")));
}

// Two keys of one object that differ only in letter case, as in {"a":1,"A":2}, cannot be separate
// fields, so the whole key counts as differing.
void ObjectShapes::key(const std::string& raw) {
  if (open_.empty() || !open_.back().object || differ(key_)) return;
  Open& o = open_.back();
  const auto same = [&raw](std::string_view k) {
    return k.size() == raw.size() && std::equal(k.begin(), k.end(), raw.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
  };
  for (size_t k = 0; k < o.starts.size(); ++k) {
    const size_t begin = o.starts[k] + 1, end = k + 1 < o.starts.size() ? o.starts[k + 1] : o.keys.size();
    if (same(std::string_view(o.keys).substr(begin, end - begin))) {
      set_differ();
      return;
    }
  }
  // Taken before the quote mark is added, so that a path cut from here begins with it.
  o.starts.push_back(o.keys.size());
  o.keys += '"';
  o.keys += raw;
}

// A streaming scan of brackets outside strings, so that a deep file fails before the engine reads it.
bool TextInput::json_deeper_than(const QString& path, int max_depth) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) return false;
  // Kept across chunks, since a string or an escape may run over a chunk's end.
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
        // Closing brackets without an opening one are ignored, so they cannot hide later depth.
        --depth;
      }
    }
  }
  return false;
}

}  // namespace tavrixcore::engine
