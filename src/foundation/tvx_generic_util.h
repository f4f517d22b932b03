#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <utility>

// The aggregation and resampling-frequency choices that dialogs offer, and their engine codes.
class TVXGenericUtil {
 public:
  // Frequency alias to shown name, in insertion order.
  using FrequencyOptions = QList<QPair<QString, QString>>;

  TVXGenericUtil() = delete;

  static QStringList get_aggregation_gui_options(bool all_agg_methods = true);
  static QString aggregation_gui_to_code_text(const QString& aggregation_gui_text);
  // The aliases with their shown names, and the default shown name ("Days").
  static std::pair<FrequencyOptions, QString> get_time_series_frequency_options(bool get_all_possible_values = false);
};
