#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tavrixcore/engine/csv_scan_types.h"

// A JSON value's text as a file writes it, in the one form the worksheet and the exported reader both show.

namespace tavrixcore::engine {

// Appends the JSON text of the UTF-8 string `s` as Python's json.dumps writes it with no ASCII escapes: each character
// as itself but the quote mark, the backslash and the control characters.
template <class Out>
void put_json_string(Out& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  for (const unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

void put_plain_string(const QString& s, std::string& out);

// `json` (with no blanks outside its strings) with each string that holds an escape written as put_plain_string
// writes it; the digits and all else as they are.
std::string plain_json(const std::string& json);

// Appends `json` as the text of one JSON string.
void put_as_string(const std::string& json, std::string& out);

// Kinds of a JSON string's text beside the delimited reader's (ColumnValues::kind_of): a UUID in its usual text; a
// timestamp followed by a UTC offset, its form in `detail`; a timestamp but for more than six digits of a second.
// Years of a sign or five digits are value_forms::far_year_time's.
bool uuid_text(const QByteArray& t);
bool zoned_timestamp(const QByteArray& t, ColumnValues::Detail& detail);
bool finer_timestamp(const QByteArray& t);

// The records' keys (`keys`, in the order met) as columns, into `names`: a key that differs from an earlier one only
// in letter case, which the engine holds apart by no name, takes its first name of "_1", "_2", ... after it that no
// other key nor column has, named in `notes`. Returns by key the JSON text of each new name ("" for none), or none
// where no key is renamed.
std::vector<std::string> record_key_names(const QStringList& keys, QStringList& names, QStringList& notes);

// The keys of the objects inside the values of a scan's keys, told as the scan meets them. Where two objects at one
// place in a key's values (the same keys and array steps lead there) hold different keys, or the same keys in
// another order, the engine's one type for them alters them: each would show the keys of all, in one order.
class ObjectShapes {
 public:
  // The scan's stack of open arrays and objects ('[' and '{') changed; the value of key `key` began at depth
  // `begin` (-1 for none open).
  void at(const std::string& stack, qsizetype begin, int key);
  // A key, as written, of the innermost object open. One written twice in an object, or two that differ only in
  // letter case, the engine's one type cannot hold apart either: the key's objects differ.
  void key(const std::string& raw);
  // A value begins (`c` its first byte) inside the innermost array or object open. Values of more than one kind at
  // one place (a text and a number, an array and an object; missing values aside) the engine's one type for them
  // alters where its sample holds one kind (a text type writes a later number as a text): the key's objects differ.
  // Returns whether this value is the first of the key's of another kind.
  bool value(char c);
  // Whether the objects inside the values of `key` differ in their keys at one place.
  bool differ(int key) const { return key >= 0 && size_t(key) < differ_.size() && differ_[size_t(key)]; }
  // The first two kinds met at one place in `key`'s values ("texts and numbers"), "" where their kinds agree.
  QString kinds(int key) const { return key >= 0 && size_t(key) < kinds_.size() ? kinds_[size_t(key)] : QString(); }
  // The engine type of `key`'s values, arrays (`root` '[') or objects ('{') whose keys and kinds at each place agree:
  // an object a STRUCT of its keys in their order, an array its elements' type, texts VARCHAR (as written, where the
  // engine's sample would take times or UUIDs for theirs), numbers BIGINT (only whole numbers of 64 bits come here),
  // true/false BOOLEAN, a place of missing values alone or of empty arrays JSON and empty objects alone a MAP, as the
  // engine types them. "" where an object holds more keys than the engine reads as a STRUCT.
  QString type(int key, char root) const;

 private:
  struct Open {
    std::string path, keys;      // keys: each as written after a quote mark
    std::vector<size_t> starts;  // where each key begins in `keys`
    bool object = false;
  };
  void set_differ();
  QString type_at(int key, const std::string& path, char kind, int depth) const;
  std::vector<Open> open_;
  int key_ = -1;
  std::vector<std::unordered_map<std::string, std::string>> seen_;  // by key, by path: the keys of the objects there
  std::vector<std::unordered_map<std::string, char>> kind_seen_;    // by key, by path: the kind of the values there
  std::vector<bool> differ_;
  std::vector<QString> kinds_;
};

}  // namespace tavrixcore::engine
