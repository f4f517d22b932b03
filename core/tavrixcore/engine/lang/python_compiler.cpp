#include "tavrixcore/engine/lang/python_compiler.h"

#include <QHash>
#include <QSet>
#include <cmath>
#include <optional>

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/lang/expr_compiler.h"
#include "tavrixcore/engine/lang/formula_compiler.h"
#include "tavrixcore/engine/lang/function_catalogue.h"
#include "tavrixcore/engine/lang/python_literals.h"
#include "tavrixcore/engine/lang/python_prelude.h"
#include "tavrixcore/engine/lang/sql_params.h"

namespace tavrixcore::engine::lang {

using Kind = ExprNode::Kind;

namespace {

QString dtype_of(LangType t) {
  switch (t) {
    case LangType::Integer:
      return QStringLiteral("Int64");
    case LangType::Decimal:
      return QStringLiteral("Float64");
    case LangType::Boolean:
      return QStringLiteral("boolean");
    case LangType::Text:
      return QStringLiteral("string");
    case LangType::DateTime:
      return QStringLiteral("datetime64[ns]");
    case LangType::Timedelta:
      return QStringLiteral("timedelta64[ns]");
    default:
      return QStringLiteral("object");
  }
}

bool is_loose(LangType t) { return t == LangType::Null || t == LangType::Any; }

// One generated sub-expression: Python code of a Series over `df` and its language type.
struct PyVal {
  QString code;
  LangType type = LangType::Any;
  bool window = false;
  QVariant constant;  // a literal's value (number, text, bool)
  bool blank = false;
};

class PyGen {
 public:
  PyGen(const NodeInfoMap& info, const ColumnMetaList& columns, PyDialect dialect)
      : info_(info), columns_(columns), dialect_(dialect) {}

  PyVal gen(const ExprNodePtr& n);
  QString pred(const PyVal& v) { return QStringLiteral("_tvx_pred(%1)").arg(v.code); }
  // Dask: the whole-column inputs (dask Series or scalars over the whole frame) the per-partition code reads
  // as _tvx_w0, _tvx_w1, ...
  const QStringList& window_inputs() const { return windows_; }
  QStringList helpers() const {
    QStringList out;
    for (const auto& s : python_prelude_sections())
      if (used_.contains(s.first)) out << s.first;
    return out;
  }

 private:
  QString use(const QString& group, const QString& code) {
    used_.insert(group);
    return code;
  }
  LangType type_of(const ExprNodePtr& n) const {
    const auto it = info_.constFind(n.get());
    return it == info_.constEnd() ? LangType::Any : it->type;
  }
  PyVal literal(const QVariant& v, LangType t) const;
  PyVal typed_null(LangType t) const {
    PyVal out;
    out.type = t;
    out.code = QStringLiteral("_tvx_k(df, None, \"%1\")").arg(kind_of(t));
    return out;
  }
  PyVal numeric_operand(const PyVal& v) const {
    if (v.type != LangType::Boolean) return v;
    PyVal out = v;
    out.code = QStringLiteral("_tvx_as(%1, \"int\")").arg(v.code);
    out.type = LangType::Integer;
    return out;
  }
  PyVal as(const PyVal& v, LangType t) const {
    PyVal out = v;
    if (v.type == t) return out;
    out.code = QStringLiteral("_tvx_as(%1, \"%2\")").arg(v.code, kind_of(t));
    out.type = t;
    return out;
  }
  QString text_form(const PyVal& v) const {
    if (v.type == LangType::Text) return v.code;
    return QStringLiteral("_tvx_text(%1, \"%2\")").arg(v.code, kind_of(v.type));
  }
  QString missing(const PyVal& v) const {
    return QStringLiteral("_tvx_missing(%1, \"%2\")").arg(v.code, kind_of(v.type));
  }
  PyVal boolean(const QString& code, bool window) const {
    PyVal out;
    out.code = code;
    out.type = LangType::Boolean;
    out.window = window;
    return out;
  }

  PyVal arith(const QString& op, const PyVal& l, const PyVal& r);
  PyVal compare(const QString& op, const PyVal& l, const PyVal& r);
  PyVal compare_nodes(const QString& op, const ExprNodePtr& l, const ExprNodePtr& r) {
    return compare(op, gen(l), gen(r));
  }
  PyVal unify(const PyVal& a, const PyVal& b, PyVal* ua, PyVal* ub) const;
  PyVal call(const ExprNodePtr& n);
  // A catalogue function's form, from the section that holds it.
  PyVal function(const FuncDef& def, const QList<PyVal>& a, const std::vector<ExprNodePtr>& nodes);
  std::optional<PyVal> math_function(const QString& f, const QList<PyVal>& a);
  std::optional<PyVal> text_function(const QString& f, const QList<PyVal>& a);
  std::optional<PyVal> stats_function(const QString& f, const QList<PyVal>& a);
  std::optional<PyVal> date_function(const QString& f, const QList<PyVal>& a);
  std::optional<PyVal> logic_function(const QString& f, const QList<PyVal>& a, const std::vector<ExprNodePtr>& nodes);
  QString codes(const QList<PyVal>& a, LangType t) const;
  PyVal ufunc(const QList<PyVal>& a, const QString& fn, const QString& guard = QStringLiteral("None"));
  [[noreturn]] void no_form(const QString& what, const QString& why = {}) const {
    QString msg = QStringLiteral("%1 has no %2 form")
                      .arg(what, dialect_ == PyDialect::Dask ? QStringLiteral("Dask") : QStringLiteral("pandas"));
    if (!why.isEmpty()) msg += QStringLiteral(" (%1)").arg(why);
    throw NoPythonForm(msg.toStdString());
  }

  const NodeInfoMap& info_;
  ColumnMetaList columns_;
  PyDialect dialect_;
  QSet<QString> used_;
  QStringList windows_;

  QString window_input(const QString& dask_code) {
    windows_ << dask_code;
    return QStringLiteral("_tvx_w%1").arg(windows_.size() - 1);
  }
  PyVal dask_window(const FuncDef& def, const QList<PyVal>& a);
};

PyVal PyGen::literal(const QVariant& v, LangType t) const {
  PyVal out;
  out.type = t;
  out.constant = v;
  QString value;
  switch (t) {
    case LangType::Integer:
      value = QString::number(v.toLongLong());
      break;
    case LangType::Decimal:
      value = py_float(v.toDouble());
      break;
    case LangType::Boolean:
      value = v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
      break;
    case LangType::Text:
      value = py_str(v.toString());
      break;
    case LangType::DateTime:
      value = QStringLiteral("pd.Timestamp(%1)").arg(py_str(v.toString()));
      break;
    default:
      value = QStringLiteral("None");
  }
  out.code = QStringLiteral("_tvx_k(df, %1, \"%2\")").arg(value, kind_of(t));
  return out;
}

PyVal PyGen::gen(const ExprNodePtr& n) {
  switch (n->kind) {
    case Kind::Number: {
      const bool is_int = n->value.typeId() == QMetaType::LongLong;
      return literal(n->value, is_int ? LangType::Integer : LangType::Decimal);
    }
    case Kind::String: {
      const auto it = info_.constFind(n.get());
      if (it != info_.constEnd() && it->literal.isValid()) {
        PyVal v = literal(it->literal, it->type);
        v.constant = n->text;
        return v;
      }
      return literal(n->text, LangType::Text);
    }
    case Kind::Bool:
      return literal(n->value, LangType::Boolean);
    case Kind::Blank: {
      PyVal v = typed_null(LangType::Null);
      v.blank = true;
      return v;
    }
    case Kind::Column: {
      const int i = find_column(columns_, n->text);
      const LangType t = i < 0 ? LangType::Any : columns_[i].lang_type();
      PyVal v;
      v.type = t;
      v.code = QStringLiteral("_tvx_col(df, %1, \"%2\")").arg(py_str(n->text), kind_of(t));
      return v;
    }
    case Kind::Negate: {
      const PyVal inner = gen(n->kids[0]);
      if (inner.type == LangType::Null) return typed_null(LangType::Integer);
      const PyVal x = numeric_operand(inner);
      PyVal out;
      out.code = QStringLiteral("(-%1)").arg(x.code);
      out.type = inner.type == LangType::Decimal ? LangType::Decimal : LangType::Integer;
      if (is_loose(inner.type)) out.type = inner.type;
      out.window = inner.window;
      return out;
    }
    case Kind::Not: {
      const PyVal inner = gen(n->kids[0]);
      return boolean(QStringLiteral("(~%1)").arg(pred(inner)), inner.window);
    }
    case Kind::And:
    case Kind::Or: {
      const PyVal l = gen(n->kids[0]);
      const PyVal r = gen(n->kids[1]);
      return boolean(QStringLiteral("(%1 %2 %3)").arg(pred(l), n->kind == Kind::And ? "&" : "|", pred(r)),
                     l.window || r.window);
    }
    case Kind::Arith:
      return arith(n->text, gen(n->kids[0]), gen(n->kids[1]));
    case Kind::Compare: {
      if (n->kids[1]->kind != Kind::List) return compare_nodes(n->text, n->kids[0], n->kids[1]);
      const PyVal l = gen(n->kids[0]);
      QStringList any;
      for (const auto& k : n->kids[1]->kids) {
        if (k->kind == Kind::Blank)
          any << missing(l);
        else
          any << compare("==", l, gen(k)).code;
      }
      const QString eq =
          any.isEmpty() ? QStringLiteral("_tvx_k(df, False, \"bool\").astype(bool)") : "(" + any.join(" | ") + ")";
      return boolean(n->text == "==" ? eq : QStringLiteral("(~%1)").arg(eq), l.window);
    }
    case Kind::Method: {
      const PyVal l = gen(n->kids[0]);
      const PyVal arg = gen(n->kids[1]);
      const QString test = n->text == "contains" ? QStringLiteral("p in s") : QStringLiteral("s.%1(p)").arg(n->text);
      return boolean(QStringLiteral("_tvx_pred(_tvx_rows(lambda s, p: %1, \"bool\", %2, %3))")
                         .arg(test, text_form(l), text_form(arg)),
                     l.window || arg.window);
    }
    case Kind::Call:
      return call(n);
    case Kind::List:
    case Kind::Placeholder:
      break;
  }
  no_form(QStringLiteral("this expression"));
}

PyVal PyGen::arith(const QString& op, const PyVal& l, const PyVal& r) {
  PyVal out;
  out.window = l.window || r.window;
  if (op == "+" && (l.type == LangType::Text || r.type == LangType::Text)) {
    out.type = LangType::Text;
    out.code = QStringLiteral("(%1 + %2)").arg(text_form(l), text_form(r));
    return out;
  }
  if (l.type == LangType::DateTime || r.type == LangType::DateTime) {  // the type check allows only a - b
    out.type = LangType::Timedelta;
    out.code = QStringLiteral("(%1 - %2)").arg(l.code, r.code);
    return out;
  }
  if (l.type == LangType::Null || r.type == LangType::Null) {
    auto null_for = [&](const PyVal& other) {
      const bool dbl = other.type == LangType::Decimal || other.type == LangType::Null;
      return typed_null(other.type == LangType::Any ? LangType::Any : dbl ? LangType::Decimal : LangType::Integer);
    };
    const PyVal nl = l.type == LangType::Null ? null_for(r) : l;
    const PyVal nr = r.type == LangType::Null ? null_for(l) : r;
    PyVal res = arith(op, nl, nr);
    res.window = out.window;
    return res;
  }
  const PyVal a = numeric_operand(l);
  const PyVal b = numeric_operand(r);
  const bool both_int = a.type == LangType::Integer && b.type == LangType::Integer;
  out.type = both_int ? LangType::Integer : LangType::Decimal;
  if (is_loose(l.type) || is_loose(r.type)) out.type = LangType::Any;
  const QString ints = both_int ? QStringLiteral("True") : QStringLiteral("False");
  if (op == "+" || op == "-" || op == "*") {
    out.code = QStringLiteral("(%1 %2 %3)").arg(a.code, op, b.code);
  } else if (op == "/") {
    out.type = LangType::Decimal;
    out.code = use("_tvx_arith", QStringLiteral("_tvx_div(%1, %2)").arg(a.code, b.code));
  } else if (op == "//") {
    out.code = use("_tvx_arith", QStringLiteral("_tvx_floordiv(%1, %2, %3)").arg(a.code, b.code, ints));
  } else if (op == "%") {
    out.code = use("_tvx_arith", QStringLiteral("_tvx_mod(%1, %2, %3)").arg(a.code, b.code, ints));
  } else {
    out.type = LangType::Decimal;
    out.code = use("_tvx_arith", QStringLiteral("_tvx_pow(%1, %2)").arg(a.code, b.code));
  }
  return out;
}

PyVal PyGen::compare(const QString& op, const PyVal& l, const PyVal& r) {
  const bool window = l.window || r.window;
  if (l.blank || r.blank) {
    const PyVal& other = l.blank ? r : l;
    const QString m = other.blank ? QStringLiteral("_tvx_k(df, True, \"bool\").astype(bool)") : missing(other);
    return boolean(op == "==" ? m : QStringLiteral("(~%1)").arg(m), window);
  }
  PyVal a = l, b = r;
  if (!(is_loose(l.type) || is_loose(r.type) || l.type == r.type)) {
    // numbers and booleans: any fraction compares as a float, booleans as 0/1
    const bool dbl = l.type == LangType::Decimal || r.type == LangType::Decimal;
    a = as(l, dbl ? LangType::Decimal : LangType::Integer);
    b = as(r, dbl ? LangType::Decimal : LangType::Integer);
  }
  return boolean(QStringLiteral("_tvx_cmp(%1, %2, \"%3\")").arg(a.code, b.code, op), window);
}

PyVal PyGen::unify(const PyVal& a, const PyVal& b, PyVal* ua, PyVal* ub) const {
  *ua = a;
  *ub = b;
  LangType t = a.type;
  if (a.type == b.type || b.type == LangType::Null) {
    t = a.type;
  } else if (a.type == LangType::Null) {
    t = b.type;
  } else if (is_numeric(a.type) && is_numeric(b.type)) {
    t = LangType::Decimal;
  } else {
    t = LangType::Text;
  }
  if (t != LangType::Null) {
    if (ua->type != t) *ua = ua->type == LangType::Null ? typed_null(t) : as(*ua, t);
    if (ub->type != t) *ub = ub->type == LangType::Null ? typed_null(t) : as(*ub, t);
  }
  PyVal out;
  out.type = t;
  out.window = a.window || b.window;
  return out;
}

PyVal PyGen::call(const ExprNodePtr& n) {
  const QString name = n->text.toUpper();
  if (name.startsWith(QLatin1String("UDF_")))
    throw NoPythonForm(
        QStringLiteral("the user-defined function %1 runs in the application's Python session and has no form in "
                       "exported code")
            .arg(n->text)
            .toStdString());
  const FuncDef* def = FunctionCatalogue::find(name);
  if (!def) no_form(QStringLiteral("the function %1").arg(n->text));
  static const QStringList dask_orderless = {"COL_MEDIAN", "RANK", "PERCENT_RANK"};
  if (def->column_function && dialect_ == PyDialect::Dask && dask_orderless.contains(def->name))
    no_form(QStringLiteral("the function %1").arg(def->name), QStringLiteral("it needs the whole column sorted"));
  QList<PyVal> args;
  if (!def->build_nodes) {
    static const QHash<QString, LangType> first_types = {{"Integer", LangType::Integer},
                                                         {"Decimal", LangType::Decimal},
                                                         {"Text", LangType::Text},
                                                         {"DateTime", LangType::DateTime},
                                                         {"Boolean", LangType::Boolean}};
    for (size_t i = 0; i < n->kids.size(); ++i) {
      const FuncParam& p = def->params[qMin(int(i), int(def->params.size()) - 1)];
      PyVal a = gen(n->kids[i]);
      if (a.type == LangType::Null) {  // an empty argument takes the parameter's first type, as in SQL
        const QString first = p.types.section(", ", 0, 0);
        if (first_types.contains(first)) {
          const bool blank = a.blank;
          a = typed_null(first_types.value(first));
          a.blank = blank;
        }
      }
      args << a;
    }
  }
  PyVal out =
      def->column_function && dialect_ == PyDialect::Dask ? dask_window(*def, args) : function(*def, args, n->kids);
  for (const auto& a : args) out.window = out.window || a.window;
  if (def->column_function) out.window = true;
  return out;
}

// The catalogue functions' forms, section by section.
PyVal py_val(const QString& code, LangType t) { return PyVal{code, t}; }

bool all_int(const QList<PyVal>& a) {
  for (const auto& x : a)
    if (x.type == LangType::Decimal) return false;
  return true;
}

PyVal rows_of(const QString& fn, LangType t, const QStringList& args) {
  return py_val(QStringLiteral("_tvx_rows(%1, \"%2\", %3)").arg(fn, kind_of(t), args.join(", ")), t);
}

QStringList text_args(const QList<PyVal>& a) {
  QStringList out;
  for (const auto& x : a) out << x.code;
  return out;
}

qint64 const_int(const QList<PyVal>& a, int i, qint64 fallback) {
  return i < a.size() ? a[i].constant.toLongLong() : fallback;
}

QString unit(const QList<PyVal>& a, int i) {
  QString u = a[i].constant.toString().trimmed().toLower();
  if (u.endsWith('s')) u.chop(1);
  return u;
}

const QString M = QStringLiteral("_tvx_math"), T = QStringLiteral("_tvx_text_fns"), S = QStringLiteral("_tvx_stats"),
              D = QStringLiteral("_tvx_dates");

QString PyGen::codes(const QList<PyVal>& a, LangType t) const {
  QStringList out;
  for (const auto& x : a) out << (t == LangType::Any ? x.code : as(x, t).code);
  return out.join(", ");
}

PyVal PyGen::ufunc(const QList<PyVal>& a, const QString& fn, const QString& guard) {
  QStringList xs;
  for (const auto& x : a) xs << x.code;
  return py_val(use("_tvx_math", QStringLiteral("_tvx_ufunc(%1, %2, %3)").arg(fn, guard, xs.join(", "))),
                LangType::Decimal);
}

PyVal PyGen::function(const FuncDef& def, const QList<PyVal>& a, const std::vector<ExprNodePtr>& nodes) {
  const QString& f = def.name;
  for (auto section : {&PyGen::math_function, &PyGen::text_function, &PyGen::stats_function, &PyGen::date_function})
    if (auto v = (this->*section)(f, a)) return *v;
  if (auto v = logic_function(f, a, nodes)) return *v;
  no_form(QStringLiteral("the function %1").arg(f));
}

std::optional<PyVal> PyGen::math_function(const QString& f, const QList<PyVal>& a) {
  if (f == "ADD" || f == "MULTIPLY") {
    PyVal acc = a[0];
    for (int i = 1; i < a.size(); ++i) acc = arith(f == "ADD" ? "+" : "*", acc, a[i]);
    return acc;
  }
  static const QHash<QString, QString> binary = {{"SUBTRACT", "-"}, {"DIVIDE", "/"}, {"MOD", "%"}, {"POWER", "**"}};
  if (binary.contains(f)) return arith(binary.value(f), a[0], a[1]);
  if (f == "ABS")
    return py_val(QStringLiteral("%1.abs()").arg(a[0].code),
                  a[0].type == LangType::Integer ? LangType::Integer : LangType::Decimal);
  if (f == "ROUND") {
    const bool ints = a[0].type == LangType::Integer;
    return py_val(
        use(M, QStringLiteral("_tvx_round(%1, %2, %3)")
                   .arg(a[0].code, a.size() > 1 ? a[1].code : QStringLiteral("None"), ints ? "True" : "False")),
        ints ? LangType::Integer : LangType::Decimal);
  }
  if (f == "FLOOR" || f == "CEIL" || f == "TRUNC") {
    if (a[0].type == LangType::Integer) return a[0];
    return ufunc(a, f == "FLOOR" ? "np.floor" : f == "CEIL" ? "np.ceil" : "np.trunc");
  }
  if (f == "SIGN") return py_val(use(M, QStringLiteral("_tvx_sign(%1)").arg(a[0].code)), LangType::Integer);
  static const QHash<QString, QPair<QString, QString>> unary = {
      {"SQRT", {"np.sqrt", "lambda x: x >= 0"}},
      {"EXP", {"np.exp", "None"}},
      {"LN", {"np.log", "lambda x: x > 0"}},
      {"LOG10", {"np.log10", "lambda x: x > 0"}},
      {"SIN", {"np.sin", "None"}},
      {"COS", {"np.cos", "None"}},
      {"TAN", {"np.tan", "None"}},
      {"ASIN", {"np.arcsin", "lambda x: (x >= -1) & (x <= 1)"}},
      {"ACOS", {"np.arccos", "lambda x: (x >= -1) & (x <= 1)"}},
      {"ATAN", {"np.arctan", "None"}}};
  if (unary.contains(f)) return ufunc(a, unary.value(f).first, unary.value(f).second);
  if (f == "LOG") return ufunc(a, "lambda x, b: np.log(x) / np.log(b)", "lambda x, b: (x > 0) & (b > 0) & (b != 1)");
  if (f == "ATAN2") return ufunc(a, "np.arctan2");
  if (f == "PI") return py_val(QStringLiteral("_tvx_k(df, np.pi, \"float\")"), LangType::Decimal);
  if (f == "CLIP") {
    const LangType t = all_int(a) ? LangType::Integer : LangType::Decimal;
    return py_val(use(M, QStringLiteral("_tvx_clip(%1, %2, %3, \"%4\")")
                             .arg(a[0].code, a.size() > 1 ? a[1].code : QStringLiteral("None"),
                                  a.size() > 2 ? a[2].code : QStringLiteral("None"), kind_of(t))),
                  t);
  }
  return std::nullopt;
}

std::optional<PyVal> PyGen::text_function(const QString& f, const QList<PyVal>& a) {
  if (f == "APPEND") {
    QStringList parts;
    for (const auto& x : a) parts << QStringLiteral("%1.fillna(\"\")").arg(text_form(x));
    return py_val("(" + parts.join(" + ") + ")", LangType::Text);
  }
  static const QHash<QString, QString> text_rows = {{"LEFT", "_tvx_left"},       {"RIGHT", "_tvx_right"},
                                                    {"MID", "_tvx_mid"},         {"PROPER", "_tvx_proper"},
                                                    {"REPLACE", "_tvx_replace"}, {"SPLIT_PART", "_tvx_split_part"},
                                                    {"REPEAT", "_tvx_repeat"}};
  if (text_rows.contains(f)) return rows_of(use(T, text_rows.value(f)), LangType::Text, text_args(a));
  if (f == "LEN") return rows_of("len", LangType::Integer, text_args(a));
  if (f == "UPPER" || f == "LOWER")
    return py_val(use(T, QStringLiteral("_tvx_case(%1, %2)").arg(a[0].code, f == "UPPER" ? "True" : "False")),
                  LangType::Text);
  if (f == "TRIM" || f == "LTRIM" || f == "RTRIM") {
    const QString m = f == "TRIM" ? "strip" : f == "LTRIM" ? "lstrip" : "rstrip";
    return py_val(QStringLiteral("%1.str.%2(\" \")").arg(a[0].code, m), LangType::Text);
  }
  if (f == "FIND") return rows_of("lambda s, sub: s.find(sub) + 1", LangType::Integer, text_args(a));
  if (f == "CONTAINS") return rows_of("lambda s, sub: sub in s", LangType::Boolean, text_args(a));
  if (f == "STARTSWITH") return rows_of("lambda s, p: s.startswith(p)", LangType::Boolean, text_args(a));
  if (f == "ENDSWITH") return rows_of("lambda s, p: s.endswith(p)", LangType::Boolean, text_args(a));
  if (f == "PAD_LEFT") {
    QStringList args = text_args(a);
    if (args.size() < 3) args << QStringLiteral("_tvx_k(df, \" \", \"text\")");
    return py_val(use(T, QStringLiteral("_tvx_rows_na(_tvx_pad_left, \"text\", %1)").arg(args.join(", "))),
                  LangType::Text);
  }
  if (f == "TEXT") return py_val(text_form(a[0]), LangType::Text);
  if (f == "NUMBER") return rows_of(use(T, "_tvx_number"), LangType::Decimal, text_args(a));
  return std::nullopt;
}

std::optional<PyVal> PyGen::stats_function(const QString& f, const QList<PyVal>& a) {
  if (f == "ROW_SUM") {
    const LangType t = all_int(a) ? LangType::Integer : LangType::Decimal;
    return py_val(use(S, QStringLiteral("_tvx_row_sum(\"%1\", %2)").arg(kind_of(t), codes(a, LangType::Any))), t);
  }
  static const QHash<QString, QString> row_stats = {
      {"ROW_MEAN", "np.nanmean"}, {"ROW_MIN", "np.nanmin"}, {"ROW_MAX", "np.nanmax"}, {"ROW_MEDIAN", "np.nanmedian"}};
  if (row_stats.contains(f)) {
    const LangType t = (f == "ROW_MIN" || f == "ROW_MAX") && all_int(a) ? LangType::Integer : LangType::Decimal;
    return py_val(use(S, QStringLiteral("_tvx_row_stat(%1, \"%2\", %3)")
                             .arg(row_stats.value(f), kind_of(t), codes(a, LangType::Any))),
                  t);
  }
  if (f == "ROW_COUNT")
    return py_val(use(S, QStringLiteral("_tvx_row_count(%1)").arg(codes(a, LangType::Any))), LangType::Integer);
  static const QHash<QString, QString> col_stats = {
      {"COL_SUM", "sum"}, {"COL_MEAN", "mean"}, {"COL_MEDIAN", "median"}, {"COL_MIN", "min"},
      {"COL_MAX", "max"}, {"COL_STD", "std"},   {"COL_COUNT", "count"}};
  if (col_stats.contains(f)) {
    const QString stat = col_stats.value(f);
    const bool keep = stat == "sum" || stat == "min" || stat == "max";
    const LangType t = stat == "count"                          ? LangType::Integer
                       : keep && a[0].type == LangType::Integer ? LangType::Integer
                                                                : LangType::Decimal;
    return py_val(use(S, QStringLiteral("_tvx_col_stat(%1, \"%2\", \"%3\")").arg(a[0].code, stat, kind_of(t))), t);
  }
  if (f == "ZSCORE") return py_val(use(S, QStringLiteral("_tvx_zscore(%1)").arg(a[0].code)), LangType::Decimal);
  if (f == "RANK") {
    const bool asc = a.size() < 2 || a[1].constant.toBool();
    return py_val(use(S, QStringLiteral("_tvx_rank(%1, %2)").arg(a[0].code, asc ? "True" : "False")),
                  LangType::Integer);
  }
  if (f == "PERCENT_RANK")
    return py_val(use(S, QStringLiteral("_tvx_percent_rank(%1)").arg(a[0].code)), LangType::Decimal);
  if (f == "CUMSUM") {
    const LangType t = a[0].type == LangType::Integer ? LangType::Integer : LangType::Decimal;
    return py_val(use(S, QStringLiteral("_tvx_cumsum(%1, \"%2\")").arg(a[0].code, kind_of(t))), t);
  }
  if (f == "PCT_CHANGE") return py_val(use(S, QStringLiteral("_tvx_pct_change(%1)").arg(a[0].code)), LangType::Decimal);
  if (f == "LAG" || f == "LEAD") {
    const qint64 k = const_int(a, 1, 1);
    return py_val(QStringLiteral("%1.shift(%2)").arg(a[0].code).arg(f == "LAG" ? k : -k), a[0].type);
  }
  if (f == "ROLLING_MEAN")
    return py_val(use(S, QStringLiteral("_tvx_rolling_mean(%1, %2)").arg(a[0].code).arg(const_int(a, 1, 1))),
                  LangType::Decimal);
  return std::nullopt;
}

std::optional<PyVal> PyGen::date_function(const QString& f, const QList<PyVal>& a) {
  if (f == "NOW" || f == "TODAY") {  // one clock reading for the whole frame, every partition included
    QString now = f == "NOW" ? QStringLiteral("pd.Timestamp.now().floor(\"ms\")")
                             : QStringLiteral("pd.Timestamp.now().normalize()");
    if (dialect_ == PyDialect::Dask) now = window_input(now);
    return py_val(QStringLiteral("_tvx_k(df, %1, \"datetime\")").arg(now), LangType::DateTime);
  }
  static const QHash<QString, QString> parts = {{"YEAR", "year"},       {"MONTH", "month"},   {"DAY", "day"},
                                                {"HOUR", "hour"},       {"MINUTE", "minute"}, {"SECOND", "second"},
                                                {"WEEKDAY", "weekday"}, {"WEEK", "week"},     {"QUARTER", "quarter"}};
  if (parts.contains(f))
    return py_val(use(D, QStringLiteral("_tvx_part(%1, \"%2\")").arg(a[0].code, parts.value(f))), LangType::Integer);
  if (f == "DATE") return rows_of(use(D, "_tvx_date"), LangType::DateTime, text_args(a));
  if (f == "TO_DATE") {
    if (a.size() > 1) return rows_of(use(D, "_tvx_strptime"), LangType::DateTime, text_args(a));
    return rows_of(use(D, "_tvx_to_date_any"), LangType::DateTime, text_args(a));
  }
  if (f == "DATE_FORMAT") return rows_of("lambda d, fmt: pd.Timestamp(d).strftime(fmt)", LangType::Text, text_args(a));
  if (f == "DATE_ADD")
    return py_val(use(D, QStringLiteral("_tvx_date_add(%1, %2, \"%3\")").arg(a[0].code, a[1].code, unit(a, 2))),
                  LangType::DateTime);
  if (f == "DATE_DIFF")
    return py_val(use(D, QStringLiteral("_tvx_date_diff(\"%1\", %2, %3)").arg(unit(a, 0), a[1].code, a[2].code)),
                  LangType::Integer);
  if (f == "START_OF")
    return py_val(use(D, QStringLiteral("_tvx_start_of(%1, \"%2\")").arg(a[0].code, unit(a, 1))), LangType::DateTime);
  return std::nullopt;
}

std::optional<PyVal> PyGen::logic_function(const QString& f, const QList<PyVal>& a,
                                           const std::vector<ExprNodePtr>& nodes) {
  if (f == "IF") {
    PyVal t, e;
    PyVal out = unify(a[1], a[2], &t, &e);
    out.code = QStringLiteral("%1.where(%2, %3)").arg(t.code, pred(a[0]), e.code);
    return out;
  }
  if (f == "AND" || f == "OR") {
    QStringList p;
    for (const auto& x : a) p << pred(x);
    return boolean("(" + p.join(f == "AND" ? " & " : " | ") + ")", false);
  }
  if (f == "NOT") return boolean(QStringLiteral("(~%1)").arg(pred(a[0])), false);
  if (f == "ISBLANK") return boolean(missing(a[0]), false);
  if (f == "IFBLANK") {
    PyVal v, r;
    PyVal out = unify(a[0], a[1], &v, &r);
    out.code = QStringLiteral("%1.mask(%2, %3)").arg(v.code, missing(a[0]), r.code);
    return out;
  }
  if (f == "EQUAL") return compare_nodes("==", nodes[0], nodes[1]);
  if (f == "GREATER") return compare_nodes(">", nodes[0], nodes[1]);
  if (f == "LESS") return compare_nodes("<", nodes[0], nodes[1]);
  if (f == "BETWEEN") {
    const PyVal lo = compare_nodes(">=", nodes[0], nodes[1]);
    const PyVal hi = compare_nodes("<=", nodes[0], nodes[2]);
    return boolean(QStringLiteral("(%1 & %2)").arg(lo.code, hi.code), lo.window || hi.window);
  }
  if (f == "IN") {
    QStringList p;
    bool window = false;
    for (size_t i = 1; i < nodes.size(); ++i) {
      const PyVal e = compare_nodes("==", nodes[0], nodes[i]);
      p << e.code;
      window = window || e.window;
    }
    return boolean("(" + p.join(" | ") + ")", window);
  }
  return std::nullopt;
}

// A column function for Dask: its argument (row-wise, per partition) becomes a dask Series over the whole
// frame, reduced or shifted there; the per-partition code reads the outcome.
PyVal PyGen::dask_window(const FuncDef& def, const QList<PyVal>& a) {
  use("_tvx_stats", {});
  use("_tvx_dask", {});
  const QString& f = def.name;
  const PyVal& x = a[0];
  const bool ints = x.type == LangType::Integer;
  auto series = [&](const QString& fn, const QString& meta) {
    return QStringLiteral("df.map_partitions(lambda df: %1(%2), meta=(None, \"%3\"))").arg(fn, x.code, meta);
  };
  const QString floats = series("_tvx_float_series", "float64");
  auto val = [](const QString& code, LangType t) {
    PyVal v;
    v.code = code;
    v.type = t;
    v.window = true;
    return v;
  };
  if (f == "COL_SUM" && ints) {
    const QString s = window_input(series("_tvx_int_filled", "int64") + ".sum()");
    const QString c = window_input(floats + ".count()");
    return val(QStringLiteral("_tvx_k(df, int(%1) if %2 else None, \"int\")").arg(s, c), LangType::Integer);
  }
  if (f == "COL_SUM") {
    const QString s = window_input(floats + ".sum()");
    const QString c = window_input(floats + ".count()");
    return val(QStringLiteral("_tvx_k(df, float(%1) if %2 else None, \"float\")").arg(s, c), LangType::Decimal);
  }
  if (f == "COL_MIN" || f == "COL_MAX") {
    const QString w = window_input(floats + (f == "COL_MIN" ? ".min()" : ".max()"));
    if (ints)
      return val(QStringLiteral("_tvx_k(df, None if %1 != %1 else int(%1), \"int\")").arg(w), LangType::Integer);
    return val(QStringLiteral("_tvx_k(df, float(%1), \"float\")").arg(w), LangType::Decimal);
  }
  if (f == "COL_MEAN" || f == "COL_STD") {
    const QString w = window_input(floats + (f == "COL_MEAN" ? ".mean()" : ".std(ddof=1)"));
    return val(QStringLiteral("_tvx_k(df, float(%1), \"float\")").arg(w), LangType::Decimal);
  }
  if (f == "COL_COUNT") {
    const QString w = window_input(series("_tvx_notna", "bool") + ".sum()");
    return val(QStringLiteral("_tvx_k(df, int(%1), \"int\")").arg(w), LangType::Integer);
  }
  if (f == "ZSCORE") {
    const QString m = window_input(floats + ".mean()");
    const QString sd = window_input(floats + ".std(ddof=1)");
    return val(QStringLiteral("_tvx_zscore_with(%1, %2, %3)").arg(x.code, m, sd), LangType::Decimal);
  }
  if (f == "CUMSUM") {
    const QString w = window_input((ints ? series("_tvx_int_filled", "int64") : floats + ".fillna(0)") + ".cumsum()");
    return val(QStringLiteral("_tvx_cumsum_with(%1, %2, \"%3\")").arg(x.code, w, ints ? "int" : "float"),
               ints ? LangType::Integer : LangType::Decimal);
  }
  if (f == "PCT_CHANGE") {
    const QString w = window_input(floats + ".shift(1)");
    return val(QStringLiteral("_tvx_pct_change_with(%1, %2)").arg(x.code, w), LangType::Decimal);
  }
  if (f == "LAG" || f == "LEAD") {
    const qint64 k = a.size() > 1 ? a[1].constant.toLongLong() : 1;
    const QString w =
        window_input(series("_tvx_objects", "object") + QStringLiteral(".shift(%1)").arg(f == "LAG" ? k : -k));
    return val(QStringLiteral("_tvx_series(%1.to_numpy(), \"%2\", df.index)").arg(w, kind_of(x.type)), x.type);
  }
  if (f == "ROLLING_MEAN") {
    const qint64 k = a.size() > 1 ? a[1].constant.toLongLong() : 1;
    const QString w = window_input(floats + QStringLiteral(".rolling(%1, min_periods=%1).mean()").arg(k));
    return val(QStringLiteral("_tvx_from_floats(%1.to_numpy(), df.index)").arg(w), LangType::Decimal);
  }
  no_form(QStringLiteral("the function %1").arg(f));
}

// Runs the SQL compiler's type check over the parse, recording each node's type; UDF calls pass as Any.
template <typename Compile>
NodeInfoMap type_check(ExprCompiler& c, const ExprNodePtr& root, Compile compile) {
  NodeInfoMap info;
  c.record_into(&info);
  UdfHookScope udf([](const QString&, const QList<CompiledExpr>&, SqlParams&) {
    CompiledExpr e;
    e.sql = QStringLiteral("NULL");
    e.type = LangType::Any;
    return e;
  });
  compile(root);
  c.record_into(nullptr);
  return info;
}

PyExpr finish(PyGen& g, const QString& code, LangType type, PyDialect d) {
  PyExpr out;
  out.helpers = g.helpers();
  if (d == PyDialect::Dask) {
    QStringList params = {QStringLiteral("df")};
    for (int i = 0; i < g.window_inputs().size(); ++i) params << QStringLiteral("_tvx_w%1").arg(i);
    QStringList args = {QStringLiteral("lambda %1: %2").arg(params.join(", "), code)};
    args << g.window_inputs();
    out.code = QStringLiteral("df.map_partitions(%1, meta=(None, \"%2\"))").arg(args.join(", "), dtype_of(type));
  } else
    out.code = code;
  return out;
}

}  // namespace

PyExpr PythonCompiler::filter(const QString& expression, const ColumnMetaList& columns, PyDialect d) {
  if (expression.trimmed().isEmpty()) throw FilterError("SyntaxError", QStringLiteral("Empty filter expression"), 0);
  SqlParams params;
  ExprCompiler c(ExprCompiler::Mode::Filter, columns, params);
  const ExprNodePtr root = c.parse(expression);
  const NodeInfoMap info = type_check(c, root, [&](const ExprNodePtr& n) { c.where_predicate(n); });
  PyGen g(info, columns, d);
  const PyVal v = g.gen(root);
  return finish(g, g.pred(v), LangType::Boolean, d);
}

PyExpr PythonCompiler::formula(const QString& formula, const ColumnMetaList& columns, PyDialect d) {
  if (formula.trimmed().isEmpty()) throw FormulaError("SyntaxError", QStringLiteral("Empty formula"), 0);
  SqlParams params;
  ExprCompiler c(ExprCompiler::Mode::Formula, columns, params);
  const ExprNodePtr root = c.parse(formula);
  const NodeInfoMap info = type_check(c, root, [&](const ExprNodePtr& n) { c.compile(n); });
  PyGen g(info, columns, d);
  const PyVal v = g.gen(root);
  return finish(g, v.code, v.type, d);
}

QString PythonCompiler::prelude(const QStringList& helpers) {
  QString out;
  for (const auto& s : python_prelude_sections())
    if (s.first == "base" || helpers.contains(s.first)) out += s.second + QLatin1Char('\n');
  return out;
}

}  // namespace tavrixcore::engine::lang
