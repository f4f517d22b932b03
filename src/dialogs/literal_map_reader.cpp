/*
 * Parses Python literal text by recursive descent and hands back its top-level map as Qt values. A
 * Reader walks the text once with a single position; value looks at the next character and passes
 * control to the method for that kind of literal, and containers call value again one level
 * deeper. Each step yields a Lit, which carries the converted value together with its literal
 * text, since a non-text map key is stored under that text. Any fault throws at once with the
 * current position, so no partial map is returned.
 */
#include "dialogs/literal_map_reader.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <limits>
#include <optional>

#include "tavrixcore/core_def/errors.h"

using tavrixcore::InvalidInputError;

namespace {

// A value while it is read: its converted form, the literal text used where a key or a complex number needs
// it, and whether it may serve as a key.
struct Lit {
  // TUPLE is used just for tuples whose elements are all hashable; paren labels the others LIST,
  // so the kind alone answers hashable.
  enum Kind { NONE, BOOL, INT, FLOAT, COMPLEX, TEXT, BYTES, LIST, TUPLE, SET, MAP };
  Kind kind = NONE;
  // Complex numbers and byte strings hold their literal text here, as does an integer that does
  // not fit 64 bits; the number itself is then in real and imag.
  QVariant value;
  double real = 0;  // numbers: the value; complex: the real part
  double imag = 0;  // complex: the imaginary part
  QString repr;     // literal text
  bool hashable() const { return kind != LIST && kind != SET && kind != MAP; }
  bool is_real_number() const { return kind == INT || kind == FLOAT; }
};

// Shortest text that reads back as the same double. With keep_point, 1.0 is written "1.0" rather
// than "1", which keeps a float key apart from the integer key 1. Infinity and NaN return early so
// that no ".0" is added to them.
QString float_repr(double d, bool keep_point) {
  if (std::isinf(d)) return d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
  if (std::isnan(d)) return QStringLiteral("nan");
  QString s = QString::number(d, 'g', QLocale::FloatingPointShortest);
  if (keep_point && !s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e'))) s += QStringLiteral(".0");
  return s;
}

// Single quotes are preferred; double quotes are used when the text has a single quote and no
// double one, so it's becomes "it's" without escapes. If both occur, the single quotes inside are
// escaped.
QString text_repr(const QString& s) {
  const QChar quote =
      s.contains(QLatin1Char('\'')) && !s.contains(QLatin1Char('"')) ? QLatin1Char('"') : QLatin1Char('\'');
  QString out(quote);
  for (const QChar c : s) {
    if (c == QLatin1Char('\\'))
      out += QStringLiteral("\\\\");
    else if (c == quote)
      out += QStringLiteral("\\") + c;
    else if (c == QLatin1Char('\n'))
      out += QStringLiteral("\\n");
    else if (c == QLatin1Char('\t'))
      out += QStringLiteral("\\t");
    else if (c == QLatin1Char('\r'))
      out += QStringLiteral("\\r");
    else
      out += c;
  }
  return out + quote;
}

QString bytes_repr(const QByteArray& b) {
  const char quote = b.contains('\'') && !b.contains('"') ? '"' : '\'';
  QString out = QStringLiteral("b") + QLatin1Char(quote);
  for (const char ch : b) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and spoil the range
    // test and the hex digits below. Byte 0xff must come out as \xff.
    const auto u = static_cast<unsigned char>(ch);
    if (ch == '\\')
      out += QStringLiteral("\\\\");
    else if (ch == quote)
      out += QStringLiteral("\\") + QLatin1Char(ch);
    else if (ch == '\n')
      out += QStringLiteral("\\n");
    else if (ch == '\t')
      out += QStringLiteral("\\t");
    else if (ch == '\r')
      out += QStringLiteral("\\r");
    else if (u < 0x20 || u >= 0x7f)
      out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
    else
      out += QLatin1Char(ch);
  }
  return out + QLatin1Char(quote);
}

QString complex_repr(double re, double im) {
  // Tests the sign bit because -0.0 == 0 is true. A real part of +0.0 is left out, giving "2j"; a
  // real part of -0.0 takes the parenthesised form instead.
  if (re == 0 && !std::signbit(re)) return float_repr(im, false) + QLatin1Char('j');
  // The sign is written separately from the magnitude, so 1 and -2 give "(1-2j)" and not
  // "(1+-2j)".
  const QString sign = std::signbit(im) ? QStringLiteral("-") : QStringLiteral("+");
  return QLatin1Char('(') + float_repr(re, false) + sign + float_repr(std::fabs(im), false) + QStringLiteral("j)");
}

// Holds the text by reference, so the string must outlive the reader. A reader serves one text,
// since the position is not reset.
class Reader {
 public:
  explicit Reader(const QString& text) : s_(text) {}

  Lit read_top() {
    skip_space();
    if (at_end()) fail(QStringLiteral("no value"));
    Lit v = value(0);
    skip_space();
    // Only spaces, comments and joined lines may follow the value; "{} {}" is refused here.
    if (!at_end()) fail(QStringLiteral("unexpected text after the value"));
    return v;
  }

 private:
  [[noreturn]] void fail(const QString& why) const {
    // The position is a zero-based index taken at the moment of the throw. Callers that have
    // already read past the faulty piece set pos_ back to its start first.
    throw InvalidInputError(why + QStringLiteral(" at position %1").arg(pos_));
  }
  bool at_end() const { return pos_ >= s_.size(); }
  // Past the end this gives a null character, so look-ahead needs no bounds check of its own.
  QChar peek(qsizetype ahead = 0) const { return pos_ + ahead < s_.size() ? s_[pos_ + ahead] : QChar(); }

  void skip_space() {
    while (!at_end()) {
      const QChar c = peek();
      if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') ||
          c == QLatin1Char('\f')) {
        ++pos_;
      } else if (c == QLatin1Char('#')) {
        while (!at_end() && peek() != QLatin1Char('\n')) ++pos_;
      } else if (c == QLatin1Char('\\') && (peek(1) == QLatin1Char('\n') || peek(1) == QLatin1Char('\r'))) {
        pos_ += 2;  // explicit line joining
      } else {
        break;
      }
    }
  }

  // Consumes the character only on a match, but the spaces before it are skipped either way.
  bool take(QChar c) {
    skip_space();
    if (peek() != c) return false;
    ++pos_;
    return true;
  }
  void expect(QChar c) {
    if (!take(c)) fail(QStringLiteral("'%1' expected").arg(c));
  }

  Lit value(int depth) {
    // The top value has depth 0, so with a limit of 100 depths 0 to 99 are read. This bounds the
    // recursion; parentheses around a single value count as a level too.
    if (depth >= LiteralMapReader::MAX_DEPTH) fail(QStringLiteral("nesting deeper than %1 levels").arg(depth));
    skip_space();
    if (at_end()) fail(QStringLiteral("a value expected"));
    const QChar c = peek();
    if (c == QLatin1Char('{')) return brace(depth);
    if (c == QLatin1Char('[')) return sequence(depth, QLatin1Char(']'), Lit::LIST);
    if (c == QLatin1Char('(')) return paren(depth);
    if (c == QLatin1Char('+') || c == QLatin1Char('-') || c.isDigit() || (c == QLatin1Char('.') && peek(1).isDigit()))
      return number_expression();
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) return strings();
    if (c.isLetter() || c == QLatin1Char('_')) {
      const qsizetype start = pos_;
      while (!at_end() && (peek().isLetterOrNumber() || peek() == QLatin1Char('_'))) ++pos_;
      // The word is read whole before deciding, as letters may be a name or a string prefix such
      // as the b in b'x'. If a quote follows directly, reading restarts at the prefix in strings.
      const QString word = s_.mid(start, pos_ - start);
      if (peek() == QLatin1Char('\'') || peek() == QLatin1Char('"')) {
        pos_ = start;
        return strings();
      }
      if (word == QStringLiteral("True") || word == QStringLiteral("False"))
        return Lit{Lit::BOOL, word == QStringLiteral("True"), 0, 0, word};
      if (word == QStringLiteral("None")) return Lit{Lit::NONE, QVariant(), 0, 0, word};
      // Empty braces mean a map, so the empty set has this spelling. Only set() is accepted;
      // set([1]) ends in the error below.
      if (word == QStringLiteral("set")) {
        skip_space();
        if (take(QLatin1Char('(')) && take(QLatin1Char(')')))
          return Lit{Lit::SET, QVariantList(), 0, 0, QStringLiteral("set()")};
      }
      pos_ = start;
      fail(QStringLiteral("the name '%1' is not a literal").arg(word));
    }
    fail(QStringLiteral("unexpected '%1'").arg(c));
  }

  Lit brace(int depth) {
    expect(QLatin1Char('{'));
    if (take(QLatin1Char('}'))) return Lit{Lit::MAP, QVariantMap(), 0, 0, QStringLiteral("{}")};
    // A map and a set start alike, so the first value is read before its kind is known; a colon
    // after it makes it the first key of a map.
    Lit first = value(depth + 1);
    if (take(QLatin1Char(':'))) {
      QVariantMap map;
      QStringList parts;
      Lit key = first;
      while (true) {
        if (!key.hashable()) fail(QStringLiteral("a map key must be hashable"));
        Lit v = value(depth + 1);
        // A text key is stored without quotes, other keys by their literal text. Thus 1 and '1'
        // share the key "1", and the later entry replaces the earlier one.
        map.insert(key.kind == Lit::TEXT ? key.value.toString() : key.repr, v.value);
        parts << key.repr + QStringLiteral(": ") + v.repr;
        if (take(QLatin1Char('}'))) break;
        expect(QLatin1Char(','));
        // A second look for the brace after the comma permits a trailing comma, as in {'a': 1,}.
        if (take(QLatin1Char('}'))) break;
        key = value(depth + 1);
        expect(QLatin1Char(':'));
      }
      return Lit{Lit::MAP, map, 0, 0, QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}')};
    }
    QVariantList items{first.value};
    QStringList parts{first.repr};
    if (!first.hashable()) fail(QStringLiteral("a set element must be hashable"));
    while (!take(QLatin1Char('}'))) {
      expect(QLatin1Char(','));
      if (take(QLatin1Char('}'))) break;
      Lit v = value(depth + 1);
      if (!v.hashable()) fail(QStringLiteral("a set element must be hashable"));
      items << v.value;
      parts << v.repr;
    }
    return Lit{Lit::SET, items, 0, 0, QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}')};
  }

  Lit sequence(int depth, QChar close, Lit::Kind kind) {
    ++pos_;  // the opening bracket
    QVariantList items;
    QStringList parts;
    while (!take(close)) {
      // A comma is required between elements, not before the first, so [1,] is read while [,]
      // fails in value.
      if (!items.isEmpty()) {
        expect(QLatin1Char(','));
        if (take(close)) break;
      }
      Lit v = value(depth + 1);
      items << v.value;
      parts << v.repr;
    }
    return Lit{kind, items, 0, 0, QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']')};
  }

  Lit paren(int depth) {
    ++pos_;
    if (take(QLatin1Char(')'))) return Lit{Lit::TUPLE, QVariantList(), 0, 0, QStringLiteral("()")};
    Lit first = value(depth + 1);
    if (take(QLatin1Char(')'))) return first;  // a value in parentheses is just that value
    expect(QLatin1Char(','));
    QVariantList items{first.value};
    QStringList parts{first.repr};
    // One unhashable element, at whatever depth, makes the whole tuple unhashable: ([1], 2) comes
    // out as LIST, and so does a tuple containing it.
    bool hashable = first.hashable();
    while (!take(QLatin1Char(')'))) {
      Lit v = value(depth + 1);
      hashable = hashable && v.hashable();
      items << v.value;
      parts << v.repr;
      if (take(QLatin1Char(')'))) break;
      expect(QLatin1Char(','));
    }
    // A one-element tuple keeps its comma, "(1,)", since "(1)" would be the plain number.
    const QString repr = QLatin1Char('(') + parts.join(QStringLiteral(", ")) +
                         (parts.size() == 1 ? QStringLiteral(",)") : QStringLiteral(")"));
    // A tuple holding a list cannot be a key.
    return Lit{hashable ? Lit::TUPLE : Lit::LIST, items, 0, 0, repr};
  }

  // A signed number, or a real number plus or minus an imaginary one.
  Lit number_expression() {
    Lit left = signed_number();
    const qsizetype save = pos_;
    skip_space();
    const QChar op = peek();
    // Only a real left side may be continued. After 1j a following + is left unread, and the
    // caller then fails on it.
    if ((op == QLatin1Char('+') || op == QLatin1Char('-')) && left.kind != Lit::COMPLEX) {
      ++pos_;
      skip_space();
      // No second sign is accepted here, so 1+2j is read as real 1 and imaginary 2, but 1+-2j
      // fails.
      Lit right = plain_number();
      if (right.kind != Lit::COMPLEX) fail(QStringLiteral("only a real and an imaginary number may be added"));
      const double im = op == QLatin1Char('+') ? right.imag : -right.imag;
      return complex_lit(left.real, im);
    }
    // Gives back the spaces skipped while looking for an operator.
    pos_ = save;
    return left;
  }

  static Lit complex_lit(double re, double im) {
    const QString r = complex_repr(re, im);
    return Lit{Lit::COMPLEX, r, re, im, r};
  }

  Lit signed_number() {
    skip_space();
    bool negative = false;
    if (peek() == QLatin1Char('+') || peek() == QLatin1Char('-')) {
      negative = peek() == QLatin1Char('-');
      ++pos_;
      skip_space();
    }
    const qsizetype sign_pos = pos_;
    Lit n = plain_number();
    if (sign_pos == pos_) fail(QStringLiteral("a number expected"));
    if (!negative) return n;
    switch (n.kind) {
      case Lit::INT:
        // The stored type tells an integer that fitted 64 bits from one kept as digits.
        // plain_number reads no sign, so v is not negative and -v cannot overflow.
        if (n.value.typeId() == QMetaType::LongLong) {
          const qint64 v = n.value.toLongLong();
          return Lit{Lit::INT, -v, -n.real, 0, QString::number(-v)};
        }
        return Lit{Lit::INT, QStringLiteral("-") + n.value.toString(), -n.real, 0,
                   QStringLiteral("-") + n.value.toString()};
      case Lit::FLOAT:
        return Lit{Lit::FLOAT, -n.real, -n.real, 0, float_repr(-n.real, true)};
      default:
        // Negating an imaginary number negates its zero real part as well, hence -0.0, which
        // complex_repr tells apart from +0.0.
        return complex_lit(-0.0, -n.imag);
    }
  }

  // Underscores may only separate digits: "1_000" gives "1000", while an empty text, a trailing
  // underscore or a doubled one clears ok.
  static QString digits_without_underscores(const QString& raw, bool& ok) {
    ok = !raw.isEmpty() && raw.back() != QLatin1Char('_') && !raw.contains(QStringLiteral("__"));
    QString out = raw;
    out.remove(QLatin1Char('_'));
    return out;
  }

  Lit plain_number() {
    if (!peek().isDigit() && !(peek() == QLatin1Char('.') && peek(1).isDigit()))
      fail(QStringLiteral("a number expected"));
    const qsizetype start = pos_;
    // prefixed integers
    if (peek() == QLatin1Char('0') && QStringLiteral("xXoObB").contains(peek(1))) {
      // The base follows from the letter after the zero: 0x1F is read as 31, 0o17 as 15 and 0b101
      // as 5.
      const QChar p = peek(1).toLower();
      const int base = p == QLatin1Char('x') ? 16 : p == QLatin1Char('o') ? 8 : 2;
      pos_ += 2;
      const qsizetype ds = pos_;
      while (!at_end() && (peek().isLetterOrNumber() || peek() == QLatin1Char('_'))) ++pos_;
      QString raw = s_.mid(ds, pos_ - ds);
      // One underscore may directly follow the prefix, as in 0x_1F; it is dropped before the check
      // on the remaining digits.
      if (raw.startsWith(QLatin1Char('_'))) raw.remove(0, 1);
      bool ok = false;
      const QString d = digits_without_underscores(raw, ok);
      const qint64 v = ok ? d.toLongLong(&ok, base) : 0;
      if (!ok) {
        pos_ = start;
        fail(QStringLiteral("a malformed integer"));
      }
      return Lit{Lit::INT, v, static_cast<double>(v), 0, QString::number(v)};
    }
    while (!at_end() && (peek().isDigit() || peek() == QLatin1Char('_'))) ++pos_;
    bool is_float = false;
    if (peek() == QLatin1Char('.')) {
      is_float = true;
      ++pos_;
      while (!at_end() && (peek().isDigit() || peek() == QLatin1Char('_'))) ++pos_;
    }
    if (peek() == QLatin1Char('e') || peek() == QLatin1Char('E')) {
      const qsizetype e = pos_;
      ++pos_;
      if (peek() == QLatin1Char('+') || peek() == QLatin1Char('-')) ++pos_;
      // An exponent needs at least one digit, so 1e and 1e+ fail, reported at the e.
      if (!peek().isDigit()) {
        pos_ = e;
        fail(QStringLiteral("a malformed exponent"));
      }
      while (!at_end() && (peek().isDigit() || peek() == QLatin1Char('_'))) ++pos_;
      is_float = true;
    }
    const QString raw = s_.mid(start, pos_ - start);
    const bool imaginary = peek() == QLatin1Char('j') || peek() == QLatin1Char('J');
    if (imaginary) ++pos_;
    // A number must not run into a name: 12abc is refused as a whole instead of being read as 12
    // with text left over.
    if (!at_end() && (peek().isLetterOrNumber() || peek() == QLatin1Char('_')))
      fail(QStringLiteral("a malformed number"));
    bool ok = true;
    // Each run of digits is checked on its own, so an underscore beside a point or an exponent is
    // caught: 1_000.5 passes, 1_.5 does not. The empty run before the point in .5 is fine.
    for (const QString& part : raw.split(QRegularExpression(QStringLiteral("[.eE+-]")))) {
      if (part.startsWith(QLatin1Char('_')) || part.endsWith(QLatin1Char('_')) || part.contains(QStringLiteral("__")))
        ok = false;
    }
    QString d = raw;
    d.remove(QLatin1Char('_'));
    if (!ok) fail(QStringLiteral("a misplaced underscore in a number"));
    // 010 is refused but 00 is read as zero. Floats and imaginary numbers may have leading zeros,
    // so 010.5 gives 10.5.
    if (!is_float && !imaginary && d.size() > 1 && d.startsWith(QLatin1Char('0')) &&
        d.contains(QRegularExpression(QStringLiteral("[1-9]"))))
      fail(QStringLiteral("leading zeros in a decimal integer"));
    if (imaginary) return complex_lit(0.0, d.toDouble());
    if (is_float) {
      const double v = d.toDouble(&ok);
      return Lit{Lit::FLOAT, v, v, 0, float_repr(v, true)};
    }
    const qint64 v = d.toLongLong(&ok);
    const QString text = d.contains(QRegularExpression(QStringLiteral("[1-9]")))
                             ? d.mid(d.indexOf(QRegularExpression(QStringLiteral("[1-9]"))))
                             : QStringLiteral("0");
    if (!ok) return Lit{Lit::INT, text, d.toDouble(), 0, text};  // beyond 64 bits: kept as its digits
    return Lit{Lit::INT, v, static_cast<double>(v), 0, QString::number(v)};
  }

  // One or more adjacent string literals, joined.
  Lit strings() {
    std::optional<bool> bytes_kind;
    QString text;
    QByteArray bytes;
    while (true) {
      skip_space();
      // Remembered so that letters which turn out not to be a string prefix can be given back;
      // they belong to whatever follows the last string.
      const qsizetype start = pos_;
      QString prefix;
      while (!at_end() && peek().isLetter() && prefix.size() < 3) prefix += peek(), ++pos_;
      if (peek() != QLatin1Char('\'') && peek() != QLatin1Char('"')) {
        pos_ = start;
        break;
      }
      const QString p = prefix.toLower();
      const bool raw = p.contains(QLatin1Char('r'));
      const bool is_bytes = p.contains(QLatin1Char('b'));
      // Case does not matter, as the prefix was lowered. Other prefixes, among them f, are refused
      // because their strings are not plain literals.
      if (!(p.isEmpty() || p == QStringLiteral("r") || p == QStringLiteral("u") || p == QStringLiteral("b") ||
            p == QStringLiteral("br") || p == QStringLiteral("rb"))) {
        pos_ = start;
        fail(QStringLiteral("the string prefix '%1' is not a literal").arg(prefix));
      }
      // All adjacent parts must be of one sort: 'a' "b" joins to ab, while 'a' b'b' fails.
      if (bytes_kind && *bytes_kind != is_bytes) fail(QStringLiteral("texts and byte strings cannot be joined"));
      bytes_kind = is_bytes;
      const QString body = string_body(raw, is_bytes);
      if (is_bytes) {
        for (const QChar c : body) {
          // Escapes can exceed a byte: octal \400 is 256 and is refused, whereas \xff still fits.
          if (c.unicode() > 0xff) fail(QStringLiteral("a byte string holds only ASCII characters"));
          bytes.append(static_cast<char>(c.unicode()));
        }
      } else {
        text += body;
      }
    }
    if (bytes_kind.value_or(false)) {
      const QString r = bytes_repr(bytes);
      return Lit{Lit::BYTES, r, 0, 0, r};
    }
    return Lit{Lit::TEXT, text, 0, 0, text_repr(text)};
  }

  QString string_body(bool raw, bool is_bytes) {
    const QChar q = peek();
    // Two quotes alone are an empty string: the third character differs, so the string counts as
    // single-quoted and its second quote closes it at once.
    const bool triple = peek(1) == q && peek(2) == q;
    pos_ += triple ? 3 : 1;
    QString out;
    while (true) {
      if (at_end()) fail(QStringLiteral("an unterminated string"));
      const QChar c = peek();
      if (c == q && (!triple || (peek(1) == q && peek(2) == q))) {
        pos_ += triple ? 3 : 1;
        return out;
      }
      if (!triple && (c == QLatin1Char('\n') || c == QLatin1Char('\r')))
        fail(QStringLiteral("a line break in a string"));
      if (is_bytes && c.unicode() > 0x7f) fail(QStringLiteral("a byte string holds only ASCII characters"));
      if (c != QLatin1Char('\\')) {
        out += c;
        ++pos_;
        continue;
      }
      const QChar e = peek(1);
      // A raw string keeps the backslash and the character after it. Taking both together stops an
      // escaped quote from ending the string.
      if (raw) {
        out += c;
        if (!e.isNull()) out += e;
        pos_ += e.isNull() ? 1 : 2;
        continue;
      }
      // May step past the end when the backslash is the last character; at_end allows for that,
      // and the next round reports the unterminated string.
      pos_ += 2;
      static const QHash<QChar, QChar> simple{
          {QLatin1Char('\\'), QLatin1Char('\\')}, {QLatin1Char('\''), QLatin1Char('\'')},
          {QLatin1Char('"'), QLatin1Char('"')},   {QLatin1Char('a'), QChar(7)},
          {QLatin1Char('b'), QChar(8)},           {QLatin1Char('f'), QChar(12)},
          {QLatin1Char('n'), QLatin1Char('\n')},  {QLatin1Char('r'), QLatin1Char('\r')},
          {QLatin1Char('t'), QLatin1Char('\t')},  {QLatin1Char('v'), QChar(11)}};
      const int hex_digits = e == QLatin1Char('x')   ? 2
                             : is_bytes              ? 0
                             : e == QLatin1Char('u') ? 4
                             : e == QLatin1Char('U') ? 8
                                                     : 0;
      if (e == QLatin1Char('\n')) continue;  // a line continuation
      if (const auto it = simple.constFind(e); it != simple.constEnd()) {
        out += *it;
      } else if (hex_digits > 0) {
        out += hex_escape(hex_digits);
      } else if (e >= QLatin1Char('0') && e <= QLatin1Char('7')) {
        // Up to three octal digits, the first already consumed: \101 goes 1, then 1*8+0=8, then
        // 8*8+1=65, the letter A.
        int v = e.digitValue();
        for (int i = 0; i < 2 && peek() >= QLatin1Char('0') && peek() <= QLatin1Char('7'); ++i, ++pos_)
          v = v * 8 + peek().digitValue();
        out += QChar(v);
      } else {
        out += QLatin1Char('\\');  // an unknown escape (also \u in a byte string) keeps its backslash
        if (!e.isNull()) out += e;
      }
    }
  }

  QString hex_escape(int n) {
    const QString h = s_.mid(pos_, n);
    bool ok = false;
    // Too few characters left before the end of the text count as malformed, so a shortened escape
    // is not read as a smaller number.
    const uint v = h.size() == n ? h.toUInt(&ok, 16) : 0;
    if (!ok || v > 0x10FFFF) fail(QStringLiteral("a malformed escape"));
    pos_ += n;
    const char32_t cp = v;
    // A code point above 0xFFFF becomes two QChar units, which a single QChar could not hold.
    return QString::fromUcs4(&cp, 1);
  }

  const QString& s_;
  qsizetype pos_ = 0;
};

}  // namespace

QVariantMap LiteralMapReader::read_map(const QString& text) {
  Reader reader(text);
  const Lit top = reader.read_top();
  // Checked after the whole text has been read, so a syntax error anywhere is reported before a
  // wrong top-level kind such as a list.
  if (top.kind != Lit::MAP) throw InvalidInputError(QStringLiteral("The value is not a map"));
  return top.value.toMap();
}
