/*
 * Writes C++ values as Python source and names language types in the words the runtime helpers
 * take. The results are pasted straight into generated code, so a text must come out as one closed
 * literal on one line. The functions share no state.
 */
#include "tavrixcore/engine/lang/python_literals.h"

#include <cmath>

namespace tavrixcore::engine::lang {

QString py_str(const QString& s) {
  QString out = QStringLiteral("\"");
  for (int i = 0; i < s.size(); ++i) {
    const QChar ch = s[i];
    const ushort u = ch.unicode();
    if (ch.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {  // one character beyond 16 bits
      out += ch;
      out += s[++i];
      continue;
    }
    if (ch == QLatin1Char('"'))
      out += QStringLiteral("\\\"");
    else if (ch == QLatin1Char('\\'))
      out += QStringLiteral("\\\\");
    else if (ch == QLatin1Char('\n'))
      out += QStringLiteral("\\n");
    else if (ch == QLatin1Char('\r'))
      out += QStringLiteral("\\r");
    else if (ch == QLatin1Char('\t'))
      out += QStringLiteral("\\t");
    else if (u < 0x20 || u == 0x7f || ch.isSurrogate() || u == 0x2028 || u == 0x2029)
      out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
    else
      out += ch;
  }
  return out + QLatin1Char('"');
}

QString py_float(double d) {
  if (std::isnan(d)) return QStringLiteral("float(\"nan\")");
  if (std::isinf(d)) return d > 0 ? QStringLiteral("float(\"inf\")") : QStringLiteral("float(\"-inf\")");
  // 17 significant digits are enough for any double to read back unchanged.
  QString s = QString::number(d, 'g', 17);
  // Without a point or exponent Python would read an int: 3 becomes 3.0, while 1e+20 is already a
  // float.
  if (!s.contains('.') && !s.contains('e') && !s.contains("inf")) s += QStringLiteral(".0");
  return s;
}

QString kind_of(LangType t) {
  switch (t) {
    case LangType::Integer:
      return QStringLiteral("int");
    case LangType::Decimal:
      return QStringLiteral("float");
    case LangType::Boolean:
      return QStringLiteral("bool");
    case LangType::Text:
      return QStringLiteral("text");
    case LangType::DateTime:
      return QStringLiteral("datetime");
    case LangType::Timedelta:
      return QStringLiteral("timedelta");
    case LangType::Null:
      return QStringLiteral("null");
    case LangType::Any:
      return QStringLiteral("any");
  }
  return QStringLiteral("any");
}

}  // namespace tavrixcore::engine::lang
