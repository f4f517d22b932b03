/*
 * Parses step-language test cases from text files and formats rows and diffs for their failure
 * messages. A Reader walks a file line by line, with the open block deciding what a line means,
 * and collects tables and cases; read_file then gives each case the file's tables and default
 * input. Syntax errors are thrown as ParseError inside the Reader and end up as the parse_error of
 * a case, so a bad file shows up as a failing case while the rest is still read. row_text writes
 * rows in the syntax that cells reads.
 */
#include "step_cases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <stdexcept>

namespace step_cases {

namespace {

struct ParseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Being noreturn, it lets unquote end in a failure without a return value.
[[noreturn]] void fail(const QString& what) { throw ParseError(what.toStdString()); }

// On entry *i is at the opening quote, on return just past the closing one. For "" nothing is ever
// appended, so the result is a null QString, which cells has to correct.
QString unquote(const QString& line, int* i) {
  QString out;
  for (++*i; *i < line.size(); ++*i) {
    const QChar c = line[*i];
    if (c == '"') {
      ++*i;
      return out;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash at the end of the line leaves the loop and is reported as an unterminated cell.
    if (++*i >= line.size()) break;
    const QChar e = line[*i];
    if (e == 'n')
      out += '\n';
    else if (e == 't')
      out += '\t';
    else if (e == '"' || e == '\\')
      out += e;
    else
      fail(QStringLiteral("unknown escape \\%1").arg(e));
  }
  fail(QStringLiteral("unterminated quoted cell"));
}

// Cells between "|": trimmed; "NULL" is null; a quoted cell keeps its text as written.
QStringList cells(const QString& line) {
  // The line a | NULL | "" gives the text a, a null and an empty text. A trailing "|" opens one
  // more cell, which fails as empty.
  QStringList out;
  int i = 0;
  const int n = int(line.size());
  while (true) {
    while (i < n && line[i] == ' ') ++i;
    QString cell;
    if (i < n && line[i] == '"') {
      cell = unquote(line, &i);
      // Null stands for SQL NULL, so an empty quoted text must be made non-null here.
      if (cell.isNull()) cell = QStringLiteral("");
      while (i < n && line[i] == ' ') ++i;
      if (i < n && line[i] != '|') fail(QStringLiteral("text after a quoted cell"));
    } else {
      const int end = int(line.indexOf('|', i));
      cell = line.mid(i, (end < 0 ? n : end) - i).trimmed();
      if (cell.isEmpty()) fail(QStringLiteral("empty cell (write \"\" for an empty text)"));
      // Only the bare word becomes null; a quoted "NULL" took the branch above and stays text.
      if (cell == QLatin1String("NULL")) cell = QString();
      i = end < 0 ? n : end;
    }
    out << cell;
    if (i >= n) return out;
    ++i;  // the "|"
  }
}

QStringList names(const QString& line) {
  const QStringList c = cells(line);
  for (const auto& s : c)
    if (s.isNull()) fail(QStringLiteral("NULL is not a name"));
  return c;
}

// "keyword rest": the rest after one blank, right-trimmed.
bool keyword(const QString& line, const QString& word, QString* rest) {
  if (line == word) {
    *rest = QString();
    return true;
  }
  // The blank is part of the match, so "types ..." is not taken for "type", and an indented
  // keyword is not recognised.
  if (!line.startsWith(word + ' ')) return false;
  *rest = line.mid(word.size() + 1);
  while (rest->endsWith(' ')) rest->chop(1);
  return true;
}

void parse_error_line(StepCase& c, const QString& rest) {
  c.expect_error = true;
  // The first colon splits off the fragment, which may hold more colons: "Foo at 7: bad x: y"
  // gives type Foo, position 7 and fragment "bad x: y". With "at 7" alone the regex backtracks,
  // leaving the type empty, which accepts any type.
  const int colon = int(rest.indexOf(':'));
  const QString head = (colon < 0 ? rest : rest.left(colon)).trimmed();
  if (colon >= 0) c.error_fragment = rest.mid(colon + 1).trimmed();
  static const QRegularExpression form(QStringLiteral("^(\\w+)?\\s*(?:at (\\d+))?$"));
  const auto m = form.match(head);
  if (!m.hasMatch()) fail(QStringLiteral("error takes [type] [at position][: fragment]"));
  c.error_type = m.captured(1);
  if (m.hasCaptured(2)) c.error_pos = m.captured(2).toInt();
}

// Line-driven state machine: block_ says how the next line is read and current_ is the case being
// filled, null outside a case. One Reader reads one file, and an include gets a Reader of its own.
class Reader {
 public:
  explicit Reader(const QString& path) : path_(path), file_(QFileInfo(path).fileName()) {}

  QList<StepCase> read(bool tables_only) {
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) {
      // An unreadable file becomes one failing case, so it cannot pass unnoticed.
      StepCase c;
      c.file = file_;
      c.name = QStringLiteral("(unreadable)");
      c.parse_error = QStringLiteral("cannot open ") + path_;
      return {c};
    }
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    for (int n = 0; n < lines.size(); ++n) {
      QString line = lines[n];
      if (line.endsWith('\r')) line.chop(1);
      try {
        take(line, n + 1);
      } catch (const ParseError& e) {
        const QString msg = QStringLiteral("%1:%2: %3").arg(file_).arg(n + 1).arg(QString::fromUtf8(e.what()));
        // An error outside a case needs something to carry it, so a stand-alone "(file)" case is
        // added and made current.
        if (!current_) {
          StepCase c;
          c.file = file_;
          c.line = n + 1;
          c.name = QStringLiteral("(file)");
          cases_ << c;
          current_ = &cases_.last();
        }
        // The first error is kept, since later ones in the same case are often its consequences.
        if (current_->parse_error.isEmpty()) current_->parse_error = msg;
        block_ = Block::None;
      }
    }
    finish_case();
    // An included file must give an empty list, because the including Reader takes any returned
    // case as a failure and passes on its parse_error.
    if (tables_only && !cases_.isEmpty() && cases_.first().parse_error.isEmpty())
      cases_.first().parse_error = QStringLiteral("%1: a file of tables holds no cases").arg(file_);
    return cases_;
  }

  QMap<QString, CaseTable> tables;
  QString default_input;

 private:
  enum class Block { None, TableHeader, TableRows, Expected, Step };

  void take(const QString& line, int number) {
    const QString trimmed = line.trimmed();
    // Tested before the block, so a comment may stand inside a table or an expected result without
    // ending it.
    if (trimmed.startsWith('#')) return;
    if (trimmed.isEmpty()) {
      block_ = Block::None;
      return;
    }
    // An unindented line ends the step instead and falls through to the keywords below.
    if (block_ == Block::Step && line.front().isSpace()) {  // a continued expression or JSON
      current_->steps.last().text += '\n' + trimmed;
      return;
    }
    if (block_ == Block::TableHeader) {
      CaseTable& t = tables[table_];
      for (const QString& c : names(line)) {
        // The last colon separates the type, so a column name may hold colons: "a:b:BIGINT" is
        // column a:b of type BIGINT.
        const int colon = int(c.lastIndexOf(':'));
        if (colon <= 0) fail(QStringLiteral("a table column is written name:TYPE"));
        t.columns << c.left(colon).trimmed();
        t.types << c.mid(colon + 1).trimmed();
      }
      block_ = Block::TableRows;
      return;
    }
    if (block_ == Block::TableRows) {
      CaseTable& t = tables[table_];
      const QStringList row = cells(line);
      if (row.size() != t.columns.size())
        fail(QStringLiteral("%1 cells for %2 columns").arg(row.size()).arg(t.columns.size()));
      t.rows << row;
      return;
    }
    if (block_ == Block::Expected) {
      if (trimmed == gap) {
        current_->rows << QStringList{gap};
        return;
      }
      current_->rows << cells(line);
      return;
    }
    block_ = Block::None;
    QString rest;
    if (keyword(line, "case", &rest)) {
      // Closing the previous case clears current_ before the append below, which may move the
      // elements of cases_.
      finish_case();
      StepCase c;
      c.file = file_;
      c.line = number;
      c.name = rest.trimmed();
      if (c.name.isEmpty()) fail(QStringLiteral("a case needs a name"));
      cases_ << c;
      current_ = &cases_.last();
      return;
    }
    if (keyword(line, "table", &rest)) {
      finish_case();
      table_ = rest.trimmed();
      if (tables.contains(table_)) fail(QStringLiteral("table %1 is defined twice").arg(table_));
      tables[table_] = CaseTable{table_, {}, {}, {}, QStringLiteral("%1:%2").arg(file_).arg(number)};
      block_ = Block::TableHeader;
      return;
    }
    if (keyword(line, "include", &rest)) {
      if (current_) fail(QStringLiteral("include belongs before the cases"));
      // The path is relative to the folder of the including file.
      Reader inner(QFileInfo(path_).dir().filePath(rest.trimmed()));
      const QList<StepCase> bad = inner.read(true);
      // The message already names the included file and its line where parsing failed; read puts
      // the place of the include in front.
      if (!bad.isEmpty()) fail(bad.first().parse_error);
      // Tables alone are taken over; a default input set in the included file is not.
      for (auto it = inner.tables.cbegin(); it != inner.tables.cend(); ++it) {
        if (tables.contains(it.key())) fail(QStringLiteral("table %1 is defined twice").arg(it.key()));
        tables.insert(it.key(), it.value());
      }
      return;
    }
    if (!current_) {
      if (keyword(line, "from", &rest)) {
        // read_file applies this after the whole file is read, so the last such line counts for
        // all cases without their own input.
        default_input = rest.trimmed();
        return;
      }
      fail(QStringLiteral("expected case, table, include or from"));
    }
    StepCase& c = *current_;
    if (keyword(line, "from", &rest)) {
      c.input = rest.trimmed();
    } else if (keyword(line, "right", &rest)) {
      c.right = rest.trimmed();
    } else if (keyword(line, "filter", &rest)) {
      c.steps << CaseStep{CaseStep::Kind::Filter, rest, {}};
      block_ = Block::Step;
    } else if (keyword(line, "formula", &rest)) {
      // The first " =" ends the name, so later comparisons stay in the expression. For "total =
      // price * 2" eq is 5, the name is total and the expression "price * 2".
      const int eq = int(rest.indexOf(QLatin1String(" =")));
      if (eq <= 0) fail(QStringLiteral("a formula is written new_column = expression"));
      QString expr = rest.mid(eq + 2);
      if (expr.startsWith(' ')) expr.remove(0, 1);
      c.steps << CaseStep{CaseStep::Kind::Formula, expr, rest.left(eq).trimmed()};
      block_ = Block::Step;
    } else if (keyword(line, "step", &rest)) {
      c.steps << CaseStep{CaseStep::Kind::Json, rest, {}};
      block_ = Block::Step;
    } else if (keyword(line, "columns", &rest)) {
      c.check_columns = true;
      c.columns = names(rest);
    } else if (keyword(line, "types", &rest)) {
      c.check_types = true;
      c.types = names(rest);
    } else if (keyword(line, "type", &rest)) {
      const QStringList pair = names(rest);
      if (pair.size() != 2) fail(QStringLiteral("type is written column | TYPE"));
      c.column_types.append({pair[0], pair[1]});
    } else if (keyword(line, "count", &rest)) {
      bool ok = false;
      c.count = rest.trimmed().toInt(&ok);
      // Negative numbers are refused because -1 means that the count is not checked.
      if (!ok || c.count < 0) fail(QStringLiteral("count takes a number of rows"));
    } else if (keyword(line, "renumbered", &rest)) {
      c.renumbered = true;
    } else if (keyword(line, "note", &rest)) {
      c.notes << rest.trimmed();
    } else if (keyword(line, "engine only", &rest)) {
      c.engine_only = rest.trimmed();
      if (c.engine_only.isEmpty()) fail(QStringLiteral("engine only says why"));
    } else if (trimmed == QLatin1String("no note")) {
      c.no_note = true;
    } else if (keyword(line, "expect", &rest)) {
      if (c.check_rows) fail(QStringLiteral("a case has one expect"));
      c.check_rows = true;
      QString cols = rest.trimmed();
      if (cols == QLatin1String("rowsort") || cols.startsWith(QLatin1String("rowsort "))) {
        c.rowsort = true;
        // Drops the 7 letters of rowsort, so "rowsort id | name" leaves "id | name". The blank in
        // the test above keeps a column called rowsorted from matching.
        cols = cols.mid(7).trimmed();
      }
      if (!cols.isEmpty()) c.projection = names(cols);
      block_ = Block::Expected;
    } else if (keyword(line, "error", &rest)) {
      parse_error_line(c, rest);
    } else {
      fail(QStringLiteral("unknown line in a case: %1").arg(trimmed));
    }
  }

  // Runs when a case or table starts and at the end of the file. It checks the case as a whole and
  // leaves an earlier parse error as it is.
  void finish_case() {
    if (!current_) return;
    StepCase& c = *current_;
    current_ = nullptr;
    block_ = Block::None;
    if (!c.parse_error.isEmpty()) return;
    const QString at = c.where() + ": ";
    // Notes and single column types may accompany an error. In the next test, "renumbered" or "no
    // note" alone does not count as an expectation.
    if (c.expect_error && (c.check_rows || c.check_columns || c.check_types || c.count >= 0))
      c.parse_error = at + "a case expects rows or an error, not both";
    else if (!c.expect_error && !c.check_rows && !c.check_columns && !c.check_types && c.count < 0 &&
             c.column_types.isEmpty() && c.notes.isEmpty())
      c.parse_error = at + "the case expects nothing";
    else if (c.steps.isEmpty())
      c.parse_error = at + "the case has no step";
    else if (c.check_rows && c.rowsort && c.rows.contains(QStringList{gap}))
      c.parse_error = at + "rowsort rows have no gap";
  }

  QString path_;
  QString file_;
  QList<StepCase> cases_;
  StepCase* current_ = nullptr;
  Block block_ = Block::None;
  QString table_;
};

}  // namespace

QList<StepCase> read_file(const QString& path) {
  Reader r(path);
  QList<StepCase> cases = r.read(false);
  for (StepCase& c : cases) {
    // Assigned after reading, so a case may use a table written further down.
    c.tables = r.tables;
    if (c.input.isEmpty()) c.input = r.default_input;
    if (c.parse_error.isEmpty() && c.input.isEmpty()) c.parse_error = c.where() + ": the case has no input (from)";
  }
  return cases;
}

QList<StepCase> read_folder(const QString& folder) {
  QList<StepCase> out;
  const QDir dir(folder);
  const QStringList files = dir.entryList({QStringLiteral("*.test")}, QDir::Files, QDir::Name);
  // A wrong folder gives a failing case rather than an empty run that looks like success.
  if (files.isEmpty()) {
    StepCase c;
    c.file = folder;
    c.name = QStringLiteral("(no case files)");
    c.parse_error = QStringLiteral("no *.test files in ") + folder;
    out << c;
  }
  for (const QString& f : files) out << read_file(dir.filePath(f));
  return out;
}

QString row_text(const QStringList& row) {
  QStringList out;
  for (const QString& cell : row) {
    if (cell.isNull()) {
      out << QStringLiteral("NULL");
      continue;
    }
    // Anything cells or the Reader would read differently is quoted: outer blanks would be
    // trimmed, "|" would split the cell, and a leading "#" would turn the line into a comment.
    const bool plain = !cell.isEmpty() && cell == cell.trimmed() && !cell.contains('|') && !cell.contains('\n') &&
                       !cell.contains('\t') && !cell.startsWith('"') && !cell.startsWith('#') &&
                       cell != QLatin1String("NULL") && cell != gap;
    if (plain) {
      out << cell;
      continue;
    }
    QString q = cell;
    // Backslashes are doubled first; done later, this would also double those added for quotes,
    // newlines and tabs.
    q.replace('\\', QLatin1String("\\\\")).replace('"', QLatin1String("\\\""));
    q.replace('\n', QLatin1String("\\n")).replace('\t', QLatin1String("\\t"));
    out << '"' + q + '"';
  }
  return out.join(QLatin1String(" | "));
}

QString diff(const QStringList& a, const QStringList& b) {
  // longest common subsequence, then the edit script
  const int n = int(a.size()), m = int(b.size());
  // l[i][j] is the length of the common subsequence of a from i on and b from j on. The extra row
  // and column of zeros are the empty tails, so the loops run backwards from them.
  QList<QList<int>> l(n + 1, QList<int>(m + 1, 0));
  for (int i = n - 1; i >= 0; --i)
    for (int j = m - 1; j >= 0; --j) l[i][j] = a[i] == b[j] ? l[i + 1][j + 1] + 1 : std::max(l[i + 1][j], l[i][j + 1]);
  QStringList out;
  int i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[i] == b[j]) {
      out << "    " + a[i++];
      // Ties favour "+": for x, y against x, z the output keeps x, then shows + z, then - y.
      ++j;
    } else if (j < m && (i >= n || l[i][j + 1] >= l[i + 1][j])) {
      out << "  + " + b[j++];
    } else {
      out << "  - " + a[i++];
    }
  }
  return out.join('\n');
}

}  // namespace step_cases
