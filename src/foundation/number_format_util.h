#pragma once

#include <QString>
#include <QVariant>
#include <optional>

// Formats numbers for grids, status bars and labels: the number of decimals follows the value's magnitude,
// and zeros that carry no information are dropped. Fixed after construction; safe to share between threads.
class NumberFormatUtil {
 public:
  // A fixed-point pattern: the number of decimals and whether digits are grouped by thousands_sep.
  struct FloatPattern {
    int decimals = 0;
    bool grouped = false;
  };

  explicit NumberFormatUtil(bool use_less_space = false, bool use_thousand_separator = true);

  QString format_float(std::optional<double> value) const;
  QString format_int(std::optional<qint64> value) const;
  // Text for any value; hands the value back unchanged when it cannot be formatted (unless CoreDef::DEBUG).
  QVariant format_number(const QVariant& value) const;

  QString decimal_point = QStringLiteral(".");
  QString thousands_sep;
  bool use_less_space = false;

  FloatPattern int_formatter;
  FloatPattern float_formatter_up_to_001;
  FloatPattern float_formatter_up_to_1;
  FloatPattern float_formatter_up_to_1k;
  FloatPattern float_formatter_up_to_10k;
  FloatPattern float_formatter_up_to_100k;
  FloatPattern float_formatter_up_to_10m;
  FloatPattern float_formatter_above_10m;

 private:
  QString _apply(const FloatPattern& pattern, double value) const;
  QString _apply_int(qint64 value) const;
  QString _group(const QString& digits) const;
};
