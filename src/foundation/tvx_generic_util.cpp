#include "foundation/tvx_generic_util.h"

QStringList TVXGenericUtil::get_aggregation_gui_options(bool all_agg_methods) {
  QStringList options{QStringLiteral("Mean (Average)"),
                      QStringLiteral("Sum"),
                      QStringLiteral("Median"),
                      QStringLiteral("Min"),
                      QStringLiteral("Max"),
                      QStringLiteral("Count"),
                      QStringLiteral("Std. Dev"),
                      QStringLiteral("Variance"),
                      QStringLiteral("Product")};
  if (all_agg_methods) options << QStringLiteral("Skew") << QStringLiteral("Mean Abs. Dev.");
  return options;
}

QString TVXGenericUtil::aggregation_gui_to_code_text(const QString& aggregation_gui_text) {
  const QString text = aggregation_gui_text.toLower();
  if (text.startsWith(QLatin1String("mean (average)")) || text.startsWith(QLatin1String("average")))
    return QStringLiteral("mean");
  if (text.startsWith(QLatin1String("std"))) return QStringLiteral("std");
  if (text.startsWith(QLatin1String("var"))) return QStringLiteral("var");
  if (text.startsWith(QLatin1String("product"))) return QStringLiteral("prod");
  if (text.startsWith(QLatin1String("mean abs"))) return QStringLiteral("mad");
  return text;
}

std::pair<TVXGenericUtil::FrequencyOptions, QString> TVXGenericUtil::get_time_series_frequency_options(
    bool get_all_possible_values) {
  FrequencyOptions options{{"ms", "Milliseconds"}, {"S", "Seconds"}, {"min", "Minutes"}, {"H", "Hours"}, {"D", "Days"},
                           {"W", "Weeks"},         {"M", "Months"},  {"Q", "Quarters"},  {"Y", "Years"}};
  if (get_all_possible_values) {
    options << FrequencyOptions{
        {"B", "Business Days"}, {"MS", "Months"},       {"BM", "Months"},       {"BMS", "Months"},
        {"SM", "Semi-Months"},  {"SMS", "Semi-Months"}, {"QS", "Quarters"},     {"BQ", "Quarters"},
        {"BQS", "Quarters"},    {"A", "Years"},         {"AS", "Years"},        {"BYS", "Years"},
        {"BA", "Years"},        {"BAS", "Years"},       {"BH", "Hours"},        {"T", "Minutes"},
        {"L", "Milliseconds"},  {"U", "Microseconds"},  {"us", "Microseconds"}, {"N", "Nanoseconds"}};
  }
  return {options, QStringLiteral("Days")};
}
