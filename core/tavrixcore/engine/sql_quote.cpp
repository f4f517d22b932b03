/*
 * Builds quoted SQL names and text literals one character at a time, throwing on a refused
 * character instead of dropping it.
 */
#include "tavrixcore/engine/sql_quote.h"

#include "tavrixcore/core_def/errors.h"

namespace tavrixcore::engine {

QString quote_identifier(const QString& name) {
  if (name.contains(QChar(0))) throw InvalidInputError(QStringLiteral("A name may not contain a NUL character"));
  QString out;
  out.reserve(name.size() + 2);
  out += QLatin1Char('"');
  for (QChar c : name) {
    // The name a"b becomes "a""b"; an empty name gives just the two quotes.
    if (c == QLatin1Char('"')) out += QLatin1Char('"');
    out += c;
  }
  out += QLatin1Char('"');
  return out;
}

QString quote_literal(const QString& text) {
  QString out;
  out.reserve(text.size() + 2);
  out += QLatin1Char('\'');
  for (QChar c : text) {
    // Line breaks are refused too, while 0x7F and above pass.
    if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
      throw InvalidInputError(QStringLiteral("Control characters are not allowed in this text"));
    // The text it's becomes 'it''s'; backslashes are copied unchanged.
    if (c == QLatin1Char('\'')) out += QLatin1Char('\'');
    out += c;
  }
  out += QLatin1Char('\'');
  return out;
}

}  // namespace tavrixcore::engine
