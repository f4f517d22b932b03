/*
 * Checks typed values and expressions by running the engine's own parsers and compilers and
 * turning a thrown Error into text, so a check and a real run read the language alike. The error
 * checks first build column metadata from names and type names, then compile or merely parse. Two
 * small scanners, unknown_columns and calls_function, walk the raw text without compiling it; they
 * share the helpers that find the end of a quoted text and of a column reference, so words inside
 * either are not taken for names or calls.
 */
#include "tavrixcore/dataprep/lang_text.h"

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/lang/column_meta.h"
#include "tavrixcore/engine/lang/datetime_text.h"
#include "tavrixcore/engine/lang/expr_compiler.h"
#include "tavrixcore/engine/lang/filter_compiler.h"
#include "tavrixcore/engine/lang/formula_compiler.h"
#include "tavrixcore/engine/lang/function_catalogue.h"
#include "tavrixcore/engine/lang/step_queries_parts.h"
#include "tavrixcore/engine/table_handle.h"
#include "tavrixcore/frame/dtype.h"

namespace tavrixcore {

namespace {

// Names and types are matched by position. The type list may be shorter than the names, since
// value(i) gives an empty name past its end instead of failing.
engine::lang::ColumnMetaList columns_of(const QStringList& names, const QStringList& dtype_names) {
  std::vector<engine::ColumnMeta> cols;
  for (qsizetype i = 0; i < names.size(); ++i) {
    engine::ColumnMeta c;
    c.name = names.at(i);
    if (dtype_names.value(i) == DECIMAL_TYPE_NAME) {
      c.decimal = QStringLiteral("DECIMAL");  // its digits as text in the frame, a number to the languages
      cols.push_back(c);
      continue;
    }
    try {
      c.dtype = dtype_from_name(dtype_names.value(i), &c.tz);
    } catch (const Error&) {
      c.dtype = DType::OBJECT;  // read as text, as an unknown engine type is
    }
    cols.push_back(c);
  }
  return engine::lang::lang_columns(cols);
}

// Runs the callable for its exceptions alone and drops its result. Only Error counts as an answer;
// other exception types pass through to the caller. The cause is read inside the handler, while
// the exception is still the current one.
template <typename Compile>
std::optional<QString> first_error(Compile compile) {
  try {
    compile();
    return std::nullopt;
  } catch (const Error&) {
    return Err::current_exception_cause();
  }
}

// The end of the column reference that starts at i ("col[", "]]" inside stands for "]").
qsizetype column_ref_end(const QString& text, qsizetype i) {
  // Skips the four characters of "col[". For col[a]]b] with i = 0 the scan meets the pair at 5 and
  // 6, jumps to 7, finds the single bracket at 8 and returns 9, one past the reference. An
  // unclosed reference ends at the end of the text.
  qsizetype j = i + 4;
  while (j < text.size()) {
    if (text[j] == u']') {
      if (j + 1 < text.size() && text[j + 1] == u']') {
        j += 2;
        continue;
      }
      return j + 1;
    }
    ++j;
  }
  return j;
}

// The end of the text literal that starts at i with its quote (a backslash escapes the next character).
qsizetype literal_end(const QString& text, qsizetype i) {
  const QChar quote = text[i];
  qsizetype j = i + 1;
  while (j < text.size() && text[j] != quote) j += text[j] == u'\\' ? 2 : 1;
  // For an unclosed literal this lies past the end of the text, which ends the callers' loops.
  return j + 1;
}

bool word_char(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// The names of the columns the text refers to that are not among `known` (as the lexer reads them: a known name
// written unescaped first, else the escaped form).
QStringList unknown_columns(const QString& text, const QStringList& known) {
  QStringList out;
  qsizetype i = 0;
  while (i < text.size()) {
    if (text[i] == u'\'' || text[i] == u'"') {
      i = literal_end(text, i);
      continue;
    }
    // The check of the character before keeps a longer word that ends in "col", as in mycol[x],
    // from counting as a reference.
    if (text.mid(i, 4) != QLatin1String("col[") || (i > 0 && word_char(text[i - 1]))) {
      ++i;
      continue;
    }
    const qsizetype end = column_ref_end(text, i);
    // Takes off the four opening characters and the closing bracket: with i = 0 and end = 9,
    // col[a]]b] gives the four characters a]]b, then the name a]b.
    const QString name = text.mid(i + 4, end - i - 5).replace(QStringLiteral("]]"), QStringLiteral("]"));
    bool plain = false;
    for (const QString& c : known)
      if (text.mid(i + 4, c.size() + 1) == c + u']') plain = true;
    if (!plain && !known.contains(name)) out << name;
    i = end;
  }
  return out;
}

}  // namespace

bool LangText::is_date_time(const QString& text) { return engine::lang::DateTimeText::parse(text).has_value(); }

std::optional<bool> LangText::truth_value(const QString& text) { return engine::lang::step_parts::bool_text(text); }

std::optional<QString> LangText::filter_error(const QString& expression, const QStringList& column_names,
                                              const QStringList& dtype_names) {
  const auto columns = columns_of(column_names, dtype_names);
  return first_error([&] { engine::lang::FilterCompiler::compile(expression, columns); });
}

std::optional<QString> LangText::formula_error(const QString& formula, const QStringList& column_names,
                                               const QStringList& dtype_names) {
  const auto columns = columns_of(column_names, dtype_names);
  // A UDF's value is known only when it runs in Python.
  const engine::lang::UdfHookScope udf_scope(
      [](const QString&, const QList<engine::lang::CompiledExpr>&, engine::lang::SqlParams&) {
        return engine::lang::CompiledExpr{.sql = QStringLiteral("NULL"), .type = engine::lang::LangType::Any};
      });
  // udf_scope is a named local, so it still exists while compile runs here.
  return first_error([&] { engine::lang::FormulaCompiler::compile(formula, columns); });
}

std::optional<QString> LangText::step_expression_error(bool formula, const QString& text,
                                                       const QStringList& column_names,
                                                       const QStringList& dtype_names) {
  if (text.trimmed().isEmpty())
    return formula ? QStringLiteral("The formula is empty") : QStringLiteral("The filter is empty");
  const QStringList unknown = unknown_columns(text, column_names);
  if (unknown.isEmpty())
    return formula ? formula_error(text, column_names, dtype_names) : filter_error(text, column_names, dtype_names);
  // Types are matched to columns by position, so the list is first cut or padded to the known
  // columns; otherwise the unknown ones would shift. With 3 columns, 2 types and 1 unknown name,
  // one "object" pads and one is added, giving 4 of each.
  QStringList types = dtype_names.mid(0, column_names.size());
  while (types.size() < column_names.size()) types << QStringLiteral("object");
  for (qsizetype i = 0; i < unknown.size(); ++i) types << QStringLiteral("object");
  const auto columns = columns_of(column_names + unknown, types);
  return first_error([&] {
    engine::lang::SqlParams params;
    const engine::lang::ExprCompiler c(
        formula ? engine::lang::ExprCompiler::Mode::Formula : engine::lang::ExprCompiler::Mode::Filter, columns,
        params);
    // Only the parser runs, neither FilterCompiler nor FormulaCompiler, because the real types of
    // the unknown columns cannot be told here.
    c.parse(text);
  });
}

bool LangText::depends_on_row_order(const QString& formula) {
  return calls_function(formula, [](const engine::lang::FuncDef& def) { return def.row_order; });
}

bool LangText::reads_whole_column(const QString& formula) {
  return calls_function(formula, [](const engine::lang::FuncDef& def) { return def.column_function; });
}

// Finds a call as a word followed by an opening bracket, without parsing, so it also answers for a
// formula that does not compile. The order of the branches matters: quoted texts and column
// references are jumped over first, so a column named "F(x)" does not look like a call of F.
bool LangText::calls_function(const QString& formula, const std::function<bool(const engine::lang::FuncDef&)>& pred) {
  qsizetype i = 0;
  while (i < formula.size()) {
    const QChar c = formula[i];
    if (c == u'\'' || c == u'"') {
      i = literal_end(formula, i);
    } else if (formula.mid(i, 4).compare(QLatin1String("col["), Qt::CaseInsensitive) == 0 &&
               (i == 0 || !word_char(formula[i - 1]))) {
      i = column_ref_end(formula, i);
    } else if (word_char(c) && (i == 0 || !word_char(formula[i - 1]))) {
      qsizetype j = i;
      while (j < formula.size() && word_char(formula[j])) ++j;
      const QString word = formula.mid(i, j - i).toUpper();
      // Spaces may stand between the name and its bracket, so "F (" is a call as well.
      qsizetype k = j;
      while (k < formula.size() && formula[k].isSpace()) ++k;
      if (k < formula.size() && formula[k] == u'(') {
        const auto* def = engine::lang::FunctionCatalogue::find(word);
        // A word that the catalogue does not hold is passed over, and the scan goes on.
        if (def && pred(*def)) return true;
      }
      // Goes on right after the word, not after the call's closing bracket, so in F(G(col[x])) the
      // inner G is looked at too.
      i = j;
    } else {
      ++i;
    }
  }
  return false;
}

}  // namespace tavrixcore
