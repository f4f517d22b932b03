/*
 * Turns the text of a Python literal into a QVariant and a QVariant back into Python source.
 * Reading is recursive descent over one string: value() looks at the next character and hands over
 * to the list, number or string reader, and lists call value() again for their items. The readers
 * share a position and an error text; a failing reader records the reason and returns nullopt,
 * which its callers pass up unchanged. Writing goes by the type id of the value and throws where
 * Python has no literal for it.
 */
#include "tavrixcore/snippets_helper/python_literal.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/frame/timestamp.h"
#include "tavrixcore/frame/value_text.h"

namespace tavrixcore {

namespace {

class LiteralParser {
 public:
  explicit LiteralParser(const QString& t) : s_(t) {}

  std::optional<QVariant> parse_all(QString* error) {
    std::optional<QVariant> v = value();
    skip_ws();
    // A literal must use up the whole text: "1 2" reads 1, then stops at position 2 and is
    // refused.
    if (v && pos_ < s_.size()) fail(QStringLiteral("unexpected text at %1").arg(pos_));
    if (!err_.isEmpty()) {
      if (error) *error = err_;
      return std::nullopt;
    }
    return v;
  }

 private:
  void skip_ws() {
    while (pos_ < s_.size() && s_[pos_].isSpace()) ++pos_;
  }
  void fail(const QString& m) {
    // The first reason is kept, because it comes from the innermost reader and is more exact than
    // what callers could add later.
    if (err_.isEmpty()) err_ = m;
  }
  bool word(const QString& w) {
    if (s_.mid(pos_, w.size()) != w) return false;
    const qsizetype e = pos_ + w.size();
    // The word must end here, so that Nonesuch is not read as None with text left over.
    if (e < s_.size() && (s_[e].isLetterOrNumber() || s_[e] == u'_')) return false;
    pos_ = e;
    return true;
  }

  std::optional<QVariant> value() {
    skip_ws();
    if (pos_ >= s_.size()) {
      fail(QStringLiteral("missing value"));
      return std::nullopt;
    }
    // The three words are tried before the string branch, which takes whatever else starts with a
    // letter as a possible prefix.
    if (word(QStringLiteral("None"))) return QVariant();
    if (word(QStringLiteral("True"))) return QVariant(true);
    if (word(QStringLiteral("False"))) return QVariant(false);
    const QChar c = s_[pos_];
    if (c == u'[' || c == u'(') return sequence(c == u'[' ? u']' : u')');
    if (c.isDigit() || c == u'.' || c == u'-' || c == u'+') return number();
    if (c == u'\'' || c == u'"' || c.isLetter()) return strings();
    fail(QStringLiteral("'%1' is not a literal").arg(s_.mid(pos_).trimmed()));
    return std::nullopt;
  }

  // Reads items up to the given closing bracket, with the position on the opening one. Both
  // bracket kinds give a QVariantList, so (1, 2) and [1, 2] read alike, and an empty pair gives an
  // empty list.
  std::optional<QVariant> sequence(QChar close) {
    ++pos_;
    QVariantList out;
    bool first = true;
    for (;;) {
      skip_ws();
      if (pos_ < s_.size() && s_[pos_] == close) {
        ++pos_;
        return QVariant(out);
      }
      if (!first) {
        if (pos_ >= s_.size() || s_[pos_] != u',') {
          fail(QStringLiteral("expected ',' or '%1'").arg(close));
          return std::nullopt;
        }
        ++pos_;
        // A closing bracket straight after a comma is a trailing comma, as in [1, 2,]. A comma
        // before the first item is not covered by this and fails in value().
        skip_ws();
        if (pos_ < s_.size() && s_[pos_] == close) {
          ++pos_;
          return QVariant(out);
        }
      }
      std::optional<QVariant> v = value();
      if (!v) return std::nullopt;
      out << *v;
      first = false;
    }
  }

  std::optional<QVariant> number() {
    // \G ties the match to pos_, so digits further along are not picked up. The prefixed forms
    // come first, since otherwise 0x1F would match as the decimal 0.
    static const QRegularExpression re(QStringLiteral(R"(\G([+-]?)\s*(0[xX][0-9a-fA-F_]+|0[oO][0-7_]+|0[bB][01_]+|)"
                                                      R"((?:\d[\d_]*)?(?:\.\d[\d_]*|\.)?(?:[eE][+-]?\d[\d_]*)?))"));
    const QRegularExpressionMatch m = re.match(s_, pos_);
    QString body = m.hasMatch() ? m.captured(2) : QString();
    // All parts of the decimal form are optional, so it can match nothing or a lone point. Asking
    // for a digit among the first two characters lets .5 through and stops a bare point or sign.
    if (body.isEmpty() || body == u"." || !(body[0].isDigit() || (body.size() > 1 && body[1].isDigit()))) {
      fail(QStringLiteral("'%1' is not a literal").arg(s_.mid(pos_).trimmed()));
      return std::nullopt;
    }
    pos_ = m.capturedEnd(0);
    // A number that runs into a letter, digit or underscore, such as 12abc, is refused as a whole
    // instead of being read as 12.
    if (pos_ < s_.size() && (s_[pos_].isLetterOrNumber() || s_[pos_] == u'_')) {
      fail(QStringLiteral("'%1' is not a literal").arg(s_.trimmed()));
      return std::nullopt;
    }
    const bool neg = m.captured(1) == u"-";
    body.remove(u'_');
    bool ok = false;
    const QString low = body.toLower();
    // Prefixed integers are settled before the float test, because 0x1e contains an e and yet is
    // the integer 30.
    if (low.startsWith(u"0x") || low.startsWith(u"0o") || low.startsWith(u"0b")) {
      const int base = low[1] == u'x' ? 16 : (low[1] == u'o' ? 8 : 2);
      const qint64 v = body.mid(2).toLongLong(&ok, base);
      if (!ok) fail(QStringLiteral("integer %1 is too large").arg(body));
      return ok ? std::optional<QVariant>(QVariant(neg ? -v : v)) : std::nullopt;
    }
    if (body.contains(u'.') || low.contains(u'e')) {
      const double d = body.toDouble(&ok);
      // A float too large for a double, such as 1e999, is refused rather than turned into
      // infinity.
      if (!ok || !std::isfinite(d)) {
        fail(QStringLiteral("'%1' is not a number").arg(body));
        return std::nullopt;
      }
      return QVariant(neg ? -d : d);
    }
    // The sign is converted together with the digits: -9223372036854775808 fits a qint64, while
    // its digits without the sign do not.
    const qint64 v = (neg ? QString(u'-') + body : body).toLongLong(&ok);
    if (!ok) {
      fail(QStringLiteral("integer %1 is too large").arg(body));
      return std::nullopt;
    }
    // Python refuses leading zeros in a decimal integer unless the value is zero, so 007 fails and
    // 00 reads as 0.
    if (body.size() > 1 && body[0] == u'0' && v != 0) {
      fail(QStringLiteral("leading zeros in %1").arg(body));
      return std::nullopt;
    }
    return QVariant(v);
  }

  // One or more adjacent string literals (Python joins them).
  std::optional<QVariant> strings() {
    QString out;
    bool any = false;
    for (;;) {
      skip_ws();
      if (pos_ >= s_.size()) break;
      // The prefix is read ahead with p, and pos_ moves only when a quote follows. Text after the
      // last literal, such as a comma in a list, is thus left for the caller.
      qsizetype p = pos_;
      QString prefix;
      while (p < s_.size() && s_[p].isLetter() && prefix.size() < 3) prefix += s_[p++].toLower();
      if (p >= s_.size() || (s_[p] != u'\'' && s_[p] != u'"')) {
        if (!any) fail(QStringLiteral("'%1' is not a literal").arg(s_.mid(pos_).trimmed()));
        break;
      }
      if (prefix.contains(u'f') || prefix.contains(u'b')) {
        fail(QStringLiteral("f-strings and bytes are not plain text literals"));
        return std::nullopt;
      }
      for (QChar ch : prefix)
        if (ch != u'r' && ch != u'u') {
          fail(QStringLiteral("unknown string prefix '%1'").arg(prefix));
          return std::nullopt;
        }
      pos_ = p;
      // An r prefix turns escapes off for this literal alone, so r'\n' '\n' joins a backslash, an
      // n and a line break.
      std::optional<QString> one = string_literal(prefix.contains(u'r'));
      if (!one) return std::nullopt;
      out += *one;
      any = true;
    }
    if (!any) return std::nullopt;
    return QVariant(out);
  }

  std::optional<QString> string_literal(bool raw) {
    const QChar q = s_[pos_];
    // An empty string followed by something else is not mistaken for a triple quote, since three
    // equal quote characters are needed. Within a triple-quoted string, single quotes and line
    // breaks are plain text.
    const bool triple = s_.mid(pos_, 3) == QString(3, q);
    pos_ += triple ? 3 : 1;
    QString out;
    while (pos_ < s_.size()) {
      const QChar c = s_[pos_];
      if (triple ? s_.mid(pos_, 3) == QString(3, q) : c == q) {
        pos_ += triple ? 3 : 1;
        return out;
      }
      if (!triple && (c == u'\n' || c == u'\r')) break;
      if (c == u'\\' && pos_ + 1 < s_.size()) {
        const QChar e = s_[pos_ + 1];
        // In a raw string the backslash stays in the text, but it still keeps a following quote
        // from ending the string: r'\'' gives a backslash and a quote.
        if (raw) {
          out += c;
          out += e;
          pos_ += 2;
          continue;
        }
        pos_ += 2;
        if (!escape(e, out)) return std::nullopt;
        continue;
      }
      out += c;
      ++pos_;
    }
    fail(QStringLiteral("unterminated string"));
    return std::nullopt;
  }

  // Appends what the escape (backslash, then e) stands for, the position just after e; \x, \u and \U read
  // their hex digits. False, with the parse failed, for a malformed one.
  bool escape(QChar e, QString& out) {
    switch (e.unicode()) {
      case '\n':
        // A backslash before a line break joins the two lines, so neither character is added.
        break;
      case 'n':
        out += u'\n';
        break;
      case 't':
        out += u'\t';
        break;
      case 'r':
        out += u'\r';
        break;
      case '0':
        out += QChar(0);
        break;
      case 'a':
        out += QChar(7);
        break;
      case 'b':
        out += QChar(8);
        break;
      case 'f':
        out += QChar(12);
        break;
      case 'v':
        out += QChar(11);
        break;
      case '\\':
      case '\'':
      case '"':
        out += e;
        break;
      case 'x':
      case 'u':
      case 'U': {
        const int len = e == u'x' ? 2 : (e == u'u' ? 4 : 8);
        bool ok = false;
        // The length is tested as well as the conversion, because toUInt would accept fewer digits
        // when the text ends early. For example, \x41 takes two digits and gives A.
        const uint code = s_.mid(pos_, len).toUInt(&ok, 16);
        if (!ok || s_.mid(pos_, len).size() != len || code > 0x10FFFF) {
          fail(QStringLiteral("bad escape \\%1").arg(e));
          return false;
        }
        pos_ += len;
        const char32_t cp = code;
        // A code above U+FFFF needs two QChars; fromUcs4 makes the surrogate pair.
        out += QString::fromUcs4(&cp, 1);
        break;
      }
      default:
        // An unknown escape keeps its backslash, as in Python: '\d' stays two characters.
        out += u'\\';
        out += e;
    }
    return true;
  }

  // A reference, not a copy: the text must outlive the parser, which parse() ensures by using it
  // within one call.
  const QString& s_;
  qsizetype pos_ = 0;
  QString err_;
};

}  // namespace

std::optional<QVariant> PythonLiteral::parse(const QString& text, QString* error) {
  LiteralParser p(text);
  return p.parse_all(error);
}

QString PythonLiteral::quote_text(const QString& text) {
  QString out = QStringLiteral("'");
  for (QChar c : text) {
    switch (c.unicode()) {
      case '\\':
        out += QStringLiteral("\\\\");
        break;
      case '\'':
        out += QStringLiteral("\\'");
        break;
      case '\n':
        out += QStringLiteral("\\n");
        break;
      case '\r':
        out += QStringLiteral("\\r");
        break;
      case '\t':
        out += QStringLiteral("\\t");
        break;
      default:
        // Other control and line-separator characters as escapes, so the literal stays on one line.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.unicode() == 0x2028 || c.unicode() == 0x2029 ||
            c.unicode() == 0x85)
          out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
          out += c;
    }
  }
  out += u'\'';
  return out;
}

QString PythonLiteral::to_literal(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return QStringLiteral("None");
  switch (value.typeId()) {
    case QMetaType::Bool:
      return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
      return QString::number(value.toLongLong());
    // Unsigned kinds go through toULongLong, since values above the qint64 maximum would turn
    // negative on the signed path.
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
      return QString::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = value.toDouble();
      // Python writes these values as names or calls, not as literals, so there is no text that
      // parse() could read back.
      if (!std::isfinite(d)) throw InvalidInputError(QStringLiteral("The value %1 has no Python literal").arg(d));
      return float_text(d);
    }
    case QMetaType::QString:
      return quote_text(value.toString());
    case QMetaType::QDate:
      return quote_text(value.toDate().toString(Qt::ISODate));
    case QMetaType::QDateTime:
      // The text stops at whole seconds and carries no time zone, so milliseconds and the offset
      // are not kept.
      return quote_text(value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
      QStringList parts;
      // Items are written recursively, so nested lists work and one item without a literal form
      // makes the whole list throw.
      for (const QVariant& v : value.toList()) parts << to_literal(v);
      return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
    }
    default:
      break;
  }
  // The type id of Timestamp is assigned at run time and cannot be a case label, hence the test
  // after the switch. Comparing ids keeps out types that are merely convertible to Timestamp.
  if (value.canConvert<Timestamp>() && value.typeId() == qMetaTypeId<Timestamp>())
    return quote_text(value.value<Timestamp>().to_string());
  throw InvalidInputError(
      QStringLiteral("A value of type %1 has no Python literal").arg(QString::fromLatin1(value.typeName())));
}

bool PythonLiteral::is_keyword(const QString& name) {
  // The comparison is case-sensitive: None is a keyword, none is not. Words such as match, which
  // Python reserves only in some positions, are absent and pass as identifiers.
  static const QStringList kw{"False", "None",     "True",  "and",    "as",   "assert", "async",  "await",    "break",
                              "class", "continue", "def",   "del",    "elif", "else",   "except", "finally",  "for",
                              "from",  "global",   "if",    "import", "in",   "is",     "lambda", "nonlocal", "not",
                              "or",    "pass",     "raise", "return", "try",  "while",  "with",   "yield"};
  return kw.contains(name);
}

bool PythonLiteral::is_identifier(const QString& name) {
  // Letters outside ASCII are refused here, and a well-formed name such as class still fails the
  // keyword test.
  static const QRegularExpression re(QStringLiteral(R"(^[A-Za-z_][A-Za-z0-9_]*$)"));
  return re.match(name).hasMatch() && !is_keyword(name);
}

}  // namespace tavrixcore
