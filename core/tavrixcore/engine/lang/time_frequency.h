#pragma once

#include <QString>

namespace tavrixcore::engine::lang {

// A time-frequency code ("15min", "2H", "M", "BQS", ...) and the SQL that puts timestamps into its buckets.
// Every bucket kind is numbered by an integer ordinal (periods since a fixed epoch); a multiple k groups
// k consecutive periods, starting at the first period present (calendar kinds) or at midnight of the
// first timestamp's day (fixed-size kinds).
class TimeFrequency {
 public:
  // Throws InvalidInputError "Unknown time frequency 'X'".
  static TimeFrequency parse(const QString& code);

  const QString& unit() const { return unit_; }  // canonical code: "N", "U", "L", "S", "T", "H", "BH", "D", ...
  qint64 multiple() const { return multiple_; }
  bool fixed_size() const;  // N ... H and D: buckets counted from midnight of the first day

  // BIGINT period ordinal of the TIMESTAMP expression `ts`; `period_start`: ts is where one of the unit's periods
  // starts (the engine's truncation to it), so a fixed-size unit's ordinal is an exact quotient.
  QString ordinal_sql(const QString& ts, bool period_start = false) const;
  // TIMESTAMP label of the period ordinal expression `ord`.
  QString label_sql(const QString& ord) const;

 private:
  QString unit_;
  qint64 multiple_ = 1;
};

}  // namespace tavrixcore::engine::lang
