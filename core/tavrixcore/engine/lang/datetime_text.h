#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tavrixcore::engine::lang {

// The "Date Time" text formats: ISO 8601 first, then day/month orders with optional time of day.
class DateTimeText {
 public:
  // Parses one text by the first format that fits; the result is naive UTC-free ISO text
  // "YYYY-MM-DD HH:MM:SS[.ffffff]" (a zone offset is converted to UTC). nullopt when none fits.
  static std::optional<QString> parse(const QString& text);
  // strptime format groups after ISO, in order; each group lists the variants with and without time.
  static QList<QStringList> strptime_groups();
  // SQL turning the VARCHAR expression `text_sql` into TIMESTAMP by ISO 8601 (null when not ISO).
  static QString sql_iso(const QString& text_sql);
  // SQL for one strptime group (null when the text does not fit).
  static QString sql_group(const QString& text_sql, int group);
  // SQL trying every format per value, first fit wins (null when none fits).
  static QString sql_any(const QString& text_sql);
  static int group_count() { return int(strptime_groups().size()); }
};

}  // namespace tavrixcore::engine::lang
