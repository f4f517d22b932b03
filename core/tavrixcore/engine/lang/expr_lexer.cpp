/*
 * Cuts a filter or formula text into a flat list of tokens, going from left to right. tokenize()
 * looks at the next character and hands numbers, quoted texts and column references to a helper.
 * They all share the cursor i_, which stands on a token's first character before it is read and
 * just past its last one afterwards. The order of the tests matters, since several forms begin
 * alike. Errors go to the caller's handler with a position in the text. The cursor is not put
 * back, so one lexer reads its text once.
 */
#include "tavrixcore/engine/lang/expr_lexer.h"

#include <stdexcept>

namespace tavrixcore::engine::lang {

namespace {
bool is_word_start(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool is_word_char(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }
}  // namespace

ExprLexer::ExprLexer(const QString& text, const QStringList& column_names, bool formula_mode, FailFn fail)
    : text_(text), columns_(column_names), formula_(formula_mode), fail_(std::move(fail)) {}

// The handler has to throw. If it returns, the logic_error still keeps the [[noreturn]] promise,
// because the callers have no token to give back.
void ExprLexer::_fail(const QString& type_name, const QString& msg, int pos) {
  fail_(type_name, msg, pos);
  throw std::logic_error("lexer failure handler returned");
}

QList<ExprToken> ExprLexer::tokenize() {
  QList<ExprToken> out;
  const int n = text_.size();
  while (true) {
    while (i_ < n && text_[i_].isSpace()) ++i_;
    if (i_ >= n) break;
    const QChar c = text_[i_];
    // A dot starts a number only before a digit: ".5" is one, while the dot in "col[a].contains"
    // goes on to the operators.
    if (c.isDigit() || (c == QLatin1Char('.') && i_ + 1 < n && text_[i_ + 1].isDigit())) {
      out.append(_number());
      continue;
    }
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      out.append(_string());
      continue;
    }
    // Tested before words, because an underscore also starts a word. In a filter, "___a___" is
    // read as a plain word.
    if (formula_ && text_.mid(i_, 3) == QLatin1String("___")) {
      const int start = i_;
      const int close = text_.indexOf(QLatin1String("___"), i_ + 3);
      if (close < 0) _fail("SyntaxError", QStringLiteral("Unclosed parameter mark at %1").arg(start), start);
      int end = close;
      // A mark may close with more than three underscores ("___a____"): the text ends before the last three.
      while (end + 3 < n && text_[end + 3] == QLatin1Char('_')) ++end;
      // For "___a____" at 0, close is 4 and end moves to 5, so the text is "a_" and reading goes
      // on at 8.
      out.append({TokenKind::Placeholder, text_.mid(i_ + 3, end - i_ - 3), {}, start});
      i_ = end + 3;
      continue;
    }
    if (is_word_start(c)) {
      if (text_.mid(i_, 4) == QLatin1String("col[")) {
        out.append(_column());
        continue;
      }
      const int start = i_;
      while (i_ < n && is_word_char(text_[i_])) ++i_;
      out.append({TokenKind::Word, text_.mid(start, i_ - start), {}, start});
      continue;
    }
    // Pairs are tried before single characters; otherwise "<=" would give "<" and then fail on the
    // lone "=".
    static const QStringList two = {"==", "!=", "<=", ">=", "//", "**"};
    const QString pair = text_.mid(i_, 2);
    if (two.contains(pair)) {
      out.append({TokenKind::Op, pair, {}, i_});
      i_ += 2;
      continue;
    }
    static const QString singles = QStringLiteral("<>+-*/%()[],.&|~");
    if (singles.contains(c)) {
      out.append({TokenKind::Op, QString(c), {}, i_});
      ++i_;
      continue;
    }
    if (c == QLatin1Char('=')) _fail("SyntaxError", QStringLiteral("Use == to compare, not = (at %1)").arg(i_), i_);
    _fail("SyntaxError", QStringLiteral("Unexpected character '%1' at %2").arg(c).arg(i_), i_);
  }
  // The End token keeps the list from being empty and gives errors at the end of the text a
  // position.
  out.append({TokenKind::End, {}, {}, n});
  return out;
}

ExprToken ExprLexer::_number() {
  const int start = i_;
  const int n = text_.size();
  bool is_int = true;
  while (i_ < n && text_[i_].isDigit()) ++i_;
  if (i_ < n && text_[i_] == QLatin1Char('.')) {
    // "5." is a number, but "5.startswith" is not a fraction
    if (!(i_ + 1 < n && is_word_start(text_[i_ + 1]) && text_[i_ + 1] != QLatin1Char('e') &&
          text_[i_ + 1] != QLatin1Char('E'))) {
      is_int = false;
      ++i_;
      while (i_ < n && text_[i_].isDigit()) ++i_;
    }
  }
  if (i_ < n && (text_[i_] == QLatin1Char('e') || text_[i_] == QLatin1Char('E'))) {
    int j = i_ + 1;
    if (j < n && (text_[j] == QLatin1Char('+') || text_[j] == QLatin1Char('-'))) ++j;
    // An exponent needs a digit. In "2e+" the cursor stays on the "e", and the check below rejects
    // the number.
    if (j < n && text_[j].isDigit()) {
      is_int = false;
      i_ = j;
      while (i_ < n && text_[i_].isDigit()) ++i_;
    }
  }
  if (i_ < n && is_word_char(text_[i_])) _fail("SyntaxError", QStringLiteral("Invalid number at %1").arg(start), start);
  const QString t = text_.mid(start, i_ - start);
  bool ok = false;
  if (is_int) {
    // A minus sign is a token of its own, so v is never negative and is at most
    // 9223372036854775807.
    const qint64 v = t.toLongLong(&ok);
    if (ok) return {TokenKind::Number, t, QVariant::fromValue<qint64>(v), start};
    // Read as floating point, such a literal would lose digits without a word.
    _fail("SyntaxError",
          QStringLiteral("The whole number %1 at %2 is beyond the 64-bit range; write %1.0 for a floating-point number")
              .arg(t)
              .arg(start),
          start);
  }
  const double d = t.toDouble(&ok);
  if (!ok) _fail("SyntaxError", QStringLiteral("Invalid number at %1").arg(start), start);
  // The source text goes along, because a double may have rounded digits that an exact decimal
  // needs.
  return {TokenKind::Number, t, QVariant(d), start};
}

ExprToken ExprLexer::_string() {
  const int start = i_;
  const QChar quote = text_[i_++];
  QString value;
  const int n = text_.size();
  while (true) {
    if (i_ >= n) _fail("SyntaxError", QStringLiteral("Unterminated text starting at %1").arg(start), start);
    const QChar c = text_[i_];
    if (c == quote) {
      ++i_;
      break;
    }
    // A backslash that ends the whole text has nothing to escape: it is added as it is, and the
    // next round reports the unterminated text.
    if (c == QLatin1Char('\\') && i_ + 1 < n) {
      const QChar e = text_[i_ + 1];
      if (e == QLatin1Char('n'))
        value += QLatin1Char('\n');
      else if (e == QLatin1Char('t'))
        value += QLatin1Char('\t');
      else if (e == QLatin1Char('\\') || e == QLatin1Char('\'') || e == QLatin1Char('"'))
        value += e;
      else
        value += QLatin1Char('\\') + QString(e);  // unknown escapes stay as written
      i_ += 2;
      continue;
    }
    value += c;
    ++i_;
  }
  return {TokenKind::String, value, {}, start};
}

ExprToken ExprLexer::_column() {
  const int start = i_;
  const int name_start = i_ + 4;
  const int n = text_.size();
  // Escaped form first: "]]" stands for "]", a single "]" ends the name.
  QString decoded;
  int j = name_start;
  bool closed = false;
  while (j < n) {
    if (text_[j] == QLatin1Char(']')) {
      if (j + 1 < n && text_[j + 1] == QLatin1Char(']')) {
        decoded += QLatin1Char(']');
        j += 2;
        continue;
      }
      closed = true;
      break;
    }
    decoded += text_[j++];
  }
  // The escaped reading wins if it names a column. With a column "a]b", "col[a]]b]" is found here,
  // while "col[a]b]" decodes to "a" and reaches the search below unless a column "a" exists.
  if (closed && columns_.contains(decoded)) {
    i_ = j + 1;
    return {TokenKind::Column, decoded, {}, start};
  }
  // Unescaped names as dialogs write them: the longest column name followed by "]".
  int best = -1;
  // The longest match matters with columns "p]q" and "p]q]r": both fit "col[p]q]r]", and the
  // shorter one would leave "r]" behind.
  for (int k = 0; k < columns_.size(); ++k) {
    const QString& c = columns_[k];
    if (text_.mid(name_start, c.size()) == c && name_start + c.size() < n && text_[name_start + c.size()] == ']' &&
        (best < 0 || c.size() > columns_[best].size()))
      best = k;
  }
  if (best >= 0) {
    i_ = name_start + columns_[best].size() + 1;
    return {TokenKind::Column, columns_[best], {}, start};
  }
  if (!closed) _fail("SyntaxError", QStringLiteral("Column reference at %1 has no closing ]").arg(start), start);
  _fail("NameError", QStringLiteral("Unknown column '%1' at %2").arg(decoded).arg(start), start);
}

}  // namespace tavrixcore::engine::lang
