/*
 * Walks the type-checked parse from the root, each gen call returning a PyVal whose code the
 * parent splices into its own. Types settle which casts are written; the work on the data is left
 * to the _tvx_ runtime helpers, which get a type as its kind_of name. Along the way use collects
 * prelude groups and window_input collects whole-column Dask inputs, so helpers and window_inputs
 * are complete only after the root has been generated. Both only grow, so an instance serves one
 * expression.
 */
#include "tavrixcore/engine/lang/python_gen.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>

#include "tavrixcore/engine/lang/function_catalogue.h"
#include "tavrixcore/engine/lang/python_literals.h"
#include "tavrixcore/engine/lang/python_prelude.h"

namespace tavrixcore::engine::lang {

using Kind = ExprNode::Kind;

namespace {

bool is_loose(LangType t) { return t == LangType::Null || t == LangType::Any; }

}  // namespace

QStringList PyGen::helpers() const {
  QStringList out;
  for (const auto& s : python_prelude_sections())
    if (used_.contains(s.first)) out << s.first;
  return out;
}

// The kind goes with the None so that the null matches the operands it meets. The blank and window
// flags start out false, and a caller that needs them sets them again.
PyVal PyGen::typed_null(LangType t) const {
  PyVal out;
  out.type = t;
  out.code = QStringLiteral("_tvx_k(df, None, \"%1\")").arg(kind_of(t));
  return out;
}

// A boolean becomes an int before arithmetic, so a boolean plus an Integer is typed Integer. Other
// types pass through untouched.
PyVal PyGen::numeric_operand(const PyVal& v) const {
  if (v.type != LangType::Boolean) return v;
  PyVal out = v;
  out.code = QStringLiteral("_tvx_as(%1, \"int\")").arg(v.code);
  out.type = LangType::Integer;
  return out;
}

// Only code and type change. The constant and the flags are carried over, so a cast literal still
// offers its original value.
PyVal PyGen::as(const PyVal& v, LangType t) const {
  PyVal out = v;
  if (v.type == t) return out;
  out.code = QStringLiteral("_tvx_as(%1, \"%2\")").arg(v.code, kind_of(t));
  out.type = t;
  return out;
}

QString PyGen::text_form(const PyVal& v) const {
  if (v.type == LangType::Text) return v.code;
  return QStringLiteral("_tvx_text(%1, \"%2\")").arg(v.code, kind_of(v.type));
}

QString PyGen::missing(const PyVal& v) const {
  return QStringLiteral("_tvx_missing(%1, \"%2\")").arg(v.code, kind_of(v.type));
}

PyVal PyGen::boolean(const QString& code, bool window) const {
  PyVal out;
  out.code = code;
  out.type = LangType::Boolean;
  out.window = window;
  return out;
}

// Builds messages such as "the function RANK has no Dask form (it needs the whole column sorted)"
// and always throws.
void PyGen::no_form(const QString& what, const QString& why) const {
  QString msg = QStringLiteral("%1 has no %2 form")
                    .arg(what, dialect_ == PyDialect::Dask ? QStringLiteral("Dask") : QStringLiteral("pandas"));
  if (!why.isEmpty()) msg += QStringLiteral(" (%1)").arg(why);
  throw NoPythonForm(msg.toStdString());
}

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
    // Null, Any and Timedelta have no literal spelling here and become a None of their kind.
    default:
      value = QStringLiteral("None");
  }
  out.code = QStringLiteral("_tvx_k(df, %1, \"%2\")").arg(value, kind_of(t));
  return out;
}

// Child nodes go through here and not straight to _gen, or exact would miss the type check's
// answer. A node that was not recorded is not exact.
PyVal PyGen::gen(const ExprNodePtr& n) {
  PyVal v = _gen(n);
  const auto it = info_.constFind(n.get());
  v.exact = it != info_.constEnd() && it->exact;
  return v;
}

PyVal PyGen::_gen(const ExprNodePtr& n) {
  switch (n->kind) {
    case Kind::Number: {
      const bool is_int = n->value.typeId() == QMetaType::LongLong;
      PyVal v = literal(n->value, is_int ? LangType::Integer : LangType::Decimal);
      // A fraction is written as its own text, the same float, so that an exact form can read its digits (the
      // parser folds a leading minus into the value, not into the text).
      static const QRegularExpression python_float(QStringLiteral("^[0-9]*\\.?[0-9]*([eE][+-]?[0-9]+)?$"));
      // Text 0.10 with the value -0.1 is written -0.10, where py_float would give
      // -0.10000000000000001. signbit also keeps the sign of a negative zero. Text that the
      // pattern rejects keeps the py_float code.
      if (!is_int && python_float.match(n->text).hasMatch())
        v.code = QStringLiteral("_tvx_k(df, %1%2, \"float\")")
                     .arg(std::signbit(n->value.toDouble()) ? QStringLiteral("-") : QString(), n->text);
      return v;
    }
    case Kind::String: {
      const auto it = info_.constFind(n.get());
      // If the type check recorded a converted literal for this text, the code uses that value and
      // type, while constant keeps the text as written.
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
      // Sets BLANK apart from other nulls, so that compare turns it into a test for missing
      // values.
      v.blank = true;
      return v;
    }
    case Kind::Column: {
      const int i = find_column(columns_, n->text);
      // A column absent from the metadata is typed Any here, not rejected.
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
      // Null has already returned, so this keeps Any, which the line above would have called
      // Integer.
      if (is_loose(inner.type)) out.type = inner.type;
      out.window = inner.window;
      return out;
    }
    case Kind::Not: {
      const PyVal inner = gen(n->kids[0]);
      // pred leaves no nulls, so ~ here and & and | below work on plain True and False, not on
      // pandas' three-valued logic.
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
      // C++ leaves the order of the two gen calls open. Window inputs may be numbered either way,
      // but each operand's code names its own.
      return arith(n->text, gen(n->kids[0]), gen(n->kids[1]));
    case Kind::Compare:
      if (n->kids[1]->kind != Kind::List) return compare_nodes(n->text, n->kids[0], n->kids[1]);
      return in_list(n);
    case Kind::Method:
      return method(n);
    case Kind::Call:
      return call(n);
    case Kind::List:
    case Kind::Placeholder:
      break;
  }
  // Reached by a placeholder, or by a list that is not the right side of a comparison.
  no_form(QStringLiteral("this expression"));
}

// A value against a list: equal to any item (BLANK matching a missing value), or to none.
PyVal PyGen::in_list(const ExprNodePtr& n) {
  // Generated once and its code repeated for each item, so a window input inside it is registered
  // a single time.
  const PyVal l = gen(n->kids[0]);
  QStringList any;
  for (const auto& k : n->kids[1]->kids) {
    if (k->kind == Kind::Blank)
      any << missing(l);
    else
      any << compare("==", l, gen(k)).code;
  }
  // An empty list matches nothing: == is False on every row and, through the ~ below, != is True.
  const QString eq =
      any.isEmpty() ? QStringLiteral("_tvx_k(df, False, \"bool\").astype(bool)") : "(" + any.join(" | ") + ")";
  return boolean(n->text == "==" ? eq : QStringLiteral("(~%1)").arg(eq), l.window);
}

PyVal PyGen::method(const ExprNodePtr& n) {
  const PyVal l = gen(n->kids[0]);
  const PyVal arg = gen(n->kids[1]);
  // The method name is pasted into the lambda as a call on s, so it has to be a method of Python's
  // str. "contains" is not one, hence the "in" test.
  const QString test = n->text == "contains" ? QStringLiteral("p in s") : QStringLiteral("s.%1(p)").arg(n->text);
  return boolean(
      QStringLiteral("_tvx_pred(_tvx_rows(lambda s, p: %1, \"bool\", %2, %3))").arg(test, text_form(l), text_form(arg)),
      l.window || arg.window);
}

// The order of the cases matters: text joins first, then datetimes, then nulls, and numbers last.
// A null added to a text is therefore a join and never gets the numeric null typing.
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
    // Picks the null's type from the other operand, so the result type comes out right: BLANK + 2
    // uses an Integer null and stays Integer, while BLANK + BLANK uses two Decimal nulls. No Null
    // type is left after this, so the recursion goes one level deep.
    auto null_for = [&](const PyVal& other) {
      const bool dbl = other.type == LangType::Decimal || other.type == LangType::Null;
      return typed_null(other.type == LangType::Any ? LangType::Any : dbl ? LangType::Decimal : LangType::Integer);
    };
    const PyVal nl = l.type == LangType::Null ? null_for(r) : l;
    const PyVal nr = r.type == LangType::Null ? null_for(l) : r;
    PyVal res = arith(op, nl, nr);
    // typed_null dropped the window flag of the side it replaced, so the flag worked out from the
    // original operands is put back.
    res.window = out.window;
    return res;
  }
  const PyVal a = numeric_operand(l);
  const PyVal b = numeric_operand(r);
  const bool both_int = a.type == LangType::Integer && b.type == LangType::Integer;
  out.type = both_int ? LangType::Integer : LangType::Decimal;
  if (is_loose(l.type) || is_loose(r.type)) out.type = LangType::Any;
  // Tells the floor division and modulo helpers whether both sides are integers: 7 // 2 passes
  // True, 7 // 2.0 and anything with an Any side pass False.
  const QString ints = both_int ? QStringLiteral("True") : QStringLiteral("False");
  if (op == "+" || op == "-" || op == "*") {
    out.code = QStringLiteral("(%1 %2 %3)").arg(a.code, op, b.code);
  } else if (op == "/") {
    // Division is Decimal even for two integers, so 6 / 3 is not an Integer; this also replaces
    // Any.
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
  // With BLANK on either side, == becomes a test for a missing value and any other operator its
  // negation. BLANK == BLANK is True on every row.
  if (l.blank || r.blank) {
    const PyVal& other = l.blank ? r : l;
    const QString m = other.blank ? QStringLiteral("_tvx_k(df, True, \"bool\").astype(bool)") : missing(other);
    return boolean(op == "==" ? m : QStringLiteral("(~%1)").arg(m), window);
  }
  PyVal a = l, b = r;
  // Equal types need no cast, and a loose type gives no common type to cast to.
  if (!(is_loose(l.type) || is_loose(r.type) || l.type == r.type)) {
    // numbers and booleans: any fraction compares as a float, booleans as 0/1
    const bool dbl = l.type == LangType::Decimal || r.type == LangType::Decimal;
    a = as(l, dbl ? LangType::Decimal : LangType::Integer);
    b = as(r, dbl ? LangType::Decimal : LangType::Integer);
  }
  // The extra True selects the formula rule for a missing side. Ordering operators use the same
  // call in both languages.
  if (formula_ && (op == "==" || op == "!="))
    return boolean(QStringLiteral("_tvx_cmp(%1, %2, \"%3\", True)").arg(a.code, b.code, op), window);
  return boolean(QStringLiteral("_tvx_cmp(%1, %2, \"%3\")").arg(a.code, b.code, op), window);
}

// Equal types stay, a null takes the other side's type, Integer with Decimal gives Decimal, and
// any other mix becomes Text, including Boolean with Integer. Two nulls stay Null. The returned
// value has no code: the caller builds it from ua and ub.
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
  // A partition holds only part of the column, so under Dask a column function must bring its own
  // whole-frame form.
  const bool dask_window = def->column_function && dialect_ == PyDialect::Dask;
  if (dask_window && !def->dask_window)
    no_form(QStringLiteral("the function %1").arg(def->name), QStringLiteral("it needs the whole column sorted"));
  // python_nodes works from the nodes themselves; generating them here too could register their
  // window inputs twice.
  const QList<PyVal> args = def->build_nodes ? QList<PyVal>() : arguments(*def, n);
  PyVal out;
  if (dask_window) {  // the argument, row-wise per partition, becomes a dask Series over the whole frame first
    // Called only to record the groups; the empty code is discarded.
    use(QStringLiteral("_tvx_stats"), {});
    use(QStringLiteral("_tvx_dask"), {});
    out = def->dask_window(*this, args);
  } else if (def->python_nodes) {
    out = def->python_nodes(*this, n->kids);
  } else if (def->python) {
    out = def->python(*this, args);
  } else {
    no_form(QStringLiteral("the function %1").arg(def->name));
  }
  // The window flag spreads from arguments to result. Where args was left empty, the flag set by
  // the function's own form stands.
  for (const auto& a : args) out.window = out.window || a.window;
  if (def->column_function) out.window = true;
  return out;
}

QList<PyVal> PyGen::arguments(const FuncDef& def, const ExprNodePtr& n) {
  static const QHash<QString, LangType> first_types = {{"Integer", LangType::Integer},
                                                       {"Decimal", LangType::Decimal},
                                                       {"Text", LangType::Text},
                                                       {"DateTime", LangType::DateTime},
                                                       {"Boolean", LangType::Boolean}};
  QList<PyVal> args;
  for (size_t i = 0; i < n->kids.size(); ++i) {
    // Arguments beyond the last parameter reuse it: with two parameters, the fourth argument gets
    // index qMin(3, 1) = 1. A function called with arguments must therefore declare at least one
    // parameter.
    const FuncParam& p = def.params[qMin(int(i), int(def.params.size()) - 1)];
    PyVal a = gen(n->kids[i]);
    if (a.type == LangType::Null) {  // an empty argument takes the parameter's first type, as in SQL
      const QString first = p.types.section(", ", 0, 0);
      if (first_types.contains(first)) {
        // typed_null clears blank, so it is saved and restored; otherwise a comparison inside the
        // function would no longer see BLANK.
        const bool blank = a.blank;
        a = typed_null(first_types.value(first));
        a.blank = blank;
      }
    }
    args << a;
  }
  return args;
}

QString PyGen::codes(const QList<PyVal>& a, LangType t) const {
  QStringList out;
  for (const auto& x : a) out << (t == LangType::Any ? x.code : as(x, t).code);
  return out.join(", ");
}

// fn and guard are pasted in as Python source. Arguments are passed without a cast, and the result
// is Decimal even for integers.
PyVal PyGen::ufunc(const QList<PyVal>& a, const QString& fn, const QString& guard) {
  QStringList xs;
  for (const auto& x : a) xs << x.code;
  PyVal out;
  out.code = use("_tvx_math", QStringLiteral("_tvx_ufunc(%1, %2, %3)").arg(fn, guard, xs.join(", ")));
  out.type = LangType::Decimal;
  return out;
}

}  // namespace tavrixcore::engine::lang
