#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tavrixcore::engine::lang {
struct FuncDef;
}

namespace tavrixcore {

// What the formula and filter languages read from typed text, for the application's editors to check a value
// or an expression before it becomes part of a step.
class LangText {
 public:
  // True when the text is a date and time in one of the "Date Time" formats the languages read.
  static bool is_date_time(const QString& text);
  // The truth value a text names as the steps read it into a Boolean column ("True", "no", "1", ...); none when
  // it names none.
  static std::optional<bool> truth_value(const QString& text);

  // Why the filter expression does not compile over columns of these names and types
  // (DataFrame::value_type_names(); dtype names read alike), in plain words with a caret line under the position; none
  // when it compiles. Nothing runs: a value that fails only on the data is not found here.
  static std::optional<QString> filter_error(const QString& expression, const QStringList& column_names,
                                             const QStringList& dtype_names);
  // The same for a formula; calls of user-defined functions are taken as they are.
  static std::optional<QString> formula_error(const QString& formula, const QStringList& column_names,
                                              const QStringList& dtype_names);
  // The check of a filter (formula false) or formula kept in a recorded step, where the columns at the step's
  // place may differ from these (the columns now): the check above when every column it names is among these,
  // else the syntax alone. An empty text is refused.
  static std::optional<QString> step_expression_error(bool formula, const QString& text,
                                                      const QStringList& column_names, const QStringList& dtype_names);
  // True when the formula calls a function whose values depend on the rows' order (a running total, a shift):
  // it gives other values once the rows are sorted otherwise. Column references and texts are passed over.
  static bool depends_on_row_order(const QString& formula);
  // True when the formula calls a function that sees the whole column (a mean, a rank, a running total).
  static bool reads_whole_column(const QString& formula);

 private:
  static bool calls_function(const QString& formula, const std::function<bool(const engine::lang::FuncDef&)>& pred);
};

}  // namespace tavrixcore
