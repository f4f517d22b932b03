/*
 * Finds the functions defined at column 0 of Python source, with their parameters, annotations and
 * docstrings, and the module docstring, without running Python. run() walks the text with a
 * bracket depth and a line-start flag, so that def counts just at the start of a logical line.
 * parse_def() reads a function header and leaves the position after its colon, and the body is
 * then walked as ordinary text. The helpers share the source and err_; a message in err_ ends the
 * walk and is returned beside the functions found before it.
 */
#include "tavrixcore/snippets_helper/python_source_scanner.h"

#include <QStringList>
#include <algorithm>
#include <vector>

#include "tavrixcore/snippets_helper/python_literal.h"

namespace tavrixcore {

namespace {

bool is_ident_char(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

class Scanner {
 public:
  explicit Scanner(const QString& src) : s_(src) {
    // The offsets are collected in ascending order, which the binary search in line_of() relies
    // on.
    for (qsizetype i = 0; i < s_.size(); ++i)
      if (s_[i] == u'\n') newlines_.push_back(i);
  }

  PyScanResult run() {
    PyScanResult out;
    module_docstring(out);
    // A source without a docstring is fine; err_ is set here only when the text opens with an
    // unterminated string.
    if (!err_.isEmpty()) return finish(out);
    qsizetype i = 0;
    int depth = 0;
    bool line_start = true;
    const qsizetype n = s_.size();
    while (i < n && err_.isEmpty()) {
      // Inside brackets a line break does not start a statement, so a def at column 0 is looked
      // for at depth 0 alone.
      if (line_start && depth == 0) {
        qsizetype j = i;
        while (j < n && (s_[j] == u' ' || s_[j] == u'\t' || s_[j] == u'\f')) ++j;
        if (j >= n) break;
        // Blank and comment lines are passed over whole and leave line_start set for the line
        // after them.
        if (s_[j] == u'\n' || s_[j] == u'\r' || s_[j] == u'#') {
          i = j;
          skip_line(i);
          continue;
        }
        line_start = false;
        // Only unindented lines can hold a wanted def; methods and nested functions are indented
        // and run through the loop below as plain text.
        const bool top = j == i;
        i = j;
        if (top) {
          qsizetype k = i;
          if (word_at(k, QStringLiteral("async"))) {
            k += 5;
            while (k < n && (s_[k] == u' ' || s_[k] == u'\t')) ++k;
          }
          if (word_at(k, QStringLiteral("def"))) {
            PyFunctionDef f;
            // parse_def() gets a cursor of its own, just after the word def, and i takes it over
            // once the header has been read.
            qsizetype after = k + 3;
            if (!parse_def(after, f)) break;
            out.functions << f;
            i = after;
            continue;
          }
        }
      }
      const QChar c = s_[i];
      if (c == u'#') {
        while (i < n && s_[i] != u'\n') ++i;
        continue;
      }
      // Strings are stepped over whole, so brackets, hashes and lines beginning with def inside
      // them have no effect.
      if (string_start(i)) {
        if (!skip_string(i)) break;
        continue;
      }
      if (c == u'(' || c == u'[' || c == u'{') ++depth;
      // Held at zero, because a stray closing bracket would otherwise leave the depth negative and
      // hide the functions that follow.
      if (c == u')' || c == u']' || c == u'}') depth = std::max(0, depth - 1);
      // A backslash at the line end continues the statement. Jumping over the break keeps
      // line_start false, so the next line is not taken for a new statement.
      if (c == u'\\' && i + 1 < n && (s_[i + 1] == u'\n' || s_[i + 1] == u'\r')) {
        i += 2;
        if (i < n && s_[i - 1] == u'\r' && s_[i] == u'\n') ++i;
        continue;
      }
      if (c == u'\n' && depth == 0) line_start = true;
      ++i;
    }
    return finish(out);
  }

 private:
  PyScanResult& finish(PyScanResult& out) {
    out.error = err_;
    return out;
  }

  int line_of(qsizetype pos) const {
    return static_cast<int>(std::upper_bound(newlines_.begin(), newlines_.end(), pos - 1) - newlines_.begin()) + 1;
  }

  void skip_line(qsizetype& i) {
    while (i < s_.size() && s_[i] != u'\n') ++i;
    if (i < s_.size()) ++i;
  }

  // Both neighbours are checked, so def is found neither in undef nor in define.
  bool word_at(qsizetype i, const QString& w) const {
    if (s_.mid(i, w.size()) != w) return false;
    if (i > 0 && is_ident_char(s_[i - 1])) return false;
    const qsizetype e = i + w.size();
    return e >= s_.size() || !is_ident_char(s_[e]);
  }

  // A string literal (with an optional prefix) starts at i.
  bool string_start(qsizetype i) const {
    // Within a name, a letter such as the r at its end must not be taken for a string prefix.
    if (i > 0 && is_ident_char(s_[i - 1])) return false;
    qsizetype p = i;
    while (p < s_.size() && p - i < 2 && QStringLiteral("rRuUbBfF").contains(s_[p])) ++p;
    return p < s_.size() && (s_[p] == u'\'' || s_[p] == u'"');
  }

  // Skips a string literal; sets the error for an unterminated one.
  bool skip_string(qsizetype& i, QString* raw_text = nullptr) {
    const qsizetype start = i;
    qsizetype p = i;
    while (s_[p] != u'\'' && s_[p] != u'"') ++p;
    const QChar q = s_[p];
    const bool triple = s_.mid(p, 3) == QString(3, q);
    p += triple ? 3 : 1;
    while (p < s_.size()) {
      const QChar c = s_[p];
      // The character after a backslash cannot close the string. This holds for raw strings too,
      // so the prefix need not be looked at.
      if (c == u'\\') {
        p += 2;
        continue;
      }
      if (triple ? s_.mid(p, 3) == QString(3, q) : c == q) {
        p += triple ? 3 : 1;
        if (raw_text) *raw_text = s_.mid(start, p - start);
        i = p;
        return true;
      }
      if (!triple && c == u'\n') break;
      ++p;
    }
    err_ = QStringLiteral("Unterminated string starting on line %1").arg(line_of(start));
    return false;
  }

  // Skips blanks, comments and line breaks.
  void skip_blank(qsizetype& i) const {
    while (i < s_.size()) {
      const QChar c = s_[i];
      if (c.isSpace()) {
        ++i;
      } else if (c == u'#') {
        while (i < s_.size() && s_[i] != u'\n') ++i;
      } else if (c == u'\\' && i + 1 < s_.size() && s_[i + 1].isSpace()) {
        // Only the backslash is skipped here; the white space after it goes in the next turn.
        ++i;
      } else {
        break;
      }
    }
  }

  // The first string literal at i (the statement's first token), decoded; nullopt when none.
  std::optional<QString> docstring_at(qsizetype i) {
    skip_blank(i);
    if (i >= s_.size() || !string_start(i)) return std::nullopt;
    QString raw;
    qsizetype p = i;
    if (!skip_string(p, &raw)) return std::nullopt;
    std::optional<QVariant> v = PythonLiteral::parse(raw);
    if (!v || v->typeId() != QMetaType::QString) return std::nullopt;
    return v->toString();
  }

  void module_docstring(PyScanResult& out) { out.module_docstring = docstring_at(0); }

  // Text up to the bracket that closes the one before i (strings and nested brackets skipped).
  bool read_bracketed(qsizetype& i, QString& inner) {
    // The opening bracket has already been passed, hence a depth of 1. On success i is just after
    // the closing bracket; the inner text still contains its comments.
    const qsizetype start = i;
    int depth = 1;
    while (i < s_.size()) {
      const QChar c = s_[i];
      if (c == u'#') {
        while (i < s_.size() && s_[i] != u'\n') ++i;
        continue;
      }
      if (string_start(i)) {
        if (!skip_string(i)) return false;
        continue;
      }
      if (c == u'(' || c == u'[' || c == u'{') ++depth;
      if (c == u')' || c == u']' || c == u'}') {
        if (--depth == 0) {
          inner = s_.mid(start, i - start);
          ++i;
          return true;
        }
      }
      ++i;
    }
    // Running out of text leaves err_ empty, which lets parse_def() tell an unclosed parameter
    // list from an unterminated string inside it.
    return false;
  }

  bool parse_def(qsizetype& i, PyFunctionDef& f) {
    const qsizetype def_pos = i;
    f.line = line_of(def_pos);
    while (i < s_.size() && (s_[i] == u' ' || s_[i] == u'\t')) ++i;
    const qsizetype ns = i;
    while (i < s_.size() && is_ident_char(s_[i])) ++i;
    f.name = s_.mid(ns, i - ns);
    while (i < s_.size() && (s_[i] == u' ' || s_[i] == u'\t')) ++i;
    if (f.name.isEmpty() || f.name[0].isDigit() || i >= s_.size() || s_[i] != u'(') {
      err_ = QStringLiteral("Malformed def on line %1").arg(f.line);
      return false;
    }
    ++i;
    QString inner;
    if (!read_bracketed(i, inner)) {
      if (err_.isEmpty())
        err_ = QStringLiteral("Unterminated parameter list of function %1 (line %2)").arg(f.name).arg(f.line);
      return false;
    }
    if (!split_params(inner, f)) return false;
    // Optional "-> annotation", then ":".
    qsizetype p = i;
    skip_blank(p);
    if (s_.mid(p, 2) == u"->") {
      const qsizetype as = p + 2;
      int depth = 0;
      // A colon inside brackets belongs to the annotation, so just one at depth 0 ends it: "->
      // dict[str, int]:" gives "dict[str, int]".
      while (p < s_.size() && !(depth == 0 && s_[p] == u':') && s_[p] != u'\n') {
        if (s_[p] == u'[' || s_[p] == u'(') ++depth;
        if (s_[p] == u']' || s_[p] == u')') --depth;
        ++p;
      }
      f.return_annotation = s_.mid(as, p - as).trimmed();
    }
    if (p >= s_.size() || s_[p] != u':') {
      err_ = QStringLiteral("Missing ':' after the parameters of function %1 (line %2)").arg(f.name).arg(f.line);
      return false;
    }
    ++p;
    // i is set just after the colon, not after the docstring, which run() then steps over like
    // other strings.
    f.docstring = docstring_at(p);
    i = p;
    // An unterminated docstring has set err_ by now and makes the whole def fail.
    return err_.isEmpty();
  }

  // Index just after the string literal that starts at i (quote character at i).
  static qsizetype skip_quoted(const QString& t, qsizetype i) {
    const QChar c = t[i];
    const bool triple = t.mid(i, 3) == QString(3, c);
    i += triple ? 3 : 1;
    while (i < t.size() && !(triple ? t.mid(i, 3) == QString(3, c) : t[i] == c)) i += t[i] == u'\\' ? 2 : 1;
    // Stepping over an escape or the closing quotes can overshoot the text, so the result is
    // capped at its length.
    return std::min(t.size(), i + (triple ? 3 : 1));
  }

  // First position outside strings and brackets for which `stop(i)` holds, or -1; `stop` sees every such position
  // up to it (bracket characters count at the depth after them).
  template <class Stop>
  static qsizetype find_top_level(const QString& t, Stop stop) {
    int depth = 0;
    for (qsizetype i = 0; i < t.size();) {
      const QChar c = t[i];
      if (c == u'\'' || c == u'"') {
        i = skip_quoted(t, i);
        continue;
      }
      if (c == u'(' || c == u'[' || c == u'{') ++depth;
      if (c == u')' || c == u']' || c == u'}') --depth;
      if (depth == 0 && stop(i)) return i;
      ++i;
    }
    return -1;
  }

  // Splits at `sep` outside strings and brackets.
  static QStringList split_top(const QString& t, QChar sep) {
    QStringList parts;
    qsizetype start = 0;
    find_top_level(t, [&](qsizetype i) {
      if (t[i] == sep) {
        parts << t.mid(start, i - start);
        start = i + 1;
      }
      // Never stopping makes find_top_level() visit the whole text; the part after the last
      // separator is added below. A trailing comma therefore yields a blank last part.
      return false;
    });
    parts << t.mid(start);
    return parts;
  }

  // Index of the first top-level '=' that is an assignment (not part of ==, <=, >=, !=).
  static qsizetype top_equals(const QString& t) {
    return find_top_level(t, [&](qsizetype i) {
      // For "x: int = 3" this gives 7, while the first sign of a comparison such as a == b is
      // passed by.
      if (t[i] != u'=') return false;
      const QChar before = i > 0 ? t[i - 1] : QChar();
      const QChar after = i + 1 < t.size() ? t[i + 1] : QChar();
      return after != u'=' && before != u'=' && before != u'<' && before != u'>' && before != u'!';
    });
  }

  // Removes comments (outside strings); line breaks become blanks.
  static QString strip_comments(const QString& t) {
    QString out;
    for (qsizetype i = 0; i < t.size();) {
      const QChar c = t[i];
      if (c == u'\'' || c == u'"') {
        const qsizetype e = skip_quoted(t, i);
        out += t.mid(i, e - i);
        i = e;
        continue;
      }
      if (c == u'#') {
        while (i < t.size() && t[i] != u'\n') ++i;
        continue;
      }
      // A break becomes a blank so that the words on either side stay apart. A backslash outside
      // strings is a line continuation and is treated the same way.
      out += (c == u'\n' || c == u'\\') ? QChar(u' ') : c;
      ++i;
    }
    return out;
  }

  bool split_params(const QString& inner, PyFunctionDef& f) {
    bool kw_only = false;
    // Comments go first, because a comma, quote or bracket inside one would upset the split.
    for (QString part : split_top(strip_comments(inner), u',')) {
      part = part.trimmed();
      if (part.isEmpty()) continue;
      // The positional-only marker is dropped and leaves no trace in the parameters before it.
      if (part == u"/") continue;
      if (part == u"*") {
        kw_only = true;
        continue;
      }
      PyParamDef p;
      // The double star is tested first, since such a part also starts with a single star.
      if (part.startsWith(u"**")) {
        p.double_star = true;
        part = part.mid(2).trimmed();
      } else if (part.startsWith(u'*')) {
        p.star = true;
        part = part.mid(1).trimmed();
      }
      const qsizetype eq = top_equals(part);
      QString head = eq >= 0 ? part.left(eq) : part;
      if (eq >= 0) p.default_text = part.mid(eq + 1).trimmed();
      // The colon is looked for left of the equals sign only, so in "f=lambda x: x" the one in the
      // default is not read as an annotation. "x: int = 3" gives name x, annotation int and
      // default 3.
      const qsizetype colon = head.indexOf(u':');
      if (colon >= 0) {
        p.annotation = head.mid(colon + 1).trimmed();
        head = head.left(colon);
      }
      p.name = head.trimmed();
      p.keyword_only = kw_only;
      if (!PythonLiteral::is_identifier(p.name) || (p.default_text && p.default_text->isEmpty())) {
        err_ = QStringLiteral("Malformed parameter '%1' of function %2 (line %3)").arg(part, f.name).arg(f.line);
        return false;
      }
      // Set after the flag was stored: in "*args, b" args itself is not keyword-only, but b is.
      if (p.star) kw_only = true;
      f.params << p;
    }
    return true;
  }

  // A reference to the text that scan() holds for as long as run() works on it.
  const QString& s_;
  std::vector<qsizetype> newlines_;
  QString err_;
};

}  // namespace

PyScanResult PythonSourceScanner::scan(const QString& source) {
  QString src = source;
  // With plain line feeds the offsets and docstrings have one kind of line break; the number of
  // lines does not change.
  src.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  Scanner sc(src);
  return sc.run();
}

QString PythonSourceScanner::clean_docstring(const QString& doc) {
  QStringList lines = QString(doc).replace(u'\t', QStringLiteral("        ")).split(u'\n');
  qsizetype indent = -1;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QString& l = lines[i];
    qsizetype k = 0;
    while (k < l.size() && l[k] == u' ') ++k;
    // The smallest indent of the non-blank lines after the first is the common margin. The first
    // line is left out because it starts right after the quotes.
    if (k < l.size()) indent = indent < 0 ? k : std::min(indent, k);
  }
  if (!lines.isEmpty()) lines[0] = lines[0].trimmed();
  for (qsizetype i = 1; i < lines.size(); ++i) {
    // With "Sum.\n\n    Adds.\n      More." the margin is 4, which leaves "Adds." at the edge and
    // "More." indented by two.
    lines[i] = indent > 0 ? lines[i].mid(indent) : lines[i];
    while (lines[i].endsWith(u' ')) lines[i].chop(1);
  }
  while (!lines.isEmpty() && lines.first().trimmed().isEmpty()) lines.removeFirst();
  while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
  return lines.join(u'\n');
}

}  // namespace tavrixcore
