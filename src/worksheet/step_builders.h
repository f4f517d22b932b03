#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <utility>

#include "tavrixcore/api_base/conn_conf.h"
#include "tavrixcore/api_base/eng_conf.h"
#include "tavrixcore/frame/data_frame.h"
#include "tavrixcore/frame/value_type.h"
#include "tavrixcore/steps/step.h"
#include "tavrixcore/ws/col_stats.h"
#include "tavrixcore/ws/col_view_stat.h"
#include "tavrixcore/ws/sampling_settings.h"

// The worksheet's data-preparation commands without widgets: the steps they record and the texts they decide
// on. Pure functions of their arguments, so each command's choices are tested without a tab.
namespace ws_steps {

tavrixcore::Step delete_columns_step(const QStringList& column_list);
tavrixcore::Step sort_step(const QStringList& column_list, const QList<bool>& ascending_list);
// What a new sort runs, from the loaded data: the recorded steps without the load and the earlier sorts,
// then the new sort; so the grid always equals a replay of the step list. An earlier sort followed by a step
// that reads the rows' order stays, so that step keeps its values: a formula over the order (CUMSUM, LAG, ...),
// Python code, a snippet, a query, a polynomial interpolation.
QList<tavrixcore::Step> sort_replay_list(const QList<tavrixcore::Step>& step_list, const tavrixcore::Step& sort_step);
// Whether `steps` begins with `start`, step by step as they are recorded (a failure mark left out).
bool starts_with_steps(const QList<tavrixcore::Step>& steps, const QList<tavrixcore::Step>& start);
constexpr int MAX_SORT_COLUMNS = 5;
inline const QString TOO_MANY_SORT_COLUMNS_MSG = QStringLiteral("Please select 5 or less columns to sort.");
// A sort without a column would drop the earlier sorts and order by nothing: refused, nothing recorded.
inline const QString NO_SORT_COLUMN_MSG = QStringLiteral("Please select column(s) to sort.");
tavrixcore::Step filter_step(const QString& filter_expression);
// The filter dialog's value preset for a clicked cell: a missing value (NaN) for an empty (null) cell, so that
// only an empty cell gives the keyword BLANK and a text reading "BLANK" stays a text.
QVariant filter_cell_preset(const QVariant& cell_value);
tavrixcore::Step rename_column_step(const QString& old_col_name, const QString& new_col_name);
// Lists of equal length; the map keeps their order.
tavrixcore::Step rename_columns_step(const QStringList& old_col_name_list, const QStringList& new_col_name_list);
// The conversion choices, the date-time one showing now as an example; the item preselected for a column of a
// value type (an exact decimal's is "Decimal"); the type an item records (its text before " (").
QStringList convert_type_items(const QDateTime& now);
int convert_type_preselect(const tavrixcore::ValueType& type);
QString convert_type_value(const QString& item);
tavrixcore::Step change_column_type_step(const QString& column_name, const QString& column_type);
tavrixcore::Step split_column_step(const QString& column_name, const QString& split_using);
tavrixcore::Step group_by_step(const QStringList& column_list, const QList<std::pair<QString, QStringList>>& agg_list);
// The columns a group-by, time sample or pivot can summarize: numbers, exact decimals among them.
QStringList numeric_columns(const tavrixcore::DataFrame& df);
// A group-by runs on the worker when it holds more rows than the application shows.
bool group_by_on_node(bool has_node, const tavrixcore::SamplingSettings& sampling_settings);
inline const QString GROUP_BY_ON_NODE_MSG =
    QStringLiteral("Waiting for group by result from Cloud Worker since it has more rows..");
tavrixcore::Step one_hot_step(const QString& column_name, const QString& column_prefix);
tavrixcore::Step categorical_map_step(const QString& column_name, const QString& column_suffix);
// A quick pivot combo box on its placeholder: its text, lower-cased, begins with "select".
bool shows_placeholder(const QString& combo_text);
tavrixcore::Step time_sample_step(const QString& date_col, const QString& summary_col, const QString& agg_method,
                                  const QVariant& frequency);
// RUN_FORMULA; the function definitions only when the formula uses any.
tavrixcore::Step formula_step(const QString& new_column_name, const QString& formula_text,
                              const QStringList& udf_def_code_list);
// The old and new names a rename step gives, in its order; empty for other steps.
QList<std::pair<QString, QString>> rename_pairs(const tavrixcore::Step& step);
// Renames the records keyed by column name (view states, statistics cache), all pairs at once.
void rename_col_records(QList<tavrixcore::ColViewStat>& col_view_stat_list,
                        QList<std::shared_ptr<tavrixcore::ColStats>>& col_stats_cache_list,
                        const QList<std::pair<QString, QString>>& pairs);
// Change Values' new value from the typed text, for a column of value type `type`: none for an empty text; for a
// text, Boolean or date column the text as typed (the step reads it in the column's type); for an exact decimal
// column a number's text trimmed (its digits kept); otherwise a finite number (integers exact, a whole float as
// an integer), any other text as typed.
QVariant change_value_new_value(const QString& typed, const tavrixcore::ValueType& type);
// Why Change Values refuses the typed text: a number column (exact decimals among them) takes numbers only, as
// Missing ▸ Custom does, a Boolean column truth values and a date column dates (the column would silently become
// text). None when the text is taken.
std::optional<QString> change_value_refusal(const QString& column_name, const QString& typed,
                                            const tavrixcore::ValueType& type);
tavrixcore::Step update_values_step(const QString& column_name, const QVariant& old_value, const QVariant& new_value);
// SQL-friendly column names: letters and numbers of any script and underscores, not starting with a digit.
bool is_sql_friendly(const QString& col_name);
QStringList not_sql_friendly_cols(const QStringList& col_names);
// The question over the unfriendly names (their list cut after 100 characters).
QString sql_friendly_question(const QStringList& not_friendly);
inline const QString SQL_FRIENDLY_TITLE = QStringLiteral("SQL friendly");
// New names for to_rename, in column order: ASCII letters, digits and underscores, an underscore before a
// leading digit, and a _2, _3.. suffix until the name is free among all columns and the names chosen before.
QList<std::pair<QString, QString>> sql_friendly_renames(const QStringList& columns, const QStringList& to_rename);
// True when a step other than loading, saving and type changes altered the data.
bool steps_change_data(const QList<tavrixcore::Step>& step_list);
// The missing-value technique of a chosen text: the first code word it contains ("delete" when none).
QString missing_technique(const QString& chosen_text);
tavrixcore::Step handle_missing_step(const QString& technique, const QStringList& column_list,
                                     const std::optional<QString>& custom_value);
// One RUN_FILTER term: the name through the filter language's quoting, the value text as given.
tavrixcore::Step quick_filter_step(const QString& col_name, const QString& op, const QString& value_text);
// A histogram bar's edge as a filter value: exact float text, or True/False for a boolean column;
// none when the value does not read as a number.
std::optional<QString> hist_filter_value_text(const QVariant& value, bool boolean_column);
// RUN_SQL or RUN_CODE with the code as Base64 of its UTF-8 bytes; throws InvalidInputError
// "No SQL able name defined" for SQL without a table name.
tavrixcore::Step custom_code_step(const QString& custom_code, bool is_sql, const QString& sql_table_name,
                                  bool run_on_node);
// JOIN with the right worksheet's source and identity; the worker's engine when the worksheet has one.
tavrixcore::Step join_step(const tavrixcore::ConnConfPtr& right_conf, const QString& right_uuid,
                           const QString& right_name, const QString& left_key, const QString& right_key,
                           const QString& technique, const QString& suffix, bool add_summary,
                           const tavrixcore::EngConfPtr& node_eng_conf);
// "Left (Default)" -> "left": lower-cased, up to the first "(" and trimmed.
QString join_technique(const QString& style_text);
// The folder of a chosen file, by the platform's path rules.
QString folder_of(const QString& file_name);
// A ".dp" file's text (UTF-8, line ends made "\n"); throws InvalidInputError naming the file.
QString read_dp_file(const QString& path);

}  // namespace ws_steps
