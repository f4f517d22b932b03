#include "tavrixcore/dataprep/lang_text.h"

#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/engine/lang/column_meta.h"
#include "tavrixcore/engine/lang/datetime_text.h"
#include "tavrixcore/engine/lang/filter_compiler.h"
#include "tavrixcore/engine/lang/formula_compiler.h"
#include "tavrixcore/engine/table_handle.h"
#include "tavrixcore/frame/dtype.h"

namespace tavrixcore {

namespace {

engine::lang::ColumnMetaList columns_of(const QStringList& names, const QStringList& dtype_names) {
  std::vector<engine::ColumnMeta> cols;
  for (qsizetype i = 0; i < names.size(); ++i) {
    engine::ColumnMeta c;
    c.name = names.at(i);
    try {
      c.dtype = dtype_from_name(dtype_names.value(i), &c.tz);
    } catch (const Error&) {
      c.dtype = DType::OBJECT;  // read as text, as an unknown engine type is
    }
    cols.push_back(c);
  }
  return engine::lang::lang_columns(cols);
}

template <typename Compile>
std::optional<QString> first_error(Compile compile) {
  try {
    compile();
    return std::nullopt;
  } catch (const Error&) {
    return Err::current_exception_cause();
  }
}

}  // namespace

bool LangText::is_date_time(const QString& text) { return engine::lang::DateTimeText::parse(text).has_value(); }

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
  return first_error([&] { engine::lang::FormulaCompiler::compile(formula, columns); });
}

}  // namespace tavrixcore
