#include "tavrixcore/engine/json_text.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <string_view>

#include "tavrixcore/engine/text_input.h"

namespace tavrixcore::engine {

void put_plain_string(const QString& s, std::string& out) {
  out += '"';
  for (const char c : s.toUtf8()) {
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
        if (uchar(c) < 0x20) {
          static constexpr char hex[] = "0123456789abcdef";
          out += "\\u00";
          out += hex[uchar(c) >> 4];
          out += hex[uchar(c) & 15];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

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
      escaped = !escaped && json[j] == '\\';
      escapes = escapes || escaped;
    }
    const std::string_view str(json.data() + i, std::min(j + 1, json.size()) - i);
    const QJsonDocument d =
        escapes ? QJsonDocument::fromJson("[" + QByteArray(str.data(), qsizetype(str.size())) + "]") : QJsonDocument();
    if (d.isArray())
      put_plain_string(d.array().at(0).toString(), out);
    else
      out += str;
    i = j + 1;
  }
  return out;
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
