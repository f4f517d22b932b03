/*
 * Turns one worksheet step into the body of a Python function, written as text for pandas or Dask.
 * Control enters at step_body, which finds the step's kind in the forms() table, builds a Ctx
 * around the step and its columns, and for Dask may wrap the pandas text so that it runs per
 * partition or over the whole frame. The forms share one Program: besides returning text they add
 * to it the helpers, right-hand files, step titles and float columns their text depends on. A step
 * that cannot be written ends in a thrown NoForm. needs_note reads what the forms recorded, so it
 * has its full answer after the steps' bodies have been built.
 */
#include "code_export_forms.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <functional>
#include <optional>

#include "tavrixcore/engine/lang/exact_number.h"
#include "tavrixcore/engine/lang/python_literals.h"
#include "tavrixcore/engine/lang/step_queries.h"
#include "tavrixcore/engine/lang/time_frequency.h"
#include "tavrixcore/frame/timestamp.h"
#include "tavrixcore/python/model_files.h"
#include "tavrixcore/python/python_steps.h"
#include "tavrixcore/steps/ordered_map.h"

#if __has_include("tavrixcore/engine/lang/python_compiler.cpp")
#include "tavrixcore/engine/lang/python_compiler.h"
// Defined when the compiler's source is in the tree. Without it expression() throws NoForm, so
// filter and formula steps have no Python form in either dialect.
#define TAVRIX_PYTHON_EXPRESSIONS 1
#endif

using namespace tavrixcore;
using tavrixcore::engine::lang::LangType;

namespace tavrixworker::code_export {

// This name goes into the generated text as model_predict's second argument, and a generated
// comment points to a .py of this name beside the export, so the module has to be written under
// exactly this name.
const QString BRIDGE_MODULE = QStringLiteral("_tavrix_bridge");
const QString BRIDGE_FOLDER = QStringLiteral("_tavrix_driver");

QString engine_name(Dialect d) { return d == Dialect::Dask ? QStringLiteral("Dask") : QStringLiteral("Pandas"); }

// Writes a value as a Python literal. Null comes first, so a missing value is None whatever its
// type; a list is written by calling this again on its items, so true and 3 in a list give [True,
// 3]. A type without a case of its own goes through its text, and one Qt cannot turn into text
// ends as an empty string literal.
QString py(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return QStringLiteral("None");
  // A time as the engine holds it: nanoseconds since the epoch, UTC.
  if (v.typeId() == qMetaTypeId<Timestamp>())
    return QStringLiteral("pd.Timestamp(%1)").arg(v.value<Timestamp>().ns_since_epoch);
  // A registered type such as Timestamp gets its id at run time, so it cannot be a case label here
  // and is tested before the switch.
  switch (v.typeId()) {
    case QMetaType::Bool:
      return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      return QString::number(v.toLongLong());
    case QMetaType::Double:
      return engine::lang::py_float(v.toDouble());
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
      QStringList parts;
      for (const QVariant& x : v.toList()) parts << py(x);
      return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    default:
      return engine::lang::py_str(v.toString());
  }
}

QString pystr(const QString& s) { return py(QVariant(s)); }

// The compiler's family name, a DATE column as date, and the families the runtime does not convert (intervals
// among them) as text.
QString kind_of(const ColumnMeta& c) {
  const LangType t = c.lang_type();
  // This test comes before the language type because an exact decimal is known by its SQL type:
  // DECIMAL(18,2) gives decimal, while a LangType::Decimal column of another SQL type takes the
  // engine's own kind name. is_exact and the notes about float columns rest on this difference.
  if (c.sql_type.trimmed().startsWith(QLatin1String("DECIMAL"), Qt::CaseInsensitive)) return QStringLiteral("decimal");
  switch (t) {
    case LangType::Integer:
    case LangType::Decimal:
    case LangType::Boolean:
      return engine::lang::kind_of(t);
    case LangType::DateTime:
      // The engine has one DateTime type for both, so the SQL type has to tell them apart, and it
      // must be DATE as a whole word: TIMESTAMP keeps the engine's name.
      return c.sql_type.trimmed().toUpper() == QLatin1String("DATE") ? QStringLiteral("date")
                                                                     : engine::lang::kind_of(t);
    default:
      return QStringLiteral("text");
  }
}

namespace {

// Writes a Python list of (name, kind) pairs in column order. The naming rule is passed in, so the
// literal for casting a result and the one for reading a file differ in their kinds and not in
// their layout.
QString kinds_of(const ColumnMetaList& cols, const std::function<QString(const ColumnMeta&)>& kind) {
  QStringList parts;
  for (const auto& c : cols) parts << QStringLiteral("(%1, %2)").arg(pystr(c.name), pystr(kind(c)));
  return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

}  // namespace

QString kinds_literal(const ColumnMetaList& cols) { return kinds_of(cols, kind_of); }

// Kinds for reading a file, which join uses for its right side. They differ from kinds_literal in
// text columns that came from a UUID or a TIME: out_kinds calls those text, but the reader has to
// be told what they were.
QString read_kinds_literal(const ColumnMetaList& cols) {
  return kinds_of(cols, [](const ColumnMeta& c) {
    if (c.origin == QLatin1String("UUID") && c.is_varchar()) return QStringLiteral("uuid");  // read in lower case
    return c.origin == QLatin1String("TIME") && c.is_varchar() ? QStringLiteral("time") : kind_of(c);
  });
}

namespace {

bool worker_has_duckdb_module() {
  // The static runs the check once per process, on the first call, which may block for up to 20
  // seconds. A Python that does not start, runs past the time, crashes or exits with an error all
  // count as having no module.
  static const bool has = [] {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import duckdb")});
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }();
  return has;
}

// The same kinds as kinds_literal, keyed by column name for the runtime functions that look a
// column up instead of walking the list.
QString kind_dict(const ColumnMetaList& cols) {
  QStringList parts;
  for (const auto& c : cols) parts << QStringLiteral("%1: %2").arg(pystr(c.name), pystr(kind_of(c)));
  return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

const ColumnMeta* column(const ColumnMetaList& cols, const QString& name) {
  // The pointer returned leads into the caller's list, so it holds as long as that list is neither
  // changed nor destroyed. A name that is not found gives null, which callers test or turn into
  // NoForm through need().
  const int i = engine::lang::find_column(cols, name);
  return i < 0 ? nullptr : &cols[i];
}

// What a step's form reads: the step, the columns around it, the program it adds to.
struct Ctx {
  // The step, shape and program are held by reference, so a Ctx must not outlive the step_body
  // call that made it.
  const Step& s;
  const StepShape& shape;
  // Forms take a const Ctx and still write here, since constness does not reach through a
  // reference. This is how a form reports what its text needs.
  Program& prog;
  // The step's number appears in its title and in the name of the environment variable that
  // predict_api asks for, which keeps two prediction steps apart.
  int number;
  bool dask;

  QVariant value(StepParam k, const QVariant& fallback = {}) const { return s.step_params.value_or(k, fallback); }
  QString text(StepParam k) const { return value(k, QString()).toString(); }
  QStringList list(StepParam k) const { return value(k, QStringList()).toStringList(); }
  // Gives the column or throws, so callers use the reference without a test. Some forms call it
  // and drop the result, just to refuse a step whose column is gone.
  const ColumnMeta& need(const QString& name) const {
    const ColumnMeta* c = column(shape.in, name);
    if (!c) throw NoForm{QStringLiteral("column '%1' does not exist").arg(name)};
    return *c;
  }
  QString kind(const QString& name) const { return pystr(kind_of(need(name))); }
  QString out_kinds() const { return kinds_literal(shape.out); }
  // The closing line of many bodies: it brings the frame to the step's output columns and kinds
  // and returns it. Bodies are indented by four spaces because they stand directly inside a
  // function whose parameter is df.
  QString out_cast() const { return QStringLiteral("    return cast(df, %1)\n").arg(out_kinds()); }
  // The body of a step that calls one runtime function over the frame, then casts.
  QString call(const QString& fn, const QString& args) const {
    // Both values go in through a single arg call, which fills the markers in one pass. With one
    // call after another, a column name holding a percent sign and a digit would itself be taken
    // for a marker.
    return QStringLiteral("    df = %1(df, %2)\n").arg(fn, args) + out_cast();
  }
  QString title() const { return QStringLiteral("Step %1, %2").arg(number).arg(s.get_friendly_name()); }
};

// How a step kind runs on Dask.
enum class DaskWay {
  Same,     // the pandas text is dask.dataframe text as it stands
  Own,      // its own Dask form
  Rows,     // a step of rows alone: the pandas rule over each partition
  Whole,    // it needs every row in order: the pandas rule over one partition of every row
  Refused,  // no Dask form gives the worksheet's result
};

using Form = QString (*)(const Ctx&);

// Which fields must be set depends on the way: step_body calls dask without a null test for Own
// and reads refusal for Refused, so a new table entry of either kind has to supply that field.
struct StepForms {
  Form pandas;
  DaskWay way;
  Form dask = nullptr;  // DaskWay::Own
  const char* refusal = nullptr;
};

QString indented(const QString& body) {
  // Moves the text one level deeper so that it can stand inside a nested function. Empty lines
  // stay empty, and the last piece after the final line break is one of them, so text appended
  // afterwards starts at the left edge. Because lines are shifted blindly, the body must hold no
  // string literal that runs over several lines.
  QStringList lines = body.split(QLatin1Char('\n'));
  for (QString& l : lines)
    if (!l.isEmpty()) l.prepend(QStringLiteral("    "));
  return lines.join(QLatin1Char('\n'));
}

QString over_partitions(const Ctx& c, const QString& body) {
  // The body becomes a nested function rule(df), whose parameter hides the outer df, so pandas
  // text written for a whole frame works unchanged on one partition. The output kinds are passed
  // too, as the caller states the resulting columns up front.
  c.prog.partition_steps << c.title();
  return QStringLiteral("    def rule(df):\n") + indented(body) +
         QStringLiteral("    return partitions(df, rule, %1)\n").arg(c.out_kinds());
}

QString over_whole(const Ctx& c, const QString& body) {
  // Wraps the body as over_partitions does, but hands it to whole(), and records the title in a
  // separate list because such a step brings every row together in one partition.
  c.prog.whole_steps << c.title();
  return QStringLiteral("    def rule(df):\n") + indented(body) +
         QStringLiteral("    return whole(df, rule, %1)\n").arg(c.out_kinds());
}

// ---- the forms, one function per step kind and dialect

QString delete_columns(const Ctx& c) {
  // No cast follows, since dropping columns leaves the kinds of the others as they were. That also
  // lets the same line serve as Dask text.
  return QStringLiteral("    return df.drop(columns=%1)\n").arg(py(c.list(StepParam::COLUMN_LIST)));
}

// pandas renames without copying the data; dask's rename takes no such argument.
QString no_copy(const Ctx& c) { return c.dask ? QString() : QStringLiteral(", copy=False"); }

QString rename_column(const Ctx& c) {
  return QStringLiteral("    return df.rename(columns={%1: %2}%3)\n")
      .arg(py(c.value(StepParam::FROM_COLUMN_NAME)), py(c.value(StepParam::TO_COLUMN_NAME)), no_copy(c));
}

QString rename_columns(const Ctx& c) {
  QStringList pairs;
  for (const auto& [k, v] : c.value(StepParam::COLUMNS_DICT).value<OrderedMap>()) pairs << py(k) + ": " + py(v);
  return QStringLiteral("    return df.rename(columns={%1}%2)\n").arg(pairs.join(QStringLiteral(", ")), no_copy(c));
}

QString change_type(const Ctx& c) {
  // Maps the type names the step stores to the runtime's kinds. Decimal becomes float here, not
  // the exact decimal kind. The lookup is case sensitive, and a name missing from the table gives
  // an empty string, which is refused below.
  static const QHash<QString, QString> kinds{
      {"Text", "text"}, {"Integer", "int"}, {"Decimal", "float"}, {"Date Time", "datetime"}, {"Boolean", "bool"}};
  const QString col = c.text(StepParam::COLUMN_NAME);
  const QString to = kinds.value(c.text(StepParam::COLUMN_TYPE));
  if (to.isEmpty()) throw NoForm{QStringLiteral("unknown column type")};
  return c.call(QStringLiteral("change_type"), QStringLiteral("%1, %2, %3").arg(pystr(col), c.kind(col), pystr(to)));
}

QString sort(const Ctx& c) {
  const QStringList cols = c.list(StepParam::COLUMN_LIST);
  // Flags may be fewer than the sort columns; the missing ones count as ascending. Columns a and b
  // with the single flag false give [False, True].
  QVariantList asc = c.value(StepParam::ASCENDING_LIST, QVariantList()).toList();
  while (asc.size() < cols.size()) asc << true;
  // Converted to real booleans so that py() writes True or False even where the step stored a
  // number or a text.
  QVariantList flags;
  for (const QVariant& a : asc) flags << a.toBool();
  return QStringLiteral("    return sort(df, %1, %2)\n").arg(py(cols), py(flags));
}

bool is_exact(const ColumnMeta& c) { return kind_of(c) == QLatin1String("decimal"); }

void note_float_column(Program& prog, const QString& name) {
  // Names are kept once and in the order they were first noted, which is how needs_note lists
  // them.
  if (!prog.float_columns.contains(name)) prog.float_columns << name;
}

// The expression languages read numbers as floats: the exact decimal columns an expression reads, and the one a
// formula makes in the worksheet's exact decimals or, from them, of another kind than a float (a text, a
// comparison), are computed in floats (the others are kept as they are).
void note_expression_floats(const Ctx& c, const QString& code, const QString& made) {
  // Reads are found by searching the compiled code for the exact text the compiler writes for a
  // column, so this search and the compiler's output have to change together.
  bool reads_exact = false;
  for (const ColumnMeta& col : c.shape.in)
    if (is_exact(col) && code.contains(QStringLiteral("_tvx_col(df, %1,").arg(engine::lang::py_str(col.name)))) {
      note_float_column(c.prog, col.name);
      reads_exact = true;
    }
  // A filter passes an empty name because it makes no column. For a formula, comparing an exact
  // column with 5 makes a bool column, and that column is noted because the comparison ran on
  // floats.
  if (const ColumnMeta* out = made.isEmpty() ? nullptr : column(c.shape.out, made);
      out && (is_exact(*out) || (reads_exact && kind_of(*out) != QLatin1String("float"))))
    note_float_column(c.prog, made);
}

// An expression of + - * and comparisons over exact decimal and integer columns and numbers, in exact decimals: its
// column and number reads as Python values (decimal.Decimal, int; a fraction by the text the code writes it with,
// as the engine reads it beside an exact decimal); none where it holds anything else or reads no exact column.
std::optional<QString> exact_expression(QString code, const ColumnMetaList& in) {
  // Works on its own copy of the compiled text: column reads are swapped first, then numbers, then
  // float conversions, then the functions that keep digits, and a last check refuses whatever was
  // not recognised. Any refusal returns nullopt, and expression() goes on with the float form.
  bool exact = false;
  for (const ColumnMeta& col : in) {
    const QString kind = kind_of(col);
    if (kind != QLatin1String("decimal") && kind != QLatin1String("int")) continue;
    // The compiler reads exact decimals as float and integers as int, so the search text must
    // carry that word. _tvx_col(df, "price", "float") on a DECIMAL column becomes exact_col(df,
    // "price"). A read asking for another kind stays as it is and fails the last check.
    const QString read = QStringLiteral("_tvx_col(df, %1, \"%2\")")
                             .arg(engine::lang::py_str(col.name), kind == QLatin1String("int") ? "int" : "float");
    if (kind == QLatin1String("decimal") && code.contains(read)) exact = true;
    code.replace(read, QStringLiteral("exact_col(df, %1)").arg(engine::lang::py_str(col.name)));
  }
  // Integers alone do not need this form; at least one exact decimal column has to be read.
  if (!exact) return std::nullopt;
  static const QRegularExpression number(QStringLiteral("_tvx_k\\(df, (-?\\d+), \"int\"\\)"));
  code.replace(number, QStringLiteral("exact_k(df, \\1)"));
  static const QRegularExpression fraction(
      QStringLiteral("_tvx_k\\(df, (-?[0-9]*\\.?[0-9]*(?:[eE][+-]?[0-9]+)?), \"float\"\\)"));
  // The text is rebuilt piece by piece because each replacement is computed from its match. A
  // fraction such as 0.1 goes in as quoted text: decimal.Decimal("0.1") is exactly one tenth,
  // while decimal.Decimal(0.1) would carry over the float's binary error.
  QString exact_code;
  qsizetype from = 0;
  for (auto it = fraction.globalMatch(code); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    // Beyond 38 digits the engine computes in floats too.
    const auto x = engine::lang::exact_number(m.captured(1));
    if (!x) return std::nullopt;
    exact_code +=
        code.mid(from, m.capturedStart() - from) + QStringLiteral("exact_k(df, decimal.Decimal(\"%1\"))").arg(x->text);
    from = m.capturedEnd();
  }
  code = exact_code + code.mid(from);
  // An integer read as a float for a decimal's operation stays an exact integer: _tvx_as(x, "float") is x.
  static const QString as = QStringLiteral("_tvx_as("), to_float = QStringLiteral(", \"float\")");
  // Removes the wrapper around its argument. In _tvx_as(x, "float") the argument starts at 8, the
  // closing bracket is at 18 and the ten-character ending starts at 9, which leaves one character
  // and gives (x). The search resumes at the same place, so a call nested inside is found next,
  // and each pass removes one call, so the loop ends.
  for (qsizetype at = code.indexOf(as); at >= 0; at = code.indexOf(as, at)) {
    // The depth starts at 1 for the bracket already passed. The scan stops just after the bracket
    // that brings it to 0, which is why the closing one is at k - 1.
    qsizetype depth = 1, k = at + as.size();
    for (; k < code.size() && depth > 0; ++k) depth += code[k] == u'(' ? 1 : code[k] == u')' ? -1 : 0;
    const qsizetype close = k - 1;  // the call's own closing bracket
    // Refuses a call whose bracket does not close and a conversion to anything but float, since
    // dropping that one would change the value.
    if (depth != 0 || code.mid(close - to_float.size() + 1, to_float.size()) != to_float) return std::nullopt;
    code = code.left(at) + QLatin1Char('(') + code.mid(at + as.size(), close - to_float.size() + 1 - at - as.size()) +
           QLatin1Char(')') + code.mid(close + 1);
  }
  // The functions that keep an exact decimal's digits: ROUND to a constant number of digits, TEXT, LAG and LEAD.
  static const QString col = QStringLiteral("exact_col\\(df, \"(?:[^\"\\\\]|\\\\.)*\"\\)");
  // These patterns look for exact_col and exact_k, so they can match only after the rewrites
  // above. _tvx_round(exact_col(df, "price"), exact_k(df, 2), False, True) becomes
  // exact_round(exact_col(df, "price"), 2), and None for the digits becomes 0.
  static const QRegularExpression round(
      QStringLiteral("_tvx_round\\((%1), (?:exact_k\\(df, (-?\\d+)\\)|None), False, True\\)").arg(col));
  static const QRegularExpression text(QStringLiteral("_tvx_text\\((%1), \"float\"\\)").arg(col));
  QString kept;
  from = 0;
  for (auto it = round.globalMatch(code); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    kept += code.mid(from, m.capturedStart() - from) +
            QStringLiteral("exact_round(%1, %2)")
                .arg(m.captured(1), m.captured(2).isEmpty() ? QStringLiteral("0") : m.captured(2));
    from = m.capturedEnd();
  }
  code = kept + code.mid(from);
  code.replace(text, QStringLiteral("exact_text(\\1)"));
  // What is left once the exact reads and the comparisons are taken out: brackets and operators only.
  static const QRegularExpression parts(
      QStringLiteral("exact_round\\(%1, -?\\d+\\)|exact_text\\(%1\\)|%1\\.shift\\(-?\\d+\\)|").arg(col) +
      QStringLiteral("exact_col\\(df, \"(?:[^\"\\\\]|\\\\.)*\"\\)|exact_k\\(df, -?\\d+\\)|"
                     "exact_k\\(df, decimal\\.Decimal\\(\"-?\\d+(?:\\.\\d+)?\"\\)\\)|_tvx_cmp\\(|_tvx_pred\\(|, "
                     "\"(?:==|!=|<|<=|>|>=)\"(?:, True)?\\)"));
  // The check is a list of what may remain, not of what is forbidden: a leftover letter, digit,
  // quote or slash means something the exact form does not know, so a division written with / is
  // refused. In the pattern above, a column followed by .shift stands before the bare column; the
  // other way round the shift would be left over and refused.
  static const QRegularExpression rest(QStringLiteral("^[\\s()+\\-*,&|~]*$"));
  // The known parts are removed from a copy, so the code returned is still whole.
  if (!rest.match(QString(code).remove(parts)).hasMatch()) return std::nullopt;
  return code;
}

QString expression(const Ctx& c) {
#ifdef TAVRIX_PYTHON_EXPRESSIONS
  using engine::lang::PyDialect;
  using engine::lang::PythonCompiler;
  // One function serves filters and formulas in both dialects. It tries exact decimals first and,
  // if that is refused, compiles again for the dialect asked for and notes the columns that will
  // be computed in floats.
  const PyDialect d = c.dask ? PyDialect::Dask : PyDialect::Pandas;
  c.prog.expressions = true;
  try {
    const bool filter = c.s.step_type == StepType::RUN_FILTER;
    const QString text = c.text(filter ? StepParam::FILTER_EXPRESSION : StepParam::FORMULA_EXPRESSION);
    // The exact attempt is compiled for pandas even when the export is for Dask, because its text
    // then runs inside a rule over pandas rows.
    const auto plain = filter ? PythonCompiler::filter(text, c.shape.in, PyDialect::Pandas)
                              : PythonCompiler::formula(text, c.shape.in, PyDialect::Pandas);
    if (const auto exact = exact_expression(plain.code, c.shape.in)) {
      // The rewritten text can still call _tvx_cmp and _tvx_pred, so the helpers the compiler
      // asked for are kept with it.
      c.prog.helpers << plain.helpers;
      const QString body =
          filter ? QStringLiteral("    with decimal.localcontext(EXACT):\n        return keep(df, %1)\n").arg(*exact)
                 : QStringLiteral("    with decimal.localcontext(EXACT):\n        df = with_column(df, %1, %2)\n")
                           .arg(pystr(c.text(StepParam::NEW_COLUMN_NAME)), *exact) +
                       c.out_cast();
      // A shift reads the rows before and after: over every row at once.
      if (c.dask) return exact->contains(QLatin1String(".shift(")) ? over_whole(c, body) : over_partitions(c, body);
      return body;
    }
    if (filter) {
      const auto e = PythonCompiler::filter(c.text(StepParam::FILTER_EXPRESSION), c.shape.in, d);
      c.prog.helpers << e.helpers;
      note_expression_floats(c, e.code, {});
      // A filter reads a float's NaN as missing.
      if (!std::any_of(c.shape.in.begin(), c.shape.in.end(), [](const ColumnMeta& m) { return kind_of(m) == "float"; }))
        return (c.dask ? QStringLiteral("    return df[%1]\n") : QStringLiteral("    return keep(df, %1)\n"))
            .arg(e.code);
      // The compiled expression refers to the frame as df, so df is replaced by a copy whose NaN
      // values are missing, while the rows are picked from the untouched frame and keep their NaN.
      // Passing meta spares Dask from running the function on sample data to learn the columns.
      if (c.dask)
        return QStringLiteral(
                   "    rows = df\n    df = df.map_partitions(nan_as_missing, meta=df._meta)\n    return rows[%1]\n")
            .arg(e.code);
      // The same exchange of names for pandas: the condition sees NaN as missing, and the rows
      // kept come from the original frame.
      return QStringLiteral("    rows = df\n    df = nan_as_missing(df)\n    return keep(rows, %1)\n").arg(e.code);
    }
    const auto e = PythonCompiler::formula(c.text(StepParam::FORMULA_EXPRESSION), c.shape.in, d);
    c.prog.helpers << e.helpers;
    const QString name = pystr(c.text(StepParam::NEW_COLUMN_NAME));
    note_expression_floats(c, e.code, c.text(StepParam::NEW_COLUMN_NAME));
    // The name goes in through an unpacked dictionary because a keyword argument must be a Python
    // identifier, which a column called unit price is not.
    if (c.dask) return QStringLiteral("    return df.assign(**{%1: %2})\n").arg(name, e.code);
    return QStringLiteral("    df = with_column(df, %1, %2)\n").arg(name, e.code) + c.out_cast();
  } catch (const engine::lang::NoPythonForm& e) {
    // The compiler's own exception is turned into NoForm, so callers have one type to catch for a
    // step that cannot be written.
    throw NoForm{QString::fromUtf8(e.what())};
  }
#else
  throw NoForm{QStringLiteral("the expression languages have no Python form in this build")};
#endif
}

// One-hot, category map and split: steps of rows alone once the whole frame's distinct values (or its most parts)
// are known. The runtime function, its arguments after the frame, and the Dask expression of what is known.
struct KnownStep {
  QString fn, args, known;
};

KnownStep known_step(const Ctx& c) {
  const QString col = c.text(StepParam::COLUMN_NAME);
  const QString kind = c.kind(col);
  if (c.s.step_type == StepType::SPLIT_COLUMN) {
    // The same arguments go to the split and to the Dask count of its parts, so both cut the text
    // in the same way. A step that gives no number of splits passes -1.
    const QString args = QStringLiteral("%1, %2, %3, %4")
                             .arg(pystr(col), kind, pystr(c.text(StepParam::SPLIT_USING)))
                             .arg(c.value(StepParam::NUMBER_OF_SPLITS, -1).toInt());
    return {QStringLiteral("split_column"), args, QStringLiteral("dask_split_count(df, ") + args + QLatin1Char(')')};
  }
  const QString known = QStringLiteral("dask_distinct(df, ") + pystr(col) + QLatin1Char(')');
  if (c.s.step_type == StepType::ONE_HOT)
    return {QStringLiteral("one_hot"),
            pystr(col) + QStringLiteral(", ") + kind + QStringLiteral(", ") + pystr(c.text(StepParam::COLUMN_PREFIX)),
            known};
  // Reached by whatever is neither a split nor a one-hot step. In the table that is the category
  // map alone; another step kind pointed at these forms would land here too.
  return {QStringLiteral("categorical_map"),
          pystr(col) + QStringLiteral(", ") +
              pystr(c.value(StepParam::COLUMN_SUFFIX, QStringLiteral("category")).toString()),
          known};
}

QString known_values(const Ctx& c) {
  const KnownStep k = known_step(c);
  // The Dask expression in known is left unused: a pandas frame is whole, so the function is
  // called without being told the values.
  return c.call(k.fn, k.args);
}

QString known_values_dask(const Ctx& c) {
  // The values are gathered once over the whole frame and the same result is given to every
  // partition. A partition that happens to lack a value would otherwise produce different columns
  // from its neighbours.
  const KnownStep k = known_step(c);
  return QStringLiteral("    known = %1\n    return partitions(df, lambda part: %2(part, %3, known), %4)\n")
      .arg(k.known, k.fn, k.args, c.out_kinds());
}

QString group_by(const Ctx& c) {
  QStringList aggs;
  for (const auto& [k, v] : c.value(StepParam::GROUP_BY_AGG_DICT).value<OrderedMap>()) {
    // A column's aggregates may be stored as one string or as a list, and the runtime gets a list
    // either way: sum alone becomes a list of one.
    const QStringList codes = v.typeId() == QMetaType::QString ? QStringList{v.toString()} : v.toStringList();
    aggs << QStringLiteral("(%1, %2, %3)").arg(pystr(k), c.kind(k), py(codes));
  }
  return c.call(QStringLiteral("group_by"),
                QStringLiteral("%1, [%2]").arg(py(c.list(StepParam::COLUMN_LIST)), aggs.join(QStringLiteral(", "))));
}

QString time_sample(const Ctx& c) {
  const auto f = engine::lang::TimeFrequency::parse(c.text(StepParam::TIME_SAMPLE_FREQUENCY));
  const QString date_col = c.text(StepParam::TIME_SAMPLE_DATE_COL);
  const QString sum_col = c.text(StepParam::TIME_SAMPLE_SUMMARY_COL);
  // Only a check: the date column's kind is not passed on, so without this call a missing column
  // would go unnoticed until the exported program runs.
  c.need(date_col);
  return c.call(QStringLiteral("time_sample"),
                QStringLiteral("%1, %2, %3, %4, %5, %6")
                    .arg(pystr(date_col), pystr(sum_col), c.kind(sum_col),
                         pystr(c.text(StepParam::TIME_SAMPLE_AGG_METHOD)), pystr(f.unit()))
                    .arg(f.multiple()));
}

// The old value of a change read as the column shows it.
QString old_value_literal(const QVariant& old_v, const QString& kind) {
  // Writes the old value in the form the runtime has to compare with, which depends on the
  // column's kind before the change. A null comes first and stays None, so it can stand for
  // missing cells in a column of any kind.
  if (old_v.isNull() || !old_v.isValid()) return py(old_v);
  if (kind == QLatin1String("text")) {
    if (old_v.typeId() == QMetaType::Bool) return pystr(old_v.toBool() ? "True" : "False");
    // Left to the runtime's text_of, so that the number is spelled by the same Python rule there
    // instead of by Qt's formatting here.
    if (old_v.typeId() == QMetaType::Double) return QStringLiteral("text_of(%1)").arg(py(old_v));
    return pystr(old_v.toString());
  }
  if (kind == QLatin1String("decimal")) {  // its digits, compared exactly
    if (old_v.typeId() == QMetaType::Bool) return old_v.toBool() ? "1" : "0";
    // The conversion to double only tests that the text is a number; its result is dropped. The
    // digits themselves are passed on, so " 12.50 " becomes dec("12.50") and a value of thirty
    // digits loses none.
    const QString t = old_v.typeId() == QMetaType::QString ? old_v.toString().trimmed() : py(old_v);
    bool ok = false;
    t.toDouble(&ok);
    if (!ok) throw NoForm{QStringLiteral("the old value is not a number")};
    return QStringLiteral("dec(%1)").arg(pystr(t));
  }
  if (kind == QLatin1String("int") || kind == QLatin1String("float") || kind == QLatin1String("bool")) {
    // A number typed as text is checked here and converted in Python, so 12 given as text becomes
    // float("12"). Text that is no number is refused at export and does not become a comparison
    // that cannot match.
    if (old_v.typeId() == QMetaType::QString) {
      bool ok = false;
      old_v.toString().trimmed().toDouble(&ok);
      if (!ok) throw NoForm{QStringLiteral("the old value is not a number")};
      return QStringLiteral("float(%1)").arg(pystr(old_v.toString().trimmed()));
    }
    if (old_v.typeId() == QMetaType::Bool) return old_v.toBool() ? "1" : "0";
    return py(old_v);
  }
  if (old_v.typeId() == qMetaTypeId<Timestamp>()) return py(old_v);
  return pystr(old_v.toString());
}

QString update_values(const Ctx& c) {
  const QString col = c.text(StepParam::COLUMN_NAME);
  const QString kind = kind_of(c.need(col));
  const ColumnMeta* after = column(c.shape.out, col);
  // The change may alter the column's kind, so the old value is written for the kind before the
  // step and the new one for the kind after it. If the output has no such column, the kind before
  // stands for both.
  const QString out_kind = after ? kind_of(*after) : kind;
  const QVariant new_v = c.value(StepParam::NEW_VALUE);
  // Starts as the plain literal and is replaced below where the resulting kind needs another form.
  // Null is left out of the text case, so it stays None and does not turn into text.
  QString new_lit = py(new_v);
  if (out_kind == QLatin1String("text") && !new_v.isNull() && new_v.typeId() != QMetaType::QString)
    new_lit = QStringLiteral("text_of(%1)").arg(py(new_v));
  if ((out_kind == QLatin1String("datetime") || out_kind == QLatin1String("date")) &&
      new_v.typeId() == QMetaType::QString)
    new_lit = QStringLiteral("pd.Timestamp(%1)").arg(py(new_v));
  // a number's text kept an exact decimal column a number
  bool number = false;
  // The flag number stays false for anything that is not a string, so d is used only when a text
  // was really parsed. In a float column the text "3.5" is written as the number 3.5, while a text
  // that does not parse stays a quoted literal.
  const double d = new_v.typeId() == QMetaType::QString ? new_v.toString().trimmed().toDouble(&number) : 0.0;
  if (out_kind == QLatin1String("float") && number) new_lit = py(d);
  return c.call(QStringLiteral("update_values"),
                QStringLiteral("%1, %2, %3, %4, %5")
                    .arg(pystr(col), pystr(kind), old_value_literal(c.value(StepParam::OLD_VALUE), kind), new_lit,
                         pystr(out_kind)));
}

// Trimmed and in lower case, because the comparisons here and in the Dask form are made against
// lower case names.
QString technique(const Ctx& c) { return c.text(StepParam::HANDLE_MISSING_TECHNIQUE).trimmed().toLower(); }

// An interpolation of exact decimals is computed in floats.
void note_missing_floats(const Ctx& c) {
  if (technique(c) != QLatin1String("polynomial")) return;
  // An empty list of columns stands for all of them, so every exact column is then noted.
  const QStringList listed = c.list(StepParam::COLUMN_LIST);
  for (const ColumnMeta& col : c.shape.in)
    if (is_exact(col) && (listed.isEmpty() || listed.contains(col.name))) note_float_column(c.prog, col.name);
}

QString handle_missing(const Ctx& c) {
  note_missing_floats(c);
  return c.call(QStringLiteral("handle_missing"),
                QStringLiteral("%1, %2, %3, %4")
                    .arg(pystr(technique(c)), py(c.list(StepParam::COLUMN_LIST)), kind_dict(c.shape.in),
                         py(c.value(StepParam::HANDLE_MISSING_CUSTOM_VALUE))));
}

// Deleting rows or filling a given value looks at each row alone; an average, a minimum or a maximum is found over
// every partition first, then filled in each; an interpolation needs the whole column in order.
QString handle_missing_dask(const Ctx& c) {
  // The last branch takes every technique not named in these tests, so an unknown name goes over
  // the whole frame, which is correct for rules that need order but costs more.
  const QString t = technique(c);
  if (t == QLatin1String("delete") || t == QLatin1String("custom")) return over_partitions(c, handle_missing(c));
  if (t != QLatin1String("average") && t != QLatin1String("minimum") && t != QLatin1String("maximum"))
    return over_whole(c, handle_missing(c));
  // This path writes its own partitions call and does not pass through over_partitions, so the
  // title has to be recorded by hand.
  c.prog.partition_steps << c.title();
  const QString args =
      QStringLiteral("%1, %2, %3").arg(pystr(t), py(c.list(StepParam::COLUMN_LIST)), kind_dict(c.shape.in));
  // The same arguments go to dask_fills and to handle_missing, so the fill values are found for
  // exactly the columns that are then filled. Finding them per partition would give each partition
  // its own average.
  return QStringLiteral(
             "    known = dask_fills(df, %1)\n"
             "    return partitions(df, lambda part: handle_missing(part, %1, %2, fills=known), %3)\n")
      .arg(args, py(c.value(StepParam::HANDLE_MISSING_CUSTOM_VALUE)), c.out_kinds());
}

QString join(const Ctx& c) {
  if (c.shape.right_path.isEmpty()) throw NoForm{QStringLiteral("the right data is not a file")};
  const QString tech = c.text(StepParam::JOIN_TECHNIQUE).trimmed().toLower();
  const QString lk = c.text(StepParam::LEFT_KEY_COLUMN_NAME), rk = c.text(StepParam::RIGHT_KEY_COLUMN_NAME);
  // Stays same for a cross join, which has no keys to compare, and when the right key is not
  // found. An exact decimal key against an integer one gives number, and the decimal key is noted
  // as computed in floats.
  QString key_kind = QStringLiteral("same");
  if (tech != QLatin1String("cross")) {
    const ColumnMeta* r = column(c.shape.right, rk);
    if (r && kind_of(c.need(lk)) != kind_of(*r)) {
      key_kind = QStringLiteral("number");  // keys of two number kinds meet as floats
      if (is_exact(c.need(lk))) note_float_column(c.prog, lk);
      if (is_exact(*r)) note_float_column(c.prog, rk);
    }
  }
  // The number is taken before this join is added to the list, so the first join gets RIGHT_1 and
  // the second RIGHT_2. The body refers to these names, so the text put in rights must be defined
  // where the step's function can see it.
  const QString var = QStringLiteral("RIGHT_%1").arg(c.prog.rights.size() + 1);
  c.prog.read_paths << c.shape.right_path;
  c.prog.rights << QStringLiteral("%1 = %2\n%1_COLUMNS = %3\n%1_FORMATS = %4\n%1_DIALECT = %5\n")
                       .arg(var, pystr(c.shape.right_path), read_kinds_literal(c.shape.right),
                            time_formats_literal(c.shape.formats, c.shape.right_path, c.shape.right, c.shape.record),
                            csv_dialect_literal(c.shape.record, c.shape.right_path));
  return QStringLiteral("    right = read_data(%1, %1_COLUMNS, %1_FORMATS, %1_DIALECT)\n").arg(var) +
         c.call(QStringLiteral("join"),
                QStringLiteral("right, %1, %2, %3, %4, %5, %6")
                    .arg(pystr(lk), pystr(rk), pystr(tech),
                         pystr(c.value(StepParam::JOIN_SUFFIX_FOR_OVERLAP, QStringLiteral("_right")).toString()),
                         c.value(StepParam::JOIN_SUMMARY_COLUMN, false).toBool() ? "True" : "False", pystr(key_kind)));
}

QString run_code(const Ctx& c) {
  const QString code = PythonSteps::code_of(c.s);
  if (code.trimmed().isEmpty()) throw NoForm{QStringLiteral("the step has no code")};
  QString entry = Step::get_method_name_in_code(code);
  QString kwargs = QStringLiteral("None");
  if (c.s.step_type == StepType::RUN_SNIPPET) {
    // The pattern matches a def at the start of a line, so methods and nested functions are passed
    // over, and the loop lets the last match win: a snippet defining clean and then main is
    // entered at main. If nothing matches, the name found before stays.
    static const QRegularExpression def(QStringLiteral("^def\\s+([A-Za-z_][A-Za-z0-9_]*)"),
                                        QRegularExpression::MultilineOption);
    auto it = def.globalMatch(code);
    while (it.hasNext()) entry = it.next().captured(1);
    QStringList kv;
    // Parameters stored as anything but an OrderedMap give an empty dictionary, while a plain code
    // step passes None.
    const QVariant raw = c.value(StepParam::SNIPPET_PARAMS);
    if (raw.typeId() == qMetaTypeId<OrderedMap>())
      for (const auto& e : raw.value<OrderedMap>()) kv << pystr(e.first) + ": " + py(e.second);
    kwargs = QLatin1Char('{') + kv.join(QStringLiteral(", ")) + QLatin1Char('}');
  }
  if (entry.isEmpty()) throw NoForm{QStringLiteral("the code defines no function to call")};
  return c.call(QStringLiteral("run_code"), QStringLiteral("%1, %2, %3").arg(pystr(code), pystr(entry), kwargs));
}

QString predict_api(const Ctx& c) {
  const QString url = c.text(StepParam::PREDICT_API_URL).trimmed();
  if (url.isEmpty()) throw NoForm{QStringLiteral("the step has no model service address")};
  QString new_col = c.text(StepParam::NEW_COLUMN_NAME);
  if (new_col.isEmpty()) new_col = QStringLiteral("prediction");
  const QStringList cols = c.list(StepParam::COLUMN_LIST);
  // Every input column is looked up before any text is written, so a missing one refuses the step
  // at export.
  for (const QString& col : cols) c.need(col);
  const QString variable = QStringLiteral("TAVRIX_PREDICT_TOKEN_STEP_%1").arg(c.number);
  // The token is named through an environment variable and does not appear in the text. The batch
  // size is at least 1: a stored 0 becomes 1, and a step without one uses 1000.
  return QStringLiteral(
             "    # The model's read token is not written in this file: set the environment variable %1\n"
             "    # to it before running.\n")
             .arg(variable) +
         c.call(QStringLiteral("predict_api"),
                QStringLiteral("%1, %2, %3, %4, %5, %6, %7, %8")
                    .arg(pystr(url), QString::number(c.value(StepParam::PREDICT_API_MODEL_ID, 0).toLongLong()),
                         pystr(variable), py(cols), py(c.list(StepParam::MODEL_COLUMN_LIST)), kind_dict(c.shape.in),
                         QString::number(std::max(1, c.value(StepParam::PREDICT_API_BATCH_SIZE, 1000).toInt())),
                         pystr(new_col)));
}

// The worker's own prediction: the same model file, checked against the same SHA-256, and the same bridge
// functions with the arguments the worker gives them.
QString node_predict(const Ctx& c) {
  // No locator is set outside a worker, so there the step is refused before any file is looked
  // for.
  const auto locate = ModelFiles::locator();
  if (!locate) throw NoForm{QStringLiteral("the model files are known only on a Cloud Worker")};
  QString err;
  const QString json_path =
      locate(c.text(StepParam::MODEL_CONF_FILE), c.text(StepParam::NODE_MODEL_MLFLOW_MODEL_URI), &err);
  if (json_path.isEmpty()) throw NoForm{err};
  const QJsonObject conf = ModelFiles::read_model_json(json_path);
  // A model description without a checksum is refused, since the runtime is given the hash to
  // check the model file against.
  const QString sha = conf.value(QStringLiteral("model_pkl_sha256")).toString();
  if (sha.isEmpty()) throw NoForm{ModelFiles::MISMATCH};
  // The model file is looked for in the same folder as the description that was located.
  const QString pkl = QFileInfo(json_path).dir().filePath(QStringLiteral("model.pkl"));
  for (const QString& col : c.list(StepParam::COLUMN_LIST)) c.need(col);
  // Set after the last check that can throw, so a refused step does not make the program ask for
  // the bridge module.
  c.prog.bridge = true;
  return QStringLiteral(
             "    # The model's file on this Cloud Worker; %1.py beside this file predicts with it.\n"
             "    df = model_predict(df, %2, {\"mode\": \"step\", \"model_path\": %3, \"sha256\": %4,\n"
             "                           \"new_column\": %5, \"columns\": %6, \"model_columns\": %7,\n"
             "                           \"horizon\": %8})\n")
             .arg(BRIDGE_MODULE, pystr(BRIDGE_MODULE), pystr(pkl), pystr(sha),
                  pystr(c.text(StepParam::NEW_COLUMN_NAME)), py(c.list(StepParam::COLUMN_LIST)),
                  py(c.list(StepParam::MODEL_COLUMN_LIST)),
                  QString::number(c.value(StepParam::MODEL_FORECAST_HORIZON, 12).toInt())) +
         c.out_cast();
}

// The pandas form of a SELECT that maps simply: columns or *, from the step's table, an ORDER BY, a LIMIT.
std::optional<QString> simple_sql(const QString& sql, const QString& table) {
  // Anchored at both ends, so a join, a WHERE or a function call makes the whole match fail. The
  // groups are the columns, the table, the sort column, its direction and the limit. SELECT a, b
  // FROM t ORDER BY a DESC LIMIT 5 gives a column selection, sort(res, ["a"], [False]) and
  // res.head(5).
  static const QRegularExpression re(
      QStringLiteral("^\\s*SELECT\\s+(\\*|[A-Za-z_][A-Za-z0-9_]*(?:\\s*,\\s*[A-Za-z_][A-Za-z0-9_]*)*)\\s+FROM\\s+"
                     "\"?([A-Za-z_][A-Za-z0-9_]*)\"?(?:\\s+ORDER\\s+BY\\s+([A-Za-z_][A-Za-z0-9_]*)(?:\\s+(ASC|DESC))?)?"
                     "(?:\\s+LIMIT\\s+(\\d+))?\\s*;?\\s*$"),
      QRegularExpression::CaseInsensitiveOption);
  const auto m = re.match(sql);
  if (!m.hasMatch() || m.captured(2).compare(table, Qt::CaseInsensitive) != 0) return std::nullopt;
  // Indented by eight spaces because run_sql places this text inside an else branch.
  QString body = QStringLiteral("        res = df\n");
  if (m.captured(1) != QLatin1String("*")) {
    QStringList cols;
    for (const QString& c : m.captured(1).split(u',')) cols << pystr(c.trimmed());
    body += QStringLiteral("        res = res[[%1]]\n").arg(cols.join(QStringLiteral(", ")));
  }
  // A missing direction compares unequal to DESC and so sorts ascending, as SQL does.
  if (!m.captured(3).isEmpty())
    body += QStringLiteral("        res = sort(res, [%1], [%2])\n")
                .arg(pystr(m.captured(3)),
                     m.captured(4).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0 ? "False" : "True");
  if (!m.captured(5).isEmpty()) body += QStringLiteral("        res = res.head(%1)\n").arg(m.captured(5));
  return body + QStringLiteral("        res = res.reset_index(drop=True)\n");
}

QString run_sql(const Ctx& c) {
  const QString sql = engine::lang::StepQueries::decode_sql_code(c.text(StepParam::CODE_BLOCK));
  const QString table = c.text(StepParam::TABLE_NAME);
  const auto simple = simple_sql(sql, table);
  // SQL beyond a plain SELECT runs only with the duckdb module, which the export names first.
  if (!simple) c.prog.needs_duckdb << c.title();
  // DuckDB is tried first even for a simple SELECT, with the frame registered under the step's
  // table name. The branch after it runs only where the import fails.
  QString body = QStringLiteral(
                     "    try:\n        import duckdb\n    except ImportError:\n        duckdb = None\n"
                     "    if duckdb is not None:\n"
                     "        con = duckdb.connect()\n        con.register(%1, plain(df))\n"
                     "        res = con.execute(%2).df()\n")
                     .arg(pystr(table), pystr(sql));
  // Both branches must leave their result in res, which the closing lines read; without a simple
  // form the branch raises, so the step stops there and does not go on with unchanged data.
  body += simple ? QStringLiteral("    else:\n") + *simple
                 : QStringLiteral("    else:\n        raise StepError(\"This step needs the Python duckdb module\")\n");
  return body + QStringLiteral("    df = res\n") + c.out_cast();
}

// Each step kind's pandas form beside its Dask form.
const QHash<StepType, StepForms>& forms() {
  // Built on the first call and shared afterwards. A step kind missing here has no form in either
  // dialect, and the way chosen for Dask says whether its rule may see rows apart from their
  // neighbours.
  static const QHash<StepType, StepForms> table{
      {StepType::DELETE_COLUMNS, {delete_columns, DaskWay::Same}},
      {StepType::RENAME_COLUMN, {rename_column, DaskWay::Same}},
      {StepType::RENAME_COLUMNS, {rename_columns, DaskWay::Same}},
      {StepType::CHANGE_COLUMN_TYPE, {change_type, DaskWay::Rows}},
      // Dask sorts on one column and keeps no order among equal keys: the worksheet's sort is stable.
      {StepType::SORT, {sort, DaskWay::Whole}},
      {StepType::RUN_FILTER, {expression, DaskWay::Own, expression}},
      {StepType::RUN_FORMULA, {expression, DaskWay::Own, expression}},
      {StepType::ONE_HOT, {known_values, DaskWay::Own, known_values_dask}},
      {StepType::CATEGORICAL_MAP, {known_values, DaskWay::Own, known_values_dask}},
      {StepType::SPLIT_COLUMN, {known_values, DaskWay::Own, known_values_dask}},
      // Groups come in key order, with the engine's aggregates of each.
      {StepType::GROUP_BY, {group_by, DaskWay::Whole}},
      {StepType::TIME_SAMPLE, {time_sample, DaskWay::Whole}},
      {StepType::UPDATE_VALUES, {update_values, DaskWay::Rows}},
      {StepType::HANDLE_MISSING, {handle_missing, DaskWay::Own, handle_missing_dask}},
      // A join keeps the left rows' order, then the right rows'; dask's merge keeps none.
      {StepType::JOIN, {join, DaskWay::Whole}},
      // User code and SQL see the whole frame, as in the worksheet.
      {StepType::RUN_CODE, {run_code, DaskWay::Whole}},
      {StepType::RUN_SNIPPET, {run_code, DaskWay::Whole}},
      {StepType::RUN_SQL, {run_sql, DaskWay::Whole}},
      {StepType::PREDICT_API,
       {predict_api, DaskWay::Refused, nullptr,
        "a prediction step posts or predicts the rows as pandas frames; choose Pandas"}},
      {StepType::NODE_PREDICT,
       {node_predict, DaskWay::Refused, nullptr,
        "the model's bridge module predicts pandas frames only; choose Pandas"}},
  };
  return table;
}

}  // namespace

QString needs_note(const Program& prog) {
  // Gathers one sentence for each need the forms recorded and joins them with a space; a program
  // that needs nothing gives an empty string. The check for the module runs only when a step needs
  // it, since it starts a Python process.
  QStringList out;
  if (!prog.needs_duckdb.isEmpty())
    out << QStringLiteral("Needs the Python module duckdb%1: %2 %3 its SQL with it (python3 -m pip install duckdb).")
               .arg(worker_has_duckdb_module() ? QString() : QStringLiteral(", which this Cloud Worker lacks"),
                    prog.needs_duckdb.join(QStringLiteral("; ")),
                    prog.needs_duckdb.size() == 1 ? QStringLiteral("runs") : QStringLiteral("run"));
  if (!prog.float_columns.isEmpty()) {
    QStringList names;
    for (const QString& n : prog.float_columns) names << QLatin1Char('\'') + n + QLatin1Char('\'');
    out << QStringLiteral(
               "Computes in floats (about 15 significant digits) what the worksheet keeps as exact decimals: %1 %2. "
               "Values with more digits, and sums and means of them, may differ from the worksheet's in the last "
               "digits.")
               .arg(prog.float_columns.size() == 1 ? QStringLiteral("the column") : QStringLiteral("the columns"),
                    names.join(QStringLiteral(", ")));
  }
  return out.join(QLatin1Char(' '));
}

QString step_body(const Step& s, const StepShape& shape, Program& prog, int number) {
  const auto it = forms().constFind(s.step_type);
  // An unlisted step kind throws NoForm without a reason, unlike the refusals that carry a text.
  if (it == forms().constEnd()) throw NoForm{};
  const Ctx c{s, shape, prog, number, prog.dialect == Dialect::Dask};
  // The way is not looked at for pandas, so the steps refused on Dask still have their form here.
  if (!c.dask) return it->pandas(c);
  switch (it->way) {
    case DaskWay::Same:
      return it->pandas(c);
    case DaskWay::Own:
      return it->dask(c);
    case DaskWay::Rows:
      // The form runs with the Dask flag set even though it writes pandas text, so a form used
      // this way must not switch to Dask calls on that flag. It also runs before the wrapper, so
      // one that throws leaves no title behind.
      return over_partitions(c, it->pandas(c));
    case DaskWay::Whole:
      return over_whole(c, it->pandas(c));
    case DaskWay::Refused:
      break;
  }
  // Only Refused leaves the switch, the other cases having returned, so refusal is read just for
  // the entries that set it.
  throw NoForm{QString::fromUtf8(it->refusal)};
}

}  // namespace tavrixworker::code_export
