/*
 * Holds the built-in formula functions as one list and serves call compilation, the application's
 * records and an HTML help page from it. For a call, compile_call checks the parsed arguments
 * against the FuncDef, compiles them, hands them to the entry's builder and then adjusts the NaN
 * and precision state of the result. The list is built at first use and read without change
 * afterwards, so its order also decides the order of records and help sections.
 */
#include "tavrixcore/engine/lang/function_catalogue.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QUrl>

#include "tavrixcore/core_def/core_def.h"
#include "tavrixcore/core_def/errors.h"

#include "tavrixcore/engine/lang/datetime_text.h"
#include "tavrixcore/engine/lang/expr_compiler.h"
#include "tavrixcore/engine/lang/function_catalogue_build.h"

namespace tavrixcore::engine::lang {

namespace {

// The order of these calls is the catalogue's order. Functions of one category must stay together,
// because the help page starts a new heading whenever the category changes.
QList<FuncDef> build_catalogue() {
  catalogue::Entries e;
  catalogue::add_math(e);
  catalogue::add_text(e);
  catalogue::add_row_statistics(e);
  catalogue::add_column_statistics(e);
  catalogue::add_row_order_statistics(e);
  catalogue::add_datetime(e);
  catalogue::add_logic(e);
  return e.defs;
}

// Integer passes where Decimal is listed, but not the reverse; Null and Any pass everywhere. The
// types text must be separated by a comma and one space, or the split yields entries that match no
// type name.
bool accepts(const QString& types, LangType t) {
  if (t == LangType::Null || t == LangType::Any || types.contains("Any")) return true;
  const QStringList list = types.split(", ");
  if (list.contains(to_string(t))) return true;
  return t == LangType::Integer && list.contains("Decimal");
}

}  // namespace

// Writes the notation that catalogue::P reads: a repeatable, required parameter `value` becomes
// "*!value", with the star first.
QStringList FuncDef::param_entry(int i) const {
  const FuncParam& p = params[i];
  return {QString(p.repeatable ? "*" : "") + (p.required ? "!" : "") + p.name, p.types, p.description};
}

// The static list lives until the program exits, so references and the pointers handed out by find
// stay valid between calls.
const QList<FuncDef>& FunctionCatalogue::all() {
  static const QList<FuncDef> catalogue = build_catalogue();
  return catalogue;
}

// The lookup is case-sensitive, so the caller must pass the name in upper case. Were two entries
// to share a name, the later one would be found, since insert replaces the earlier index.
const FuncDef* FunctionCatalogue::find(const QString& upper_name) {
  static const QHash<QString, int> index = [] {
    QHash<QString, int> h;
    for (int i = 0; i < all().size(); ++i) h.insert(all()[i].name, i);
    return h;
  }();
  const auto it = index.constFind(upper_name);
  return it == index.constEnd() ? nullptr : &all()[*it];
}

QList<TVXFunction> FunctionCatalogue::records() {
  QList<TVXFunction> out;
  for (const FuncDef& f : all()) {
    TVXFunction r;
    r.name = f.name;
    r.category = f.category;
    r.description = f.description;
    r.return_type = f.return_type;
    r.help_url = help_url(f.name);
    for (int i = 0; i < f.params.size(); ++i) r.arr_param.append(f.param_entry(i));
    out.append(r);
  }
  return out;
}

QString FunctionCatalogue::help_page_path() { return CoreDef::CONFIG_HOME() + QStringLiteral("/docs/formula.html"); }

// The fragment must equal the h3 id that help_page_html writes, which is the function's name.
QString FunctionCatalogue::help_url(const QString& name) {
  return QUrl::fromLocalFile(help_page_path()).toString() + QLatin1Char('#') + name;
}

QString FunctionCatalogue::help_page_html() {
  QString html = QStringLiteral(
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Formula functions</title></head><body>\n"
      "<h1>Formula functions</h1>\n<p>Columns are written col[name]; parameters marked ! are required, * may "
      "repeat.</p>\n");
  QString category;
  for (const FuncDef& f : all()) {
    if (f.category != category) {
      category = f.category;
      html += QStringLiteral("<h2>%1</h2>\n").arg(category.toHtmlEscaped());
    }
    QStringList params;
    for (int i = 0; i < f.params.size(); ++i) params << f.param_entry(i).first();
    // One arg call with several texts substitutes them in a single pass, so a "%1" inside a
    // description is left as it is.
    html += QStringLiteral("<h3 id=\"%1\">%1(%2) &rarr; %3</h3>\n<p>%4</p>\n<ul>\n")
                .arg(f.name.toHtmlEscaped(), params.join(", ").toHtmlEscaped(), f.return_type.toHtmlEscaped(),
                     f.description.toHtmlEscaped());
    for (const FuncParam& p : f.params)
      html += QStringLiteral("<li><b>%1</b> (%2): %3</li>\n")
                  .arg(p.name.toHtmlEscaped(), p.types.toHtmlEscaped(), p.description.toHtmlEscaped());
    html += QStringLiteral("</ul>\n");
  }
  return html + QStringLiteral("</body></html>\n");
}

void FunctionCatalogue::write_help_page() {
  const QString path = help_page_path();
  const QByteArray content = help_page_html().toUtf8();
  QFile existing(path);
  // An identical page is left untouched; a missing or unreadable one falls through to the write.
  if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content) return;
  existing.close();
  QDir().mkpath(QFileInfo(path).absolutePath());
  // QSaveFile writes to a temporary file and replaces the page at commit, so a failed write leaves
  // the old page in place.
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() || !out.commit())
    throw Error(QStringLiteral("Could not write the formula help page %1").arg(path));
}

// Problems are reported in a fixed order: placeholders first, then too few or too many arguments,
// then types from left to right.
CompiledExpr FunctionCatalogue::compile_call(ExprCompiler& c, const FuncDef& def, const ExprNodePtr& call) {
  const auto& nodes = call->kids;
  const int n = int(nodes.size());
  int required = 0;
  for (const auto& p : def.params) required += p.required ? 1 : 0;
  const bool repeat = !def.params.isEmpty() && def.params.last().repeatable;
  for (const auto& node : nodes)  // a missing parameter mark is reported before any count or type problem
    if (node->kind == ExprNode::Kind::Placeholder)
      c.fail("SyntaxError", QStringLiteral("Missing parameter %1").arg(node->text), node->pos);
  // Counting is enough because arguments are positional, provided required parameters precede
  // optional ones. With three required and two given, params[2] is the one named in the message.
  if (n < required) {
    const QString missing = def.params.value(n).name;
    c.fail("TypeError", QStringLiteral("%1 at %2 needs parameter '%3'").arg(def.name).arg(call->pos).arg(missing),
           call->pos);
  }
  if (!repeat && n > def.params.size())
    c.fail("TypeError",
           QStringLiteral("%1 at %2 takes at most %3 arguments").arg(def.name).arg(call->pos).arg(def.params.size()),
           call->pos);
  // These entries receive uncompiled nodes and return at once, so the type check, NULL casts and
  // NaN handling below do not apply to them.
  if (def.build_nodes) {
    for (const auto& node : nodes)
      if (node->kind == ExprNode::Kind::List)
        c.fail("SyntaxError", QStringLiteral("A list is not a value (at %1)").arg(node->pos), node->pos);
    return def.build_nodes(c, nodes, call->pos);
  }
  QList<CompiledExpr> args, raw;
  for (int i = 0; i < n; ++i) {
    // Arguments past the last parameter reuse it: with two parameters, arguments 0 to 3 are
    // checked against parameters 0, 1, 1, 1.
    const FuncParam& p = def.params[qMin(i, int(def.params.size()) - 1)];
    CompiledExpr a = c.compile(nodes[i]);
    if (a.type == LangType::Null) {  // an untyped NULL leaves DuckDB unable to pick the function
      static const QHash<QString, QString> sql_types = {{"Integer", "BIGINT"},
                                                        {"Decimal", "DOUBLE"},
                                                        {"Text", "VARCHAR"},
                                                        {"DateTime", "TIMESTAMP"},
                                                        {"Boolean", "BOOLEAN"}};
      // The first listed type decides the cast, so "Integer, Decimal" turns NULL into CAST(NULL AS
      // BIGINT). "Any" has no entry and leaves the NULL untyped.
      const QString first = p.types.section(", ", 0, 0);
      if (sql_types.contains(first)) {
        a.sql = QStringLiteral("CAST(NULL AS %1)").arg(sql_types.value(first));
        a.type = lang_type_of_sql(sql_types.value(first));
      }
    }
    if (!accepts(p.types, a.type))
      c.fail("TypeError",
             QStringLiteral("%1: parameter '%2' at %3 takes %4, not %5")
                 .arg(def.name, p.name)
                 .arg(nodes[i]->pos)
                 .arg(p.types, to_string(a.type)),
             nodes[i]->pos);
    // The statistics skip NaN as pandas does; a shift, a change from the row before and a moving mean carry it
    // (IEEE arithmetic over the rows they read).
    static const QSet<QString> carry_nan = {"LAG", "LEAD", "PCT_CHANGE", "ROLLING_MEAN"};
    // The unfiltered argument is kept because the test for a NaN row after the build needs the
    // value that skip_nan works on.
    raw << a;
    args << (def.category == QLatin1String("STATISTICS") && !carry_nan.contains(def.name) ? ExprCompiler::skip_nan(a)
                                                                                          : a);
  }
  CompiledExpr out = def.build(c, args, call->pos);
  // A running total and a z-score leave a NaN row out of the others' figures and are NaN on that row, as pandas.
  static const QSet<QString> nan_on_its_row = {"CUMSUM", "ZSCORE"};
  // For values 1, NaN, 2 a CUMSUM gives 1, NaN, 3: the sum runs over the filtered argument while
  // isnan looks at the raw one.
  if (nan_on_its_row.contains(def.name) && !raw.isEmpty() && raw.first().may_nan) {
    out.sql =
        QStringLiteral("CASE WHEN isnan(%1) THEN CAST('NaN' AS DOUBLE) ELSE %2 END").arg(raw.first().sql, out.sql);
    out.may_nan = true;
  }
  // Works on the filtered arguments, so a NaN already skipped for a statistic does not mark its
  // result. Exact decimals cannot hold NaN and are left out.
  for (const auto& a : args)
    out.may_nan = out.may_nan || (a.may_nan && out.type == LangType::Decimal && out.exact_width <= 0);
  // a number made of exact decimals that is not exact itself was computed in doubles (a rank only orders them)
  if (out.exact_width <= 0 && (out.type == LangType::Decimal || out.type == LangType::Any) &&
      def.name != QLatin1String("PERCENT_RANK"))
    c.in_doubles(args, def.name, call->pos);
  return out;
}

}  // namespace tavrixcore::engine::lang
