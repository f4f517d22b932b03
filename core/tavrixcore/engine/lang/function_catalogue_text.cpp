// The TEXT functions of the formula catalogue.
#include "tavrixcore/engine/lang/function_catalogue_build.h"

#include <QDateTime>

#include "tavrixcore/engine/lang/datetime_text.h"
#include "tavrixcore/engine/lang/expr_compiler.h"
#include "tavrixcore/engine/lang/function_catalogue_python.h"

namespace tavrixcore::engine::lang::catalogue {

namespace {

const QString T = "TEXT";

PyForm py_case(bool upper) {
  return [upper](PyGen& g, const PyArgs& a) {
    return py_val(g.use(py_text, QStringLiteral("_tvx_case(%1, %2)").arg(a[0].code, upper ? "True" : "False")),
                  LangType::Text);
  };
}

PyForm py_strip(const QString& method) {
  return [method](PyGen&, const PyArgs& a) {
    return py_val(QStringLiteral("%1.str.%2(\" \")").arg(a[0].code, method), LangType::Text);
  };
}

PyVal py_append(PyGen& g, const PyArgs& a) {
  QStringList parts;
  for (const auto& x : a) parts << QStringLiteral("%1.fillna(\"\")").arg(g.text_form(x));
  return py_val("(" + parts.join(" + ") + ")", LangType::Text);
}

PyVal py_pad_left(PyGen& g, const PyArgs& a) {
  QStringList args = py_codes(a);
  if (args.size() < 3) args << QStringLiteral("_tvx_k(df, \" \", \"text\")");
  return py_val(g.use(py_text, QStringLiteral("_tvx_rows_na(_tvx_pad_left, \"text\", %1)").arg(args.join(", "))),
                LangType::Text);
}

// Joining, cutting, case and blanks.
void add_shaping(Entries& e) {
  e.add(
      "APPEND", T, "Text",
      "Joins the text forms of values; empty values count as no text. Example: APPEND(col[first], ' ', col[last])",
      {P("*!texts", "Any", "values to join")},
      [](ExprCompiler& c, const Args& a, int) {
        QStringList parts;
        for (const auto& x : a) parts << c.text_form(x);
        return ex(QStringLiteral("concat(%1)").arg(parts.join(", ")), LangType::Text, a);
      },
      py_append);
  e.add("LEFT", T, "Text", "First count characters. Example: LEFT(col[code], 3)",
        {P("!text", "Text", "text"), P("!count", "Integer", "number of characters")}, text_fn("left", LangType::Text),
        py_rows("_tvx_left", LangType::Text, py_text));
  e.add("RIGHT", T, "Text", "Last count characters. Example: RIGHT(col[code], 2)",
        {P("!text", "Text", "text"), P("!count", "Integer", "number of characters")}, text_fn("right", LangType::Text),
        py_rows("_tvx_right", LangType::Text, py_text));
  e.add("MID", T, "Text", "count characters from start (1 = first). Example: MID(col[code], 2, 3)",
        {P("!text", "Text", "text"), P("!start", "Integer", "first position, from 1"),
         P("!count", "Integer", "number of characters")},
        text_fn("substring", LangType::Text), py_rows("_tvx_mid", LangType::Text, py_text));
  e.add(
      "LEN", T, "Integer", "Number of characters. Example: LEN(col[name])", {P("!text", "Text", "text")},
      [](ExprCompiler&, const Args& a, int) {
        return ex(QStringLiteral("CAST(length(%1) AS BIGINT)").arg(a[0].sql), LangType::Integer, a);
      },
      py_rows("len", LangType::Integer));
  e.add("UPPER", T, "Text", "Upper case. Example: UPPER(col[name])", {P("!text", "Text", "text")},
        text_fn("upper", LangType::Text), py_case(true));
  e.add("LOWER", T, "Text", "Lower case. Example: LOWER(col[name])", {P("!text", "Text", "text")},
        text_fn("lower", LangType::Text), py_case(false));
  e.add(
      "PROPER", T, "Text", "Each word capitalised. Example: PROPER(col[name])", {P("!text", "Text", "text")},
      [](ExprCompiler&, const Args& a, int) {
        return ex(QStringLiteral(
                      "list_aggregate(list_transform(string_split(lower(%1), ' '), lambda w: upper(w[1]) || w[2:]), "
                      "'string_agg', ' ')")
                      .arg(a[0].sql),
                  LangType::Text, a);
      },
      py_rows("_tvx_proper", LangType::Text, py_text));
  e.add("TRIM", T, "Text", "Removes blanks at both ends. Example: TRIM(col[name])", {P("!text", "Text", "text")},
        text_fn("trim", LangType::Text), py_strip("strip"));
  e.add("LTRIM", T, "Text", "Removes blanks at the start. Example: LTRIM(col[name])", {P("!text", "Text", "text")},
        text_fn("ltrim", LangType::Text), py_strip("lstrip"));
  e.add("RTRIM", T, "Text", "Removes blanks at the end. Example: RTRIM(col[name])", {P("!text", "Text", "text")},
        text_fn("rtrim", LangType::Text), py_strip("rstrip"));
}

// Finding, replacing, splitting, repeating, padding and the text and number forms.
void add_search(Entries& e) {
  e.add("REPLACE", T, "Text",
        "Replaces every occurrence of old by new (no patterns). Example: REPLACE(col[phone], '-', '')",
        {P("!text", "Text", "text"), P("!old", "Text", "text to find"), P("!new", "Text", "replacement")},
        text_fn("replace", LangType::Text), py_rows("_tvx_replace", LangType::Text, py_text));
  e.add(
      "FIND", T, "Integer", "Position of sub in text (1 = first), 0 when absent. Example: FIND(col[email], '@')",
      {P("!text", "Text", "text"), P("!sub", "Text", "text to find")},
      [](ExprCompiler&, const Args& a, int) {
        return ex(QStringLiteral("CAST(instr(%1, %2) AS BIGINT)").arg(a[0].sql, a[1].sql), LangType::Integer, a);
      },
      py_rows("lambda s, sub: s.find(sub) + 1", LangType::Integer));
  e.add("CONTAINS", T, "Boolean", "True when text contains sub. Example: CONTAINS(col[name], 'Ltd')",
        {P("!text", "Text", "text"), P("!sub", "Text", "text to find")}, text_fn("contains", LangType::Boolean),
        py_rows("lambda s, sub: sub in s", LangType::Boolean));
  e.add("STARTSWITH", T, "Boolean", "True when text starts with prefix. Example: STARTSWITH(col[code], 'A')",
        {P("!text", "Text", "text"), P("!prefix", "Text", "prefix")}, text_fn("starts_with", LangType::Boolean),
        py_rows("lambda s, p: s.startswith(p)", LangType::Boolean));
  e.add("ENDSWITH", T, "Boolean", "True when text ends with suffix. Example: ENDSWITH(col[file], '.csv')",
        {P("!text", "Text", "text"), P("!suffix", "Text", "suffix")}, text_fn("ends_with", LangType::Boolean),
        py_rows("lambda s, p: s.endswith(p)", LangType::Boolean));
  e.add(
      "SPLIT_PART", T, "Text",
      "The index-th part (1 = first) of text split at separator. Example: SPLIT_PART(col[path], '/', 2)",
      {P("!text", "Text", "text"), P("!separator", "Text", "separator"), P("!index", "Integer", "part number, from 1")},
      text_fn("split_part", LangType::Text), py_rows("_tvx_split_part", LangType::Text, py_text));
  e.add(
      "REPEAT", T, "Text", "text repeated count times. Example: REPEAT('-', 10)",
      {P("!text", "Text", "text"), P("!count", "Integer", "repetitions")},
      [](ExprCompiler&, const Args& a, int) {
        return ex(
            QStringLiteral("CASE WHEN %2 > 1000000 THEN error('REPEAT: count above 1,000,000') ELSE repeat(%1, %2) END")
                .arg(a[0].sql, a[1].sql),
            LangType::Text, a);
      },
      py_rows("_tvx_repeat", LangType::Text, py_text));
  e.add(
      "PAD_LEFT", T, "Text",
      "Pads text on the left to width with fill (default a blank). Example: PAD_LEFT(col[id], 5, '0')",
      {P("!text", "Text", "text"), P("!width", "Integer", "width"), P("fill", "Text", "fill character")},
      [](ExprCompiler&, const Args& a, int) {
        const QString fill =
            a.size() > 2 ? QStringLiteral("coalesce(NULLIF(%1, ''), ' ')").arg(a[2].sql) : QStringLiteral("' '");
        return ex(
            QStringLiteral("CASE WHEN length(%1) >= %2 THEN %1 WHEN %2 > 1000000 THEN error('PAD_LEFT: width above "
                           "1,000,000') ELSE lpad(%1, CAST(%2 AS INTEGER), %3) END")
                .arg(a[0].sql, a[1].sql, fill),
            LangType::Text, a);
      },
      py_pad_left);
  e.add(
      "TEXT", T, "Text", "The value's text form. Example: TEXT(col[amount])", {P("!value", "Any", "value")},
      [](ExprCompiler& c, const Args& a, int) { return ex(c.text_form(a[0]), LangType::Text, a); },
      [](PyGen& g, const PyArgs& a) { return py_val(g.text_form(a[0]), LangType::Text); });
  e.add(
      "NUMBER", T, "Decimal",
      "The number a text holds; empty when it is not a number. Example: NUMBER(col[amount_text])",
      {P("!text", "Text", "text")},
      [](ExprCompiler&, const Args& a, int) {
        return ex(QStringLiteral("TRY_CAST(trim(%1) AS DOUBLE)").arg(a[0].sql), LangType::Decimal, a);
      },
      py_rows("_tvx_number", LangType::Decimal, py_text));
}

}  // namespace

void add_text(Entries& e) {
  add_shaping(e);
  add_search(e);
}

}  // namespace tavrixcore::engine::lang::catalogue
