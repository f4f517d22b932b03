#pragma once

#include <QString>

// Whether a text is a cron expression a workflow scheduler takes: five fields (minute, hour, day of month,
// month, day of week) or six (seconds last), separated by blanks. Each field is a list of items separated by
// commas; an item is "*", a number, a range "a-b", either of these with a step "/n", or "?" alone in the
// day-of-month and day-of-week fields. Months and week days also take their three-letter English names in any
// case; day of week 7 is Sunday like 0. Macros ("@daily") are not cron expressions here.
class CronValidator {
 public:
  static bool is_valid(const QString& expression);

 private:
  struct Field {
    int min;
    int max;
    bool question_mark_allowed;
    const char* const* names;  // null, or names of min, min + 1, ...
    int name_count;
  };
  static bool _field_valid(const QString& text, const Field& field);
  static bool _item_valid(const QString& item, const Field& field);
  // A number or a name of the field; none (false) otherwise.
  static bool _value(const QString& text, const Field& field, int& value);
};
